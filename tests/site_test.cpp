// The site: its file read back as written and every kind of bad file refused; a plan imported
// from a spreadsheet's CSV, as the locales save it; what changed between two searches; and the
// open site kept by one window at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "devices/SearchChanges.h"
#include "journal/JournalLines.h"
#include "session/SiteCommands.h"
#include "site/OpenSite.h"
#include "site/SiteCsv.h"
#include "site/SiteFile.h"
#include "tests/Bytes.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::Mac;

// The shared starting point of most tests below, which reach into it by position: devices[0] has a
// label, a note, a plan and a last sighting, while devices[1] has nothing but a planned port.
// Adding, removing or reordering devices here shifts the indexes and sizes those tests expect.
Site Sample() {
  Site site;
  site.name = QString::fromUtf8("Werk 3, Halle Süd");
  SiteDevice a{Mac("00 0E 0C 0A FF 01"), QString::fromUtf8("Tor 1 — Einfahrt"), "left of the door", {}, std::nullopt};
  // Mask and software port stay unplanned on this device, so the round trips also cover a plan in
  // which some settings are given and others are absent.
  a.planned.address = "10.77.1.20"_ip;
  a.planned.gateway = "10.77.1.1"_ip;
  a.planned.softwareIp = "10.77.1.5";
  a.planned.terminalId = 101;
  DeviceRecord seen = test::Device(1, "10.77.1.20"_ip);
  // The byte E9 alone is not valid UTF-8, while JSON text is Unicode, so this record compares
  // equal after a round trip only if writing and reading convert such bytes by matching rules.
  seen.softwareIp = "caf\xE9";
  // The offset of +01:00 is part of the data: tests look for 3600 seconds after reading back. The
  // adapter text has the same form that AddFound makes from a device heard on eth0 with mask
  // 255.255.255.0.
  a.lastSeen = LastSeen{QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate), seen, "eth0 (10.77.1.1/24)"};
  SiteDevice b{Mac("00 0E 0C 0A FF 02"), {}, {}, {}, std::nullopt};
  b.planned.softwarePort = 6000;
  site.devices = {a, b};
  return site;
}

// The sample with the changes sent to its devices: one completed, with a hostile label, one
// with Alter's answer only, and an undo of the first.
Site SampleWithChanges() {
  Site site = Sample();
  // The first entry is filled in completely and the other two are copies of it with their
  // differences set afterwards, so a field added here reaches all three unless a copy resets it.
  JournalEntry e;
  // The refusal case for a change listed twice and the test of the written lines look for these
  // ids as literal texts, so they must change together.
  e.id = "eb021069";
  e.journal = "7d1e22a0";
  e.time = QDateTime::fromString("2026-12-01T14:03:07.412+01:00", Qt::ISODateWithMs);
  e.recorder = {"LAPTOP-7", "anna", "1.5.0"};
  e.change.by = SentBy::SitePlan;
  // The values are given by position: MAC, address, mask, gateway, port, Software IP, Terminal ID.
  // Address, mask and gateway are written alike, so a changed field order could swap them without
  // a compile error.
  e.change.sent = AlterSettings{
      Mac("00 0E 0C 0A FF 01"), "10.77.1.20"_ip, "255.255.255.0"_ip, "10.77.1.1"_ip, 5051, "10.77.1.5", 101};
  e.change.before = test::Device(1, "10.98.1.60"_ip);
  // The label starts like a spreadsheet formula, holds quotes, a line end and U+2028, and imitates
  // the end of one JSON object and the start of a verdict. Written without escaping, it would
  // break the file or add a line to the list of changes.
  e.change.label = QString::fromUtf8("=HYPERLINK(\"x\")\n\"},{\"kind\":\"verdict\" \u2028 Tor 1");
  e.change.siteName = site.name;
  e.change.siteFile = "/home/anna/sites/werk3.json";
  // Here each change forms a run of its own, so the copies below must set `run` again after they
  // get their new id; otherwise they would still name the first entry's run.
  e.change.run = e.id;
  e.verdict = JournalVerdict{JournalVerdict::Kind::NotApplied, {"address still 10.98.1.60"}, e.time.addSecs(9)};
  JournalEntry alter = e;
  alter.id = "0c3b52f7";
  alter.change.run = alter.id;
  alter.change.by = SentBy::Alter;
  alter.change.form = AlterForm::Short;
  // An entry may lack the record of the device before the change; clearing it here puts that form
  // through the round trip as well.
  alter.change.before.reset();
  alter.answer = JournalAnswer{JournalAnswer::Kind::Accepted, e.time.addSecs(60)};
  // The copied verdict has to go: an entry is written as its change plus one line for each of
  // answer and verdict, and this one is to give exactly two lines.
  alter.verdict.reset();
  JournalEntry undo = e;
  undo.id = "ba404410";
  undo.change.run = undo.id;
  undo.change.by = SentBy::Undo;
  // The undo names the entry it takes back, which stands earlier in the list.
  undo.change.undoes = e.id;
  undo.verdict = JournalVerdict{JournalVerdict::Kind::Confirmed, {}, e.time.addSecs(120)};
  // The order is relied on elsewhere: changes[1] is the entry with an answer and no verdict, and
  // the positions of the written lines follow from it.
  site.changes = {e, alter, undo};
  return site;
}

// The changes of its devices travel with the file: read back as the journal recorded them,
// each as the journal's own lines.
TEST(SiteFileTest, TheChangesOfItsDevicesAreReadBackUnchanged) {
  // Goes from the site to bytes and back for equality, then parses the same bytes as plain JSON,
  // so that an error made alike by writer and reader still shows in the lines themselves.
  const Site site = SampleWithChanges();
  const QByteArray bytes = WriteSite(site);
  const SiteRead read = ReadSite(bytes);
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(*read.site, site);
  // QDateTime's own == compares the instant, so 14:03 at +01:00 equals 13:03 in UTC. The offset
  // therefore needs a check of its own.
  EXPECT_EQ(read.site->changes[0].time.offsetFromUtc(), 3600);
  const QJsonObject root = QJsonDocument::fromJson(bytes).object();
  EXPECT_EQ(root["version"].toInt(), 2);
  const QJsonArray lines = root["changes"].toArray();
  ASSERT_EQ(lines.size(), 6);  // a change and its verdict, a change and its answer, the undo and its verdict
  EXPECT_EQ(lines[0].toObject()["kind"].toString(), "change");
  // The hostile label must come out of a general JSON parser character for character, and as the
  // text of one field.
  EXPECT_EQ(lines[0].toObject()["label"].toString(), site.changes[0].change.label);
  EXPECT_EQ(lines[1].toObject()["kind"].toString(), "verdict");
  EXPECT_EQ(lines[3].toObject()["kind"].toString(), "answer");
  EXPECT_EQ(lines[4].toObject()["id"].toString(), "ba404410");
}

// A file of version 1 (no changes) is read as it always was, and written as version 2.
TEST(SiteFileTest, AVersionOneFileIsStillRead) {
  // The bytes are spelled out here because WriteSite always gives version 2 in these tests; going
  // through it would not exercise the older form.
  const QByteArray v1 = R"({"format":"DORIX Search site","version":1,"name":"Plant 3","devices":[)"
                        R"({"mac":"00 0E 0C 0A FF 01","label":"Gate 1","planned":{"address":"10.77.1.20"}}]})";
  const SiteRead read = ReadSite(v1);
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(read.site->name, "Plant 3");
  ASSERT_EQ(read.site->devices.size(), 1u);
  EXPECT_EQ(read.site->devices[0].planned.address, "10.77.1.20"_ip);
  EXPECT_TRUE(read.site->changes.empty());
  const QJsonObject written = QJsonDocument::fromJson(WriteSite(*read.site)).object();
  EXPECT_EQ(written["version"].toInt(), 2);
  // toArray() gives an empty array for a missing key too, so this holds whether the list is
  // written empty or left out.
  EXPECT_EQ(written["changes"].toArray().size(), 0);
  // A second trip, now through the version 2 form, must lose nothing of what was read from version
  // 1.
  EXPECT_EQ(*ReadSite(WriteSite(*read.site)).site, *read.site);
}

