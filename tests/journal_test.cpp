// The journal as its file holds it: each way a change is sent and each verdict read back as
// recorded, answers and verdicts folded into their entries, a line cut short by a crash skipped
// and the lines after a bad line kept, the move to a numbered file past the size, a full disk
// and a read-only one refusing to record (and so to send), hostile texts kept as text, ids
// unique across programs recording at once, and the history filtered and exported.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include "journal/History.h"
#include "journal/Journal.h"
#include "tests/Bytes.h"
#include "tests/Csv.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using test::Mac;

// The expected entries, the spoilt lines and the filter on "laptop-7" all rest on these values, so
// a change here has to be carried into the filter cases.
const Recorder kRecorder{"LAPTOP-7", "anna", "1.5.0"};

// A file that cannot be opened gives no bytes instead of a failure. The tests that compare the
// bytes before and after a refusal first record something, so that there is real content to
// compare.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Writes past the Journal, straight into its file, to stand for a crash or a foreign hand. An
// ASSERT that fails here ends this helper only; the calling test is marked as failed but runs on.
void AppendBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The notes as the user reads them, so that a whole list can be compared at once and printed when
// a history was expected to have none.
QStringList NoteTexts(const History& h) {
  QStringList texts;
  for (const JournalNote& n : h.notes) texts << n.Text();
  return texts;
}

// A clock that moves a minute on at each reading, in a zone an hour east of UTC.
struct MinuteClock {
  // The first reading is 14:03:07.123 and the second 14:04:07.123, both +01:00. Expected times in
  // the entry, filter and CSV tests are counted from here.
  QDateTime next = QDateTime(QDate(2026, 12, 1), QTime(14, 3, 7, 123), Qt::OffsetFromUTC, 3600);
  // Gives the present value and then moves on, so two readings of one clock are never equal.
  QDateTime operator()() {
    const QDateTime now = next;
    next = next.addSecs(60);
    return now;
  }
};

// Each call starts a clock of its own at 14:03:07.123, so two journals made with separate options
// do not share their time. The clock sits behind a shared pointer so that copies of the callable
// go on with the same clock instead of each starting again, and so that a lambda that is not
// mutable can still advance it.
JournalOptions Options(qint64 rotateBytes = kJournalRotateBytes) {
  JournalOptions o;
  o.rotateBytes = rotateBytes;
  o.clock = [clock = std::make_shared<MinuteClock>()] { return (*clock)(); };
  return o;
}

Change ChangeFor(std::uint8_t macByte, SentBy by = SentBy::Alter) {
  Change c;
  c.by = by;
  c.before = test::Device(macByte, Ipv4Address(192, 168, 0, 66));
  // Takes the MAC address from the settings before, so those have to be set first. The two must
  // agree, as both describe the same device.
  c.sent = AlterSettings{c.before->mac, {10, 77, 1, macByte}, {255, 255, 255, 0}, {10, 77, 1, 1}, 5051, "10.77.1.5",
                         macByte};
  c.label = QStringLiteral("Door %1").arg(macByte);
  c.siteName = QString::fromUtf8("Werk 3, Halle Süd");
  c.siteFile = QStringLiteral("/home/anna/sites/werk3.json");
  return c;
}

// Gives each test an empty folder of its own, removed with the fixture. There is no journal file
// in it until something is recorded or a test puts one there.
class JournalTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString Folder() const { return dir.path(); }
  // The file being written to. Once it passes its size it is moved to journal.1.jsonl,
  // journal.2.jsonl and so on, and this name starts afresh.
  QString Current() const { return dir.filePath("journal.jsonl"); }
};

// --- each way a change is sent, each answer and verdict ------------------------------------------

struct EntryCase {
  const char* name;
  SentBy by;
  AlterForm form;
  // When false the change is recorded without its earlier settings, and its line must then have no
  // "before" key at all.
  bool beforeKnown;
  // Empty means that no answer is recorded: the file gets no answer line and the history shows an
  // empty cell.
  std::optional<JournalAnswer::Kind> answer;
  // Empty means that the entry is never completed; the history then shows "Not checked", not an
  // empty cell.
  std::optional<JournalVerdict::Kind> verdict;
  QStringList details;
  // As the file writes them (docs/journal-format.md), and as the history shows them.
  const char* byKey;
  // Null where the row has no answer, and likewise the verdict key below. That is allowed because
  // each is compared only when its optional holds a value; a row that sets one must set the other.
  const char* answerKey;
  const char* verdictKey;
  const char* sentByText;
  const char* answerText;
  const char* verdictText;
};
DORIX_PRINTS_NAME(EntryCase)

using A = JournalAnswer::Kind;
using V = JournalVerdict::Kind;

// The rows pair the ways of sending with answers and verdicts that suit them, including an answer
// without a verdict, a verdict without an answer, and neither. The keys are what other programs
// read from the file, so changing one here means changing the file's format.
const EntryCase kEntryCases[] = {
    {"AlterAcceptedThenConfirmed",
     SentBy::Alter,
     AlterForm::Full,
     true,
     A::Accepted,
     V::Confirmed,
     {},
     "alter",
     "accepted",
     "confirmed",
     "Alter",
     "Accepted",
     "Confirmed"},
    {"AlterShortFormRefused",
     SentBy::Alter,
     AlterForm::Short,
     true,
     A::Refused,
     std::nullopt,
     {},
     "alter",
     "refused",
     nullptr,
     "Alter",
     "Refused",
     "Not checked"},
    {"AlterNoAnswerThenNotApplied",
     SentBy::Alter,
     AlterForm::Full,
     true,
     A::NoAnswer,
     V::NotApplied,
     {"address still 10.98.1.60"},
     "alter",
     "no-answer",
     "not-applied",
     "Alter",
     "No answer",
     "Not applied: address still 10.98.1.60"},
    {"AlterAcceptedThenNotAsSent",
     SentBy::Alter,
     AlterForm::Full,
     true,
     A::Accepted,
     V::NotAsSent,
     {"address still 10.98.1.60"},
     "alter",
     "accepted",
     "not-as-sent",
     "Alter",
     "Accepted",
     "Not as sent: address still 10.98.1.60"},
    {"AlterAcceptedThenAsSent",
     SentBy::Alter,
     AlterForm::Short,
     true,
     A::Accepted,
     V::AsSent,
     {},
     "alter",
     "accepted",
     "as-sent",
     "Alter",
     "Accepted",
     "As sent"},
    {"AssignDifferent",
     SentBy::Assign,
     AlterForm::Full,
     true,
     std::nullopt,
     V::Different,
     {"gateway 10.0.0.1 (planned 10.0.0.254)", "terminal ID 7 (planned 8)"},
     "assign",
     nullptr,
     "different",
     "Assign addresses",
     "",
     "Different: gateway 10.0.0.1 (planned 10.0.0.254); terminal ID 7 (planned 8)"},
    {"AssignNotSent",
     SentBy::Assign,
     AlterForm::Full,
     false,
     std::nullopt,
     V::NotSent,
     {},
     "assign",
     nullptr,
     "not-sent",
     "Assign addresses",
     "",
     "Not sent"},
    {"SitePlanClash",
     SentBy::SitePlan,
     AlterForm::Full,
     true,
     std::nullopt,
     V::Clash,
     {"10.77.1.24 is also held by 00 0E 0C 0A FF 07"},
     "site-plan",
     nullptr,
     "clash",
     "Apply plan",
     "",
     "Clash: 10.77.1.24 is also held by 00 0E 0C 0A FF 07"},
    {"ConsoleSetAnsweredTwice",
     SentBy::ConsoleSet,
     AlterForm::Full,
     true,
     std::nullopt,
     V::AnsweredTwice,
     {},
     "console-set",
     nullptr,
     "answered-twice",
     "dorix set",
     "",
     "Answered twice"},
    {"ConsoleSetRecordedButNeverChecked",
     SentBy::ConsoleSet,
     AlterForm::Full,
     false,
     std::nullopt,
     std::nullopt,
     {},
     "console-set",
     nullptr,
     nullptr,
     "dorix set",
     "",
     "Not checked"},
    {"ConsoleApplyNoAnswer",
     SentBy::ConsoleApply,
     AlterForm::Full,
     true,
     std::nullopt,
     V::NoAnswer,
     {},
     "console-apply",
     nullptr,
     "no-answer",
     "dorix apply",
     "",
     "No answer"},
    {"UndoNotVerified",
     SentBy::Undo,
     AlterForm::Full,
     true,
     std::nullopt,
     V::NotVerified,
     {},
     "undo",
     nullptr,
     "not-verified",
     "Undo",
     "",
     "Not verified"},
};

