// The site: its file read back as written and every kind of bad file refused; a plan imported
// from a spreadsheet's CSV, as the locales save it; what changed between two searches; and the
// open site kept by one window at a time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "devices/SearchChanges.h"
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

Site Sample() {
  Site site;
  site.name = QString::fromUtf8("Werk 3, Halle Süd");
  SiteDevice a{Mac("00 0E 0C 0A FF 01"), QString::fromUtf8("Tor 1 — Einfahrt"), "left of the door", {}, std::nullopt};
  a.planned.address = "10.77.1.20"_ip;
  a.planned.gateway = "10.77.1.1"_ip;
  a.planned.softwareIp = "10.77.1.5";
  a.planned.terminalId = 101;
  DeviceRecord seen = test::Device(1, "10.77.1.20"_ip);
  seen.softwareIp = "caf\xE9";
  a.lastSeen = LastSeen{QDateTime::fromString("2026-12-01T14:03:00+01:00", Qt::ISODate), seen, "eth0 (10.77.1.1/24)"};
  SiteDevice b{Mac("00 0E 0C 0A FF 02"), {}, {}, {}, std::nullopt};
  b.planned.softwarePort = 6000;
  site.devices = {a, b};
  return site;
}

TEST(SiteFileTest, WhatIsWrittenIsReadBackUnchanged) {
  const Site site = Sample();
  const SiteRead read = ReadSite(WriteSite(site));
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(*read.site, site);
  EXPECT_EQ(read.site->devices[0].lastSeen->time.offsetFromUtc(), 3600);  // the zone is kept
}

// A site with no devices, or a device with nothing planned, is a site too.
TEST(SiteFileTest, AnEmptySiteAndAnEmptyPlanAreSites) {
  Site empty;
  EXPECT_EQ(*ReadSite(WriteSite(empty)).site, empty);
  Site one;
  one.devices.push_back(SiteDevice{Mac("00 0E 0C 0A FF 01"), {}, {}, {}, std::nullopt});
  EXPECT_TRUE(ReadSite(WriteSite(one)).site->devices[0].planned.Empty());
}

struct RefusalCase {
  const char* name;
  QByteArray bytes;
  const char* says;
};
DORIX_PRINTS_NAME(RefusalCase)

QByteArray SiteJson(const QByteArray& devices, const QByteArray& head = R"("format":"DORIX Search site","version":1)") {
  return "{" + head + R"(,"name":"x","devices":[)" + devices + "]}";
}

class SiteRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(SiteRefusalTest, IsRefusedWithWhy) {
  const SiteRead read = ReadSite(GetParam().bytes);
  EXPECT_FALSE(read.site.has_value());
  EXPECT_TRUE(read.error.contains(QString::fromUtf8(GetParam().says))) << read.error.toStdString();
}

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
        RefusalCase{"Newer", SiteJson("", R"("format":"DORIX Search site","version":2)"),
                    "written by a newer DORIX Search (site format version 2)"},
        RefusalCase{"NoVersion", SiteJson("", R"("format":"DORIX Search site")"), "version is missing"},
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
        RefusalCase{"TooLarge", QByteArray(kMaxSiteFileBytes + 1, ' '), "larger than 16 MiB"}),
    test::CaseName());

TEST(SiteFileTest, MoreDevicesThanASiteHoldsAreRefused) {
  QByteArray devices;
  for (std::size_t i = 0; i <= kMaxSiteDevices; ++i) {
    if (i) devices += ',';
    devices +=
        QStringLiteral(R"({"mac":"%1"})").arg(QString::fromLatin1(MacAddress::FromNumber(i + 1).Text())).toLatin1();
  }
  const SiteRead read = ReadSite(SiteJson(devices));
  EXPECT_FALSE(read.site);
  EXPECT_TRUE(read.error.contains("a site holds 10000 at most")) << read.error.toStdString();
}

// --- the site's edits -----------------------------------------------------------------------