// The site keeps only its own devices' changes, each once, with the answer and the verdict that
// came later; past its limit the oldest go.
TEST(SiteFileTest, TheSiteKeepsItsOwnDevicesChangesWithinItsLimit) {
  Site site = Sample();
  const Site sample = SampleWithChanges();
  // The Alter entry has no verdict already; with its answer cleared too it is a bare change, as it
  // stands before anything has come back from the device.
  JournalEntry e = sample.changes[1];
  e.answer.reset();
  EXPECT_TRUE(site.KeepChange(e));
  // The same id a second time is refused, which the return value reports; the size check further
  // down confirms that one entry is held.
  EXPECT_FALSE(site.KeepChange(e));
  JournalEntry other = e;
  // The id is new as well as the MAC, so the refusal can only come from the device not being in
  // the site and not from a repeated id.
  other.id = "11112222";
  other.change.sent.mac = Mac("00 0E 0C 0A FF 77");
  EXPECT_FALSE(site.KeepChange(other));  // not a device of the site
  EXPECT_TRUE(site.KeepAnswer(e.id, *sample.changes[1].answer));
  EXPECT_TRUE(site.KeepVerdict(e.id, {JournalVerdict::Kind::AsSent, {}, e.time}));
  // The entry with this id was refused above, so there is nothing for the verdict to be attached
  // to.
  EXPECT_FALSE(site.KeepVerdict(QStringLiteral("11112222"), {JournalVerdict::Kind::AsSent, {}, e.time}));
  ASSERT_EQ(site.changes.size(), 1u);
  EXPECT_EQ(site.changes[0].answer, sample.changes[1].answer);
  EXPECT_EQ(site.changes[0].verdict->Text(), "As sent");
  // One entry is already held and kMaxSiteChanges more are added, one over the limit. Ids must
  // differ from each other, since a known id is refused and the ASSERT would end the test.
  for (std::size_t i = 1; i <= kMaxSiteChanges; ++i) {
    JournalEntry next = e;
    next.id = IdText(static_cast<std::uint32_t>(i));
    ASSERT_TRUE(site.KeepChange(next));
  }
  EXPECT_EQ(site.changes.size(), kMaxSiteChanges);
  // The entry dropped is the first one kept, `e`, so the front is now the first of the loop, and
  // looking up `e` by id finds nothing.
  EXPECT_EQ(site.changes.front().id, IdText(1));
  EXPECT_EQ(site.FindChange(e.id), nullptr);
}

// The examples of docs/site-format.md are sites this program reads.
TEST(SiteFileTest, TheDocumentedFilesAreRead) {
  // DORIX_SOURCE_DIR is joined to the path by the compiler, so the build has to define it as a
  // string literal. The document is read from the source tree at run time.
  QFile doc(QStringLiteral(DORIX_SOURCE_DIR "/docs/site-format.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  // Starts with one empty text so that files.back() is valid from the first JSON line on.
  std::vector<QByteArray> files(1);
  bool inJson = false;
  for (const QByteArray& line : doc.readAll().split('\n')) {
    // Any fence line sets the state anew: "```json" turns collecting on, anything else turns it
    // off. After a JSON block the closing "```" finds collected text and starts the next entry;
    // the opening "```text" of another block finds the last entry empty and adds none.
    if (line.startsWith("```")) {
      // The match is exact, so a fence with a trailing blank or a carriage return would not count
      // as JSON and its example would be missed.
      inJson = line == "```json";
      if (!inJson && !files.back().isEmpty()) files.emplace_back();
    } else if (inJson) {
      files.back() += line + '\n';
    }
  }
  // The closing fence of the last example has already started another entry, which stays empty and
  // is taken off here.
  if (files.back().isEmpty()) files.pop_back();
  // The count and order are fixed: first an example without changes, then one with a single
  // change. A further JSON block in the document needs a change here too.
  ASSERT_EQ(files.size(), 2u);
  const SiteRead v1 = ReadSite(files[0]);
  ASSERT_TRUE(v1.site) << v1.error.toStdString();
  EXPECT_TRUE(v1.site->changes.empty());
  const SiteRead v2 = ReadSite(files[1]);
  ASSERT_TRUE(v2.site) << v2.error.toStdString();
  ASSERT_EQ(v2.site->changes.size(), 1u);
  EXPECT_EQ(v2.site->changes[0].change.label, "Gate 1");
  EXPECT_EQ(v2.site->changes[0].answer->Text(), "Accepted");
  EXPECT_EQ(v2.site->changes[0].verdict->Text(), "Not as sent: address still 10.98.1.60");
}

// Covers a site whose list of changes is empty, with non-ASCII texts, a partly filled plan and a
// device that was never seen.
TEST(SiteFileTest, WhatIsWrittenIsReadBackUnchanged) {
  const Site site = Sample();
  const SiteRead read = ReadSite(WriteSite(site));
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(*read.site, site);
  EXPECT_EQ(read.site->devices[0].lastSeen->time.offsetFromUtc(), 3600);  // the zone is kept
}

// The same key in two objects is no key given twice; a time in UTC or to the millisecond reads
// back the same.
TEST(SiteFileTest, KeysOfEachObjectAndTimesWithTheirOffsetAreTaken) {
  // Both devices have "mac", "label" and "lastSeen", so keys may be compared only within one
  // object. The labels hold an escaped quote with a colon and a text that looks like a key, which
  // a check for repeated keys must pass over as string content.
  const QByteArray bytes =
      R"({"format":"DORIX Search site","version":1,"name":"n","devices":[)"
      R"({"mac":"00 0E 0C 0A FF 01","label":"a:\"b\"","lastSeen":{"time":"2026-12-01T14:03:00.125Z","address":"10.0.0.1"}},)"
      R"({"mac":"00 0E 0C 0A FF 02","label":"{\"label\":1}","lastSeen":{"time":"2026-12-01T14:03:00-05:30"}}]})";
  const SiteRead read = ReadSite(bytes);
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(read.site->devices[1].label, R"({"label":1})");
  EXPECT_EQ(read.site->devices[0].lastSeen->time.time().msec(), 125);
  // An offset of -05:30 is minus 5 hours and 30 minutes, 19800 seconds; both parts have to carry
  // the minus sign.
  EXPECT_EQ(read.site->devices[1].lastSeen->time.offsetFromUtc(), -(5 * 3600 + 1800));
  EXPECT_EQ(*ReadSite(WriteSite(*read.site)).site, *read.site);
}

// A site with no devices, or a device with nothing planned, is a site too.
TEST(SiteFileTest, AnEmptySiteAndAnEmptyPlanAreSites) {
  // A default Site has no name and no devices, and neither is needed for its file to be read
  // again.
  Site empty;
  EXPECT_EQ(*ReadSite(WriteSite(empty)).site, empty);
  Site one;
  one.devices.push_back(SiteDevice{Mac("00 0E 0C 0A FF 01"), {}, {}, {}, std::nullopt});
  EXPECT_TRUE(ReadSite(WriteSite(one)).site->devices[0].planned.Empty());
}

// One bad file and a part of the message it must give. `says` is looked for anywhere in the error,
// so a case can name just the words that matter, such as the device number and the key.
struct RefusalCase {
  const char* name;
  QByteArray bytes;
  const char* says;
};
DORIX_PRINTS_NAME(RefusalCase)

QByteArray SiteJson(const QByteArray& devices, const QByteArray& head = R"("format":"DORIX Search site","version":1)") {
  // Builds a whole file around the text of its devices. `devices` goes in as it is, so a case can
  // put in anything, even a bare 7; `head` is replaced to try another version or none.
  return "{" + head + R"(,"name":"x","devices":[)" + devices + "]}";
}

class SiteRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(SiteRefusalTest, IsRefusedWithWhy) {
  const SiteRead read = ReadSite(GetParam().bytes);
  EXPECT_FALSE(read.site.has_value());
  // The reason is checked along with the refusal, since a file refused for some other mistake in
  // its text would otherwise pass the case unnoticed.
  EXPECT_TRUE(read.error.contains(QString::fromUtf8(GetParam().says))) << read.error.toStdString();
}

// A MAC alone makes a complete device, so when this is followed by the same MAC in another
// spelling, the repetition is the only thing wrong.
const QByteArray kDevice = R"({"mac":"00 0E 0C 0A FF 01"})";