class JournalEntryTest : public JournalTest, public testing::WithParamInterface<EntryCase> {};

// Records an earlier entry and then the row's, and compares the second three ways: as the history
// returns it, as the history's cells show it, and as plain JSON read without the journal's own
// reader.
TEST_P(JournalEntryTest, IsReadBackAsRecordedWithItsAnswerAndVerdict) {
  const EntryCase& row = GetParam();
  Journal journal(Folder(), kRecorder, Options());
  // Recorded first so that an undo has an entry to name and the order of the history can be seen.
  // It also takes the clock's first minute, which puts the row's entry at 14:04.
  const JournalEntry earlier = journal.Record(ChangeFor(1));
  Change change = ChangeFor(2, row.by);
  change.form = row.form;
  if (!row.beforeKnown) change.before.reset();
  if (row.by == SentBy::Undo) change.undoes = earlier.id;
  JournalEntry entry = journal.Record(change);
  // A change recorded on its own with no run named becomes its own run: Record fills in the id it
  // has just given. The rest of the change must come back untouched.
  EXPECT_EQ(entry.change, [&] {
    Change c = change;
    c.run = entry.id;
    return c;
  }());
  EXPECT_EQ(entry.recorder, kRecorder);
  EXPECT_EQ(entry.time.offsetFromUtc(), 3600);
  // Answer and Complete return what they wrote, time included. Keeping it in the entry builds the
  // value that the history must give after folding the separate lines together.
  if (row.answer) entry.answer = journal.Answer(entry.id, *row.answer);
  if (row.verdict) entry.verdict = journal.Complete(entry.id, *row.verdict, row.details);

  const History h = journal.Read();
  EXPECT_TRUE(h.notes.empty()) << NoteTexts(h).join('\n').toStdString();
  ASSERT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(h.entries[0], entry);  // newest first
  EXPECT_EQ(h.entries[0].time.offsetFromUtc(), 3600);
  EXPECT_EQ(h.entries[0].Completed(), row.verdict.has_value());
  EXPECT_EQ(h.entries[1], earlier);

  const QStringList cells = HistoryCells(h.entries[0]);
  EXPECT_EQ(cells[history::kSentBy], row.sentByText);
  EXPECT_EQ(cells[history::kAnswer], row.answerText);
  EXPECT_EQ(cells[history::kVerdict], row.verdictText);
  EXPECT_EQ(cells[history::kUndoes], row.by == SentBy::Undo ? earlier.id : QString());

  // Another program reading the journal with any JSON reader finds the documented keys.
  const QList<QByteArray> lines = FileBytes(Current()).split('\n');
  // Splitting at newlines gives the header, two changes and an empty piece after the last newline,
  // which is four, plus one for an answer and one for a verdict. A row with both therefore has six
  // pieces.
  ASSERT_EQ(lines.size(), 3 + (row.answer ? 1 : 0) + (row.verdict ? 1 : 0) + 1);  // header and a last newline
  const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(header["format"].toString(), "DORIX Search journal");
  EXPECT_EQ(header["version"].toInt(), 1);
  const QJsonObject line = QJsonDocument::fromJson(lines[2]).object();
  EXPECT_EQ(line["kind"].toString(), "change");
  EXPECT_EQ(line["id"].toString(), entry.id);
  EXPECT_EQ(line["by"].toString(), row.byKey);
  EXPECT_EQ(line["form"].toString(), row.form == AlterForm::Full ? "full" : "short");
  EXPECT_EQ(line["time"].toString(), "2026-12-01T14:04:07.123+01:00");
  EXPECT_EQ(line["sent"].toObject()["address"].toString(), "10.77.1.2");
  EXPECT_EQ(line.contains("before"), row.beforeKnown);
  int next = 3;
  if (row.answer) {
    const QJsonObject a = QJsonDocument::fromJson(lines[next++]).object();
    EXPECT_EQ(a["kind"].toString(), "answer");
    EXPECT_EQ(a["id"].toString(), entry.id);
    EXPECT_EQ(a["answer"].toString(), row.answerKey);
  }
  if (row.verdict) {
    const QJsonObject v = QJsonDocument::fromJson(lines[next++]).object();
    EXPECT_EQ(v["kind"].toString(), "verdict");
    EXPECT_EQ(v["id"].toString(), entry.id);
    EXPECT_EQ(v["verdict"].toString(), row.verdictKey);
    EXPECT_EQ(v["details"].toArray().size(), row.details.size());
  }
}

INSTANTIATE_TEST_SUITE_P(EachWayAndVerdict, JournalEntryTest, testing::ValuesIn(kEntryCases), test::CaseName());

// Every way and every verdict has its own key in the file: none read back as another.
TEST_F(JournalTest, EveryWayAnswerAndVerdictReadsBackAsItself) {
  Journal journal(Folder(), kRecorder, Options());
  std::vector<JournalEntry> recorded;
  for (const SentBy by : kEverySentBy) {
    // Crossing every way with every verdict shows up a key that two values share: the one read
    // back would differ from the one recorded.
    for (const V v : kEveryVerdict) {
      Change c = ChangeFor(static_cast<std::uint8_t>(recorded.size() + 1), by);
      // The front is the entry recorded last. There must be one already, so Undo may not come
      // first in kEverySentBy.
      if (by == SentBy::Undo) c.undoes = recorded.front().id;
      JournalEntry e = journal.Record(c);
      // The count of entries so far picks the answer, so the three answers take turns: entries 0,
      // 1 and 2 get one each and entry 3 begins again.
      e.answer = journal.Answer(e.id, kEveryAnswer[recorded.size() % 3]);
      e.verdict = journal.Complete(e.id, v);
      // Inserted at the front because the history lists the newest first; the two vectors can then
      // be compared as they are.
      recorded.insert(recorded.begin(), e);
    }
  }
  const History h = journal.Read();
  EXPECT_TRUE(h.notes.empty());
  EXPECT_EQ(h.entries, recorded);
}

// What a later search hears, against what the entry sent: the words of Alter's later verdict
// and of the undo's check.
struct AnswerCase {
  const char* name;
  // The short form carries address and mask only, so the other settings in the answer say nothing
  // about whether the change was applied.
  AlterForm form;
  // Decides the wording for an unchanged setting: "still" can be said only when the earlier value
  // is known.
  bool beforeKnown;
  std::function<void(DeviceRecord&)> answered;  // from the settings sent
  QStringList differences;
};
DORIX_PRINTS_NAME(AnswerCase)

const AnswerCase kAnswerCases[] = {
    {"AsSent", AlterForm::Full, true, [](DeviceRecord&) {}, {}},
    {"StillAtItsOldAddress",
     AlterForm::Full,
     true,
     [](DeviceRecord& r) {
       // This is the address ChangeFor gives as the one before, so the difference reads "still"
       // and leaves out what was sent.
       r.address = {192, 168, 0, 66};
     },
     {"address still 192.168.0.66"}},
    {"AtAThirdAddress",
     AlterForm::Full,
     true,
     [](DeviceRecord& r) {
       // Neither the old address nor the one sent, so the text has to name both the address found
       // and the one sent.
       r.address = {10, 77, 1, 99};
     },
     {"address 10.77.1.99 (sent 10.77.1.2)"}},
    {"OldAddressNotKnown",
     AlterForm::Full,
     false,
     [](DeviceRecord& r) {
       // The same address as in the "still" case above, but with the earlier settings gone it can
       // only be set against the one sent.
       r.address = {192, 168, 0, 66};
     },
     {"address 192.168.0.66 (sent 10.77.1.2)"}},
    {"SeveralSettings",
     AlterForm::Full,
     true,
     [](DeviceRecord& r) {
       // The gateway goes back to its earlier value and reads "still", while the other two take
       // values that were neither there before nor sent. One answer thus shows both wordings, in
       // the order in which the settings are listed.
       r.gateway = {10, 0, 0, 254};
       r.softwarePort = 6000;
       // Device texts are single bytes: 0xE9 alone is é in Latin-1 and would not be valid UTF-8.
       // The expected text shows that it is decoded before it is worded.
       r.softwareIp = "caf\xE9";
     },
     {"gateway still 10.0.0.254", "Software IP caf\u00e9 (sent 10.77.1.5)", "Software Port 6000 (sent 5051)"}},
    {"TheShortFormLooksAtAddressAndMaskOnly",
     AlterForm::Short,
     true,
     [](DeviceRecord& r) {
       // The gateway differs both from the one before and from the one in the change, and still no
       // difference is expected.
       r.gateway = {1, 2, 3, 4};
     },
     {}},
};