// A found device as a search lists it: heard on eth0.
Device Found(std::uint8_t lastMacByte) {
  Device d = test::AsDevice(test::Device(lastMacByte, {10, 77, 1, 30}));
  LocalAddress eth0;
  eth0.adapter = "eth0";
  eth0.ip = "10.77.1.1"_ip;
  eth0.mask = "255.255.255.0"_ip;
  d.heardOn = eth0;
  return d;
}

const QDateTime kNow = QDateTime::fromString("2026-12-02T10:15:00+01:00", Qt::ISODate);

// A label that reaches the limit with a character of two UTF-16 units across it.
const QString kCutInsideACharacter = QString(kMaxLabelLength - 1, 'x') + QString::fromUtf8("\xF0\x9F\x9A\xAA");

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
  const SiteRead read = ReadSite(WriteSite(site));
  ASSERT_TRUE(read.site) << read.error.toStdString();
  EXPECT_EQ(*read.site, site);
}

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
  EXPECT_EQ(plan.problems, c.problems);
  ASSERT_EQ(plan.devices.size(), c.macs.size());
  for (std::size_t i = 0; i < c.macs.size(); ++i) {
    EXPECT_EQ(plan.devices[i].mac, Mac(c.macs[i])) << i;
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
  TakePlan(site, plan.devices);
  ASSERT_EQ(site.devices.size(), 3u);
  EXPECT_EQ(site.devices[1].label, "Gate 2");
  EXPECT_EQ(site.devices[1].planned.address, "10.77.1.22"_ip);
  EXPECT_FALSE(site.devices[1].planned.softwarePort);  // the new plan is the plan
  EXPECT_EQ(site.devices[2].mac, Mac("00 0E 0C 0A FF 09"));
}

// --- what changed since the last search ---------------------------------------------------------

// The window's edits put over a file another program changed meanwhile: each side's change
// kept, the window's winning where both changed the same text.
struct MergeCase {
  const char* name;
  std::function<void(Site&)> mine, theirs;
  std::function<void(const Site&)> check;
};
DORIX_PRINTS_NAME(MergeCase)

class MergeEditsTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeEditsTest, KeepsBothSidesChanges) {
  Site base;
  for (int n = 1; n <= 3; ++n) {
    base.devices.push_back(SiteDevice{MacAddress::FromNumber(n), QString("Gate %1").arg(n), {}, {}, std::nullopt});
  }
  Site mine = base, theirs = base;
  GetParam().mine(mine);
  GetParam().theirs(theirs);
  GetParam().check(MergeEdits(base, mine, theirs));
}

const auto kNumber = [](int n) { return MacAddress::FromNumber(static_cast<std::uint64_t>(n)); };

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
                                EXPECT_EQ(std::count_if(m.devices.begin(), m.devices.end(),
                                                        [](const SiteDevice& d) { return d.mac == kNumber(8); }),
                                          1);
                                EXPECT_EQ(m.Find(kNumber(8))->label, "mine");
                                EXPECT_EQ(m.Find(kNumber(8))->note, "their note");
                              }}),
    test::CaseName());

TEST(SearchChangesTest, NamesTheNewTheGoneTheMovedAndTheChanged) {
  DeviceRecord changed = test::Device(4, "10.77.1.24"_ip);
  const DeviceList before = test::Listed(
      {test::Device(1, "10.77.1.21"_ip), test::Device(2, "10.77.1.22"_ip), test::Device(4, "10.77.1.24"_ip)});
  changed.gateway = "10.77.1.254"_ip;
  DeviceList now = test::Listed(
      {test::Device(1, "10.77.1.21"_ip), test::Device(3, "10.77.1.23"_ip), test::Device(2, "10.77.1.30"_ip), changed});
  const SearchChanges c = CompareSearches(before, now);
  EXPECT_EQ(c.Summary(), "Since the last search: 1 new, 1 moved, 1 changed");
  EXPECT_EQ(c.Details(),
            (QStringList{"New: 00 0E 0C 0A FF 03", "Moved: 00 0E 0C 0A FF 02 from 10.77.1.22 to 10.77.1.30",
                         "Changed: 00 0E 0C 0A FF 04: gateway 10.77.1.254 (was 10.0.0.254)"}));
  NoteChanges(now, c);
  EXPECT_EQ(now[0].notes.sinceLast, "");
  EXPECT_EQ(now[1].notes.sinceLast, "New since the last search");
  EXPECT_EQ(now[2].notes.sinceLast, "Moved from 10.77.1.22");
  const SearchChanges back = CompareSearches(now, before);
  EXPECT_EQ(back.Summary(), "Since the last search: 1 gone, 1 moved, 1 changed");
  EXPECT_EQ(back.Details().front(), "Gone: 00 0E 0C 0A FF 03 (DORIX-100), last at 10.77.1.23");
  EXPECT_EQ(CompareSearches(now, now).Summary(), "Since the last search: no change");
}