INSTANTIATE_TEST_SUITE_P(
    Files, SiteRefusalTest,
    testing::Values(
        RefusalCase{"NotJson", "hello", "It is not a site file"},
        RefusalCase{"Truncated", WriteSite(Sample()).left(120), "It is not a site file"},
        RefusalCase{"Empty", "", "It is not a site file"},
        RefusalCase{"AList", "[1,2]", "It is not a DORIX Search site file."},
        RefusalCase{"AnotherFormat", R"({"format":"something else","version":1,"devices":[]})",
                    "It is not a DORIX Search site file."},
        RefusalCase{"Newer", SiteJson("", R"("format":"DORIX Search site","version":3)"),
                    "written by a newer DORIX Search (site format version 3)"},
        RefusalCase{"NoVersion", SiteJson("", R"("format":"DORIX Search site")"), "version is missing"},
        RefusalCase{"ChangesNotAList", R"({"format":"DORIX Search site","version":2,"devices":[],"changes":{}})",
                    "Its \"changes\" are not a list."},
        RefusalCase{"ChangeLineNotAnObject", R"({"format":"DORIX Search site","version":2,"devices":[],"changes":[7]})",
                    "Change line 1: not an object"},
        RefusalCase{"ChangeLineNotAJournalLine",
                    R"({"format":"DORIX Search site","version":2,"devices":[],"changes":[{"kind":"change"}]})",
                    "Change line 1: "},
        RefusalCase{"ChangeLineAHeader",
                    R"({"format":"DORIX Search site","version":2,"devices":[],"changes":[)"
                    R"({"kind":"journal","format":"DORIX Search journal","version":1}]})",
                    "Change line 1: not a change"},
        RefusalCase{"AnswerToNoChange",
                    R"({"format":"DORIX Search site","version":2,"devices":[],"changes":[{"kind":"answer","id":)"
                    R"("eb021069","time":"2026-12-01T14:03:07.592+01:00","answer":"accepted"}]})",
                    "Change line 1: an answer to no change listed before it"},
        RefusalCase{"AChangeListedTwice",
                    [] {
                      Site s = SampleWithChanges();
                      // WriteSite writes the repeated id without objecting, so it is the reader
                      // that finds it.
                      s.changes[1].id = s.changes[0].id;
                      return WriteSite(s);
                    }(),
                    "the change eb021069 is listed twice"},
        RefusalCase{"DevicesNotAList", R"({"format":"DORIX Search site","version":1,"devices":{}})", "are not a list"},
        RefusalCase{"DeviceNotAnObject", SiteJson("7"), "Device 1: not an object"},
        RefusalCase{"OddMac", SiteJson(R"({"mac":"00 0E 0C"})"), "Device 1: '00 0E 0C' is not a MAC address"},
        RefusalCase{"MacMissing", SiteJson(R"({"label":"x"})"), "Device 1: \"mac\" must be a text"},
        RefusalCase{"DuplicatedMac", SiteJson(kDevice + "," + R"({"mac":"00:0e:0c:0a:ff:01"})"),
                    "Device 2: 00 0E 0C 0A FF 01 is listed twice (also device 1)"},
        RefusalCase{"HugeLabel", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","label":")" + QByteArray(201, 'x') + R"("})"),
                    "\"label\" is longer than 200 characters"},
        RefusalCase{"HugeNote", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","note":")" + QByteArray(2001, 'x') + R"("})"),
                    "\"note\" is longer than 2000 characters"},
        RefusalCase{
            "HugeName",
            R"({"format":"DORIX Search site","version":1,"name":")" + QByteArray(201, 'n') + R"(","devices":[]})",
            "\"name\" is longer than 200 characters"},
        RefusalCase{"PlannedAddress", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","planned":{"address":"10.0.0.256"}})"),
                    "Device 1, planned: \"address\" '10.0.0.256' is not an address such as 10.77.1.20"},
        // The rule of a setting holds wherever it is read: the CSV import and the command line
        // refuse this mask too.
        RefusalCase{"PlannedMaskWithAHole", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","planned":{"mask":"255.0.255.0"}})"),
                    "Device 1, planned: \"mask\" '255.0.255.0' is not contiguous"},
        RefusalCase{"PlannedPort", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","planned":{"softwarePort":70000}})"),
                    "\"softwarePort\" must be a number from 0 to 65535"},
        RefusalCase{
            "SoftwareIpNoDeviceHolds",
            SiteJson(R"({"mac":"00 0E 0C 0A FF 01","planned":{"softwareIp":")" + QByteArray(65, 'a') + R"("}})"),
            "' can hold at most 64 characters"},
        RefusalCase{"LastSeenWithoutTime", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","lastSeen":{"address":"10.0.0.1"}})"),
                    "Device 1, lastSeen: \"time\" must be a text"},
        RefusalCase{"LastSeenWithoutItsOffset",
                    SiteJson(R"({"mac":"00 0E 0C 0A FF 01","lastSeen":{"time":"2026-12-01T14:03:00"}})"),
                    "Device 1, lastSeen: \"time\" has no offset from UTC (such as +01:00 or Z)."},
        RefusalCase{"NulInALabel", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","label":"Gate\u00001"})"),
                    "Device 1: \"label\" holds a NUL character."},
        RefusalCase{"NulInTheSiteName", R"({"format":"DORIX Search site","version":1,"name":"a\u0000","devices":[]})",
                    "The site: \"name\" holds a NUL character."},
        RefusalCase{"NulInAPlannedText",
                    SiteJson(R"({"mac":"00 0E 0C 0A FF 01","planned":{"softwareIp":"10.0.0.1\u0000x"}})"),
                    "Device 1, planned: \"softwareIp\" holds a NUL character."},
        RefusalCase{
            "NulInALastSeenText",
            SiteJson(R"({"mac":"00 0E 0C 0A FF 01","lastSeen":{"time":"2026-12-01T14:03:00Z","model":"D\u0000"}})"),
            "Device 1, lastSeen: \"model\" holds a NUL character."},
        RefusalCase{"AKeyGivenTwice", SiteJson(R"({"mac":"00 0E 0C 0A FF 01","label":"a","label":"b"})"),
                    "It gives the key \"label\" twice in one object."},
        RefusalCase{"AKeyGivenTwiceAtTheTop", R"({"format":"DORIX Search site","version":1,"version":1,"devices":[]})",
                    "It gives the key \"version\" twice in one object."},
        RefusalCase{"AKeyGivenTwiceWrittenTwoWays",
                    SiteJson(R"({"mac":"00 0E 0C 0A FF 01","planned":{"mask":"255.0.0.0","m\u0061sk":"255.0.0.0"}})"),
                    "It gives a key twice in one object."},
        RefusalCase{"TooLarge", QByteArray(kMaxSiteFileBytes + 1, ' '), "larger than 16 MiB"}),
    test::CaseName());

TEST(SiteFileTest, MoreDevicesThanASiteHoldsAreRefused) {
  QByteArray devices;
  // The loop runs up to and including kMaxSiteDevices and so lists one device more than a site
  // holds: 10001 where the limit is 10000.
  for (std::size_t i = 0; i <= kMaxSiteDevices; ++i) {
    if (i) devices += ',';
    // A MAC made from i + 1 differs for each device, so a repeated MAC cannot be what the reader
    // complains about.
    devices +=
        QStringLiteral(R"({"mac":"%1"})").arg(QString::fromLatin1(MacAddress::FromNumber(i + 1).Text())).toLatin1();
  }
  const SiteRead read = ReadSite(SiteJson(devices));
  EXPECT_FALSE(read.site);
  EXPECT_TRUE(read.error.contains("a site holds 10000 at most")) << read.error.toStdString();
}

// --- a site near the most a site file holds ------------------------------------------------------