class DifferencesFromSentTest : public testing::TestWithParam<AnswerCase> {};

// Builds the answer of a device that took every setting, lets the row alter it, and compares the
// differences found with the row's.
TEST_P(DifferencesFromSentTest, NamesEachSettingNotAsSent) {
  JournalEntry e;
  e.change = ChangeFor(2);
  e.change.form = GetParam().form;
  if (!GetParam().beforeKnown) e.change.before.reset();
  // Taken from a fresh change, not from the entry, whose earlier settings may just have been
  // cleared. Starting from a full device record also gives values to the fields that Alter does
  // not send.
  DeviceRecord answer = *ChangeFor(2).before;
  const AlterSettings& s = e.change.sent;
  answer.address = s.address;
  answer.mask = s.mask;
  answer.gateway = s.gateway;
  answer.softwareIp = s.softwareIp;
  answer.softwarePort = s.softwarePort;
  answer.terminalId = s.terminalId;
  GetParam().answered(answer);
  EXPECT_EQ(DifferencesFromSent(e, answer), GetParam().differences);
}

INSTANTIATE_TEST_SUITE_P(Answers, DifferencesFromSentTest, testing::ValuesIn(kAnswerCases), test::CaseName());

// --- completion ----------------------------------------------------------------------------------

TEST_F(JournalTest, AnswersAndVerdictsCompleteTheEntryTheyNameTheLatestCounting) {
  // The lines for the two entries are written in mixed order, so this holds only if each is
  // matched to its entry by id and not by its place in the file.
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  const JournalEntry b = journal.Record(ChangeFor(2));
  journal.Answer(a.id, A::Accepted);
  journal.Complete(b.id, V::Confirmed);
  journal.Complete(a.id, V::NoAnswer);
  // A later search heard it: the verdict of that one counts.
  const JournalVerdict later = journal.Complete(a.id, V::NotApplied, {"address still 192.168.0.66"});
  const History h = journal.Read();
  ASSERT_EQ(h.entries.size(), 2u);
  // The order follows when the changes were recorded: b stays first although a was completed last.
  EXPECT_EQ(h.entries[0].id, b.id);
  EXPECT_FALSE(h.entries[0].answer);
  EXPECT_EQ(h.entries[0].verdict->kind, V::Confirmed);
  EXPECT_EQ(h.entries[1].id, a.id);
  EXPECT_EQ(h.entries[1].answer->kind, A::Accepted);
  // Two verdicts were written for this entry and the later one replaces the earlier, while the
  // answer recorded before both is kept.
  EXPECT_EQ(*h.entries[1].verdict, later);
  EXPECT_EQ(HistoryCells(h.entries[1])[history::kVerdict], "Not applied: address still 192.168.0.66");
}

// A plan's verdicts after its check: all in one write, each completing its own entry; a run with
// one verdict it cannot take writes none of them.
TEST_F(JournalTest, ARunsVerdictsAreRecordedAtOnceOrNotAtAll) {
  // The first attempt pairs a good verdict with one whose id cannot be read. The good one comes
  // first, so writing line by line would leave it behind.
  Journal journal(Folder(), kRecorder, Options());
  const std::vector<JournalEntry> run =
      journal.RecordRun({ChangeFor(1, SentBy::Assign), ChangeFor(2, SentBy::Assign), ChangeFor(3, SentBy::Assign)});
  const QByteArray recorded = FileBytes(Current());
  EXPECT_THROW(journal.CompleteRun({{run[0].id, V::Confirmed, {}}, {"not an id", V::Confirmed, {}}}), JournalError);
  // Compares the bytes and not the history, so that even a partial line would be noticed.
  EXPECT_EQ(FileBytes(Current()), recorded);
  const std::vector<JournalVerdict> done =
      journal.CompleteRun({{run[0].id, V::Confirmed, {}},
                           {run[1].id, V::NotApplied, {"address still 192.168.0.66"}},
                           {run[2].id, V::NoAnswer, {}}});
  ASSERT_EQ(done.size(), 3u);
  // Three verdicts add exactly three lines, with no second header and no empty line.
  EXPECT_EQ(FileBytes(Current()).count('\n'), recorded.count('\n') + 3);
  const History h = journal.Read();
  ASSERT_EQ(h.entries.size(), 3u);
  // The history is newest first while the run is in the order it was sent, so run[0] is entries[2]
  // and run[2] is entries[0].
  EXPECT_EQ(HistoryCells(h.entries[2])[history::kVerdict], "Confirmed");
  EXPECT_EQ(HistoryCells(h.entries[1])[history::kVerdict], "Not applied: address still 192.168.0.66");
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kVerdict], "No answer");
  EXPECT_EQ(*h.entries[1].verdict, done[1]);
}

// A plan's devices: recorded at once before the first is sent, or one by one naming the first.
TEST_F(JournalTest, ARunsEntriesShareTheFirstOnesId) {
  Journal journal(Folder(), kRecorder, Options());
  const std::vector<JournalEntry> run =
      journal.RecordRun({ChangeFor(1, SentBy::Assign), ChangeFor(2, SentBy::Assign), ChangeFor(3, SentBy::Assign)});
  ASSERT_EQ(run.size(), 3u);
  // One newline for the header and one for each of the three changes.
  EXPECT_EQ(FileBytes(Current()).count('\n'), 4);
  Change later = ChangeFor(4, SentBy::Assign);
  // Naming the first entry's id adds this change to that run; left empty, it would have become a
  // run of its own.
  later.run = run[0].id;
  const JournalEntry fourth = journal.Record(later);
  const History h = journal.Read();
  ASSERT_EQ(h.entries.size(), 4u);
  EXPECT_EQ(h.entries[0], fourth);
  // The fourth entry is at 0, so run[0] is found at 3, run[1] at 2 and run[2] at 1.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(h.entries[3 - i], run[i]);
  std::set<QString> ids;
  for (const JournalEntry& e : h.entries) {
    ids.insert(e.id);
    // Holds for the first entry too, which names itself as its run.
    EXPECT_EQ(e.change.run, run[0].id);
  }
  EXPECT_EQ(ids.size(), 4u);
}

// --- crashes and bad lines -----------------------------------------------------------------------

TEST_F(JournalTest, ALastLineCutShortIsSkippedAndTheNextChangeStartsANewLine) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  const JournalEntry b = journal.Record(ChangeFor(2));
  const QByteArray whole = FileBytes(Current());
  // The program ended while it wrote a third change: half of its line is on the disk.
  const QByteArray line = QByteArray(ChangeLine(a)).replace(a.id.toLatin1(), "0badc0de");
  // The half line has no newline, as a write that stopped midway would leave it. Its id is not one
  // of the entries recorded here, so what is reported can only be the cut and not a repeated
  // entry.
  AppendBytes(Current(), line.left(line.size() / 2));
  History h = journal.Read();
  EXPECT_EQ(NoteTexts(h), QStringList{"journal.jsonl line 4: cut short, skipped"});
  ASSERT_EQ(h.entries.size(), 2u);

  const JournalEntry c = journal.Record(ChangeFor(3));
  EXPECT_TRUE(FileBytes(Current()).startsWith(whole));
  h = journal.Read();
  EXPECT_EQ(NoteTexts(h), QStringList{"journal.jsonl line 4: cut short, skipped"});
  ASSERT_EQ(h.entries.size(), 3u);
  EXPECT_EQ(h.entries[0], c);
  EXPECT_EQ(h.entries[1], b);
  EXPECT_NE(c.id, b.id);
  EXPECT_NE(c.id, a.id);
}

