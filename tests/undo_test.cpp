// The undo planned from journal entries against what a search found now: each device's state
// and what it is given back or why not, in a table of the ways a device can stand.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "change/Undo.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using State = UndoRow::State;

// Wraps a bare record as a search result; the other fields of Device keep their defaults.
Device Found(const DeviceRecord& r) {
  Device d;
  d.record = r;
  return d;
}

// An entry that moved device `n` from 10.0.0.n to `sent`, recorded at minute `minute`.
JournalEntry Entry(int n, Ipv4Address sent, int minute, const char* id) {
  // The device had 10.0.0.n before the change, and `sent` is the one setting the change alters, so
  // a test can predict the single difference an undo must reverse.
  JournalEntry e;
  e.id = QString::fromLatin1(id);
  e.journal = QStringLiteral("7d1e22a0");
  // A fixed offset of one hour keeps the time the same on any machine. `minute` has to stay within
  // 0 to 59, or QTime is invalid.
  e.time = QDateTime(QDate(2026, 12, 1), QTime(14, minute), QTimeZone(3600));
  DeviceRecord before = test::Device(static_cast<std::uint8_t>(n), Ipv4Address(10, 0, 0, static_cast<std::uint8_t>(n)));
  e.change.before = before;
  e.change.sent = {before.mac,       sent, before.mask, before.gateway, before.softwarePort, before.softwareIp,
                   before.terminalId};
  // Each entry starts as a run of its own, named by its own id. A test that wants two entries in
  // one run overwrites this, as the last test here does with `b.change.run = a.id`.
  e.change.run = e.id;
  return e;
}

DeviceRecord At(int n, Ipv4Address address) {
  DeviceRecord r = test::Device(static_cast<std::uint8_t>(n), Ipv4Address(10, 0, 0, static_cast<std::uint8_t>(n)));
  r.address = address;
  return r;
}

struct Case {
  const char* name;
  std::vector<JournalEntry> chosen;
  DeviceList found;
  std::vector<std::pair<Ipv4Address, MacAddress>> hostsAnswering;  // on the links
  State state;
  const char* why;  // the start of what the row says
  // nullopt means that without confirmation nothing is planned for the device.
  std::optional<Ipv4Address> givenBack;
};

// gtest prints a parameter through this overload; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UndoPlanTest : public testing::TestWithParam<Case> {};

TEST_P(UndoPlanTest, EachDeviceSaysWhatItIsGivenBackOrWhyNot) {
  const Case& c = GetParam();
  test::FakeProbe probe;
  for (const auto& [address, mac] : c.hostsAnswering) probe.Taken(address, mac);
  std::vector<const JournalEntry*> chosen;
  // The plan works on pointers to entries. They point into the test parameter, which outlives the
  // plan.
  for (const JournalEntry& e : c.chosen) chosen.push_back(&e);
  const std::vector<AddressHolder> holders = AddressHolders({}, c.found, {});
  const UndoPlan undo = PlanUndo(chosen, c.found, holders, probe, 0);
  // One row comes out even where two entries were chosen or two devices were found: rows follow
  // the devices of the chosen entries. The assertion has to stop the test, as the next line
  // indexes the row.
  ASSERT_EQ(undo.rows.size(), 1u);
  const UndoRow& row = undo.rows[0];
  EXPECT_EQ(row.state, c.state);
  // Just the start is compared, so a case need not spell out what follows, such as the name of the
  // device that holds the address.
  EXPECT_TRUE(row.why.startsWith(QString::fromUtf8(c.why))) << row.why.toStdString();
  // The empty set means that no device is confirmed, so a device in state ChangedSince must stay
  // unplanned here.
  const AddressPlan plan = UndoAddressPlan(undo, {});
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows[0].Planned(), c.givenBack.has_value()) << plan.rows[0].notPlanned.toStdString();
  // EXPECT_EQ above doesn't end the test, so Planned() is asked again before `settings` is
  // dereferenced.
  if (c.givenBack && plan.rows[0].Planned()) {
    EXPECT_EQ(plan.rows[0].settings->address, *c.givenBack);
  }
  // Confirmed, a device changed since is sent its settings too; nothing else changes.
  std::set<MacAddress> all{row.entry.Mac()};
  // Confirming lifts one obstacle, ChangedSince. An address held by another device, a device not
  // heard or a `before` not on record still leaves the row unplanned.
  EXPECT_EQ(UndoAddressPlan(undo, all).rows[0].Planned(), c.givenBack.has_value() || c.state == State::ChangedSince);
  // The list has a single id in each case, that of the row's entry, whether or not the row can be
  // given anything back.
  EXPECT_EQ(UndoneEntries(undo), std::vector<QString>{row.entry.id});
}

// Takes the entry by value, so the verdict is set on a copy and the call can wrap Entry(...) in
// the table.
JournalEntry NotSent(JournalEntry e) {
  e.verdict = JournalVerdict{JournalVerdict::Kind::NotSent, {}, e.time};
  return e;
}
JournalEntry WithoutBefore(JournalEntry e) {
  e.change.before.reset();
  return e;
}