QByteArray FileBytes(const QString& path) {
  // A file that cannot be opened gives the same empty array as a file with nothing in it; callers
  // that need to tell them apart must check that the file exists.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A site of many devices with notes as long as a note may be, whose file, written compact, is
// `missing` bytes short of the most a site file holds (past it when negative).
// The site's file written compact, whatever WriteSite chooses for it.
qint64 Compact(const Site& site) {
  // Parsing the written bytes and writing them again compact gives one measure that does not
  // depend on whether WriteSite chose the indented or the compact form.
  return QJsonDocument::fromJson(WriteSite(site)).toJson(QJsonDocument::Compact).size();
}

// The size is not guessed but measured: small sites are written to learn what the frame, the first
// device and each further device cost, and the number of devices is worked out from that. The
// costs simply add up because the names, labels and notes used are plain ASCII letters, which JSON
// writes without escapes.
Site SiteNearTheLimit(qint64 missing) {
  // The MAC comes from the index, so devices differ, and its text has the same length for each of
  // them, which keeps the cost of a device constant.
  const auto device = [](std::size_t i, qsizetype note, qsizetype longerLabel = 0) {
    return SiteDevice{MacAddress::FromNumber(i + 1),
                      QStringLiteral("Gate") + QString(longerLabel, u'l'),
                      QString(note, u'n'),
                      {},
                      std::nullopt};
  };
  Site site;
  site.name = QStringLiteral("Large");
  // The name has to be set before this, since its bytes are part of the frame measured here.
  const qint64 none = Compact(site);
  site.devices = {device(0, 0)};
  const qint64 first = Compact(site) - none;  // a device of no note
  site.devices.push_back(device(1, 0));
  // Kept apart from `first`, because the comma between two devices is paid for from the second one
  // on.
  const qint64 each = Compact(site) - none - first;  // one more, with its comma
  // With -1 missing the target is one byte past the limit, and the rest of the arithmetic stays
  // the same.
  const qint64 target = kMaxSiteFileBytes - missing;
  // Full devices, then one whose note (and label, past the longest note) makes up the rest, a
  // byte a character.
  const qint64 full = (target - none - first) / (each + kMaxNoteLength);
  // The two devices served only for measuring; the site is now filled from index 0 with devices
  // that carry the longest note.
  site.devices.clear();
  for (qint64 i = 0; i < full; ++i) site.devices.push_back(device(static_cast<std::size_t>(i), kMaxNoteLength));
  // What the whole division left over, from 0 to one less than a full device costs. The last
  // device's own bytes are already counted, because `first` plus `full` times `each` pays for full
  // + 1 devices.
  const qint64 rest = target - none - first - full * (each + kMaxNoteLength);
  // If a device without a note cost 100 bytes and 2050 were left over, the note would take its
  // 2000 and the label the other 50. When the rest fits in the note, the label is not lengthened.
  // The longer label must itself stay within the label limit for the file to be read.
  const qsizetype note = static_cast<qsizetype>(std::min<qint64>(rest, kMaxNoteLength));
  site.devices.push_back(device(static_cast<std::size_t>(full), note, static_cast<qsizetype>(rest - note)));
  return site;
}

// `missing` is handed to SiteNearTheLimit unchanged, and `saved` says whether a site of that size
// must be written or refused.
struct LimitCase {
  const char* name;
  qint64 missing;
  bool saved;
};
DORIX_PRINTS_NAME(LimitCase)

class SiteLimitTest : public testing::TestWithParam<LimitCase> {};

// Indented, a large site's file was larger than the reader takes, and from then on it could not
// be opened. What the window or a command saves opens again; a site too large for any file is
// not saved, and the file keeps the site it had.
TEST_P(SiteLimitTest, WhatIsSavedOpensAgainAndWhatCannotBeIsNotSaved) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("large.json");
  // The path starts out with a small good site, whose bytes are kept in `before` to show that a
  // refused save leaves them alone.
  SaveSiteFile(path, Sample());
  const QByteArray before = FileBytes(path);
  const Site large = SiteNearTheLimit(GetParam().missing);
  // Were the site to hold too many devices, the reader would refuse it for that and the case would
  // say nothing about its size.
  ASSERT_LE(large.devices.size(), kMaxSiteDevices);
  // OpenSite::Open gives either the open site or a text saying why not; std::get throws when it
  // holds the text, which fails the test.
  auto open = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  open->Edit() = large;
  if (GetParam().saved) {
    open->Save();
    // The size has to match to the byte, which shows that the compact form was written: at 0
    // missing the file is exactly as large as a site file may be.
    EXPECT_EQ(QFileInfo(path).size(), kMaxSiteFileBytes - GetParam().missing);
    // Closes the open site first, so what follows depends on the file alone.
    open.reset();
    const SiteRead read = OpenSiteFile(path);
    ASSERT_TRUE(read.site) << read.error.toStdString();
    EXPECT_EQ(*read.site, large);
    // Indented, it would not have fitted.
    EXPECT_GT(QJsonDocument::fromJson(FileBytes(path)).toJson(QJsonDocument::Indented).size(), kMaxSiteFileBytes);
  } else {
    try {
      open->Save();
      // Reached only when Save returned without throwing; the size says by how much the limit was
      // passed.
      ADD_FAILURE() << "saved " << QFileInfo(path).size() << " bytes";
    } catch (const Exception& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains("more than the 16 MiB a site file may hold")) << e.what();
    }
    EXPECT_EQ(FileBytes(path), before);
    // Saved as another file, it is refused the same way, and no file is left.
    const QString other = dir.filePath("other.json");
    // The refusal must come before the new path is adopted: afterwards the open site still names
    // its earlier file, so a later Save goes there and not to a file that was never written.
    EXPECT_THROW(open->SaveAs(other), Exception);
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(open->Path(), QFileInfo(path).absoluteFilePath());
  }
}

// The limit itself is allowed and one byte more is not. In the two saved cases the test also
// requires that the indented form would be too large, so with 4096 bytes to spare the indentation
// has to add more than that.
INSTANTIATE_TEST_SUITE_P(Sizes, SiteLimitTest,
                         testing::Values(LimitCase{"IndentedItWouldPassTheLimit", 4096, true},
                                         LimitCase{"ExactlyTheLimit", 0, true}, LimitCase{"OneByteOver", -1, false}),
                         test::CaseName());

// --- the site's edits -----------------------------------------------------------------------

// A found device as a search lists it: heard on eth0.
Device Found(std::uint8_t lastMacByte) {
  // The argument chooses the device's MAC: 1 gives one that Sample already holds, 3 gives one that
  // it does not.
  Device d = test::AsDevice(test::Device(lastMacByte, {10, 77, 1, 30}));
  LocalAddress eth0;
  eth0.adapter = "eth0";
  eth0.ip = "10.77.1.1"_ip;
  eth0.mask = "255.255.255.0"_ip;
  d.heardOn = eth0;
  return d;
}

// Carries an offset of its own, so the expected last sighting does not depend on the time zone of
// the computer running the tests.
const QDateTime kNow = QDateTime::fromString("2026-12-02T10:15:00+01:00", Qt::ISODate);

// A label that reaches the limit with a character of two UTF-16 units across it.
const QString kCutInsideACharacter = QString(kMaxLabelLength - 1, 'x') + QString::fromUtf8("\xF0\x9F\x9A\xAA");

// One edit and its effect. `changed` is what the edit must return; `before` and `after` may be
// left empty, which the test checks before calling them.
struct EditCase {
  const char* name;
  std::function<void(Site&)> before;  // the sample site made ready; nothing: as it is
  std::function<bool(Site&)> edit;
  bool changed;
  std::function<void(Site&)> after;  // the sample site as the edit leaves it; nothing: unchanged
};
DORIX_PRINTS_NAME(EditCase)

class SiteEditTest : public testing::TestWithParam<EditCase> {};

// Each edit changes what its rule allows, says whether it changed anything, and leaves a site
// that its own file takes back.
TEST_P(SiteEditTest, ChangesWhatItsRuleAllowsAndSaysSo) {
  const EditCase& c = GetParam();
  Site site = Sample();
  if (c.before) c.before(site);
  // Copied once `before` has run, so that `after` describes the effect of the edit alone, and an
  // empty `after` demands that nothing at all was touched.
  Site expected = site;
  if (c.after) c.after(expected);
  EXPECT_EQ(c.edit(site), c.changed);
  EXPECT_EQ(site, expected);
  // The file writes each time with its offset from UTC: a time in the computer's zone has none.
  for (const SiteDevice& d : site.devices) {
    if (d.lastSeen) {
      EXPECT_NE(d.lastSeen->time.timeSpec(), Qt::LocalTime) << d.mac.Text();
    }
  }
  // Reading back applies the reader's own limits, so an edit that let through too long a text or a
  // repeated MAC would fail here even if the case expected it.
  const SiteRead read = ReadSite(WriteSite(site));
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(*read.site, site);
}

// AddFound is given the time in the computer's zone and must store it with an offset: the
// comparison with kNow holds for any zone, since it is the same instant, and the check of the
// time's kind shows the conversion. For the cut inside a character, 199 letters and a character of
// two units make 201; cutting at 200 would leave half of it, so 199 remain.
INSTANTIATE_TEST_SUITE_P(
    Edits, SiteEditTest,
    testing::Values(
        EditCase{"AddFoundIsLastSeenNowWithNothingPlanned",
                 {},
                 [](Site& s) { return s.AddFound(Found(3), kNow.toLocalTime()); },
                 true,
                 [](Site& s) {
                   s.devices.push_back(SiteDevice{
                       Mac("00 0E 0C 0A FF 03"), {}, {}, {}, LastSeen{kNow, Found(3).record, "eth0 (10.77.1.1/24)"}});
                 }},
        EditCase{"AddFoundOfADeviceInTheSiteKeepsItsLabelAndPlan",
                 {},
                 [](Site& s) { return s.AddFound(Found(1), kNow); },
                 false,
                 {}},
        EditCase{"AddFoundToAFullSiteAddsNothing",
                 [](Site& s) {
                   // Numbers counted up from 100 give MACs that begin with zeros and do not meet
                   // the sample's 00 0E 0C ones. The loop stops as soon as the site is full,
                   // counting the two devices already there.
                   for (std::uint64_t n = 100; s.devices.size() < kMaxSiteDevices; ++n)
                     s.devices.push_back(SiteDevice{MacAddress::FromNumber(n), {}, {}, {}, std::nullopt});
                 },
                 [](Site& s) { return s.AddFound(Found(3), kNow); },
                 false,
                 {}},
        EditCase{"SetLabel",
                 {},
                 [](Site& s) { return s.SetLabel(Mac("00 0E 0C 0A FF 02"), "Gate 2"); },
                 true,
                 [](Site& s) { s.devices[1].label = "Gate 2"; }},
        EditCase{"SetLabelToTheSameTextChangesNothing",
                 {},
                 [](Site& s) { return s.SetLabel(Mac("00 0E 0C 0A FF 01"), s.devices[0].label); },
                 false,
                 {}},
        EditCase{"SetLabelCutsALongOneToTheLimit",
                 {},
                 [](Site& s) { return s.SetLabel(Mac("00 0E 0C 0A FF 01"), QString(kMaxLabelLength + 1, 'y')); },
                 true,
                 [](Site& s) { s.devices[0].label = QString(kMaxLabelLength, 'y'); }},
        EditCase{"SetLabelCutsNeverInsideACharacter",
                 {},
                 [](Site& s) { return s.SetLabel(Mac("00 0E 0C 0A FF 01"), kCutInsideACharacter); },
                 true,
                 [](Site& s) { s.devices[0].label = QString(kMaxLabelLength - 1, 'x'); }},
        EditCase{"SetLabelOfAMacNotInTheSiteChangesNothing",
                 {},
                 [](Site& s) { return s.SetLabel(Mac("00 0E 0C 0A FF 09"), "Gate 9"); },
                 false,
                 {}},
        EditCase{"SetNote",
                 {},
                 [](Site& s) { return s.SetNote(Mac("00 0E 0C 0A FF 02"), "behind the panel"); },
                 true,
                 [](Site& s) { s.devices[1].note = "behind the panel"; }},
        EditCase{"SetNoteCutsALongOneToTheLimit",
                 {},
                 [](Site& s) { return s.SetNote(Mac("00 0E 0C 0A FF 02"), QString(kMaxNoteLength + 5, 'n')); },
                 true,
                 [](Site& s) { s.devices[1].note = QString(kMaxNoteLength, 'n'); }},
        EditCase{"SetNoteOfAMacNotInTheSiteChangesNothing",
                 {},
                 [](Site& s) { return s.SetNote(Mac("00 0E 0C 0A FF 09"), "x"); },
                 false,
                 {}},
        EditCase{"RemoveOne",
                 {},
                 [](Site& s) { return s.Remove({Mac("00 0E 0C 0A FF 01")}); },
                 true,
                 [](Site& s) { s.devices.erase(s.devices.begin()); }},
        EditCase{"RemoveAKnownAndAnUnknownMac",
                 {},
                 [](Site& s) {
                   // One known MAC is enough for the edit to report a change; the unknown one
                   // beside it is passed over.
                   return s.Remove({Mac("00 0E 0C 0A FF 09"), Mac("00 0E 0C 0A FF 02")});
                 },
                 true,
                 [](Site& s) { s.devices.pop_back(); }},
        EditCase{"RemoveAMacNotInTheSiteChangesNothing",
                 {},
                 [](Site& s) { return s.Remove({Mac("00 0E 0C 0A FF 09")}); },
                 false,
                 {}},
        EditCase{"RemoveNothingChangesNothing", {}, [](Site& s) { return s.Remove({}); }, false, {}}),
    test::CaseName());