// A whole line whose newline did not make it to the disk: Record never returned, so the change
// was not sent; it is cut short until the next line completes it.
TEST_F(JournalTest, ALastLineWithoutItsNewlineIsCutShort) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  QFile f(Current());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Takes away the last byte only. The JSON is still whole, so it is the missing newline alone
  // that makes the line count as cut short.
  ASSERT_TRUE(f.resize(f.size() - 1));
  f.close();
  const History h = journal.Read();
  EXPECT_EQ(NoteTexts(h), QStringList{"journal.jsonl line 2: cut short, skipped"});
  EXPECT_TRUE(h.entries.empty());
}

struct BadLine {
  const char* name;
  QByteArray line;
  // Compared as the beginning of the note's text after the line number, so a row may stop early,
  // as the one on an unknown verdict does before the list of the allowed ones.
  const char* note;  // what the note says of line 3
};
DORIX_PRINTS_NAME(BadLine)

// A change line of entry 0badc0de with one field replaced.
QByteArray Spoilt(const char* field, const QByteArray& value) {
  // Starts from an entry that reads back without a note, so that the one field changed is the only
  // cause of the refusal. The result has no newline; the test adds it.
  JournalEntry e;
  e.id = "0badc0de";
  e.journal = "12345678";
  e.time = QDateTime(QDate(2026, 12, 1), QTime(14, 3, 7, 123), Qt::OffsetFromUTC, 3600);
  e.recorder = kRecorder;
  e.change = ChangeFor(9);
  // Record would set the run to the entry's own id, so a line built by hand has to do so too.
  e.change.run = e.id;
  QJsonObject o = QJsonDocument::fromJson(ChangeLine(e)).object();
  // A null array, which is what {} gives, removes the field. To store an empty text, pass the two
  // quotes as JSON.
  if (value.isNull()) {
    o.remove(field);
  } else {
    // The value is JSON text, and a QJsonDocument is read only from an object or a list at the
    // top. Wrapping it lets a bare value through: "red" in quotes becomes ["red"], and its first
    // element is stored.
    o[field] = QJsonDocument::fromJson("[" + value + "]").array().at(0);
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray SpoiltIn(const char* object, const char* field, const QByteArray& value) {
  // Setting "kind" to the value it already has gives the line unspoilt, ready for a change one
  // level deeper.
  QJsonObject o = QJsonDocument::fromJson(Spoilt("kind", "\"change\"")).object();
  QJsonObject inner = o[object].toObject();
  inner[field] = QJsonDocument::fromJson("[" + value + "]").array().at(0);
  // The inner object is a copy, so it must be put back before the line is written out again.
  o[object] = inner;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Most rows go through a JSON writer, which cannot produce text that is not JSON; the leading zero
// is therefore put in afterwards, by turning 0 into 05. The header loses its newline because the
// test adds one to each line. In the deeply nested row the expected note is about the unknown
// field's name, in spite of the 5000 brackets behind it.
const BadLine kBadLines[] = {
    {"NotJson", "this is no JSON", "not JSON: not a value at byte 2"},
    {"CutInTheMiddle", R"({"kind":"change","id":"0bad)", "cut short"},
    {"GarbageAfterTheObject", R"({"kind":"answer","id":"0badc0de","time":"2026-12-01T14:03:07.123+01:00"} x)",
     "not JSON: more after the object"},
    {"ALeadingZero", SpoiltIn("sent", "softwarePort", "0").replace("\"softwarePort\":0", "\"softwarePort\":05"),
     "not JSON: a number with a leading zero"},
    {"InvalidUtf8", "{\"kind\":\"change\",\"label\":\"caf\xE9\"}", "not JSON: not UTF-8"},
    {"AList", "[1,2,3]", "not an object"},
    {"NoKind", R"({"id":"0badc0de"})", "\"kind\" is missing"},
    {"AnUnknownKind", Spoilt("kind", "\"erase\""), "\"kind\" is none of journal, change, answer, verdict"},
    {"AFieldThisProgramNeverWrites", Spoilt("colour", "\"red\""), "\"colour\" is not a field this program writes"},
    {"ARequiredFieldMissing", Spoilt("sent", {}), "\"sent\" is missing of a line of kind \"change\""},
    {"AnIdOfSevenDigits", Spoilt("id", "\"0badc0d\""), "\"id\" is not an entry id (8 hex digits)"},
    {"AnIdInCapitals", Spoilt("id", "\"0BADC0DE\""), "\"id\" is not an entry id (8 hex digits)"},
    {"ABadMac", Spoilt("mac", "\"00 0E 0C\""), "\"mac\" is not a MAC address"},
    {"ABadAddressSent", SpoiltIn("sent", "address", "\"10.77.1.256\""), "sent: \"address\" is not an IPv4 address"},
    {"APortTooLarge", SpoiltIn("sent", "softwarePort", "65536"),
     "sent: \"softwarePort\" is not a number from 0 to 65535"},
    {"APortWithAFraction", SpoiltIn("before", "webPort", "80.5"),
     "before: \"webPort\" is not a number from 0 to 65535"},
    {"AFieldOfNoSetting", SpoiltIn("sent", "colour", "1"), "sent: \"colour\" is not a field of it"},
    {"ANumberForAText", Spoilt("label", "7"), "\"label\" must be a text"},
    {"ALabelTooLong", Spoilt("label", '"' + QByteArray(201, 'x') + '"'), "\"label\" is longer than 200 characters"},
    {"ATimeWithoutItsOffset", Spoilt("time", "\"2026-12-01T14:03:07.123\""),
     "\"time\" is not a date and time with its offset"},
    {"ANoDate", Spoilt("time", "\"2026-02-30T14:03:07.123+01:00\""), "\"time\" is not a date and time"},
    {"AnUndoOfNothing", Spoilt("by", "\"undo\""), "\"undoes\" is missing from an undo"},
    {"UndoesOnAnAlter", Spoilt("undoes", "\"12345678\""), "\"undoes\" is a field of an undo only"},
    {"AModelNoDeviceCanHold", SpoiltIn("before", "model", '"' + QByteArray(33, 'M') + '"'),
     "before: \"model\" is longer than 32 characters"},
    {"AHalfCharacter", Spoilt("label", R"("\ud800")"), "a text holds half a character"},
    {"AFieldTwice", R"({"kind":"answer","kind":"answer"})", "\"kind\" is there twice"},
    {"AnAnswerOfNoEntry",
     R"({"kind":"answer","id":"0badc0de","time":"2026-12-01T14:03:07.123+01:00","answer":"accepted"})",
     "it completes entry 0badc0de, which the journal does not hold"},
    {"AVerdictOfAnUnknownKind",
     R"({"kind":"verdict","id":"0badc0de","time":"2026-12-01T14:03:07.123+01:00","verdict":"fine"})",
     "\"verdict\" is none of confirmed"},
    {"AHeaderInTheMiddle", HeaderLine().chopped(1), "a journal's first line in the middle of one"},
    {"NestedTooDeep", "{\"kind\":\"change\",\"x\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}",
     "\"x\" is not a field this program writes"},
};

class JournalBadLineTest : public JournalTest, public testing::WithParamInterface<BadLine> {};

TEST_P(JournalBadLineTest, IsSkippedWithANoteAndTheLinesAfterItAreKept) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  AppendBytes(Current(), GetParam().line + '\n');
  JournalEntry b = journal.Record(ChangeFor(2));
  b.verdict = journal.Complete(b.id, V::Confirmed);
  const History h = journal.Read();
  // Exactly one note: a reader that lost its place would report the good lines that follow as
  // well.
  ASSERT_EQ(h.notes.size(), 1u) << NoteTexts(h).join('\n').toStdString();
  EXPECT_EQ(h.notes[0].line, 3);
  EXPECT_TRUE(h.notes[0].Text().startsWith("journal.jsonl line 3: " + QString::fromUtf8(GetParam().note)))
      << h.notes[0].Text().toStdString();
  EXPECT_TRUE(h.notes[0].Text().endsWith(", skipped"));
  ASSERT_EQ(h.entries.size(), 2u);
  // Its verdict is compared too, so lines after the bad one are still folded into their entries.
  EXPECT_EQ(h.entries[0], b);
  EXPECT_EQ(h.entries[1], a);
}

INSTANTIATE_TEST_SUITE_P(Refused, JournalBadLineTest, testing::ValuesIn(kBadLines), test::CaseName());

// The same line twice (a file copied into itself): the second is not a second entry.
TEST_F(JournalTest, AnEntryRecordedTwiceIsReadOnce) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  // ChangeLine ends with its own newline, so nothing is added here.
  AppendBytes(Current(), ChangeLine(a));
  const History h = journal.Read();
  EXPECT_EQ(NoteTexts(h), QStringList{"journal.jsonl line 3: entry " + a.id + " is recorded twice, skipped"});
  EXPECT_EQ(h.entries, std::vector<JournalEntry>{a});
}

// A file of a later version is left unread, and says so; the others are read.
TEST_F(JournalTest, AFileOfANewerVersionIsNotReadAndSaysSo) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  QFile newer(dir.filePath("journal.1.jsonl"));
  ASSERT_TRUE(newer.open(QIODevice::WriteOnly));
  // The newer file carries a change that the current file also holds. Were it read in spite of its
  // version, there would be a note about an entry recorded twice.
  newer.write(QByteArray(HeaderLine()).replace("\"version\":1", "\"version\":2") + ChangeLine(a));
  newer.close();
  const History h = journal.Read();
  EXPECT_EQ(NoteTexts(h), QStringList{"journal.1.jsonl line 1: written by a newer DORIX Search (journal version 2; "
                                      "this one reads 1): the file is not read, skipped"});
  EXPECT_EQ(h.entries, std::vector<JournalEntry>{a});
}