// --- the open site, kept by one window ------------------------------------------------------------

class OpenSiteTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("plant.json");
    SaveSiteFile(path, Sample());
  }
  QTemporaryDir dir;
  QString path;
};

TEST_F(OpenSiteTest, ASecondWindowOpensItReadOnlyAndNeverOverwritesIt) {
  auto first = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  auto second = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  EXPECT_FALSE(first->ReadOnly());
  EXPECT_TRUE(second->ReadOnly());
  second->Edit().name = "mine";
  EXPECT_THROW(second->Save(), Exception);
  first->Edit().name = "first";
  first->Save();
  EXPECT_EQ(OpenSiteFile(path).site->name, "first");
  first.reset();  // the window closes: the file is free
  auto third = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  EXPECT_FALSE(third->ReadOnly());
}

TEST_F(OpenSiteTest, AFileChangedSinceItWasReadIsNotOverwritten) {
  auto open = std::get<std::unique_ptr<OpenSite>>(OpenSite::Open(path));
  Site other = Sample();
  other.name = "another program's";
  SaveSiteFile(path, other);
  open->Edit().name = "this window's";
  try {
    open->Save();
    FAIL() << "overwrote it";
  } catch (const Exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("changed since this window read it")) << e.what();
  }
  EXPECT_EQ(OpenSiteFile(path).site->name, "another program's");
  open->SaveAs(dir.filePath("copy.json"));
  EXPECT_EQ(OpenSiteFile(dir.filePath("copy.json")).site->name, "this window's");
}

// A bad file is refused with why, and the site open stays as it was; an imported plan with a bad
// line changes nothing; one that is taken makes a site that is asked about at the close until it
// is saved, and kept saved from then on.
TEST_F(OpenSiteTest, CommandsRefuseBadFilesAndLoseNothing) {
  test::FakeForm f;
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
  bad.close();
  EXPECT_FALSE(commands.Open(bad.fileName()));
  EXPECT_TRUE(f.dialogs.errors.last().contains("newer DORIX Search")) << f.dialogs.errors.last().toStdString();
  EXPECT_EQ(f.state.site->Get().name, QString::fromUtf8("Werk 3, Halle Süd"));

  f.state.site.reset();
  QFile csv(dir.filePath("plan.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write("MAC Address,IP Address\n00 0E 0C 0A 00 01,10.77.1.20\nnonsense,10.77.1.21\n");
  csv.close();
  f.dialogs.openPath = csv.fileName();
  EXPECT_FALSE(commands.ImportAsked());
  EXPECT_EQ(f.state.site, nullptr);
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
  csv.write("MAC Address,IP Address\n00 0E 0C 0A 00 01,10.77.1.20\n");
  csv.close();
  EXPECT_TRUE(commands.ImportAsked());
  ASSERT_NE(f.state.site, nullptr);
  EXPECT_FALSE(f.state.site->HasFile());
  f.dialogs.answerYes = false;
  EXPECT_FALSE(commands.MayClose());  // not saved: asked, and No keeps it open
  f.dialogs.savePath = dir.filePath("imported.json");
  commands.Save();
  EXPECT_TRUE(commands.MayClose());
  f.state.site->Edit().devices.front().label = "Gate";
  commands.Keep();
  EXPECT_EQ(OpenSiteFile(dir.filePath("imported.json")).site->devices.front().label, "Gate");
}

}  // namespace
}  // namespace dorix