// --- a plan from a spreadsheet ---------------------------------------------------------------

struct CsvCase {
  // One CSV text and what is taken from it. `macs` and `addresses` run in parallel and need the
  // same length; `labels` may be left empty, and then labels are not compared.
  const char* name;
  QByteArray bytes;
  std::vector<const char*> macs;       // the devices taken, in order
  std::vector<const char*> addresses;  // each one's planned address ("" for none)
  QStringList labels;
  QStringList problems;  // when not empty, nothing is taken
};
DORIX_PRINTS_NAME(CsvCase)

class PlanCsvTest : public testing::TestWithParam<CsvCase> {};

TEST_P(PlanCsvTest, TakesThePlanOrListsEveryBadLine) {
  const CsvCase& c = GetParam();
  const PlanImport plan = ReadPlanCsv(c.bytes);
  // The whole list is compared, so the wording, the line numbers and the order of the problems are
  // all fixed by the table.
  EXPECT_EQ(plan.problems, c.problems);
  // The ASSERT guards the indexing below. For a file with problems `macs` is empty, so this is
  // also where the test sees that not even the good lines were taken.
  ASSERT_EQ(plan.devices.size(), c.macs.size());
  for (std::size_t i = 0; i < c.macs.size(); ++i) {
    EXPECT_EQ(plan.devices[i].mac, Mac(c.macs[i])) << i;
    // A device without a planned address is compared as an empty text, since reading an empty
    // optional is not allowed.
    EXPECT_EQ(plan.devices[i].planned.address ? plan.devices[i].planned.address->Text() : "", c.addresses[i]) << i;
    if (!c.labels.isEmpty()) {
      EXPECT_EQ(plan.devices[i].label, c.labels[static_cast<qsizetype>(i)]) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlanCsvTest,
    testing::Values(
        CsvCase{"Comma",
                "MAC Address,Label,IP Address\r\n00:0E:0C:0A:00:01,Gate,10.77.1.20\r\n",
                {"00 0E 0C 0A 00 01"},
                {"10.77.1.20"},
                {"Gate"},
                {}},
        CsvCase{"SemicolonAsAGermanSpreadsheetSavesIt",
                "\xEF\xBB\xBFLabel;MAC Address;IP Address\n" + QString::fromUtf8("Tür 1").toUtf8() +
                    ";00-0E-0C-0A-00-01;10.77.1.20\n",
                {"00 0E 0C 0A 00 01"},
                {"10.77.1.20"},
                {QString::fromUtf8("Tür 1")},
                {}},
        CsvCase{"Tab",
                "MAC Address\tIP Address\n000E0C0A0001\t10.77.1.20\n",
                {"00 0E 0C 0A 00 01"},
                {"10.77.1.20"},
                {},
                {}},
        CsvCase{"QuotesSeparatorsAndALineEndInAField",
                "MAC Address,Label,IP Address\n00 0E 0C 0A 00 01,\"Gate, \"\"north\"\"\nside\",10.77.1.20\n",
                {"00 0E 0C 0A 00 01"},
                {"10.77.1.20"},
                {"Gate, \"north\"\nside"},
                {}},
        CsvCase{"TheExportsFormulaGuardIsTakenOff",
                "MAC Address,Label\n00 0E 0C 0A 00 01,'=Gate\n",
                {"00 0E 0C 0A 00 01"},
                {""},
                {"=Gate"},
                {}},
        CsvCase{"AnyOrderOtherColumnsIgnoredHeadingsInAnyCase",
                "Terminal ID,Comment,ip address,mac address\n7,x,10.77.1.21,00 0E 0C 0A 00 02\n",
                {"00 0E 0C 0A 00 02"},
                {"10.77.1.21"},
                {},
                {}},
        CsvCase{"EmptyLinesAndEmptyFieldsPlanNothing",
                "MAC Address,IP Address,Gateway\n\n00 0E 0C 0A 00 01,,0.0.0.0\n",
                {"00 0E 0C 0A 00 01"},
                {""},
                {},
                {}},
        CsvCase{"EveryBadLineIsListedAndNothingTaken",
                "MAC Address,IP Address,Software Port\n00 0E 0C 0A 00 01,10.77.1.20,5051\nnot a mac,10.77.1.21,\n"
                "00 0E 0C 0A 00 03,10.77.1.300,\n00 0E 0C 0A 00 04,,70000\n00:0e:0c:0a:00:01,10.77.1.24,\n",
                {},
                {},
                {},
                {"Line 3: 'not a mac' is not a MAC address.",
                 "Line 4: the IP Address '10.77.1.300' is not an address such as 10.77.1.20.",
                 "Line 5: the Software Port '70000' must be a number from 0 to 65535.",
                 "Line 6: 00 0E 0C 0A 00 01 is planned twice (also on line 2)."}},
        CsvCase{"AHeadingGivenTwiceAndALineWithMoreFieldsThanHeadingsAreListedWithTheOthers",
                "MAC Address;IP Address;Label;ip address\n00 0E 0C 0A 00 01;10.77.1.20;Gate;10.77.1.30\n"
                "00 0E 0C 0A 00 02;10.77.1.21;Gate; 2;\nbad;10.77.1.22;;\n",
                {},
                {},
                {},
                {"Line 1: the heading \"IP Address\" is given twice (columns 2 and 4).",
                 "Line 3: it has 5 fields, more than the 4 headings (a separator in a field that is not in quotes?).",
                 "Line 4: 'bad' is not a MAC address."}},
        CsvCase{"AFileCutShortInsideAQuotedFieldIsABadLine",
                "MAC Address,IP Address\n00 0E 0C 0A 00 01,10.77.1.20\n00 0E 0C 0A 00 02,\"10.77.1.50\n",
                {},
                {},
                {},
                {"Line 3: a field in quotes is not closed before the file ends (the file cut short?)."}},
        CsvCase{"AMacHeadingGivenTwice",
                "MAC Address,mac address\n00 0E 0C 0A 00 01,00 0E 0C 0A 00 02\n",
                {},
                {},
                {},
                {"Line 1: the heading \"MAC Address\" is given twice (columns 1 and 2)."}},
        CsvCase{"NoMacHeading",
                "Label,IP Address\nx,10.77.1.20\n",
                {},
                {},
                {},
                {"Line 1: no \"MAC Address\" heading: the first line names the columns, as the table's."}},
        CsvCase{"NotUtf8",
                "MAC Address,Label\n00 0E 0C 0A 00 01,T\xFCr\n",
                {},
                {},
                {},
                {"The file is not UTF-8 text: save it from the spreadsheet as CSV UTF-8."}},
        CsvCase{"Empty", "", {}, {}, {}, {"The file is empty."}}),
    test::CaseName());

// The export's own CSV, with its safe fields, comes back as the plan it was.
TEST(PlanCsvTest, TheAsBuiltExportReadsBackAsAPlan) {
  // The sample's label holds a dash outside ASCII, so the export has to write an encoding that the
  // import accepts. Changing the headings or the quoting on one side alone breaks this test.
  const Site site = Sample();
  const PlanImport back = ReadPlanCsv(AsBuiltCsv(site, {}));
  ASSERT_TRUE(back.problems.isEmpty()) << back.problems.join('\n').toStdString();
  ASSERT_EQ(back.devices.size(), 2u);
  EXPECT_EQ(back.devices[0].label, site.devices[0].label);
}

TEST(PlanCsvTest, TakenIntoASiteItLabelsAndPlansByMacAndAddsTheNewOnes) {
  Site site = Sample();
  const PlanImport plan = ReadPlanCsv(
      "MAC Address,Label,IP Address\n00 0E 0C 0A FF 02,Gate 2,10.77.1.22\n"
      "00 0E 0C 0A FF 09,,10.77.1.29\n");
  // Devices are matched by MAC: the sample's second device is updated in place, the unknown MAC is
  // added at the end, and the first device, which the plan does not mention, stays. That makes
  // three.
  TakePlan(site, plan.devices);
  ASSERT_EQ(site.devices.size(), 3u);
  EXPECT_EQ(site.devices[1].label, "Gate 2");
  EXPECT_EQ(site.devices[1].planned.address, "10.77.1.22"_ip);
  // The sample planned port 6000 for this device. The CSV has no port column, and the port is gone
  // afterwards: an imported plan replaces the earlier one and is not merged into it.
  EXPECT_FALSE(site.devices[1].planned.softwarePort);  // the new plan is the plan
  EXPECT_EQ(site.devices[2].mac, Mac("00 0E 0C 0A FF 09"));
}

// --- what changed since the last search ---------------------------------------------------------

// The window's edits put over a file another program changed meanwhile: each side's change
// kept, the window's winning where both changed the same text.
struct MergeCase {
  // `mine` and `theirs` each edit their own copy of the same base, and `check` sees the merged
  // result.
  const char* name;
  std::function<void(Site&)> mine, theirs;
  std::function<void(const Site&)> check;
};
DORIX_PRINTS_NAME(MergeCase)

class MergeEditsTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeEditsTest, KeepsBothSidesChanges) {
  Site base;
  // Three devices with MAC numbers 1 to 3, labelled "Gate 1" to "Gate 3"; the cases name them by
  // these numbers.
  for (int n = 1; n <= 3; ++n) {
    base.devices.push_back(SiteDevice{MacAddress::FromNumber(n), QString("Gate %1").arg(n), {}, {}, std::nullopt});
  }
  Site mine = base, theirs = base;
  GetParam().mine(mine);
  GetParam().theirs(theirs);
  // The base is needed to tell which side changed a text: with only the two results, a label that
  // differs could be an edit on either side. The order of the arguments decides who wins a
  // conflict.
  GetParam().check(MergeEdits(base, mine, theirs));
}

// A lambda without captures at namespace scope, so the lambdas of the table can call it without
// capturing anything themselves.
const auto kNumber = [](int n) { return MacAddress::FromNumber(static_cast<std::uint64_t>(n)); };

// Texts are merged one by one, so a label from here and a note from there can meet in one device.
// A removal there takes away a device that was left alone here, but gives way to an edit made
// here: the relabelled device comes back into the result.
INSTANTIATE_TEST_SUITE_P(
    Edits, MergeEditsTest,
    testing::Values(MergeCase{"DifferentDevicesRelabelled", [](Site& s) { s.SetLabel(kNumber(1), "Gate 1 west"); },
                              [](Site& s) { s.SetLabel(kNumber(3), "Gate 3 east"); },
                              [](const Site& m) {
                                EXPECT_EQ(m.Find(kNumber(1))->label, "Gate 1 west");
                                EXPECT_EQ(m.Find(kNumber(3))->label, "Gate 3 east");
                              }},
                    MergeCase{"TheSameLabelChangedOnBothSides", [](Site& s) { s.SetLabel(kNumber(2), "mine"); },
                              [](Site& s) {
                                s.SetLabel(kNumber(2), "theirs");
                                s.SetNote(kNumber(2), "their note");
                              },
                              [](const Site& m) {
                                EXPECT_EQ(m.Find(kNumber(2))->label, "mine");
                                EXPECT_EQ(m.Find(kNumber(2))->note, "their note");
                              }},
                    MergeCase{"RemovedHereAddedThere", [](Site& s) { s.Remove({kNumber(1)}); },
                              [](Site& s) {
                                s.devices.push_back(SiteDevice{kNumber(7), "Gate 7", {}, {}, std::nullopt});
                              },
                              [](const Site& m) {
                                EXPECT_EQ(m.Find(kNumber(1)), nullptr);
                                ASSERT_NE(m.Find(kNumber(7)), nullptr);
                                // Three devices, less the one removed here, plus the one added
                                // there.
                                EXPECT_EQ(m.devices.size(), 3u);
                              }},
                    MergeCase{"RemovedThereAfterItWasRelabelledHere", [](Site& s) { s.SetLabel(kNumber(3), "kept"); },
                              [](Site& s) { s.Remove({kNumber(3)}); },
                              [](const Site& m) {
                                ASSERT_NE(m.Find(kNumber(3)), nullptr);
                                EXPECT_EQ(m.Find(kNumber(3))->label, "kept");
                              }},
                    MergeCase{"RemovedThereUntouchedHere", [](Site&) {}, [](Site& s) { s.Remove({kNumber(3)}); },
                              [](const Site& m) { EXPECT_EQ(m.Find(kNumber(3)), nullptr); }},
                    MergeCase{"AddedOnBothSides",
                              [](Site& s) {
                                s.devices.push_back(SiteDevice{kNumber(8), "mine", {}, {}, std::nullopt});
                              },
                              [](Site& s) {
                                s.devices.push_back(SiteDevice{kNumber(8), "theirs", "their note", {}, std::nullopt});
                              },
                              [](const Site& m) {
                                // Both sides added the same MAC on their own. It may appear once
                                // only, because a site file that lists a MAC twice is refused.
                                EXPECT_EQ(std::count_if(m.devices.begin(), m.devices.end(),
                                                        [](const SiteDevice& d) { return d.mac == kNumber(8); }),
                                          1);
                                EXPECT_EQ(m.Find(kNumber(8))->label, "mine");
                                // The note was empty on this side, so the other side's text is
                                // kept and not overwritten with nothing.
                                EXPECT_EQ(m.Find(kNumber(8))->note, "their note");
                              }}),
    test::CaseName());

TEST(SearchChangesTest, NamesTheNewTheGoneTheMovedAndTheChanged) {
  // Starts as the same record that stands in the earlier list; its gateway is changed only after
  // that list has been made.
  DeviceRecord changed = test::Device(4, "10.77.1.24"_ip);
  const DeviceList before = test::Listed(
      {test::Device(1, "10.77.1.21"_ip), test::Device(2, "10.77.1.22"_ip), test::Device(4, "10.77.1.24"_ip)});
  changed.gateway = "10.77.1.254"_ip;
  // Device 2 now stands after device 3, so the two searches have to be matched by MAC and not by
  // position.
  DeviceList now = test::Listed(
      {test::Device(1, "10.77.1.21"_ip), test::Device(3, "10.77.1.23"_ip), test::Device(2, "10.77.1.30"_ip), changed});
  const SearchChanges c = CompareSearches(before, now);
  // A kind that did not occur is left out: no device is gone here, and the summary does not
  // mention it.
  EXPECT_EQ(c.Summary(), "Since the last search: 1 new, 1 moved, 1 changed");
  EXPECT_EQ(c.Details(),
            (QStringList{"New: 00 0E 0C 0A FF 03", "Moved: 00 0E 0C 0A FF 02 from 10.77.1.22 to 10.77.1.30",
                         "Changed: 00 0E 0C 0A FF 04: gateway 10.77.1.254 (was 10.0.0.254)"}));
  // Writes each change beside its device in the newer list. Device 1 did not change, so its note
  // has to stay empty.
  NoteChanges(now, c);
  EXPECT_EQ(now[0].notes.sinceLast, "");
  EXPECT_EQ(now[1].notes.sinceLast, "New since the last search");
  EXPECT_EQ(now[2].notes.sinceLast, "Moved from 10.77.1.22");
  // The same two lists the other way round: device 3, new before, is now the one gone, and is
  // described by its model and last address because the newer list no longer has it.
  const SearchChanges back = CompareSearches(now, before);
  EXPECT_EQ(back.Summary(), "Since the last search: 1 gone, 1 moved, 1 changed");
  EXPECT_EQ(back.Details().front(), "Gone: 00 0E 0C 0A FF 03 (DORIX-100), last at 10.77.1.23");
  EXPECT_EQ(CompareSearches(now, now).Summary(), "Since the last search: no change");
}

// --- the open site, kept by one window ------------------------------------------------------------

class NoPreferences : public Preferences {
 public:
  // Remembers nothing and takes no notice of what it is given, for tests in which the last site
  // opened plays no part.
  std::optional<QString> LastSite() override { return std::nullopt; }
  void SetLastSite(const QString&) override {}
};

class OpenSiteTest : public testing::Test {
 protected:
  // Each test gets a folder of its own with the sample saved in it. A failed ASSERT in SetUp keeps
  // the test's body from running.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("plant.json");
    SaveSiteFile(path, Sample());
  }
  QTemporaryDir dir;
  QString path;
};