// The reader takes a file in pieces of any size: wherever a piece ends, the history is the same.
TEST_F(JournalTest, TheHistoryDoesNotDependOnWhereThePiecesOfAFileEnd) {
  Journal journal(Folder(), kRecorder, Options());
  for (std::uint8_t i = 1; i <= 3; ++i) journal.Complete(journal.Record(ChangeFor(i)).id, V::Confirmed);
  // An unfinished last line gives the expected history a note, so the line numbers in notes are
  // compared at each cut as well.
  AppendBytes(Current(), "{\"kind\":\"change\"");
  const QByteArray text = FileBytes(Current());
  HistoryReader whole;
  whole.Read(text, "journal.jsonl");
  const History expected = whole.Finish();
  ASSERT_EQ(expected.entries.size(), 3u);
  ASSERT_EQ(expected.notes.size(), 1u);
  // Runs from 0 up to and including the size, so an empty first piece and an empty last piece are
  // both tried, along with cuts on either side of each newline.
  for (qsizetype cut = 0; cut <= text.size(); ++cut) {
    HistoryReader pieces;
    // The last argument says whether the file ends with this piece. Until it does, an unfinished
    // line has to be kept for the next piece and must not be reported as cut short.
    pieces.ReadPiece(QByteArrayView(text).first(cut), "journal.jsonl", false);
    pieces.ReadPiece(QByteArrayView(text).sliced(cut), "journal.jsonl", true);
    const History h = pieces.Finish();
    ASSERT_EQ(h.entries, expected.entries) << "cut at " << cut;
    ASSERT_EQ(h.notes, expected.notes) << "cut at " << cut;
  }
}

// --- rotation ------------------------------------------------------------------------------------

TEST_F(JournalTest, PastItsSizeTheFileMovesToTheNextNumberAndEveryFileIsRead) {
  // Small enough that twenty changes and their verdicts spread over at least five files.
  constexpr qint64 kLimit = 2048;
  Journal journal(Folder(), kRecorder, Options(kLimit));
  std::vector<JournalEntry> recorded;
  for (std::uint8_t i = 1; i <= 20; ++i) {
    JournalEntry e = journal.Record(ChangeFor(i));
    recorded.insert(recorded.begin(), e);
  }
  // Completed after the moves: the verdicts are in a later file than their changes.
  for (JournalEntry& e : recorded) e.verdict = journal.Complete(e.id, V::Confirmed);
  const QStringList files = JournalFiles(Folder());
  ASSERT_GE(files.size(), 5);
  // Leaves out the last one, which is the current file and may be of any size below the limit. The
  // others come oldest first, so index 0 is journal.1.jsonl.
  for (qsizetype i = 0; i + 1 < files.size(); ++i) {
    EXPECT_EQ(QFileInfo(files[i]).fileName(), QStringLiteral("journal.%1.jsonl").arg(i + 1));
    // Each moved file reached the size with its last change and holds no more than that one.
    const qint64 size = QFileInfo(files[i]).size();
    // A file is moved only after it has reached the limit, so none of the numbered ones is
    // smaller.
    EXPECT_GE(size, kLimit) << files[i].toStdString();
    // A file still below the limit takes one more line, so it can end at most one line above it.
    // The line measured is that of the first change; the 200 bytes leave room for others that are
    // a little longer.
    EXPECT_LT(size, kLimit + ChangeLine(recorded.back()).size() + 200) << files[i].toStdString();
    EXPECT_TRUE(FileBytes(files[i]).startsWith(HeaderLine()));
  }
  EXPECT_EQ(files.back(), Current());
  // The oldest change is first in journal.1.jsonl.
  EXPECT_EQ(FileBytes(files[0]).split('\n')[1], ChangeLine(recorded.back()).chopped(1));
  const History h = journal.Read();
  EXPECT_TRUE(h.notes.empty()) << NoteTexts(h).join('\n').toStdString();
  // Most verdicts lie in a later file than their change, so this holds only if the files are read
  // as one journal.
  EXPECT_EQ(h.entries, recorded);
}

// A later program takes the ids on from the newest change, wherever it lies (the newest file
// may end in verdicts only); with the journal started again (its files removed) the ids start
// anew, unlike the old ones.
TEST_F(JournalTest, IdsAreUniqueAcrossProgramsFilesAndRestarts) {
  std::set<QString> ids;
  QString key;
  // Each round makes a new Journal on the same folder, as a program started later would, and has
  // to go on from what the files hold.
  for (int program = 0; program < 3; ++program) {
    Journal journal(Folder(), kRecorder, Options(2048));
    for (int i = 0; i < 40; ++i) {
      const JournalEntry e = journal.Record(ChangeFor(static_cast<std::uint8_t>(i)));
      EXPECT_TRUE(ReadEntryId(e.id)) << e.id.toStdString();
      // The insertion reports false for an id that is already there, so a repeat is noticed at
      // once and not only in the total.
      EXPECT_TRUE(ids.insert(e.id).second) << e.id.toStdString();
      if (key.isEmpty()) key = e.journal;
      EXPECT_EQ(e.journal, key);
      // Twelve verdicts behind each change put lines, and at 2048 bytes a file also file
      // boundaries, between the newest change and the journal's end. The next program has to look
      // back past them to carry the ids on.
      for (int v = 0; v < 12; ++v) journal.Complete(e.id, V::Confirmed);
    }
  }
  const History h = ReadHistory(Folder());
  // Three programs of forty changes make 120 entries; the 1440 verdicts add none.
  EXPECT_EQ(h.entries.size(), ids.size());
  EXPECT_TRUE(h.notes.empty());

  for (const QString& file : JournalFiles(Folder())) ASSERT_TRUE(QFile::remove(file));
  Journal again(Folder(), kRecorder, Options());
  const JournalEntry first = again.Record(ChangeFor(1));
  EXPECT_NE(first.journal, key);
  EXPECT_FALSE(ids.contains(first.id));
}

