// Identify's verdict from the watch's events, search by search: the one device that came or
// went, several at once, nothing in the time given.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "session/Identify.h"
#include "tests/Records.h"

namespace dorix {
namespace {

WatchEvent Event(WatchEvent::Kind kind, std::uint8_t n, const QString& label = {}) {
  WatchEvent e;
  e.kind = kind;
  e.record = test::Device(n, Ipv4Address(10, 77, 1, n));
  e.mac = e.record.mac;
  e.label = label;
  return e;
}

using K = WatchEvent::Kind;
using S = IdentifyRun::State;

struct Row {
  const char* name;
  // Each search's events and when it ended (ms after the start).
  std::vector<std::pair<std::vector<WatchEvent>, qint64>> searches;
  // Numbers of devices whose going must not count. The MAC built from the number has to equal the
  // one Event puts in the record, or the event would not be ignored.
  std::vector<std::uint8_t> ignoredGone;
  S state;
  const char* text;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class IdentifyRunTest : public testing::TestWithParam<Row> {};

TEST_P(IdentifyRunTest, SaysWhatCameOrWent) {
  IdentifyRun run(120000);
  // Comes before the searches, because the row that uses it has device 7 go in the very first one.
  for (const std::uint8_t n : GetParam().ignoredGone) run.IgnoreGone(test::Device(n).mac);
  // Order matters: a row with several searches checks that an earlier verdict survives later
  // events.
  for (const auto& [events, at] : GetParam().searches) run.Take(events, at);
  EXPECT_EQ(run.Now(), GetParam().state);
  EXPECT_EQ(run.Text().toStdString(), GetParam().text);
}

// The last row ends its second search at exactly 120000 ms, so reaching the limit already counts
// as running out.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentifyRunTest,
    testing::Values(
        Row{"NothingYet",
            {{{}, 2000}, {{}, 4000}},
            {},
            S::Waiting,
            "Plug in or power on the device now (or unplug it)."},
        Row{"OnePluggedIn",
            {{{}, 2000}, {{Event(K::Appeared, 5)}, 4000}},
            {},
            S::Found,
            "Plugged in: 00 0E 0C 0A FF 05 at 10.77.1.5 (DORIX-100)."},
        Row{"OneBackWithItsLabel",
            {{{Event(K::Back, 5, "Gate 5")}, 2000}},
            {},
            S::Found,
            "Plugged in: 00 0E 0C 0A FF 05 \"Gate 5\" at 10.77.1.5 (DORIX-100)."},
        Row{"OneUnplugged",
            {{{Event(K::Gone, 7)}, 6000}},
            {},
            S::Found,
            "Unplugged: 00 0E 0C 0A FF 07 last at 10.77.1.7 (DORIX-100)."},
        Row{"MovedAndChangedNeitherCameNorWent",
            {{{Event(K::Moved, 3), Event(K::Changed, 4)}, 2000}},
            {},
            S::Waiting,
            "Plug in or power on the device now (or unplug it)."},
        Row{"TwoAtOnce",
            {{{Event(K::Appeared, 5), Event(K::Gone, 7)}, 2000}},
            {},
            S::Several,
            "2 devices came or went at once:\n00 0E 0C 0A FF 05 at 10.77.1.5 (DORIX-100), plugged in\n"
            "00 0E 0C 0A FF 07 last at 10.77.1.7 (DORIX-100), unplugged\nNone is selected: try again with one."},
        Row{"TheFirstFoundStaysWhateverComesAfter",
            {{{Event(K::Appeared, 5)}, 2000}, {{Event(K::Appeared, 6), Event(K::Appeared, 8)}, 4000}},
            {},
            S::Found,
            "Plugged in: 00 0E 0C 0A FF 05 at 10.77.1.5 (DORIX-100)."},
        Row{"ADeviceMissedBeforeTheStartGoingIsNoNews",
            {{{Event(K::Gone, 7)}, 2000}, {{Event(K::Appeared, 5)}, 4000}},
            {7},
            S::Found,
            "Plugged in: 00 0E 0C 0A FF 05 at 10.77.1.5 (DORIX-100)."},
        Row{"NothingInTwoMinutes",
            {{{}, 60000}, {{}, 120000}},
            {},
            S::NothingChanged,
            "Nothing changed in 2 minutes: no device was plugged in or unplugged."}),
    [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

// The table's tests run under the prefix Table/, so this plain test can share their suite name.
TEST(IdentifyRunTest, TheTimeRunsOutBetweenSearchesToo) {
  IdentifyRun run(90000);
  // One millisecond before the limit the run still waits; at the limit it ends.
  EXPECT_EQ(run.Tick(89999), S::Waiting);
  EXPECT_EQ(run.Tick(90000), S::NothingChanged);
  EXPECT_EQ(run.Text(), "Nothing changed in 90 seconds: no device was plugged in or unplugged.");
  EXPECT_EQ(run.Take({Event(K::Appeared, 5)}, 91000), S::NothingChanged) << "once ended, nothing changes it";
}

}  // namespace
}  // namespace dorix
