// Every change as the journal's file holds it, whichever way it was sent: Alter, "Assign
// addresses", the Site view's Apply plan, `dorix set`, `dorix apply` and an undo each record
// before the first datagram leaves and complete with the verdict; Alter's answer at once and its
// verdict from the next search that hears the device, on its row too; nothing sent that cannot
// be recorded; and a program that ends between the record and the send, or between the send and
// the check, leaves the entry incomplete. The emulator's devices answer behind fake endpoints.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "change/PlanRun.h"
#include "console/Arguments.h"
#include "console/Commands.h"
#include "journal/ChangeRecorder.h"
#include "journal/History.h"
#include "protocol/Messages.h"
#include "session/AlterRun.h"
#include "session/PlanInWindow.h"
#include "session/SearchRun.h"
#include "session/SiteCommands.h"
#include "session/WindowWatch.h"
#include "site/SiteFile.h"
#include "site/SiteJournal.h"
#include "table/DeviceTable.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tools/devsim/Emulator.h"

namespace dorix {

// A failure names the way it is about.
void PrintTo(SentBy by, std::ostream* os) { *os << SentByText(by).toStdString(); }

namespace {

const Recorder kRecorder{"LAPTOP-7", "anna", "1.5.0"};
const char* const kMac = "00 0E 0C 0A FF 01";
const char* const kDevice =
    "mac=00:0E:0C:0A:FF:01,model=DORIX-100,ip=10.0.0.50,mask=255.255.255.0,gw=10.0.0.1,"
    "sip=10.0.0.5,sport=5051,tid=7";

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

// A fake endpoint whose datagrams reach the emulator, whose answers come back at once; before
// each change leaves, what the journal's file holds of it is noted.
struct EmulatedLink {
  std::unique_ptr<devsim::Emulator> emulator;
  std::int64_t now = 1'000'000;
  QString folder;  // the journal's
  // For each change sent: whether the journal's file held its entry, unanswered, before it left.
  std::vector<bool> recordedFirst;