// The ids of one journal are its numbers scattered: none comes twice, and each gives its number
// back, whatever the journal's key.
TEST(JournalIdTest, TheIdsOfOneJournalNeverRepeat) {
  for (const std::uint32_t key : {0u, 0x7d1e22a0u, 0xffffffffu}) {
    std::set<QString> ids;
    for (std::uint32_t n = 1; n <= 100000; ++n) {
      const QString id = EntryId(key, n);
      ASSERT_EQ(id.size(), 8);
      // Getting the number back from the id is the stronger test: if two numbers shared an id, at
      // least one of them could not be recovered.
      ASSERT_EQ(EntrySequence(key, *ReadEntryId(id)), n);
      ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100000u);
  }
  // Two journals' first ids are unlike each other.
  EXPECT_NE(EntryId(0x7d1e22a0u, 1), EntryId(0x7d1e22a1u, 1));
}

// The window and a script's dorix record at once: each line whole, each id once.
TEST_F(JournalTest, TwoProgramsRecordingAtOnceGetDistinctIdsAndWholeLines) {
  std::vector<QString> ids[2];
  std::vector<std::thread> programs;
  for (int p = 0; p < 2; ++p) {
    // The number is captured by value, since the loop has moved on by the time the thread reads
    // it.
    programs.emplace_back([&, p] {
      // Each thread opens its own Journal, so the two share nothing but the folder, as two
      // programs would. The limit of 8192 bytes makes the file move to a new number while both are
      // writing.
      Journal journal(Folder(), Recorder{QStringLiteral("PC-%1").arg(p), "anna", "1.5.0"}, Options(8192));
      for (int i = 0; i < 150; ++i) {
        const JournalEntry e = journal.Record(ChangeFor(static_cast<std::uint8_t>(i), SentBy::ConsoleApply));
        journal.Complete(e.id, V::Confirmed);
        ids[p].push_back(e.id);
      }
    });
  }
  // Both must have ended before the history is read; a line still being written would be reported
  // as cut short.
  for (auto& t : programs) t.join();
  const History h = ReadHistory(Folder());
  EXPECT_TRUE(h.notes.empty()) << NoteTexts(h).join('\n').toStdString();
  ASSERT_EQ(h.entries.size(), 300u);
  std::set<QString> distinct;
  for (const JournalEntry& e : h.entries) {
    distinct.insert(e.id);
    EXPECT_TRUE(e.Completed());
  }
  EXPECT_EQ(distinct.size(), 300u);
}

// --- a disk that refuses ----------------------------------------------------------------------

TEST_F(JournalTest, AChangeTheJournalCannotHoldIsNotRecorded) {
  Journal journal(Folder(), kRecorder, Options());
  journal.Record(ChangeFor(1));
  const QByteArray before = FileBytes(Current());
  Change c = ChangeFor(2);
  // One character more than a label may have.
  c.label = QString(201, u'x');
  try {
    journal.Record(c);
    // Reached only if Record returns without throwing; the words are the failure's message.
    FAIL() << "recorded";
  } catch (const JournalError& e) {
    EXPECT_STREQ(e.what(),
                 "The change to 00 0E 0C 0A FF 02 was not sent: the journal cannot hold it (\"label\" is longer than "
                 "200 characters).");
  }
  // The change is refused before anything is written, so the file has neither a part of its line
  // nor an empty one.
  EXPECT_EQ(FileBytes(Current()), before);
}

#ifndef _WIN32
// /dev/full takes no byte: the journal's file behind it says why, and the change is not sent.
TEST_F(JournalTest, AFullDiskRefusesTheRecordAndSaysWhy) {
  // The link stands where the journal would make its file, so an ordinary Record meets the
  // refusal. The reason in brackets is the system's own text for it.
  ASSERT_TRUE(QFile::link("/dev/full", Current()));
  Journal journal(Folder(), kRecorder, Options());
  try {
    journal.Record(ChangeFor(1));
    FAIL() << "recorded on a full disk";
  } catch (const JournalError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "The change to 00 0E 0C 0A FF 01 was not sent: the journal " + Current() +
                                               " cannot be written (No space left on device).");
  }
}

// A device in the journal's place is not read: its history says so, and ends.
TEST_F(JournalTest, ADeviceInTheFilesPlaceIsNotRead) {
  // /dev/zero never ends, so a reader that went by content alone would not return. What is in the
  // file's place has to be looked at before it is read.
  ASSERT_TRUE(QFile::link("/dev/zero", Current()));
  const History h = Journal(Folder(), kRecorder, Options()).Read();
  EXPECT_TRUE(h.entries.empty());
  // The note has no line number because it is about the whole file.
  EXPECT_EQ(NoteTexts(h), QStringList{"journal.jsonl: cannot be read (it is not a file), skipped"});
}

// A file system of 64 KiB of its own, in this test's private mount namespace: the journal fills
// it. The record that no longer fits leaves no part of its line, and once there is room again
// the next one is whole and the history has no gap.
class SmallDiskTest : public JournalTest {
 protected:
  // Mounts over the temporary folder before the test makes its journal. Where mounting is not
  // permitted the test body is skipped, and the flag stays false.
  void SetUp() override {
    if (::mount("tmpfs", QFile::encodeName(Folder()).constData(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "no private file system can be mounted here: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    // Runs after the test body, whose Journal is gone by then, and before the fixture removes the
    // folder. It runs after a skip as well, hence the check that something was mounted.
    if (mounted) ::umount(QFile::encodeName(Folder()).constData());
  }
  bool mounted = false;
};

TEST_F(SmallDiskTest, ARecordThatNoLongerFitsLeavesNoPartOfItsLine) {
  // First brings the journal's end close to the end of a page, then fills the rest of the disk.
  // What is left is a tail too short for a line, which is where a write would be cut in the
  // middle.
  Journal journal(Folder(), kRecorder, Options());
  std::vector<JournalEntry> recorded;
  // Room left in the file's last page, less than a line: the next line would be cut there.
  Change big = ChangeFor(1);
  // The longest label allowed and a long path make a line of well over a thousand bytes, so that a
  // page's tail can be too short for it.
  big.label = QString(200, u'L');
  big.siteFile = QString(900, u'p');
  const qint64 line = ChangeLine(JournalEntry{"00000000", "00000000", QDateTime::currentDateTime(), kRecorder, big,
                                              std::nullopt, std::nullopt})
                          .size();
  // The disk is handed out in pages of 4096 bytes. A file of 10000 bytes uses 1808 of its last
  // page and has 2288 left, so the loop goes on until at most half a line is left. A size that is
  // an exact multiple counts as a whole page of room.
  for (int i = 0; i < 40 && (recorded.empty() || 4096 - QFileInfo(Current()).size() % 4096 > line / 2); ++i) {
    recorded.insert(recorded.begin(), journal.Record(big));
  }
  // Makes sure the loop stopped because the tail was short enough and not because it reached forty
  // records.
  ASSERT_LE(4096 - QFileInfo(Current()).size() % 4096, line / 2);
  {
    QFile filler(dir.filePath("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Unbuffered, so the result of each write tells whether the disk took the block. The 64 blocks
    // are 256 KiB, four times the disk, so the loop ends on a refusal.
    for (int i = 0; i < 64 && filler.write(block) == block.size(); ++i) {
    }
  }
  const QByteArray before = FileBytes(Current());
  try {
    journal.Record(big);
    FAIL() << "recorded on a full disk";
  } catch (const JournalError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(" cannot be written (No space left on device).")) << e.what();
  }
  // The part of the line that did fit into the page's tail has to be taken away again.
  EXPECT_EQ(FileBytes(Current()), before);
  // A verdict does not fit either, and says so in its own words.
  try {
    // A plain verdict is short and might still fit into the tail; the long detail makes it too
    // big.
    journal.Complete(recorded.front().id, V::Confirmed, {QString(1500, u'd')});
    FAIL() << "recorded on a full disk";
  } catch (const JournalError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("The verdict on entry " + recorded.front().id)) << e.what();
  }
  EXPECT_EQ(FileBytes(Current()), before);

  // A plan's run is recorded whole or not at all.
  try {
    // The small change comes before the big one and might fit alone, so writing the run piece by
    // piece would leave it behind. The message counts the run's three devices and names none of
    // them.
    journal.RecordRun({ChangeFor(7), big, ChangeFor(8)});
    FAIL() << "recorded on a full disk";
  } catch (const JournalError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("The changes to 3 devices were not sent: the journal "))
        << e.what();
  }
  EXPECT_EQ(FileBytes(Current()), before);

  ASSERT_TRUE(QFile::remove(dir.filePath("filler")));
  recorded.insert(recorded.begin(), journal.Record(big));
  const History h = journal.Read();
  EXPECT_TRUE(h.notes.empty()) << NoteTexts(h).join('\n').toStdString();
  // The refused records, the verdict and the run must have left no trace: the history has the
  // changes that were accepted, without a note.
  EXPECT_EQ(h.entries, recorded);
}

TEST_F(SmallDiskTest, AReadOnlyFolderRefusesTheRecordAndItsHistoryIsStillRead) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  const QByteArray folder = QFile::encodeName(Folder());
  // Changes the mounted file system to read-only in place, with its files kept. Linux refuses this
  // while a file on it is open for writing, so it also depends on the journal not holding its file
  // open between records.
  ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  try {
    journal.Record(ChangeFor(2));
    FAIL() << "recorded on a read-only disk";
  } catch (const JournalError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "The change to 00 0E 0C 0A FF 02 was not sent: the journal " + Current() +
                                               " cannot be written (Read-only file system).");
  }
  // Reading must need nothing that writes, such as creating a file in the folder.
  EXPECT_EQ(journal.Read().entries, std::vector<JournalEntry>{a});
}
#endif