// Both open sites live in one process, so holding the file has to work between two objects and not
// merely between two programs.
TEST_F(OpenSiteTest, ASecondWindowOpensItReadOnlyAndNeverOverwritesIt) {
  auto first = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  auto second = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  EXPECT_FALSE(first->ReadOnly());
  EXPECT_TRUE(second->ReadOnly());
  EXPECT_EQ(second->ReadOnlyWhy(),
            QStringLiteral("it is open in a DORIX Search window (process %1)").arg(QCoreApplication::applicationPid()));
  // Editing the read-only copy is allowed and changes memory alone; it is Save that throws.
  second->Edit().name = "mine";
  EXPECT_THROW(second->Save(), Exception);
  first->Edit().name = "first";
  first->Save();
  EXPECT_EQ(OpenSiteFile(path).site->name, "first");
  // Destroying the OpenSite is what lets go of the file; the third open below would be read-only
  // without it.
  first.reset();  // the window closes: the file is free
  auto third = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  EXPECT_FALSE(third->ReadOnly());
}

// The window says why it opens a site read-only: here a folder is where the lock file would be.
TEST_F(OpenSiteTest, TheWindowSaysWhyItOpensTheSiteReadOnly) {
  // With a folder of that name in place the lock file cannot be created, so the site cannot be
  // held.
  ASSERT_TRUE(QDir().mkdir(path + ".lock"));
  test::FakeForm f;
  NoPreferences none;
  SiteCommands commands(f.Context(), none);
  // Opening still succeeds: being read-only is told as a message and is not an error that stops
  // the command.
  ASSERT_TRUE(commands.Open(path));
  EXPECT_TRUE(f.state.site->ReadOnly());
  ASSERT_FALSE(f.dialogs.messages.isEmpty());
  // QString::arg puts the path in for both uses of %1. The path is the absolute one, even where
  // the caller gave another form.
  EXPECT_EQ(f.dialogs.messages.last(),
            QStringLiteral("The site %1 is read-only here: there is a folder %1.lock where its lock file would be. "
                           "\"Save site as...\" keeps a copy of your changes.")
                .arg(QFileInfo(path).absoluteFilePath()));
}