  void Make(const std::string& behaviour) {
    std::string error;
    auto d = devsim::ParseDevice(kDevice + behaviour, error);
    ASSERT_TRUE(d) << error;
    emulator = std::make_unique<devsim::Emulator>(std::vector<devsim::EmulatedDevice>{*d});
    emulator->SetClock([this] { return now; });
  }
  void Reach(const std::vector<std::uint8_t>& payload, const std::function<void(const devsim::Answer&)>& deliver) {
    if (const auto change = ReadAlterRequest(payload)) {
      // A journal on /dev/full holds nothing (and reads as endless zeros).
      if (QFileInfo(QDir(folder).filePath("journal.jsonl")).isSymLink()) {
        recordedFirst.push_back(false);
        for (const auto& a : emulator->Handle(payload)) deliver(a);
        return;
      }
      const History h = ReadHistory(folder);
      recordedFirst.push_back(std::any_of(h.entries.begin(), h.entries.end(), [&](const JournalEntry& e) {
        return e.Mac() == change->mac && e.change.sent.address == change->address && !e.answer && !e.verdict;
      }));
    }
    for (const auto& a : emulator->Handle(payload)) deliver(a);
  }
};

class JournalRecordTest : public testing::Test, protected test::FakeForm {
 protected:
  JournalRecordTest() {
    WriteHeadings(view.grid);
    adapters.SetAddresses({"10.0.0.9"});
    waits.onSleep = [this](int ms) { link.now += ms; };
    link.folder = dir.path();
    state.journal = &siteJournal;
    dialogs.answerYes = true;
    endpoint.onSend = [this](const std::string&) {
      link.Reach(endpoint.payloads.back(), [this](const devsim::Answer& a) {
        store.HandleDatagram(a.bytes, {Ip("10.0.0.9"), 2}, {a.from, !a.broadcast});
      });
    };
  }
  void Devices(const std::string& behaviour) {
    link.Make(behaviour);
    DeviceList listed;
    for (const auto& d : link.emulator->Devices()) listed.push_back(test::AsDevice(d.record));
    test::List(state, view.grid, listed);
  }
  MacAddress Mac() const { return *MacAddress::Read(kMac); }
  // The device planned to 10.0.0.60, the rest as it is, restarting at once.
  AddressPlan Plan() const {
    return MakePlan(state.devices, {"10.0.0.60", "255.255.255.0", "10.0.0.1", "", "", "7", "0"}, {});
  }
  void TypeAlter() {
    state.selectedMac = Mac();
    view.SetOctetTexts(FieldGroup::Address, {"10", "0", "0", "60"});
    view.SetOctetTexts(FieldGroup::Mask, {"255", "255", "255", "0"});
    view.SetOctetTexts(FieldGroup::Gateway, {"10", "0", "0", "1"});
    view.SetText(Field::SoftwareIp, "10.0.0.5");
    view.SetText(Field::SoftwarePort, "5051");
    view.SetText(Field::TerminalId, "7");
  }
  // A site with the device as "Gate 1", saved and open.
  void OpenTheSite() {
    Site site;
    site.name = QString::fromUtf8("Werk 3, Halle Süd");
    site.devices.push_back(SiteDevice{Mac(), "Gate 1", {}, {}, {}});
    sitePath = dir.filePath("werk3.json");
    SaveSiteFile(sitePath, site);
    auto opened = OpenSite::Open(sitePath);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OpenSite>>(opened));
    state.site = std::move(std::get<std::unique_ptr<OpenSite>>(opened));
  }
  // `dorix` with its own fake endpoint reaching the same emulator, recording in the same journal.
  int Console(const QStringList& args, std::unique_ptr<ChangeRecorder> into = nullptr) {
    console::ConsoleServices services;
    auto e = std::make_unique<test::FakeEndpoint>();
    test::FakeEndpoint* fake = e.get();
    fake->onSend = [this, fake](const std::string&) {
      link.Reach(fake->payloads.back(), [fake](const devsim::Answer& a) {
        fake->Deliver(a.bytes, {a.from, 5051, {Ip("10.0.0.9"), 2}});
      });
    };
    services.endpoint = std::move(e);
    auto a = std::make_unique<test::FakeAdapterQuery>();
    a->SetAddresses({"10.0.0.9"});
    services.adapters = std::move(a);
    auto w = std::make_unique<test::FakeWaits>();
    w->onSleep = [this](int ms) { link.now += ms; };
    services.waits = std::move(w);
    services.journal = into ? std::move(into) : std::make_unique<JournalRecorder>(Journal(dir.path(), kRecorder));
    consoleOut.setData({});
    consoleErr.setData({});
    consoleOut.open(QIODevice::WriteOnly);
    consoleErr.open(QIODevice::WriteOnly);
    console::ConsoleIo io{consoleOut, consoleErr};
    const int status = console::Run(console::ParseArguments(args), services, io);
    consoleOut.close();
    consoleErr.close();
    return status;
  }
  QString PlanCsv() {
    const QString path = dir.filePath("plan.csv");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MAC Address,IP Address,Subnet mask,Gateway\n00 0E 0C 0A FF 01,10.0.0.60,255.255.255.0,10.0.0.1\n");
    return path;
  }
  // Sends the device's change the way `by` sends it; for Alter, then searches again (Refresh).
  void Send(SentBy by) {
    const PlanRunHooks hooks;
    switch (by) {
      case SentBy::Alter:
        TypeAlter();
        AlterRun(Context()).Alter();
        // Not checked yet: the entry holds the answer only. (/dev/full reads as endless zeros.)
        if (!QFileInfo(dir.filePath("journal.jsonl")).isSymLink()) afterAlter = ReadHistory(dir.path());
        SearchRun(Context()).Refresh();
        break;
      case SentBy::Assign: ApplyPlanInWindow(Context(), Plan(), hooks, SentBy::Assign); break;
      case SentBy::SitePlan:
        OpenTheSite();
        ApplyPlanInWindow(Context(), Plan(), hooks, SentBy::SitePlan);
        break;
      case SentBy::ConsoleSet:
        consoleStatus = Console({"set", kMac, "--address", "10.0.0.60", "--restart-wait", "0"});
        break;
      case SentBy::ConsoleApply: consoleStatus = Console({"apply", PlanCsv(), "--restart-wait", "0"}); break;
      case SentBy::Undo: {
        // The change it undoes, recorded earlier.
        Change earlier;
        earlier.sent = AlterSettings{Mac(), Ip("10.0.0.50"), Ip("255.255.255.0"), Ip("10.0.0.1"), 5051, "10.0.0.5", 7};
        undone = recorder.RecordRun({earlier}).front().id;
        PlanRun(Engine(), SentBy::Undo, {undone}).Run(Plan(), hooks);
        break;
      }
    }
  }