// The lambda at the end makes each case's name part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, UndoPlanTest,
    testing::Values(
        Case{"AsTheEntryLeftIt",
             {Entry(1, "10.0.0.41"_ip, 0, "00000001")},
             {Found(At(1, "10.0.0.41"_ip))},
             {},
             State::Ready,
             "IP Address 10.0.0.41 → 10.0.0.1",
             "10.0.0.1"_ip},
        Case{"ChangedSince",
             {Entry(1, "10.0.0.41"_ip, 0, "00000001")},
             {Found(At(1, "10.0.0.51"_ip))},
             {},
             State::ChangedSince,
             "Changed since: address 10.0.0.51 (sent 10.0.0.41)",
             std::nullopt},
        Case{"TheChangeNeverTook",
             {Entry(1, "10.0.0.41"_ip, 0, "00000001")},
             {Found(At(1, "10.0.0.1"_ip))},
             {},
             State::AlreadyAsBefore,
             "Already as before",
             std::nullopt},
        Case{"NotHeard", {Entry(1, "10.0.0.41"_ip, 0, "00000001")}, {}, {}, State::NotFound, "Not heard", std::nullopt},
        Case{"WhatItHadIsNotOnRecord",
             {WithoutBefore(Entry(1, "10.0.0.41"_ip, 0, "00000001"))},
             {Found(At(1, "10.0.0.41"_ip))},
             {},
             State::BeforeUnknown,
             "What it had before is not on record",
             std::nullopt},
        Case{"NeverSent",
             {NotSent(Entry(1, "10.0.0.41"_ip, 0, "00000001"))},
             {Found(At(1, "10.0.0.1"_ip))},
             {},
             State::NotSent,
             "Not sent: nothing to undo",
             std::nullopt},
        Case{"ItsOldAddressIsAnotherDevicesNow",
             {Entry(1, "10.0.0.41"_ip, 0, "00000001")},
             {Found(At(1, "10.0.0.41"_ip)), Found(At(2, "10.0.0.1"_ip))},
             {},
             State::AddressHeld,
             "10.0.0.1 is already the address of",
             std::nullopt},
        Case{"ItsOldAddressIsAnsweredByAHostOnTheLink",
             {Entry(1, "10.0.0.41"_ip, 0, "00000001")},
             {Found(At(1, "10.0.0.41"_ip))},
             {{"10.0.0.1"_ip, MacAddress(0x52, 0x54, 0, 0x12, 0x34, 0x56)}},
             State::AddressHeld,
             "10.0.0.1 is answered by another host, 52:54:00:12:34:56",
             std::nullopt},
        // Two changes of one device: it gets back what it had before the first, and is judged
        // by what the second left.
        Case{"TwoChangesOfOneDevice",
             {Entry(1, "10.0.0.61"_ip, 5, "00000002"), Entry(1, "10.0.0.41"_ip, 0, "00000001")},
             {Found(At(1, "10.0.0.61"_ip))},
             {},
             State::Ready,
             "IP Address 10.0.0.61 → 10.0.0.1",
             "10.0.0.1"_ip}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The older entry supplies the row, as it knows what the device had first, and the newer one goes
// into `alsoUndoes`. The device is found at .61, which matches what the second entry sent, not the
// first.
TEST(UndoPlanTest, TwoChangesOfOneDeviceAreOneRowNamingBoth) {
  const JournalEntry first = Entry(1, "10.0.0.41"_ip, 0, "00000001");
  JournalEntry second = Entry(1, "10.0.0.61"_ip, 5, "00000002");
  // Entry gives each `before` the address 10.0.0.1. Setting .41 here chains the two changes: .1 to
  // .41, then .41 to .61.
  second.change.before->address = "10.0.0.41"_ip;
  test::FakeProbe probe;
  const DeviceList found{Found(At(1, "10.0.0.61"_ip))};
  const UndoPlan undo = PlanUndo({&second, &first}, found, AddressHolders({}, found, {}), probe, 0);
  ASSERT_EQ(undo.rows.size(), 1u);
  EXPECT_EQ(undo.rows[0].entry.id, first.id);
  EXPECT_EQ(undo.rows[0].alsoUndoes, QStringList{second.id});
}

// b is the newest and its run is "0000000a". Entry a carries that same run because Entry names a
// run after its own id, so both are returned in the history's order. The third has run "0000000c"
// and stays out.
TEST(UndoPlanTest, TheLastRunIsTheNewestEntryWithTheOthersOfItsRun) {
  History h;
  JournalEntry a = Entry(1, "10.0.0.41"_ip, 9, "0000000a");
  JournalEntry b = Entry(2, "10.0.0.42"_ip, 9, "0000000b");
  b.change.run = a.id;
  JournalEntry older = Entry(3, "10.0.0.43"_ip, 1, "0000000c");
  h.entries = {b, a, older};  // newest first
  std::vector<QString> ids;
  for (const JournalEntry* e : LastRun(h)) ids.push_back(e->id);
  EXPECT_EQ(ids, (std::vector<QString>{b.id, a.id}));
  EXPECT_TRUE(LastRun(History{}).empty());
}

}  // namespace
}  // namespace dorix