// --- hostile texts -------------------------------------------------------------------------------

// Texts a site file or any host on the network can carry: kept as they are, each entry on one
// line of its own, and harmless in a spreadsheet.
TEST_F(JournalTest, HostileTextsAreKeptAsTextOnOneLineEach) {
  // Among them are two that a spreadsheet would take for formulas, line breaks with quotes and a
  // backslash, an escape sequence with the line separators U+2028 and U+2029 and a character
  // beyond 16 bits, and one that would close its JSON string and add a "kind" of its own. The NUL
  // is added as a QChar because a plain literal would end at it.
  const QString hostile[] = {
      "=HYPERLINK(\"http://x\",\"open\")",
      "+cmd|' /C calc'!A0",
      "line\nbreak\r\nand \"quotes\" \\ back",
      QString::fromUtf8("\x1B[31mred\xC2\x81 \xE2\x80\xA8 \xE2\x80\xA9 \xF0\x9F\x9A\xAA"),
      "\"},\"kind\":\"verdict\",\"x\":{\"",
      QString(QChar(0)) + "nul",
  };
  Journal journal(Folder(), kRecorder, Options());
  std::vector<JournalEntry> recorded;
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    Change c = ChangeFor(static_cast<std::uint8_t>(i + 1));
    c.label = hostile[i];
    c.siteName = hostile[i];
    c.siteFile = hostile[i];
    // Device texts are the bytes a device sent: the 8-bit set's controls too.
    c.before->modelName = std::string("\x1B[2J=1+1\x7F\x81", 10);
    // Begins with a character that starts a formula and ends in a tab and a line break.
    c.before->softwareIp = std::string("@SUM(1)\t\r\n", 10);
    JournalEntry e = journal.Record(c);
    EXPECT_EQ(e.change.label, hostile[i]);
    e.verdict = journal.Complete(e.id, V::Different, {hostile[i]});
    recorded.insert(recorded.begin(), e);
  }
  const QByteArray file = FileBytes(Current());
  // A header, and a change and a verdict for each of the six texts: 13 lines. A line break inside
  // a text that was written as it is would raise the count.
  EXPECT_EQ(file.count('\n'), 1 + 2 * qsizetype(std::size(hostile)));
  // Plain char may be signed, and bytes of UTF-8 would then compare as negative; the cast keeps
  // them above 0x20.
  for (const char c : file) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
  const History h = journal.Read();
  EXPECT_TRUE(h.notes.empty()) << NoteTexts(h).join('\n').toStdString();
  EXPECT_EQ(h.entries, recorded);

  const auto csv = test::ParseCsv(HistoryCsv(h.entries, FilterHistory(h.entries, {})).toStdString());
  ASSERT_EQ(csv.size(), std::size(hostile) + 1);
  // Starts after the headings, whose first cell still carries the byte order mark here.
  for (std::size_t r = 1; r < csv.size(); ++r) {
    for (const std::string& field : csv[r]) {
      // The first character decides whether a spreadsheet reads a cell as a formula. A tab is
      // refused in that place only; inside a field the next check lets it pass.
      ASSERT_TRUE(field.empty() || std::string("=+-@\t\r").find(field[0]) == std::string::npos) << field;
      for (const char c : field) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t') << field;
    }
  }
  const std::size_t first = std::size(hostile);  // the oldest entry is the last row
  // A leading apostrophe makes the cell text and leaves the rest of it readable.
  EXPECT_EQ(csv[first][history::kLabel], "'=HYPERLINK(\"http://x\",\"open\")");
}

// A lone half of a surrogate pair is no text: it is recorded as U+FFFD, and the entry is
// returned as the history will read it.
TEST_F(JournalTest, HalfACharacterIsRecordedAsTheReplacementCharacter) {
  Journal journal(Folder(), kRecorder, Options());
  Change c = ChangeFor(1);
  // 0xD800 is the first half of a pair with nothing after it, which UTF-8 has no form for.
  c.label = QStringLiteral("gate ") + QChar(0xD800);
  const JournalEntry e = journal.Record(c);
  // The returned entry already has the replacement, so a caller that keeps it holds the same value
  // as the file.
  EXPECT_EQ(e.change.label, QStringLiteral("gate ") + QChar(QChar::ReplacementCharacter));
  EXPECT_EQ(journal.Read().entries, std::vector<JournalEntry>{e});
}

// --- the history ---------------------------------------------------------------------------------

struct FilterCase {
  const char* name;
  // The values in the rows stand for the text, the MAC address, the label, the start and the end,
  // in that order; one left empty does not narrow the result.
  HistoryFilter filter;
  std::vector<int> rows;  // by the entries' order in the history, newest first
};
DORIX_PRINTS_NAME(FilterCase)

const QDateTime kStart(QDate(2026, 12, 1), QTime(14, 3, 7, 123), Qt::OffsetFromUTC, 3600);

// Five entries two minutes apart (the clock moves a minute at each change and each verdict): 14:03,
// 14:05, 14:07, 14:09 and 14:11 (+01:00), rows 4 to 0 (the newest first).
const FilterCase kFilterCases[] = {
    {"Nothing", {}, {0, 1, 2, 3, 4}},
    {"TheMac", {{}, Mac("00 0E 0C 0A FF 02"), {}, {}, {}}, {3}},
    {"TheMacAsText", {"00:0e:0c:0a:ff:02", std::nullopt, {}, {}, {}}, {3}},
    {"ALabelInAnyCase", {{}, std::nullopt, "door 1", {}, {}}, {4}},
    {"TextOfTheVerdict", {"not applied", std::nullopt, {}, {}, {}}, {1}},
    {"TextOfTheWay", {"dorix APPLY", std::nullopt, {}, {}, {}}, {0}},
    {"TextOfAnAddressSent", {"10.77.1.3", std::nullopt, {}, {}, {}}, {2}},
    {"TextOfTheComputer", {"laptop-7", std::nullopt, {}, {}, {}}, {0, 1, 2, 3, 4}},
    {"TextOfTheId", {"", std::nullopt, {}, {}, {}}, {0, 1, 2, 3, 4}},
    {"TextNowhere", {"nowhere", std::nullopt, {}, {}, {}}, {}},
    {"FromIsIncluded", {{}, std::nullopt, {}, kStart.addSecs(240), {}}, {0, 1, 2}},
    {"UntilIsNot", {{}, std::nullopt, {}, {}, kStart.addSecs(240)}, {3, 4}},
    {"ADayInAnotherZone",
     {{},
      std::nullopt,
      {},
      QDateTime(QDate(2026, 12, 1), QTime(13, 4), Qt::UTC),
      QDateTime(QDate(2026, 12, 1), QTime(13, 8), Qt::UTC)},
     {2, 3}},
    {"AllAtOnce", {"confirmed", Mac("00 0E 0C 0A FF 05"), "door", kStart, kStart.addDays(1)}, {0}},
};