  QTemporaryDir dir;
  JournalRecorder recorder{Journal(dir.path(), kRecorder)};
  SiteJournal siteJournal{recorder, [this] { return state.site.get(); }};
  EmulatedLink link;
  QString sitePath;
  History afterAlter;
  QString undone;
  int consoleStatus = -1;
  QBuffer consoleOut, consoleErr;
};

struct WayCase {
  const char* name;
  SentBy by;
  std::string behaviour;  // the emulated device's, beyond its settings
  const char* answer;     // the history's Answer column
  const char* verdict;    // and its Verdict column
};
DORIX_PRINTS_NAME(WayCase)

const WayCase kWays[] = {
    {"AlterAsSent", SentBy::Alter, "", "Accepted", "As sent"},
    {"AlterAcceptedAndIgnored", SentBy::Alter, ",ignore", "Accepted", "Not as sent: address still 10.0.0.50"},
    {"AlterRefused", SentBy::Alter, ",refuse", "Refused", "Not as sent: address still 10.0.0.50"},
    {"AlterAppliedElsewhere", SentBy::Alter, ",applies=10.0.0.61", "Accepted",
     "Not as sent: address 10.0.0.61 (sent 10.0.0.60)"},
    {"AssignConfirmed", SentBy::Assign, "", "", "Confirmed"},
    {"AssignIgnoredThreeRounds", SentBy::Assign, ",ignore", "", "Not applied: address still 10.0.0.50"},
    {"SitePlanDifferent", SentBy::SitePlan, ",applies=10.0.0.61", "",
     "Different: address 10.0.0.61 (planned 10.0.0.60)"},
    {"SitePlanConfirmed", SentBy::SitePlan, "", "", "Confirmed"},
    {"ConsoleSetConfirmed", SentBy::ConsoleSet, "", "", "Confirmed"},
    {"ConsoleSetRefusedNotApplied", SentBy::ConsoleSet, ",refuse", "", "Not applied: address still 10.0.0.50"},
    {"ConsoleApplyConfirmed", SentBy::ConsoleApply, "", "", "Confirmed"},
    {"ConsoleApplyNeverHeardAgain", SentBy::ConsoleApply, ",restart=100000000", "", "No answer"},
    {"UndoConfirmed", SentBy::Undo, "", "", "Confirmed"},
};

class EachWayTest : public JournalRecordTest, public testing::WithParamInterface<WayCase> {};

TEST_P(EachWayTest, IsRecordedBeforeItLeavesAndCompletedWithItsVerdict) {
  const WayCase& row = GetParam();
  Devices(row.behaviour);
  Send(row.by);

  ASSERT_FALSE(link.recordedFirst.empty())
      << "no change was sent: " << consoleOut.data().toStdString() << consoleErr.data().toStdString();
  for (const bool first : link.recordedFirst) EXPECT_TRUE(first) << "a change left before its entry was on the disk";
  const History h = ReadHistory(dir.path());
  EXPECT_TRUE(h.notes.empty());
  ASSERT_EQ(h.entries.size(), row.by == SentBy::Undo ? 2u : 1u);
  const JournalEntry& e = h.entries.front();
  const QStringList cells = HistoryCells(e);
  EXPECT_EQ(cells[history::kSentBy], SentByText(row.by));
  EXPECT_EQ(cells[history::kMac], kMac);
  EXPECT_EQ(cells[history::kAnswer], row.answer);
  EXPECT_EQ(cells[history::kVerdict], row.verdict);
  EXPECT_TRUE(e.Completed());
  // What it had before, as it last answered, and what it was sent.
  ASSERT_TRUE(e.change.before);
  EXPECT_EQ(e.change.before->address, Ip("10.0.0.50"));
  EXPECT_EQ(e.change.before->softwareIp, "10.0.0.5");
  EXPECT_EQ(e.change.sent.address, Ip("10.0.0.60"));
  EXPECT_EQ(e.change.sent.terminalId, 7);
  EXPECT_EQ(e.change.sent.gateway, Ip("10.0.0.1"));
  EXPECT_EQ(e.time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
  EXPECT_EQ(e.change.undoes, row.by == SentBy::Undo ? undone : QString());
  if (row.by == SentBy::SitePlan) {
    EXPECT_EQ(cells[history::kLabel], "Gate 1");
    EXPECT_EQ(cells[history::kSite], QString::fromUtf8("Werk 3, Halle Süd"));
    EXPECT_EQ(e.change.siteFile, QDir::toNativeSeparators(sitePath));
    // The site keeps its device's change with its verdict, in the file once it is saved.
    state.site->Save();
    const SiteRead read = OpenSiteFile(sitePath);
    ASSERT_TRUE(read.site) << read.error.toStdString();
    ASSERT_EQ(read.site->changes.size(), 1u);
    EXPECT_EQ(read.site->changes.front(), e);
  } else {
    EXPECT_EQ(cells[history::kSite], "");
    EXPECT_EQ(cells[history::kLabel], "");
  }
  if (row.by == SentBy::Alter) {
    // At once the answer, and no verdict until a search hears the device.
    ASSERT_EQ(afterAlter.entries.size(), 1u);
    EXPECT_EQ(HistoryCells(afterAlter.entries.front())[history::kAnswer], row.answer);
    EXPECT_FALSE(afterAlter.entries.front().Completed());
    // The device's row says it too, in its note.
    const QString said = QStringLiteral("Alter's change (entry %1): ").arg(e.id) +
                         QString::fromUtf8(row.verdict).replace(0, 1, QString::fromUtf8(row.verdict).at(0).toLower());
    EXPECT_TRUE(view.grid.Note(col::kMac, 1).contains(said)) << view.grid.Note(col::kMac, 1).toStdString();
  }
  if (row.by == SentBy::ConsoleSet || row.by == SentBy::ConsoleApply) {
    EXPECT_EQ(consoleStatus, QString::fromUtf8(row.verdict) == "Confirmed" ? console::kHolds : console::kDoesNotHold);
  }
}

INSTANTIATE_TEST_SUITE_P(Journal, EachWayTest, testing::ValuesIn(kWays), test::CaseName());

// Alter's verdict comes from the first search that hears the device, and once: a search that
// does not hear it leaves the entry waiting, and a later one does not judge it again.
TEST_F(JournalRecordTest, AltersVerdictWaitsForASearchThatHearsTheDevice) {
  Devices(",ignore");
  TypeAlter();
  AlterRun(Context()).Alter();
  // A search that misses it: the device is silent for now.
  DeviceList none;
  EXPECT_TRUE(JudgeAltered(state, none, none).isEmpty());
  EXPECT_FALSE(ReadHistory(dir.path()).entries.front().Completed());
  SearchRun(Context()).Refresh();
  ASSERT_TRUE(ReadHistory(dir.path()).entries.front().Completed());
  SearchRun(Context()).Refresh();
  QFile file(QDir(dir.path()).filePath("journal.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().count("\"kind\":\"verdict\""), 1);
  // The note stays on the row after later searches.
  EXPECT_TRUE(view.grid.Note(col::kAddress, 1).contains("not as sent: address still 10.0.0.50"));
}

// The watch's search judges Alter's change as Refresh does.
TEST_F(JournalRecordTest, TheWatchsSearchGivesAltersVerdict) {
  struct NoPreferences : Preferences {
    std::optional<QString> LastSite() override { return std::nullopt; }
    void SetLastSite(const QString&) override {}
  } preferences;
  Devices(",applies=10.0.0.61");
  TypeAlter();
  AlterRun(Context()).Alter();
  SiteCommands site(Context(), preferences);
  WindowWatch watch(Context(), site);
  const WindowWatch::Outcome outcome = watch.Search(waits, {});
  ASSERT_TRUE(outcome.taken);
  const History h = ReadHistory(dir.path());
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kVerdict], "Not as sent: address 10.0.0.61 (sent 10.0.0.60)");
  EXPECT_TRUE(view.grid.Note(col::kMac, 1).contains("not as sent: address 10.0.0.61 (sent 10.0.0.60)"))
      << view.grid.Note(col::kMac, 1).toStdString();
}