TEST_F(OpenSiteTest, AFileChangedSinceItWasReadIsNotOverwritten) {
  auto open = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  Site other = Sample();
  other.name = "another program's";
  // Writes straight to the path while `open` holds the site, as a program would that knows nothing
  // of the lock.
  SaveSiteFile(path, other);
  open->Edit().name = "this window's";
  try {
    open->Save();
    FAIL() << "overwrote it";
  } catch (const Exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("changed since this window read it")) << e.what();
  }
  EXPECT_EQ(OpenSiteFile(path).site->name, "another program's");
  // Saving under another name is the way out of the conflict: this window's edits go to a new
  // file, and the other program's text stays where it is.
  open->SaveAs(dir.filePath("copy.json"));
  EXPECT_EQ(OpenSiteFile(dir.filePath("copy.json")).site->name, "this window's");
}

// A bad file is refused with why, and the site open stays as it was; an imported plan with a bad
// line changes nothing; one that is taken makes a site that is asked about at the close until it
// is saved, and kept saved from then on.
TEST_F(OpenSiteTest, CommandsRefuseBadFilesAndLoseNothing) {
  test::FakeForm f;
  // Keeps the last site in a field, so the test can see what the commands would have remembered.
  class Memory : public Preferences {
   public:
    std::optional<QString> LastSite() override { return last; }
    void SetLastSite(const QString& p) override { last = p; }
    std::optional<QString> last;
  } memory;
  SiteCommands commands(f.Context(), memory);
  ASSERT_TRUE(commands.Open(path));
  EXPECT_EQ(commands.Caption("DORIX Search"), QString::fromUtf8("DORIX Search - Werk 3, Halle Süd"));
  EXPECT_EQ(memory.last, QFileInfo(path).absoluteFilePath());
  QFile bad(dir.filePath("bad.json"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{\"format\":\"DORIX Search site\",\"version\":9,\"devices\":[]}");
  // Closing writes out what QFile still buffers; the command reads the file by its name right
  // afterwards.
  bad.close();
  EXPECT_FALSE(commands.Open(bad.fileName()));
  EXPECT_TRUE(f.dialogs.errors.last().contains("newer DORIX Search")) << f.dialogs.errors.last().toStdString();
  // The site opened first must still be there, so the new file has to be read completely before
  // the open one is given up.
  EXPECT_EQ(f.state.site->Get().name, QString::fromUtf8("Werk 3, Halle Süd"));

  // Closes the site, so the import starts with none open and has to make one itself.
  f.state.site.reset();
  QFile csv(dir.filePath("plan.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write("MAC Address,IP Address\n00 0E 0C 0A 00 01,10.77.1.20\nnonsense,10.77.1.21\n");
  csv.close();
  f.dialogs.openPath = csv.fileName();
  // The plan's first device is fine and only its second line is bad; no site may come of it.
  EXPECT_FALSE(commands.ImportAsked());
  EXPECT_EQ(f.state.site, nullptr);
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
  csv.write("MAC Address,IP Address\n00 0E 0C 0A 00 01,10.77.1.20\n");
  csv.close();
  EXPECT_TRUE(commands.ImportAsked());
  ASSERT_NE(f.state.site, nullptr);
  // A site made by an import is not tied to the CSV it came from and has no file until the user
  // saves it.
  EXPECT_FALSE(f.state.site->HasFile());
  f.dialogs.answerYes = false;
  EXPECT_FALSE(commands.MayClose());  // not saved: asked, and No keeps it open
  f.dialogs.savePath = dir.filePath("imported.json");
  // With no file yet, Save has to ask for a path, and the fake dialog answers with savePath.
  commands.Save();
  // The fake dialog would still answer No, so closing is allowed only because nothing unsaved is
  // left to ask about.
  EXPECT_TRUE(commands.MayClose());
  f.state.site->Edit().devices.front().label = "Gate";
  // Keep writes the edit to the site's own file, so the label is read back from imported.json
  // without a further Save.
  commands.Keep();
  EXPECT_EQ(OpenSiteFile(dir.filePath("imported.json")).site->devices.front().label, "Gate");
}

#ifndef _WIN32
// The folder's entries but the site and its lock, sorted.
QStringList Beside(const QTemporaryDir& dir) {
  // Hidden and system entries are listed too, so that a leftover file, a link or a socket cannot
  // escape the comparison because of its kind or its name.
  QStringList names =
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  names.removeAll(QStringLiteral("plant.json"));
  names.removeAll(QStringLiteral("plant.json.lock"));
  return names;
}

// A save cut short: a process that dies by a signal in the middle of writing the site (its
// file size limit is below the site's size), as a crash or a power cut would.
void SaveKilledHalfWay(const QString& path, const Site& site) {
  // The limit and the signal's default action are set in a forked child, so the test's own process
  // keeps its settings and outlives the kill.
  const pid_t child = ::fork();
  if (child == 0) {
    // A write that would take a file past 4096 bytes raises SIGXFSZ, whose default action ends the
    // process. The site given must be larger than this.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    SaveSiteFile(path, site);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that finished the save would end through _exit(0) and not by a signal, so a site that
  // is too small is noticed here.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
}

// Two notes of 2000 characters with the rest of the sample come to more than the 4096 bytes at
// which SaveKilledHalfWay stops the child.
Site Large() {
  Site site = Sample();
  site.devices[1].note = QString(2000, u'n');
  // The copy is made after the note is set, so it carries the long note too; it then needs a MAC
  // of its own, because a site lists each device once.
  site.devices.push_back(site.devices[1]);
  site.devices.back().mac = Mac("00 0E 0C 0A FF 03");
  return site;
}

TEST_F(OpenSiteTest, WhatASaveCutShortLeftBesideTheSiteGoesAtTheNextOpenOrSave) {
  SaveKilledHalfWay(path, Large());
  const QStringList left = Beside(dir);
  ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();  // the save's temporary file
  EXPECT_EQ(OpenSiteFile(path).site, Sample());                // the site as it was
  // Files of the user's that only look alike, another file's, a link and a folder stay.
  const QStringList kept{"plant.json.backup",
                         "plant.json.dorix-save-12345",
                         "plant.json.dorix-save-1234567",
                         "plant.json.dorix-save-ab-def",
                         "other.json.dorix-save-Ab12Cd",
                         "plant.json.dorix-save-Link00",
                         "plant.json.dorix-save-Dir000",
                         "plant.jso.dorix-save-Ab12Cd"};
  // The endings are near misses: five characters, seven, six with a hyphen, and six that fit but
  // follow another file's name. Link00 and Dir000 fit in full, and only their being a link and a
  // folder spares them.
  for (const QString& name : kept) {
    if (name.endsWith("Link00")) {
      // The link leads to the site itself, so following it while clearing up would reach the very
      // file that has to be kept.
      ASSERT_TRUE(QFile::link(path, dir.filePath(name)));
    } else if (name.endsWith("Dir000")) {
      ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    } else {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }
  // Beside gives its names sorted, so the expected list has to be sorted before the two are
  // compared.
  QStringList expected = kept;
  expected.sort();

  {
    // A window that opens it read-only leaves it: another may be saving it.
    auto holder = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
    // The leftover of the first killed save is gone as soon as the site is opened by a window that
    // may write it.
    EXPECT_EQ(Beside(dir), expected);
    // The killed save goes past the lock that `holder` has, which puts a fresh leftover in the
    // folder while the site is held.
    SaveKilledHalfWay(path, Large());
    auto second = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
    ASSERT_TRUE(second->ReadOnly());
    // One entry more than expected: the new leftover, which the read-only open must not touch.
    EXPECT_EQ(Beside(dir).size(), expected.size() + 1);
    // The window that holds it removes it when it saves.
    holder->Edit().name = "saved";
    holder->Save();
    EXPECT_EQ(Beside(dir), expected);
  }
  // `holder` and `second` are gone with the block above, so the next open holds the site itself
  // and may clear up again.
  SaveKilledHalfWay(path, Large());
  auto opened = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  EXPECT_FALSE(opened->ReadOnly());
  EXPECT_EQ(Beside(dir), expected);
  // The killed save was writing a site with the sample's name, so finding "saved" shows that the
  // file itself was never touched.
  EXPECT_EQ(opened->Get().name, "saved");
}

// The permission bits a site file is given, and whether it is handed to another owner too, before
// the program rewrites it.
struct KeptCase {
  const char* name;
  mode_t mode;
  bool otherOwner;  // owned by another user and group (only root may keep them)
};
DORIX_PRINTS_NAME(KeptCase)

class SiteKeepsItsOwnerAndModeTest : public testing::TestWithParam<KeptCase> {};

TEST_P(SiteKeepsItsOwnerAndModeTest, WhenTheProgramRewritesIt) {
  const KeptCase& c = GetParam();
  // Changing a file's owner needs root, so without it the case is skipped and not failed.
  if (c.otherOwner && ::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  QTemporaryDir dir;
  const QString path = dir.filePath("plant.json");
  SaveSiteFile(path, Sample());
  const QByteArray name = QFile::encodeName(path);
  ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
  if (c.otherOwner) {
    // chown takes plain numbers, so no account with these ids has to exist on the computer.
    ASSERT_EQ(::chown(name.constData(), 4321, 8765), 0);
  }
  // Through a link too: the link stays a link, the file it names is rewritten.
  const QString link = dir.filePath("link.json");
  ASSERT_TRUE(QFile::link(path, link));
  // The file is rewritten twice, first by its own name and then through the link; `site` ends with
  // each pass, so the second open finds the file free.
  for (const QString& through : {path, link}) {
    auto site = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(through));
    site->Edit().name = "rewritten " + through;
    site->Save();
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // st_mode also holds the kind of file: a regular file of mode 0444 reads 0100444. The mask
    // 07777 leaves just the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << through.toStdString();
    if (c.otherOwner) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 8765u);
    }
    // Read by the file's own name in both passes, which shows that a save through the link reached
    // the file behind it.
    EXPECT_EQ(OpenSiteFile(path).site->name, "rewritten " + through);
  }
  // A save that put its new file in the place of the name it was given would have turned the link
  // into a regular file.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Mode 0444 lets nobody write, yet the program's save must succeed and leave the mode as it was.
// Mode 0664 comes with another owner and group and therefore runs as root only.
INSTANTIATE_TEST_SUITE_P(Modes, SiteKeepsItsOwnerAndModeTest,
                         testing::Values(KeptCase{"OwnerOnly", 0600, false}, KeptCase{"GroupReads", 0640, false},
                                         KeptCase{"ReadOnlyForAll", 0444, false},
                                         KeptCase{"AnotherUsersFile", 0664, true}),
                         test::CaseName());
#endif

// --- only regular files are read -----------------------------------------------------------------

// What a name can be besides a file; each made in the folder, or one the system has.
struct SpecialFileCase {
  // `make` prepares the entry in the test's folder, or just names one, and returns its path;
  // `says` is the part of the refusal that names its kind.
  const char* name;
  std::function<QString(const QDir& dir)> make;
  const char* says;
};
DORIX_PRINTS_NAME(SpecialFileCase)

#ifndef _WIN32
QString Fifo(const QDir& dir) {
  const QString path = dir.filePath("fifo.json");
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
  // returns the path.
  EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  return path;
}

QString Socket(const QDir& dir) {
  const QString path = dir.filePath("socket.json");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  // A socket's path must fit in sun_path, which is short. Strictly less leaves room for the
  // closing zero, which is there because `address` starts out zeroed.
  EXPECT_LT(name.size(), static_cast<qsizetype>(sizeof(address.sun_path)));
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  // It is bind that creates the entry in the folder; no client ever connects to it.
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::listen(fd, 1);
  ::close(fd);  // the socket's name stays in the folder
  return path;
}
#endif

// Each reader of a site or a plan, the window's too, with what it said.
struct Reader {
  // `read` returns what the reader said when it refused, or an empty text when it took the file,
  // so one check serves functions that report errors in different ways.
  const char* name;
  std::function<QString(const QString& path)> read;
};
const Reader kReaders[] = {
    {"OpenSiteFile", [](const QString& path) { return OpenSiteFile(path).error; }},
    {"ReadPlanFile",
     [](const QString& path) {
       auto read = ReadPlanFile(path);
       return std::holds_alternative<QString>(read) ? std::get<QString>(read) : QString();
     }},
    {"OpenSite::Open",
     [](const QString& path) {
       auto open = OpenSite::Open(path);
       return std::holds_alternative<QString>(open) ? std::get<QString>(open) : QString();
     }},
    {"the window's Open site",
     [](const QString& path) {
       test::FakeForm f;
       NoPreferences none;
       SiteCommands commands(f.Context(), none);
       // The condition is the whole of `Open(path) || errors.isEmpty()`: an empty text comes back
       // when the command succeeded or reported nothing, and the last error otherwise.
       return commands.Open(path) || f.dialogs.errors.isEmpty() ? QString() : f.dialogs.errors.last();
     }},
    {"the window's Import plan",
     [](const QString& path) {
       test::FakeForm f;
       NoPreferences none;
       SiteCommands commands(f.Context(), none);
       // The import asks for its file through the dialog, so the path is handed over as the fake
       // dialog's answer.
       f.dialogs.openPath = path;
       return commands.ImportAsked() || f.dialogs.errors.isEmpty() ? QString() : f.dialogs.errors.last();
     }},
};

class SpecialFileTest : public testing::TestWithParam<SpecialFileCase> {};

// A named pipe with no writer made every reader wait for ever; a socket, a device or a folder
// is no site either. Each is refused at once, saying what it is.
TEST_P(SpecialFileTest, IsRefusedAtOnceByEveryReader) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = GetParam().make(QDir(dir.path()));
  for (const Reader& reader : kReaders) {
    // std::launch::async gives the reader a thread of its own. A deferred call would not start
    // until get(), and wait_for could not tell whether it hangs.
    auto said = std::async(std::launch::async, reader.read, path);
    if (said.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
#ifndef _WIN32
      // A reader waiting for a writer is given one that writes nothing, so the test ends.
      const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
      // With O_NONBLOCK, opening a pipe that nobody reads fails at once, which is why the result
      // is tested. When a reader is waiting, opening and closing the writing end lets it go on and
      // find the end of its input.
      if (writer >= 0) ::close(writer);
#endif
      // Records the failure and goes on, because get() still has to collect the reader; a future
      // from std::async waits for its thread in any case when it is destroyed.
      ADD_FAILURE() << reader.name << " still waits on " << path.toStdString();
    }
    const QString why = said.get();
    EXPECT_TRUE(why.contains(QString::fromUtf8(GetParam().says))) << reader.name << ": " << why.toStdString();
  }
}

// /dev/zero gives bytes without end, so it must be refused for what it is before it is read to its
// end. The folder and the missing name exist as cases on every platform, the others only outside
// Windows.
const SpecialFileCase kSpecialFiles[] = {
#ifndef _WIN32
    {"Fifo", Fifo, "is a named pipe (FIFO), not a regular file: only a file is read."},
    {"Socket", Socket, "is a socket, not a regular file"},
    {"Device", [](const QDir&) { return QStringLiteral("/dev/zero"); }, "/dev/zero is a device, not a regular file"},
#endif
    {"Folder", [](const QDir& dir) { return dir.path(); }, "is a folder, not a regular file"},
    {"Missing", [](const QDir& dir) { return dir.filePath("none.json"); }, "no file"},
};
INSTANTIATE_TEST_SUITE_P(Names, SpecialFileTest, testing::ValuesIn(kSpecialFiles), test::CaseName());

}  // namespace
}  // namespace dorix