class HistoryFilterTest : public JournalTest, public testing::WithParamInterface<FilterCase> {};

// Change i ends up in row 5 - i: the device ending in 02 is row 3, the one change sent by dorix
// apply is row 0 and the one not applied is row 1. In the case given in UTC, 13:04 to 13:08 is
// 14:04 to 14:08 at +01:00, which takes in 14:05 and 14:07, rows 3 and 2.
TEST_P(HistoryFilterTest, FindsTheEntriesThatMatch) {
  Journal journal(Folder(), kRecorder, Options());
  for (std::uint8_t i = 1; i <= 5; ++i) {
    const JournalEntry e = journal.Record(ChangeFor(i, i == 5 ? SentBy::ConsoleApply : SentBy::Alter));
    journal.Complete(e.id, i == 4 ? V::NotApplied : V::Confirmed);
  }
  const History h = journal.Read();
  ASSERT_EQ(h.entries.size(), 5u);
  std::vector<int> rows;
  for (const std::size_t r : FilterHistory(h.entries, GetParam().filter)) rows.push_back(static_cast<int>(r));
  EXPECT_EQ(rows, GetParam().rows);
  // The id of any entry finds that one.
  HistoryFilter byId;
  // The text filter looks at the entry's id as well, so an id copied from elsewhere finds its
  // entry.
  byId.text = h.entries[2].id;
  EXPECT_EQ(FilterHistory(h.entries, byId), std::vector<std::size_t>{2});
}

INSTANTIATE_TEST_SUITE_P(Filters, HistoryFilterTest, testing::ValuesIn(kFilterCases), test::CaseName());

TEST_F(JournalTest, TheCsvHoldsTheRowsAsTheHistoryShowsThem) {
  Journal journal(Folder(), kRecorder, Options());
  const JournalEntry a = journal.Record(ChangeFor(1));
  Change shortForm = ChangeFor(2);
  shortForm.form = AlterForm::Short;
  // With the address equal on both sides, nothing that the short form sends has changed. The
  // gateway and Software IP in the change still differ from those before, so the row would name
  // them if the form were not taken into account.
  shortForm.before->address = shortForm.sent.address;
  const JournalEntry b = journal.Record(shortForm);
  journal.Complete(b.id, V::Confirmed);
  const History h = journal.Read();
  // The rows come out in the order of the indices given, here the oldest first, so row 1 of the
  // file is a and row 2 is b.
  const QByteArray csv = HistoryCsv(h.entries, {1, 0});
  EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
  // The parser does not take off the three bytes of the byte order mark, and they would otherwise
  // become part of the first heading.
  const auto rows = test::ParseCsv(csv.mid(3).toStdString());
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> headings;
  for (const QString& t : HistoryHeadings()) headings.push_back(t.toStdString());
  EXPECT_EQ(rows[0], headings);
  ASSERT_EQ(rows[1].size(), std::size_t{history::kCount});
  EXPECT_EQ(rows[1][history::kEntry], a.id.toStdString());
  EXPECT_EQ(rows[1][history::kTime], "2026-12-01T14:03:07+01:00");
  EXPECT_EQ(rows[1][history::kMac], "00 0E 0C 0A FF 01");
  EXPECT_EQ(rows[1][history::kModel], "DORIX-100");
  // Names only the settings that differ; the mask, port and terminal ID stay as they were and are
  // left out.
  EXPECT_EQ(rows[1][history::kChange],
            "IP Address 192.168.0.66 → 10.77.1.1, Gateway 10.0.0.254 → 10.77.1.1, Software IP 10.0.0.200 → "
            "10.77.1.5");
  EXPECT_EQ(rows[1][history::kVerdict], "Not checked");
  EXPECT_EQ(rows[1][history::kSite], "Werk 3, Halle Süd");
  EXPECT_EQ(rows[1][history::kBefore], "192.168.0.66");
  EXPECT_EQ(rows[1][history::kSent], "10.77.1.1");
  // The columns from kSent on hold the settings sent, with the address at 0, the mask at 1 and the
  // terminal ID at 5.
  EXPECT_EQ(rows[1][history::kSent + 5], "1");
  // The short form sends address and mask: the rest was not sent, and is not said to be.
  EXPECT_EQ(rows[2][history::kChange], "No setting changed");
  EXPECT_EQ(rows[2][history::kSent + 1], "255.255.255.0");
  EXPECT_EQ(rows[2][history::kSent + 2], "");
  EXPECT_EQ(rows[2][history::kVerdict], "Confirmed");
  EXPECT_EQ(FindEntry(h, b.id)->id, b.id);
  // An id that is not in the history gives a null pointer, so callers have to check before they
  // use the entry.
  EXPECT_EQ(FindEntry(h, QStringLiteral("00000000")), nullptr);
}

// The lines docs/journal-format.md shows, read as a journal file: what they say they are.
TEST(JournalFormatTest, TheDocumentedLinesReadAsDocumented) {
  QFile doc(QStringLiteral(DORIX_SOURCE_DIR "/docs/journal-format.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  QByteArray lines;
  bool inJson = false;
  for (const QByteArray& line : doc.readAll().split('\n')) {
    if (line.startsWith("```")) {
      // Any fence that is not exactly the json one switches copying off, so a closing fence ends a
      // block and blocks of other kinds are passed over.
      inJson = line == "```json";
    } else if (inJson) {
      // Splitting took the newline away, and the reader would report a line without it as cut
      // short. The blocks are joined into one file, so the document must show the header first and
      // the entries in order.
      lines += line + '\n';
    }
  }
  HistoryReader reader;
  reader.Read(lines, "journal.jsonl");
  const History h = reader.Finish();
  EXPECT_TRUE(h.notes.empty()) << NoteTexts(h).join('\n').toStdString();
  ASSERT_EQ(h.entries.size(), 2u);
  const JournalEntry& undo = h.entries[0];
  const JournalEntry& alter = h.entries[1];
  EXPECT_EQ(alter.change.by, SentBy::Alter);
  EXPECT_EQ(alter.answer->kind, A::Accepted);
  EXPECT_EQ(alter.verdict->Text(), "Not as sent: address still 10.98.1.60");
  EXPECT_EQ(alter.time.offsetFromUtc(), 3600);
  EXPECT_EQ(undo.change.by, SentBy::Undo);
  EXPECT_EQ(undo.change.undoes, alter.id);
  EXPECT_FALSE(undo.verdict);
  EXPECT_EQ(SettingsBefore(alter)->address, undo.change.sent.address);
  // The two ids are the journal's numbers 41 and 42.
  const std::uint32_t key = *ReadEntryId(alter.journal);
  // The sequence numbers can be recovered only with the journal's key, which is written in the
  // same form as an entry id. The undo must be the very next number after the change it undoes.
  EXPECT_EQ(EntrySequence(key, *ReadEntryId(alter.id)) + 1, EntrySequence(key, *ReadEntryId(undo.id)));
}

TEST_F(JournalTest, ANewJournalsFolderIsMadeAndAMissingOneHasAnEmptyHistory) {
  // Two levels that do not exist yet, with a space in the name. Reading such a place is no error,
  // and the first record must make both.
  const QString folder = dir.filePath("data/DORIX Search");
  EXPECT_TRUE(ReadHistory(folder).entries.empty());
  Journal journal(folder, kRecorder, Options());
  EXPECT_TRUE(journal.Read().entries.empty());
  journal.Record(ChangeFor(1));
  EXPECT_EQ(journal.Read().entries.size(), 1u);
  // The default folder for real use, which does not depend on the folder of this test.
  EXPECT_TRUE(JournalFolder().endsWith("/DORIX Search"));
}

}  // namespace
}  // namespace dorix