// A site another window holds is open here read-only: each change names it and the device's
// label, and the site keeps no copy (its file is the other window's to write).
TEST_F(JournalRecordTest, ASiteOpenReadOnlyNamesTheChangeAndKeepsNoCopy) {
  Devices("");
  OpenTheSite();
  auto second = OpenSite::Open(sitePath);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OpenSite>>(second));
  std::unique_ptr<OpenSite> owner = std::move(state.site);
  state.site = std::move(std::get<std::unique_ptr<OpenSite>>(second));
  ASSERT_TRUE(state.site->ReadOnly());
  ApplyPlanInWindow(Context(), Plan(), {}, SentBy::SitePlan);
  const History h = ReadHistory(dir.path());
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_EQ(h.entries[0].change.label, "Gate 1");
  EXPECT_EQ(h.entries[0].change.siteFile, QDir::toNativeSeparators(sitePath));
  EXPECT_TRUE(state.site->Get().changes.empty());
}

#ifndef _WIN32
// --- nothing sent that cannot be recorded ----------------------------------------------------

class NotRecordedTest : public JournalRecordTest, public testing::WithParamInterface<SentBy> {};

// The journal's file on a full disk (/dev/full takes no byte): no change leaves, by any way, and
// the user is told why.
TEST_P(NotRecordedTest, AFullDiskSendsNothingAndSaysWhy) {
  Devices("");
  ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("journal.jsonl")));
  const SentBy by = GetParam();
  if (by == SentBy::Undo) {
    PlanRun(Engine(), SentBy::Undo, {"0000abcd"}).Run(Plan(), {});
  } else {
    Send(by);
  }
  EXPECT_TRUE(link.recordedFirst.empty()) << "a change was sent";
  const QString why = "The change to 00 0E 0C 0A FF 01 was not sent: the journal " + dir.filePath("journal.jsonl") +
                      " cannot be written (No space left on device).";
  if (by == SentBy::ConsoleSet || by == SentBy::ConsoleApply) {
    EXPECT_EQ(consoleStatus, console::kCannotRun);
    EXPECT_TRUE(QString::fromUtf8(consoleErr.data()).contains(why)) << consoleErr.data().toStdString();
  } else if (by != SentBy::Undo) {
    EXPECT_TRUE(dialogs.errors.contains(why)) << dialogs.errors.join('\n').toStdString();
  }
  // The device keeps its settings.
  EXPECT_EQ(link.emulator->Devices().front().record.address, Ip("10.0.0.50"));
}

INSTANTIATE_TEST_SUITE_P(EachWay, NotRecordedTest, testing::ValuesIn(kEverySentBy),
                         [](const testing::TestParamInfo<SentBy>& way) {
                           QString name = SentByText(way.param);
                           name.remove(' ');
                           return name.toStdString();
                         });

// A file system of 64 KiB of its own in this test's private mount namespace, filled up: Alter
// sends nothing, and once there is room again it records and sends.
TEST_F(JournalRecordTest, AFullFileSystemSendsNothingUntilThereIsRoom) {
  const QByteArray folder = QFile::encodeName(dir.path());
  if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no private file system can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount(at.constData()); }
  } unmount{folder};
  Devices("");
  {
    QFile filler(dir.filePath("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block) == block.size(); ++i) {
    }
  }
  TypeAlter();
  AlterRun(Context()).Alter();
  EXPECT_TRUE(link.recordedFirst.empty());
  ASSERT_EQ(dialogs.errors.size(), 1);
  EXPECT_TRUE(dialogs.errors[0].endsWith("cannot be written (No space left on device)."))
      << dialogs.errors[0].toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(state.selectedMac, Mac()) << "the device stays selected for another try";

  ASSERT_TRUE(QFile::remove(dir.filePath("filler")));
  AlterRun(Context()).Alter();
  ASSERT_EQ(link.recordedFirst, std::vector<bool>{true});
  EXPECT_EQ(dialogs.messages, QStringList{"Success ! Please Refresh Again After 5 Seconds !"});
  EXPECT_EQ(ReadHistory(dir.path()).entries.size(), 1u);
}

// --- a crash ------------------------------------------------------------------------------------

// Runs `work` in a child process that ends abruptly (exit status 7) at the moment `crashAt` is
// armed; gives the child's exit status.
int InAChildThatCrashes(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::_exit(0);  // not reached when it crashed
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program ends after the record, before the change leaves: the entry is there, incomplete,
// and its device got nothing.
TEST_F(JournalRecordTest, ACrashBetweenTheRecordAndTheSendLeavesTheEntryIncomplete) {
  Devices("");
  const int status = InAChildThatCrashes([this] {
    endpoint.failOpenWith = [] { ::_exit(7); };  // the endpoint opens to send the change
    TypeAlter();
    AlterRun(Context()).Alter();
  });
  ASSERT_EQ(status, 7);
  const History h = ReadHistory(dir.path());
  EXPECT_TRUE(h.notes.empty());
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_FALSE(h.entries[0].Completed());
  EXPECT_FALSE(h.entries[0].answer);
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kVerdict], "Not checked");
  EXPECT_EQ(h.entries[0].change.sent.address, Ip("10.0.0.60"));
}

// The program ends after the plan's changes left, during the restart wait before the check: the
// entries are there, incomplete, and the device has its new settings.
TEST_F(JournalRecordTest, ACrashBetweenTheSendAndTheCheckLeavesTheEntriesIncomplete) {
  Devices("");
  const int status = InAChildThatCrashes([this] {
    waits.onSleep = [this](int ms) {
      link.now += ms;
      if (ms == 500) ::_exit(7);  // the restart wait's first half-second
    };
    AddressPlan plan = Plan();
    plan.restartWaitSeconds = 5;
    ApplyPlanInWindow(Context(), plan, {}, SentBy::Assign);
  });
  ASSERT_EQ(status, 7);
  const History h = ReadHistory(dir.path());
  EXPECT_TRUE(h.notes.empty());
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_FALSE(h.entries[0].Completed());
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kVerdict], "Not checked");
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kSentBy], "Assign addresses");
}

// The same for Alter: it answered, and the program ended before any search heard it again.
TEST_F(JournalRecordTest, ACrashAfterAltersAnswerLeavesItsEntryWithTheAnswerOnly) {
  Devices(",ignore");
  const int status = InAChildThatCrashes([this] {
    TypeAlter();
    AlterRun(Context()).Alter();
    ::_exit(7);
  });
  ASSERT_EQ(status, 7);
  const History h = ReadHistory(dir.path());
  ASSERT_EQ(h.entries.size(), 1u);
  EXPECT_FALSE(h.entries[0].Completed());
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kAnswer], "Accepted");
  EXPECT_EQ(HistoryCells(h.entries[0])[history::kVerdict], "Not checked");
}

#endif  // _WIN32

// A journal that refuses to record (as any system refuses a write): Alter and a plan send
// nothing, and say the journal's reason.
TEST_F(JournalRecordTest, AJournalThatRefusesSendsNothing) {
  Devices("");
  state.journal = &journal;  // the fake journal
  journal.refuse = "The change to 00 0E 0C 0A FF 01 was not sent: the journal x cannot be written (Access is denied).";
  TypeAlter();
  AlterRun(Context()).Alter();
  const PlanResult r = ApplyPlanInWindow(Context(), Plan(), {}, SentBy::Assign);
  EXPECT_EQ(journal.records, 2);
  EXPECT_TRUE(link.recordedFirst.empty()) << "a change was sent";
  EXPECT_EQ(r.notRecorded, journal.refuse);
  EXPECT_EQ(r.verdicts[0]->kind, Verdict::Kind::NotSent);
  EXPECT_EQ(dialogs.errors, (QStringList{journal.refuse, journal.refuse}));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A verdict that cannot be recorded once the change has left is said, and the rest goes on.
TEST_F(JournalRecordTest, AVerdictThatCannotBeRecordedIsSaid) {
  Devices("");
  state.journal = &journal;  // the fake journal, which refuses what comes after the record
  journal.refuseLater = "The verdict on entry 00000001 could not be recorded in the journal x (No space left).";
  const PlanResult r = ApplyPlanInWindow(Context(), Plan(), {}, SentBy::Assign);
  EXPECT_EQ(r.verdicts[0]->kind, Verdict::Kind::Confirmed);
  EXPECT_TRUE(dialogs.errors.contains(journal.refuseLater)) << dialogs.errors.join('\n').toStdString();
}

}  // namespace
}  // namespace dorix
