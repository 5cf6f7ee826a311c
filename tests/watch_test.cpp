// The watch: the events of each search (appeared, gone after K misses in a row, back, moved,
// changed), the rows it keeps, a lossy feed against the theory, and what it writes: lines for
// people, JSON Lines and the metrics file read back by parsers of the format.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "console/Arguments.h"
#include "console/Output.h"
#include "platform/Errors.h"
#include "tests/Csv.h"
#include "tests/Exposition.h"
#include "tests/Records.h"
#include "watch/EventLines.h"
#include "watch/EventLog.h"
#include "watch/Metrics.h"
#include "watch/SafeText.h"
#include "watch/Watch.h"

namespace dorix {
namespace {

using namespace dorix::literals;

// Device n of a test: MAC 00 0E 0C 0A FF n at 10.77.1.(20 + n).
DeviceRecord Record(int n) {
  // The tests read the last byte of the MAC back as the device's number. The address octet is cast
  // to eight bits, so n above 235 would wrap round.
  return test::Device(static_cast<std::uint8_t>(n), Ipv4Address(10, 77, 1, static_cast<std::uint8_t>(20 + n)));
}

Device AsDevice(const DeviceRecord& r) {
  Device d;
  d.record = r;
  return d;
}

// A search as a test writes it: "1 2@30 3~g" is device 1, device 2 at 10.77.1.30 and device 3
// with another gateway (~m mask, ~s Software IP, ~p Software Port, ~t Terminal ID, ~n model).
DeviceList Search(const std::string& text) {
  // An empty text gives an empty list, which is a search that nobody answered. A device written
  // twice is listed twice, which the duplicate case in the table relies on.
  DeviceList list;
  std::istringstream in(text);
  for (std::string token; in >> token;) {
    std::size_t end = 0;
    // stoi leaves in `end` where the number stops, so the suffixes start there. It throws on a
    // token without a number, so a slip in a table fails the test instead of dropping a device.
    DeviceRecord r = Record(std::stoi(token, &end));
    for (std::size_t i = end; i < token.size(); ++i) {
      if (token[i] == '@') {
        std::size_t used = 0;
        r.address = Ipv4Address(10, 77, 1, static_cast<std::uint8_t>(std::stoi(token.substr(i + 1), &used)));
        // Moves to the last digit; the loop's own ++i then goes on. In "1@30~g" the '@' is at 1
        // and two digits are used, so i becomes 3 and the next character looked at is the '~' at
        // 4.
        i += used;
      } else if (token[i] == '~') {
        // Steps from the '~' onto its letter. The values set here differ from those of
        // test::Device, so each letter makes a difference the watch can see.
        switch (token[++i]) {
          case 'g': r.gateway = "10.77.1.254"_ip; break;
          case 'm': r.mask = "255.255.0.0"_ip; break;
          case 's': r.softwareIp = "10.77.9.9"; break;
          case 'p': r.softwarePort = 6000; break;
          case 't': r.terminalId = 999; break;
          case 'n': r.modelName = "DORIX-200"; break;
        }
      }
    }
    list.push_back(AsDevice(r));
  }
  return list;
}

// An event as the table below writes it: "appeared 1", "moved 1 21>30 gateway", "back 1 21>30".
std::string Short(const WatchEvent& e) {
  // The device is named by the last byte of its MAC, the number Search was given.
  std::string s = EventKey(e.kind).toStdString() + ' ' + std::to_string(e.mac[5]);
  if (e.previous) {
    // An address is written with its last octets before and now, the other settings by name alone.
    // Device 1 going from "1" to "1@30~g" reads "moved 1 21>30 gateway".
    for (const Setting setting : e.differences) {
      s += setting == Setting::Address
               ? ' ' + std::to_string(e.previous->address.Octet(3)) + '>' + std::to_string(e.Address().Octet(3))
               : ' ' + SettingName(setting).toStdString();
    }
  }
  return s;
}

// No events give an empty string, which is how the tables say that a search is to stay silent.
std::string Shorts(const std::vector<WatchEvent>& events) {
  std::string s;
  for (const WatchEvent& e : events) s += (s.empty() ? "" : ", ") + Short(e);
  return s;
}

// A fixed offset instead of the local zone, so the texts expected below hold on a machine in any
// time zone.
const QDateTime kStart(QDate(2026, 12, 1), QTime(14, 3, 5), QTimeZone(3600));

// --- the events, search by search ----------------------------------------------------------------

struct EventsRow {
  // `misses` is K, the number of misses in a row after which a device is gone.
  const char* name;
  int misses;
  // Each search's devices, and the events it gives.
  std::vector<std::pair<std::string, std::string>> searches;
};
// Lets gtest print the row's name instead of its bytes when a case fails. The other tables here do
// the same.
void PrintTo(const EventsRow& row, std::ostream* os) { *os << row.name; }

class WatchEventsTest : public testing::TestWithParam<EventsRow> {};

TEST_P(WatchEventsTest, GivesTheEventsOfEachSearch) {
  // One watch lives through all searches of the row, as the events of a search depend on what the
  // earlier ones left behind.
  Watch watch(GetParam().misses);
  int n = 0;
  for (const auto& [found, expected] : GetParam().searches) {
    // EXPECT and not ASSERT: the searches after a wrong one are still fed and reported, each with
    // its number and text.
    EXPECT_EQ(Shorts(watch.Update(Search(found), kStart.addSecs(15 * n))), expected)
        << "search " << n + 1 << " (\"" << found << "\")";
    ++n;
  }
}

// Two rows worth tracing. With K = 1 and 1, 2, 3 listed, "5 3 4 1@30" walks the listed devices
// first (1 moved, 2 gone, 3 silent) and then the new ones as found, 5 before 4. After "1 1@30" the
// search "1" gives nothing, so the first of two answers with one MAC is the one that counts; had
// the second counted, device 1 would now move from .30 back to .21.
INSTANTIATE_TEST_SUITE_P(
    Table, WatchEventsTest,
    testing::Values(
        EventsRow{"FirstSearchSaysAppearedForEveryDevice", 3, {{"1 2 3", "appeared 1, appeared 2, appeared 3"}}},
        EventsRow{"DevicesThatStayGiveNothingWhateverTheirOrder",
                  3,
                  {{"1 2", "appeared 1, appeared 2"}, {"2 1", ""}, {"1 2", ""}}},
        EventsRow{"GoneOnlyAfterKMissesInARow",
                  3,
                  {{"1 2", "appeared 1, appeared 2"}, {"2", ""}, {"2", ""}, {"2", "gone 1"}, {"2", ""}}},
        EventsRow{"MissedKMinusOneTimesThenSeenGivesNothing",
                  3,
                  {{"1", "appeared 1"}, {"", ""}, {"", ""}, {"1", ""}, {"", ""}, {"", ""}, {"1", ""}}},
        EventsRow{"AnAnswerBetweenMissesStartsTheCountAgain",
                  3,
                  {{"1", "appeared 1"}, {"", ""}, {"", ""}, {"1", ""}, {"", ""}, {"", ""}, {"", "gone 1"}}},
        EventsRow{"GoneIsSaidOnceHoweverLongItStaysAway",
                  2,
                  {{"1", "appeared 1"}, {"", ""}, {"", "gone 1"}, {"", ""}, {"", ""}, {"1", "back 1"}}},
        EventsRow{
            "OneMissIsGoneWhenKIsOne", 1, {{"1 2", "appeared 1, appeared 2"}, {"2", "gone 1"}, {"1 2", "back 1"}}},
        EventsRow{
            "FiveMissesWhenKIsFive", 5, {{"1", "appeared 1"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "gone 1"}}},
        EventsRow{"BackAtAnotherAddressSaysWhereItWas",
                  1,
                  {{"1", "appeared 1"}, {"", "gone 1"}, {"1@30~g", "back 1 21>30 gateway"}}},
        EventsRow{"MovedNamesBothAddresses",
                  3,
                  {{"1 2", "appeared 1, appeared 2"}, {"1@30 2", "moved 1 21>30"}, {"1@30 2", ""}}},
        EventsRow{"MovedWithOtherSettingsIsOneEvent",
                  3,
                  {{"1", "appeared 1"}, {"1@30~g~t", "moved 1 21>30 gateway Terminal ID"}}},
        EventsRow{
            "ChangedNamesEverySettingThatDiffers",
            3,
            {{"1 2 3", "appeared 1, appeared 2, appeared 3"},
             {"1~m~g 2~s 3~p~t", "changed 1 mask gateway, changed 2 Software IP, changed 3 Software Port Terminal ID"},
             {"1~m~g 2~s 3~p~t", ""},
             {"1 2 3", "changed 1 mask gateway, changed 2 Software IP, changed 3 Software Port Terminal ID"}}},
        EventsRow{"AnotherModelNameIsNoSettingChanged", 3, {{"1", "appeared 1"}, {"1~n", ""}}},
        EventsRow{"MovedWhileMissedIsSaidWhenSeenAgain", 3, {{"1", "appeared 1"}, {"", ""}, {"1@30", "moved 1 21>30"}}},
        EventsRow{"ComparedWithTheLastValuesSeenNotTheFirst",
                  3,
                  {{"1", "appeared 1"}, {"1@30", "moved 1 21>30"}, {"1@31", "moved 1 30>31"}, {"1@31", ""}}},
        EventsRow{"EventsInTheTablesOrderThenTheNewInTheOrderFound",
                  1,
                  {{"1 2 3", "appeared 1, appeared 2, appeared 3"},
                   {"5 3 4 1@30", "moved 1 21>30, gone 2, appeared 5, appeared 4"}}},
        EventsRow{"AMacListedTwiceInOneSearchCountsOnce", 3, {{"1 1@30", "appeared 1"}, {"1", ""}}}),
    [](const testing::TestParamInfo<EventsRow>& row) { return row.param.name; });

// With K = 2, device 2 is last heard at +15 s and missed at +30 s and +45 s. Its gone event
// therefore comes from the fourth search but carries a last-seen time of +15 s.
TEST(WatchTest, EventsCarryTheTimeTheLabelAndTheValuesBeforeAndNow) {
  Watch watch(2);
  watch.SetLabels({{Record(1).mac, "Gate 1"}});
  watch.Update(Search("1 2"), kStart);
  const auto moved = watch.Update(Search("1@30~g 2"), kStart.addSecs(15));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].time, kStart.addSecs(15));
  EXPECT_EQ(moved[0].label, "Gate 1");
  EXPECT_EQ(moved[0].Address(), "10.77.1.30"_ip);
  ASSERT_TRUE(moved[0].previous);
  EXPECT_EQ(moved[0].previous->address, "10.77.1.21"_ip);
  // `previous` is the whole earlier record, not just the settings that differ.
  EXPECT_EQ(moved[0].previous->gateway, Record(1).gateway);
  EXPECT_EQ(moved[0].record.gateway, "10.77.1.254"_ip);

  // The first miss of device 2. Its result is dropped here; if it already said gone, the next
  // search would give no event and the size check below would fail.
  watch.Update(Search("1@30~g"), kStart.addSecs(30));
  const auto gone = watch.Update(Search("1@30~g"), kStart.addSecs(45));
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].kind, WatchEvent::Kind::Gone);
  EXPECT_EQ(gone[0].label, "");  // device 2 has none
  EXPECT_EQ(gone[0].Address(), "10.77.1.22"_ip);
  EXPECT_EQ(gone[0].lastSeen, kStart.addSecs(15));
  // Nothing new was heard from a device that went, so there are no two sets of values to compare.
  EXPECT_FALSE(gone[0].previous);
}

// K is how many misses make a device gone, so 1 is the smallest that has a meaning. The
// constructor throws, and no watch with K = 0 can exist.
TEST(WatchTest, RefusesKBelowOne) { EXPECT_THROW(Watch(0), std::invalid_argument); }

// --- the rows it keeps -------------------------------------------------------------------------------

std::vector<int> Rows(const Watch& watch) {
  // The last MAC bytes in row order, so a test can compare the rows with plain device numbers.
  std::vector<int> rows;
  for (const Device& d : watch.Current()) rows.push_back(d.Mac()[5]);
  return rows;
}

// The window keeps the user's place by these rows, so order matters as much as content: a device
// that goes on answering must not shift when answers come in another order.
TEST(WatchTest, KeepsTheRowsInFirstSeenOrderWithNewOnesAtTheEndAndGoneOnesRemoved) {
  Watch watch(3);
  watch.Update(Search("3 1 2"), kStart);
  EXPECT_EQ(Rows(watch), (std::vector<int>{3, 1, 2}));
  watch.Update(Search("1 4 2 3"), kStart.addSecs(15));  // answers come in another order
  EXPECT_EQ(Rows(watch), (std::vector<int>{3, 1, 2, 4}));
  watch.Update(Search("4 2"), kStart.addSecs(30));  // 3 and 1 missed: their rows stay
  // The second miss in a row for 3 and 1, one short of K = 3. Device 4 changes address in the same
  // search and must keep its place.
  watch.Update(Search("2 4@40"), kStart.addSecs(45));
  EXPECT_EQ(Rows(watch), (std::vector<int>{3, 1, 2, 4}));
  // Row 0 is device 3, last heard in the second search. While it is missed its record and
  // last-seen time stay frozen and just the count grows.
  EXPECT_EQ(watch.Listed()[0].misses, 2);
  EXPECT_EQ(watch.Listed()[0].device.Address(), "10.77.1.23"_ip);  // as it last answered
  EXPECT_EQ(watch.Listed()[0].lastSeen, kStart.addSecs(15));
  EXPECT_EQ(watch.Listed()[3].device.Address(), "10.77.1.40"_ip);
  watch.Update(Search("5 1 4 2"), kStart.addSecs(60));  // 3 gone; 1 back in time
  EXPECT_EQ(Rows(watch), (std::vector<int>{1, 2, 4, 5}));
  // Device 1 also had two misses; its answer sets the count back to 0, so it would take three new
  // ones to lose the row.
  EXPECT_EQ(watch.Listed()[0].misses, 0);
  // A device whose row is removed moves to the list of the gone. That list is what tells "back"
  // from "appeared" when the MAC answers again.
  ASSERT_EQ(watch.Gone().size(), 1u);
  EXPECT_EQ(watch.Gone().front().record.mac, Record(3).mac);
  watch.Update(Search("3 1 2 4 5"), kStart.addSecs(75));  // back: a new row, at the end
  EXPECT_EQ(Rows(watch), (std::vector<int>{1, 2, 4, 5, 3}));
  EXPECT_TRUE(watch.Gone().empty());
  EXPECT_EQ(watch.Searches(), 6u);
  // Counts what answered the last search, which here equals the number of rows as nobody was
  // missed.
  EXPECT_EQ(watch.SeenLast(), 5u);
  EXPECT_EQ(watch.LastSearch(), kStart.addSecs(75));
}

// Each search brings a new MAC and, with K = 1, sends the one before to the list of the gone.
// Without a bound that list would grow with each search for as long as the watch runs.
TEST(WatchTest, ForgetsTheGoneLongestWhenAHostAnswersWithAnotherMacEverySearch) {
  Watch watch(1);
  DeviceRecord r = Record(1);
  // Five more searches than the list holds give MACs 0 to kMaxRememberedGone + 4. The last is
  // still listed, so kMaxRememberedGone + 4 devices went, and the four oldest, 0 to 3, are
  // forgotten.
  const std::size_t searches = kMaxRememberedGone + 5;
  for (std::size_t i = 0; i < searches; ++i) {
    r.mac = MacAddress::FromNumber(0x000E0C000000ull + i);
    watch.Update({AsDevice(r)}, kStart.addSecs(static_cast<qint64>(i)));
  }
  EXPECT_EQ(watch.Gone().size(), kMaxRememberedGone);
  // With 0 to 3 dropped, MAC 4 is the oldest one still remembered.
  EXPECT_EQ(watch.Gone().front().record.mac, MacAddress::FromNumber(0x000E0C000000ull + 4));
  // One forgotten appears; one remembered is back.
  r.mac = MacAddress::FromNumber(0x000E0C000000ull);
  DeviceRecord remembered = r;
  remembered.mac = MacAddress::FromNumber(0x000E0C000000ull + 4);
  // The low byte of the MAC that is listed now. It is read from the watch because it depends on
  // the value of kMaxRememberedGone.
  const int listed = watch.Listed().at(0).device.Mac()[5];
  // The listed device goes in this same search and joins a list that is already full. MAC 4, the
  // oldest there, must still be recognised as back, so it has to be looked up before the list is
  // cut to size again.
  EXPECT_EQ(Shorts(watch.Update({AsDevice(r), AsDevice(remembered)}, kStart)),
            "gone " + std::to_string(listed) + ", appeared 0, back 4");
}

// --- a lossy feed against the theory -----------------------------------------------------------------

// Searches of `devices` devices that are all there, each missed independently with probability
// `m`: the false "gone" events counted.
struct LossyRun {
  // The last two flags start true and are cleared by the first search that breaks them, so one bad
  // search among a thousand is enough to fail the test.
  std::size_t gone = 0;
  std::size_t back = 0;
  std::size_t misses = 0;
  bool onlyGoneAndBack = true;
  bool rowsAsExpected = true;
};

// The seed makes a run repeatable with one standard library. The distribution and the shuffle may
// draw differently in another, so the callers check ranges and not exact counts.
LossyRun Feed(int devices, int searches, double m, int k, unsigned seed) {
  std::mt19937_64 random(seed);
  std::bernoulli_distribution missed(m);
  std::vector<DeviceRecord> all;
  for (int i = 0; i < devices; ++i) {
    DeviceRecord r = Record(1);
    // Numbered MACs allow more than 256 devices. All share one address and the same settings, so
    // no device can seem to move or change.
    r.mac = MacAddress::FromNumber(0x000E0C000000ull + static_cast<std::uint64_t>(i));
    all.push_back(r);
  }
  Watch watch(k);
  // The first search is complete, so each device is known from the start. Without it, a device
  // missed at first would appear later and count as an unexpected event.
  watch.Update(
      [&] {
        DeviceList list;
        for (const DeviceRecord& r : all) list.push_back(AsDevice(r));
        return list;
      }(),
      kStart);
  LossyRun run;
  // The devices that are gone by the events alone, kept apart from the watch's own list so that
  // the two can be compared.
  std::set<MacAddress> gone;
  // Starts at 1 because search 0 was the complete one: 1000 searches make 999 with losses.
  for (int s = 1; s < searches; ++s) {
    DeviceList found;
    for (const DeviceRecord& r : all) {
      // A fresh draw for each device and search, which makes the misses independent, as the
      // formulas in the tests assume.
      if (missed(random)) {
        ++run.misses;
      } else {
        found.push_back(AsDevice(r));
      }
    }
    std::shuffle(found.begin(), found.end(), random);  // answers arrive in any order
    for (const WatchEvent& e : watch.Update(found, kStart.addSecs(15 * s))) {
      if (e.kind == WatchEvent::Kind::Gone) {
        ++run.gone;
        gone.insert(e.mac);
      } else if (e.kind == WatchEvent::Kind::Back) {
        ++run.back;
        gone.erase(e.mac);
      } else {
        // Appeared, moved or changed would mean that the watch forgot a device or mixed up two of
        // them, as their values stay the same throughout.
        run.onlyGoneAndBack = false;
      }
    }
    // Checked after each search: a device either has its row or was said to be gone. A row lost
    // without an event, or kept after one, breaks the sum.
    if (watch.Listed().size() + gone.size() != all.size()) run.rowsAsExpected = false;
  }
  return run;
}

TEST(WatchLossyTest, AtTenPercentLossEachWayLostAnswersKeepTheirRowsAndSayNothing) {
  // Three sends a search, each lost on the way out or back with p = 0.1: a device that is
  // there is missed with m = (1 - 0.9^2)^3 (docs/watch.md).
  const double m = std::pow(1 - 0.9 * 0.9, 3);
  // m is 0.19^3 = 0.006859, so 200 devices over 999 lossy searches are missed about 1370 times.
  // Three in a row has the chance m^3, about 3.2e-7 per device and search, which makes about 0.06
  // for the run.
  const LossyRun run = Feed(200, 1000, m, 3, 20261201);
  EXPECT_GT(run.misses, 1000u);  // the feed did lose answers: about 1370
  EXPECT_TRUE(run.onlyGoneAndBack);
  EXPECT_TRUE(run.rowsAsExpected);
  // Expected 0.064 false gones in such a run (docs/watch.md): more than one means the misses
  // are not counted in a row.
  EXPECT_LE(run.gone, 1u);
}

TEST(WatchLossyTest, AtHeavyLossFalseGonesComeAsOftenAsKMissesInARow) {
  // With m = 0.4 and K = 3 a gone is a hit followed by three misses: (1 - m) m^K per device and
  // search, 7,680 expected here (sd about 90); a watch that counted misses not in a row, or said
  // gone on each miss beyond K, would be far off.
  const double m = 0.4;
  const int devices = 200, searches = 1000, k = 3;
  const LossyRun run = Feed(devices, searches, m, k, 7);
  // The first term counts a hit followed by K misses, which can start at 996 of the searches: 200
  // * 996 * 0.6 * 0.064 = 7649. The second adds the misses right after the complete first search,
  // where the hit is certain: 200 * 0.064 = 12.8. Together about 7662.
  const double expected = devices * (searches - 1 - k) * (1 - m) * std::pow(m, k) + devices * std::pow(m, k);
  // Five percent is about 383, a little over four standard deviations: wide enough for another
  // library's random draws, narrow enough to catch a wrong way of counting.
  EXPECT_NEAR(static_cast<double>(run.gone), expected, 0.05 * expected);
  EXPECT_TRUE(run.onlyGoneAndBack);
  EXPECT_TRUE(run.rowsAsExpected);
  // A device can come back just after it went. This check also guards the next one, whose unsigned
  // subtraction would wrap round if there were more backs than gones.
  EXPECT_GE(run.gone, run.back);
  // The difference is the number of devices still gone when the run ends, at most one for each
  // device.
  EXPECT_LE(run.gone - run.back, static_cast<std::size_t>(devices));
}

// --- the lines it writes ------------------------------------------------------------------------------

// A label no site should have, and model bytes no device should send: line breaks, escape
// sequences, DEL, C1, lone surrogates, separators, reordering marks, quotes and placeholders.
QString HostileLabel() {
  // The %1 and %2 show whether a text is built by filling in placeholders after the label was put
  // in; the quotes and backslash show whether a writer escapes them.
  QString s = QStringLiteral("Gate \"1\"\\ %1 %2\n\r\t\x1b[31m\x7f");
  s += QChar(0x9B);    // CSI
  s += QChar(0xD800);  // lone high
  // Keeps the two surrogates apart. Side by side, D800 and DC00 would form a valid pair and no
  // longer test the lone ones.
  s += u'x';
  s += QChar(0xDC00);  // lone low
  s += QChar(0x2028);
  s += QChar(0x2029);
  s += QChar(0x202E);  // right-to-left override
  s += QChar(0x2066);
  s += QString::fromUtf8("\xF0\x9F\x98\x80");  // a whole pair stays
  // As typed text this must survive unchanged. A writer turns the backslash into two, and a
  // scanner that took the second one for the start of an escape would see a surrogate that isn't
  // there.
  s += QStringLiteral("\\ud800 \\\\");         // a backslash and "ud800" typed as text
  return s;
}

// What a writer should make of HostileLabel: each lone surrogate becomes U+FFFD. Replacing by
// value works because D800 and DC00 occur there just alone; the emoji is the pair D83D DE00 and is
// left as it is.
QString WithoutLoneSurrogates(QString s) {
  s.replace(QChar(0xD800), QChar(QChar::ReplacementCharacter));
  s.replace(QChar(0xDC00), QChar(QChar::ReplacementCharacter));
  return s;
}

// The label as a metrics label reads it: the control characters the format cannot escape (all
// but the line feed) as U+FFFD too.
QString AsMetricsLabel(const QString& label) {
  QString s = WithoutLoneSurrogates(label);
  for (QChar& c : s) {
    // Other_Control covers C0, DEL and C1, so the tab, carriage return and escape characters are
    // replaced. Line separators and direction marks belong to other categories and stay.
    if (c != u'\n' && c.category() == QChar::Other_Control) c = QChar(QChar::ReplacementCharacter);
  }
  return s;
}

// What a JSON line may never hold raw: a control character (C0, DEL, C1), a line or paragraph
// separator or a mark that reorders text; and it must be UTF-8 throughout.
void ExpectStrictOneLine(const QByteArray& line) {
  ASSERT_TRUE(line.endsWith('\n'));
  // With the final line feed cut off, any other one in the body counts as a raw control character
  // below.
  const QByteArray body = line.chopped(1);
  QStringDecoder utf8(QStringConverter::Utf8);
  // The type has to be QString: the decoder returns an object that does its work when it is
  // converted, and hasError() has nothing to report before that.
  const QString text = utf8(body);
  EXPECT_FALSE(utf8.hasError()) << body.toStdString();
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // The ranges are C0, DEL with C1, the two separators, and the two blocks of embedding,
    // override and isolate marks.
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || (u >= 0x202A && u <= 0x202E) ||
                 (u >= 0x2066 && u <= 0x2069))
        << "raw U+" << std::hex << static_cast<unsigned>(u);
  }
  // No surrogate escaped: a lone one is refused by strict readers, and a pair is written whole.
  for (qsizetype i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') continue;
    if (body.mid(i + 1, 1) == "u") {
      const int code = body.mid(i + 2, 4).toInt(nullptr, 16);
      EXPECT_FALSE(code >= 0xD800 && code <= 0xDFFF) << "escaped surrogate at " << i;
      i += 5;
    } else {
      ++i;  // "\\" is one escape: its second backslash starts none
    }
  }
}

// Both the label, which comes from the site, and the model name and Software IP, which come from a
// device, carry control characters, so a writer has to treat each source alike.
WatchEvent HostileEvent(WatchEvent::Kind kind) {
  WatchEvent e;
  e.time = kStart;
  e.kind = kind;
  e.record = Record(1);
  e.record.modelName = "DORIX\x1b]0;pwned\x07\x9b";
  e.record.softwareIp = "10.77.9.9\x1b[2J\"";
  e.mac = e.record.mac;
  e.label = HostileLabel();
  e.lastSeen = kStart.addSecs(-45);
  // Appeared and Gone carry no earlier values. For Changed the differences are worked out from the
  // two records and not listed by hand; the Software IP is what differs, as a model name is no
  // setting.
  if (kind == WatchEvent::Kind::Changed) {
    e.previous = Record(1);
    e.differences = DifferentSettings(*e.previous, e.record);
  }
  return e;
}

// Two things must hold at once: the raw line has nothing in it that could break or disturb a
// terminal, and a parser gets the text back. Dropping the awkward characters would pass the first
// and fail the second.
TEST(WatchLinesTest, AHostileLabelStaysOneStrictLineOfJsonAndReadsBackAsIt) {
  for (const auto kind : {WatchEvent::Kind::Appeared, WatchEvent::Kind::Gone, WatchEvent::Kind::Changed}) {
    const WatchEvent e = HostileEvent(kind);
    const QByteArray line = EventJsonLine(e);
    // Adds the raw line to any failure below, also to those reported inside ExpectStrictOneLine.
    SCOPED_TRACE(line.toStdString());
    ExpectStrictOneLine(line);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // Apart from the two lone surrogates, which have no UTF-8 form, the label comes back exactly,
    // line breaks and escape characters included.
    EXPECT_EQ(o["label"].toString(), WithoutLoneSurrogates(HostileLabel()));
    EXPECT_EQ(o["event"].toString(), EventKey(kind));
    if (kind == WatchEvent::Kind::Changed) {
      EXPECT_EQ(o["current"]["softwareIp"].toString(), QString::fromLatin1("10.77.9.9\x1b[2J\""));
      // The value test::Device gives, so `previous` holds the old setting and not a copy of the
      // new one.
      EXPECT_EQ(o["previous"]["softwareIp"].toString(), "10.0.0.200");
    }
  }
}

struct SafeJsonRow {
  const char* name;
  // Plain bytes, so a row can also hold a text that is cut off, as SurrogateAtTheEnd does.
  QByteArray json, safe;
};
void PrintTo(const SafeJsonRow& row, std::ostream* os) { *os << row.name; }

class TerminalSafeJsonTest : public testing::TestWithParam<SafeJsonRow> {};

// TerminalSafeJson works on finished JSON text, so it has to tell an escape from an escaped
// backslash by itself, without a parser.
TEST_P(TerminalSafeJsonTest, EscapesWhatATerminalOrAStrictReaderWouldTakeForMore) {
  EXPECT_EQ(TerminalSafeJson(GetParam().json), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalSafeJsonTest,
    testing::Values(SafeJsonRow{"LoneHighSurrogate", R"({"a":"x\ud800y"})", R"({"a":"x\ufffdy"})"},
                    SafeJsonRow{"LoneLowSurrogate", R"({"a":"\udc00"})", R"({"a":"\ufffd"})"},
                    SafeJsonRow{"HighThenNoLow", R"({"a":"\ud83d\u0041"})", R"({"a":"\ufffd\u0041"})"},
                    SafeJsonRow{"WholePairKept", R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})"},
                    SafeJsonRow{"BackslashTypedBeforeU", R"({"a":"\\ud800"})", R"({"a":"\\ud800"})"},
                    SafeJsonRow{"SurrogateAtTheEnd", R"({"a":"\ud800)", R"({"a":"\ufffd)"},
                    SafeJsonRow{"Delete", "{\"a\":\"\x7f\"}", R"({"a":"\u007f"})"},
                    SafeJsonRow{"C1Csi", "{\"a\":\"\xC2\x9B\"}", R"({"a":"\u009b"})"},
                    SafeJsonRow{"LineSeparator", "{\"a\":\"\xE2\x80\xA8\"}", R"({"a":"\u2028"})"},
                    SafeJsonRow{"RightToLeftOverride", "{\"a\":\"\xE2\x80\xAE\"}", R"({"a":"\u202e"})"},
                    SafeJsonRow{"FirstStrongIsolate", "{\"a\":\"\xE2\x81\xA8\"}", R"({"a":"\u2068"})"},
                    SafeJsonRow{"HyphenKept", "{\"a\":\"\xE2\x80\x90\"}", "{\"a\":\"\xE2\x80\x90\"}"},
                    SafeJsonRow{"NoBreakSpaceKept", "{\"a\":\"\xC2\xA0\"}", "{\"a\":\"\xC2\xA0\"}"}),
    [](const testing::TestParamInfo<SafeJsonRow>& row) { return row.param.name; });

TEST(WatchLinesTest, TheConsolesIndentedJsonAndTheWatchsAreMadeSafeAlike) {
  // The one rule for JSON a terminal may show: console::JsonBytes and TerminalSafeJson agree on
  // every text, lone surrogates too.
  const QString label = HostileLabel();
  // Makes sure that the label still holds the hard case; without it the comparison below could
  // pass on harmless text.
  ASSERT_TRUE(label.contains(QChar(0xD800)));
  // The label stands both as a member's value and as an array element, so both kinds of place are
  // covered.
  const QJsonObject o{{"label", label}, {"list", QJsonArray{label, 1}}};
  EXPECT_EQ(console::JsonBytes(o), TerminalSafeJson(QJsonDocument(o).toJson(QJsonDocument::Indented)));
}

// `before` is the first search and `now` the second; the second must give exactly one event.
struct JsonRow {
  const char* name;
  std::string before, now;
  int misses;
  const char* json;  // the last search's event
};
void PrintTo(const JsonRow& row, std::ostream* os) { *os << row.name; }

class WatchJsonTest : public testing::TestWithParam<JsonRow> {};

TEST_P(WatchJsonTest, WritesTheEventAsOneObject) {
  Watch watch(GetParam().misses);
  watch.SetLabels({{Record(1).mac, "Gate 1"}});
  // The first search runs 15 s before kStart, hence the last-seen time 14:02:50 in the Gone row.
  // Its events are not looked at.
  watch.Update(Search(GetParam().before), kStart.addSecs(-15));
  const auto events = watch.Update(Search(GetParam().now), kStart);
  ASSERT_EQ(events.size(), 1u);
  const QByteArray line = EventJsonLine(events[0]);
  // One line feed, the one that ends the line: a reader of JSON Lines takes each line as a whole
  // object.
  EXPECT_EQ(line.count('\n'), 1);
  // Both sides are parsed before they are compared, so the order of the members and the line
  // breaks in the table's JSON don't matter, while a missing or an extra member fails.
  EXPECT_EQ(QJsonDocument::fromJson(line).object(), QJsonDocument::fromJson(GetParam().json).object())
      << line.toStdString();
}

// A device without a label has "label": null and not an empty string. "previous" and "current"
// hold just the settings that differ, and a Gone event has "lastSeen" in their place.
INSTANTIATE_TEST_SUITE_P(
    Table, WatchJsonTest,
    testing::Values(
        JsonRow{"Appeared", "", "2", 3,
                R"({"time":"2026-12-01T14:03:05+01:00","event":"appeared","mac":"00 0E 0C 0A FF 02","label":null,
                    "address":"10.77.1.22"})"},
        JsonRow{"Gone", "1", "", 1,
                R"({"time":"2026-12-01T14:03:05+01:00","event":"gone","mac":"00 0E 0C 0A FF 01","label":"Gate 1",
                    "address":"10.77.1.21","lastSeen":"2026-12-01T14:02:50+01:00"})"},
        JsonRow{"Moved", "1", "1@30", 3,
                R"({"time":"2026-12-01T14:03:05+01:00","event":"moved","mac":"00 0E 0C 0A FF 01","label":"Gate 1",
                    "address":"10.77.1.30","previous":{"address":"10.77.1.21"},"current":{"address":"10.77.1.30"}})"},
        JsonRow{"Changed", "1", "1~g~p~s", 3,
                R"({"time":"2026-12-01T14:03:05+01:00","event":"changed","mac":"00 0E 0C 0A FF 01","label":"Gate 1",
                    "address":"10.77.1.21",
                    "previous":{"gateway":"10.0.0.254","softwareIp":"10.0.0.200","softwarePort":5051},
                    "current":{"gateway":"10.77.1.254","softwareIp":"10.77.9.9","softwarePort":6000}})"}),
    [](const testing::TestParamInfo<JsonRow>& row) { return row.param.name; });

TEST(WatchLinesTest, BackSaysWhatDiffersFromWhenItWent) {
  // With K = 1 a single empty search sends the device away, so the next search that finds it gives
  // a Back event.
  Watch watch(1);
  watch.Update(Search("1"), kStart.addSecs(-30));
  watch.Update(Search(""), kStart.addSecs(-15));
  const auto back = watch.Update(Search("1@30"), kStart);
  ASSERT_EQ(back.size(), 1u);
  const QJsonObject o = QJsonDocument::fromJson(EventJsonLine(back[0])).object();
  EXPECT_EQ(o["event"], "back");
  EXPECT_EQ(o["previous"].toObject(), (QJsonObject{{"address", "10.77.1.21"}}));
  // The second absence ends at the address where it began. With no difference there is no
  // "previous" member at all, which a reader can tell from an empty one.
  watch.Update(Search(""), kStart.addSecs(15));
  const auto same = watch.Update(Search("1@30"), kStart.addSecs(30));
  EXPECT_FALSE(QJsonDocument::fromJson(EventJsonLine(same.at(0))).object().contains("previous"));
}

// Qt writes a local time in ISO form without an offset, and a reader elsewhere couldn't place it.
// OffsetTimeText has to add the offset, so this test uses the machine's own zone on purpose.
TEST(WatchLinesTest, ALocalTimeIsWrittenWithItsOffset) {
  const QDateTime local = QDateTime::currentDateTime();
  const QString text = OffsetTimeText(local);
  const QDateTime read = QDateTime::fromString(text, Qt::ISODate);
  // An offset such as +01:00 takes six characters, so its sign is the sixth from the end. A time
  // in UTC may end in Z instead.
  EXPECT_TRUE(text.endsWith('Z') || text.at(text.size() - 6) == '+' || text.at(text.size() - 6) == '-')
      << text.toStdString();
  // Compared in whole seconds, as `local` has milliseconds that the text need not carry.
  EXPECT_EQ(read.toSecsSinceEpoch(), local.toSecsSinceEpoch());
  EXPECT_EQ(read.offsetFromUtc(), local.offsetFromUtc());
}

// The same shape as JsonRow: two searches, the second of which gives the one event whose line is
// compared.
struct TextRow {
  const char* name;
  std::string before, now;
  int misses;
  const char* text;
};
void PrintTo(const TextRow& row, std::ostream* os) { *os << row.name; }

class WatchTextTest : public testing::TestWithParam<TextRow> {};

// Runs the events through a real Watch instead of building them by hand, so the line is checked
// with the differences and times that the watch itself fills in.
TEST_P(WatchTextTest, SaysTheEventInOneLineForPeople) {
  Watch watch(GetParam().misses);
  watch.SetLabels({{Record(1).mac, "Gate 1"}});
  watch.Update(Search(GetParam().before), kStart.addSecs(-15));
  const auto events = watch.Update(Search(GetParam().now), kStart);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(EventText(events[0]), GetParam().text);
}

// The label stands in quotes, and is left out together with them when there is none. A move gives
// both addresses as "from ... to", while each other setting gives its new value with the old one
// in brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, WatchTextTest,
    testing::Values(
        TextRow{"Appeared", "", "1", 3,
                "2026-12-01T14:03:05+01:00 Appeared: 00 0E 0C 0A FF 01 \"Gate 1\" at 10.77.1.21 (DORIX-100)"},
        TextRow{"AppearedWithoutLabel", "", "2", 3,
                "2026-12-01T14:03:05+01:00 Appeared: 00 0E 0C 0A FF 02 at 10.77.1.22 (DORIX-100)"},
        TextRow{"Gone", "1", "", 1,
                "2026-12-01T14:03:05+01:00 Gone: 00 0E 0C 0A FF 01 \"Gate 1\", last seen 2026-12-01T14:02:50+01:00 at "
                "10.77.1.21 (DORIX-100)"},
        TextRow{"Moved", "1", "1@30~g", 3,
                "2026-12-01T14:03:05+01:00 Moved: 00 0E 0C 0A FF 01 \"Gate 1\" from 10.77.1.21 to 10.77.1.30, gateway "
                "10.77.1.254 (was 10.0.0.254)"},
        TextRow{
            "Changed", "1", "1~g~t", 3,
            "2026-12-01T14:03:05+01:00 Changed: 00 0E 0C 0A FF 01 \"Gate 1\" at 10.77.1.21: gateway 10.77.1.254 (was "
            "10.0.0.254), Terminal ID 999 (was 1)"}),
    [](const testing::TestParamInfo<TextRow>& row) { return row.param.name; });

// EventText may pass the label's characters through; it is TerminalText that takes out the control
// characters, so the two are tested together, as they are meant to be used for a terminal.
TEST(WatchLinesTest, AHostileLabelShownOnATerminalStaysOneHarmlessLine) {
  for (const auto kind : {WatchEvent::Kind::Appeared, WatchEvent::Kind::Gone, WatchEvent::Kind::Changed}) {
    const QString shown = console::TerminalText(EventText(HostileEvent(kind)));
    for (const QChar c : shown)
      EXPECT_NE(c.category(), QChar::Other_Control) << "U+" << std::hex << static_cast<unsigned>(c.unicode());
    // A text put together by chained QString::arg calls would take the label's own %1 and %2 for
    // places to fill.
    EXPECT_TRUE(shown.contains(QStringLiteral("Gate \"1\"\\ %1 %2"))) << shown.toStdString();  // not substituted
  }
}

// --- the metrics file -------------------------------------------------------------------------------

using test::Exposition;
using test::Family;
using test::ReadExposition;

class WatchMetricsTest : public testing::Test {
 protected:
  // With K = 2 the three searches leave one device in each state: 1 heard by all, 2 missed once
  // and still listed, 3 missed twice and gone. The last search is 125 ms past a whole second, so a
  // time cut to seconds would show.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    watch_.SetLabels({{Record(1).mac, HostileLabel()}, {Record(2).mac, "Gate 2"}});
    watch_.Update(Search("1 2 3"), kStart.addMSecs(-30250));
    watch_.Update(Search("1 2"), kStart.addMSecs(-15125));
    watch_.Update(Search("1"), kStart.addMSecs(125));  // 3 gone, 2 missed once
  }
  QString Path() const { return dir_.filePath("dorix-depot.prom"); }
  // Gives an empty string when the file can't be opened, so a missing file fails the comparisons
  // and doesn't stop the test here.
  std::string Written() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  // Removes the folder and what was written into it when the test ends.
  QTemporaryDir dir_;
  Watch watch_{2};
};

TEST_F(WatchMetricsTest, TheFileReadBackHoldsEveryDeviceWithItsLabelsAndTheSearches) {
  WriteMetrics(Path(), watch_);
  const auto read = ReadExposition(Written());
  // The text after << is evaluated when the assertion fails, so std::get for the error string
  // doesn't throw after a successful read.
  ASSERT_TRUE(std::holds_alternative<Exposition>(read)) << std::get<std::string>(read) << "\n" << Written();
  const Exposition& e = std::get<Exposition>(read);
  EXPECT_EQ(e.order, (std::vector<std::string>{"dorix_device_up", "dorix_devices_seen", "dorix_searches_total",
                                               "dorix_last_search_timestamp_seconds"}));
  const Family& up = e.families.at("dorix_device_up");
  EXPECT_EQ(up.type, "gauge");
  // The two listed devices come first, in row order, and then the one that is gone. The indexes
  // below rely on this.
  ASSERT_EQ(up.samples.size(), 3u);
  const auto labels = [](const char* mac, const QString& label, const char* address) {
    return std::map<std::string, std::string>{{"mac", mac}, {"label", label.toStdString()}, {"address", address}};
  };
  EXPECT_EQ(up.samples[0].labels, labels("00 0E 0C 0A FF 01", AsMetricsLabel(HostileLabel()), "10.77.1.21"));
  EXPECT_EQ(up.samples[0].value, 1);
  EXPECT_EQ(up.samples[1].labels, labels("00 0E 0C 0A FF 02", "Gate 2", "10.77.1.22"));
  EXPECT_EQ(up.samples[1].value, 1);  // missed once of two: still listed
  EXPECT_EQ(up.samples[2].labels, labels("00 0E 0C 0A FF 03", "", "10.77.1.23"));
  EXPECT_EQ(up.samples[2].value, 0);  // gone
  // One device answered the last search, although two have rows: this metric counts answers and
  // not rows.
  EXPECT_EQ(e.families.at("dorix_devices_seen").samples.at(0).value, 1);
  EXPECT_EQ(e.families.at("dorix_searches_total").type, "counter");
  EXPECT_EQ(e.families.at("dorix_searches_total").samples.at(0).value, 3);
  // The metric is in seconds and keeps the milliseconds as a fraction, here .125.
  EXPECT_DOUBLE_EQ(e.families.at("dorix_last_search_timestamp_seconds").samples.at(0).value,
                   static_cast<double>(kStart.toMSecsSinceEpoch() + 125) / 1000);
}

// A second opinion on the format: the strict reader used above belongs to these tests, this one to
// the Prometheus client library. Without python3 or that library the test is skipped and not
// failed.
TEST_F(WatchMetricsTest, PrometheusOwnReaderReadsTheSameFile) {
  if (QStringLiteral(DORIX_PYTHON3).isEmpty()) GTEST_SKIP() << "no python3 to read the file";
  WriteMetrics(Path(), watch_);
  QProcess python;
  python.start(QStringLiteral(DORIX_PYTHON3), {QStringLiteral(DORIX_READ_METRICS), Path()});
  if (!python.waitForStarted(30000)) GTEST_SKIP() << "no python3";
  ASSERT_TRUE(python.waitForFinished(60000));
  // The script's own way of saying that the library is missing, kept apart from the codes of a
  // real failure.
  if (python.exitCode() == 77) GTEST_SKIP() << "python3-prometheus-client is not installed";
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QJsonArray samples = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  // Three devices, the devices seen, the searches and the time of the last search. That puts the
  // gone device at index 2 and the search counter at index 4.
  ASSERT_EQ(samples.size(), 6);
  const QJsonObject first = samples[0].toObject();
  EXPECT_EQ(first["name"], "dorix_device_up");
  EXPECT_EQ(first["labels"]["label"].toString(), AsMetricsLabel(HostileLabel()));
  EXPECT_EQ(first["labels"]["mac"], "00 0E 0C 0A FF 01");
  EXPECT_EQ(first["value"].toDouble(), 1);
  EXPECT_EQ(samples[2].toObject()["value"].toDouble(), 0);
  EXPECT_EQ(samples[4].toObject()["name"], "dorix_searches_total");
  EXPECT_EQ(samples[4].toObject()["type"], "counter");
  EXPECT_EQ(samples[4].toObject()["value"].toDouble(), 3);
  // No sample has a timestamp of its own; the time of the last search is a metric by itself.
  for (const auto& s : samples) EXPECT_TRUE(s.toObject()["timestamp"].isNull());
}

TEST_F(WatchMetricsTest, ReplacesTheFileWholeAndLeavesNoTemporaryFileTheCollectorCouldRead) {
  ::umask(022);  // as the unit sets it
  WriteMetrics(Path(), watch_);
  const std::string first = Written();
  // Device 4 is new and 2 answers again, so the second text must differ from the first. Otherwise
  // a second write that did nothing would go unnoticed.
  watch_.Update(Search("1 2 4"), kStart.addSecs(15));
  WriteMetrics(Path(), watch_);
  EXPECT_NE(Written(), first);
  // Equal to the whole text, so nothing of the first file is left over before, after or within the
  // second.
  EXPECT_EQ(Written(), MetricsText(watch_).toStdString());
  // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dorix-depot.prom"});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
  // Both the group's and the others' read bits must be set. A file with mode 0600, usual for
  // temporary files, would give 0 here and stay so after a rename.
  EXPECT_EQ(st.st_mode & 0044, 0044u) << "node_exporter reads it as the prometheus user";
}

TEST_F(WatchMetricsTest, AFolderThatIsNotThereSaysSoAndLeavesNothing) {
  // The folder is missing, so the write fails before there is any file to replace.
  const QString path = dir_.filePath("no-such-folder/dorix-depot.prom");
  try {
    WriteMetrics(path, watch_);
    // Reached when WriteMetrics returns normally: a failure to save must come as an exception, not
    // pass in silence.
    FAIL() << "written";
  } catch (const Exception& e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("The metrics could not be saved to " + path)) << e.what();
  }
  // Neither the folder nor a partly written file may be left behind.
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(WatchMetricsLabelTest, EscapesWhatTheFormatDemandsAndReplacesWhatItCannotEscape) {
  EXPECT_EQ(MetricsLabelValue(QStringLiteral("a\\b\"c\nd}{,= \u00e9")), QByteArray("a\\\\b\\\"c\\nd}{,= \xC3\xA9"));
  // A carriage return would end the line for a reader that takes it for a line end.
  const QByteArray fffd("\xEF\xBF\xBD");
  EXPECT_EQ(MetricsLabelValue(QStringLiteral("a\rb\tc\x7f\u009b")), "a" + fffd + "b" + fffd + "c" + fffd + fffd);
  // A lone surrogate has no UTF-8 form, so it becomes the replacement character, as it does in the
  // JSON.
  EXPECT_EQ(MetricsLabelValue(QString(QChar(0xD800))), fffd);
}

TEST(WatchMetricsLabelTest, BeforeTheFirstSearchNoTimeIsWritten) {
  const Watch watch;
  const auto read = ReadExposition(MetricsText(watch).toStdString());
  ASSERT_TRUE(std::holds_alternative<Exposition>(read)) << std::get<std::string>(read);
  // The metric is left out and not written as 0, which would read as a last search in 1970.
  EXPECT_FALSE(std::get<Exposition>(read).families.count("dorix_last_search_timestamp_seconds"));
  // The counter is there from the start with 0, so a reader can see the first search as an
  // increase.
  EXPECT_EQ(std::get<Exposition>(read).families.at("dorix_searches_total").samples.at(0).value, 0);
}

// --- the site: in it or not -------------------------------------------------------------------------

struct SiteRow {
  // A watch with a site and one with labels alone get the same map, so the differences between the
  // rows come from SetSite and SetLabels.
  const char* name;
  bool site;  // the watch was given a site (SetSite) rather than labels alone
  std::vector<std::string> searches;
  // The last search's events: the line for people after its time, and "inSite" in the JSON
  // ("" when absent).
  std::vector<std::pair<std::string, std::string>> events;
};
void PrintTo(const SiteRow& row, std::ostream* os) { *os << row.name; }

class WatchSiteTest : public testing::TestWithParam<SiteRow> {};

// Devices 1 ("Gate 1") and 2 (no label) are the site's; 3 is not.
TEST_P(WatchSiteTest, SaysWhetherADeviceThatCameOrWentIsTheSites) {
  Watch watch(1);
  // Being in the map is what makes a device the site's. Device 2 has an empty label and still
  // counts as in it, so membership can't be judged by the label.
  std::unordered_map<MacAddress, QString> site{{Record(1).mac, "Gate 1"}, {Record(2).mac, ""}};
  if (GetParam().site) {
    watch.SetSite(site);
  } else {
    watch.SetLabels(site);
  }
  std::vector<WatchEvent> events;
  int n = 0;
  // Just the last search's events are kept, the earlier searches set the scene. With K = 1, "1 3"
  // and then "3" make device 1 gone at once.
  for (const std::string& found : GetParam().searches) events = watch.Update(Search(found), kStart.addSecs(15 * n++));
  ASSERT_EQ(events.size(), GetParam().events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const QString text = EventText(events[i]);
    // Cuts off the time up to the first blank, so the table holds the words alone.
    EXPECT_EQ(text.mid(text.indexOf(u' ') + 1).toStdString(), GetParam().events[i].first);
    const QJsonObject json = QJsonDocument::fromJson(EventJsonLine(events[i])).object();
    // Keeps three answers apart: no member, false and true. Reading toBool() alone would turn a
    // missing member into false.
    const std::string inSite = !json.contains("inSite") ? "" : json["inSite"].toBool() ? "true" : "false";
    EXPECT_EQ(inSite, GetParam().events[i].second) << GetParam().events[i].first;
  }
}

// The text speaks of the site where it matters: a stranger that came, or a site device that went.
// For a stranger that went, or a device that moved, the words leave it out while the JSON still
// has "inSite".
INSTANTIATE_TEST_SUITE_P(
    Table, WatchSiteTest,
    testing::Values(SiteRow{"AppearedOutsideTheSiteSaysSo",
                            true,
                            {"1 2 3"},
                            {{"Appeared: 00 0E 0C 0A FF 01 \"Gate 1\" at 10.77.1.21 (DORIX-100)", "true"},
                             {"Appeared: 00 0E 0C 0A FF 02 at 10.77.1.22 (DORIX-100)", "true"},
                             {"Appeared: 00 0E 0C 0A FF 03 at 10.77.1.23 (DORIX-100), not in the site", "false"}}},
                    SiteRow{"ASiteDeviceGoneIsMissingFromIt",
                            true,
                            {"1 3", "3"},
                            {{"Gone: 00 0E 0C 0A FF 01 \"Gate 1\", last seen 2026-12-01T14:03:05+01:00 at 10.77.1.21 "
                              "(DORIX-100), missing from the site",
                              "true"}}},
                    SiteRow{"AnotherDeviceGoneIsNoSitesConcern",
                            true,
                            {"1 3", "1"},
                            {{"Gone: 00 0E 0C 0A FF 03, last seen 2026-12-01T14:03:05+01:00 at 10.77.1.23 (DORIX-100)",
                              "false"}}},
                    SiteRow{"BackOutsideTheSiteSaysSoToo",
                            true,
                            {"3", "", "3"},
                            {{"Back: 00 0E 0C 0A FF 03 at 10.77.1.23 (DORIX-100), not in the site", "false"}}},
                    SiteRow{"MovedSaysNothingOfTheSite",
                            true,
                            {"3", "3@30"},
                            {{"Moved: 00 0E 0C 0A FF 03 from 10.77.1.23 to 10.77.1.30", "false"}}},
                    SiteRow{"LabelsAloneSayNothingOfASite",
                            false,
                            {"1 3"},
                            {{"Appeared: 00 0E 0C 0A FF 01 \"Gate 1\" at 10.77.1.21 (DORIX-100)", ""},
                             {"Appeared: 00 0E 0C 0A FF 03 at 10.77.1.23 (DORIX-100)", ""}}}),
    [](const testing::TestParamInfo<SiteRow>& row) { return row.param.name; });

// --- the window's list of events ---------------------------------------------------------------------

QString Local(const QDateTime& time) { return time.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"); }

// The texts are in the order of the window's columns, one for each of eventcol::kCount.
struct ListedRow {
  const char* name;
  std::vector<std::string> searches;
  // The last event's texts: time, event, MAC, label, address.
  std::array<QString, eventcol::kCount> row;
};
void PrintTo(const ListedRow& row, std::ostream* os) { *os << row.name; }

class EventRowTest : public testing::TestWithParam<ListedRow> {};

TEST_P(EventRowTest, ListsTheEventWithItsTimeKindMacLabelAndAddress) {
  Watch watch(2);
  watch.SetSite({{Record(1).mac, "Gate 1"}, {Record(2).mac, ""}});
  std::vector<WatchEvent> events;
  int n = 0;
  for (const std::string& found : GetParam().searches) {
    // Keeps the last search that gave any events and passes over silent ones. In
    // BackFromAnotherAddress K = 2 is reached by the third search, and the fourth replaces its
    // Gone event with Back.
    if (auto e = watch.Update(Search(found), kStart.addSecs(15 * n++)); !e.empty()) events = std::move(e);
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(EventRowTexts(events.back()), GetParam().row);
}

// Times are in the machine's own zone here, unlike the console's lines, so the expected ones are
// made with Local. After a move the address column shows the new address, and the old one stands
// in the event's text.
INSTANTIATE_TEST_SUITE_P(
    Table, EventRowTest,
    testing::Values(
        ListedRow{"Appeared", {"1"}, {Local(kStart), "Appeared", "00 0E 0C 0A FF 01", "Gate 1", "10.77.1.21"}},
        ListedRow{"AppearedOutsideTheSite",
                  {"3"},
                  {Local(kStart), "Appeared, not in the site", "00 0E 0C 0A FF 03", "", "10.77.1.23"}},
        ListedRow{"GoneWithWhenItWasLastSeen",
                  {"1 2", "1", "1"},
                  {Local(kStart.addSecs(30)), "Gone, last seen " + Local(kStart) + ", missing from the site",
                   "00 0E 0C 0A FF 02", "", "10.77.1.22"}},
        ListedRow{"BackFromAnotherAddress",
                  {"1", "", "", "1@30"},
                  {Local(kStart.addSecs(45)), "Back from 10.77.1.21 to 10.77.1.30", "00 0E 0C 0A FF 01", "Gate 1",
                   "10.77.1.30"}},
        ListedRow{"MovedFromAToB",
                  {"1", "1@30"},
                  {Local(kStart.addSecs(15)), "Moved from 10.77.1.21 to 10.77.1.30", "00 0E 0C 0A FF 01", "Gate 1",
                   "10.77.1.30"}},
        ListedRow{
            "MovedWithAnotherGatewayToo",
            {"1", "1@30~g"},
            {Local(kStart.addSecs(15)), "Moved from 10.77.1.21 to 10.77.1.30, gateway 10.77.1.254 (was 10.0.0.254)",
             "00 0E 0C 0A FF 01", "Gate 1", "10.77.1.30"}},
        ListedRow{"ChangedEachSettingBeforeAndNow",
                  {"1", "1~p~t"},
                  {Local(kStart.addSecs(15)), "Changed: Software Port 6000 (was 5051), Terminal ID 999 (was 1)",
                   "00 0E 0C 0A FF 01", "Gate 1", "10.77.1.21"}}),
    [](const testing::TestParamInfo<ListedRow>& row) { return row.param.name; });

WatchEvent AppearedEvent(int n, const QString& label = {}) {
  WatchEvent e;
  e.time = kStart.addSecs(n);
  e.mac = MacAddress::FromNumber(0x000E0C000000ull + static_cast<std::uint64_t>(n));
  e.record = Record(1);
  e.record.mac = e.mac;
  e.label = label;
  return e;
}

// Add returns how many old events had to go, so that a view of the log can drop as many rows from
// its top.
TEST(EventLogTest, KeepsTheLastTenThousandAndSaysHowManyOfTheOldestWent) {
  EventLog log;
  std::vector<WatchEvent> many;
  for (int i = 0; i < 9999; ++i) many.push_back(AppearedEvent(i));
  EXPECT_EQ(log.Add(many), 0u);
  // 9999 and 3 make 10002, two more than the log keeps, so events 0 and 1 go and event 2 is the
  // oldest.
  EXPECT_EQ(log.Add({AppearedEvent(9999), AppearedEvent(10000), AppearedEvent(10001)}), 2u);
  ASSERT_EQ(log.Size(), kMaxLoggedEvents);
  EXPECT_EQ(log.Events().front().mac, AppearedEvent(2).mac);
  EXPECT_EQ(log.Events().back().mac, AppearedEvent(10001).mac);
  // More than it keeps at once: the newest stay.
  std::vector<WatchEvent> flood;
  for (int i = 0; i < 12000; ++i) flood.push_back(AppearedEvent(20000 + i));
  // 10000 kept and 12000 added leave 12000 to drop: all the old ones and the first 2000 of the
  // new, so the oldest left is 20000 + 2000 = 22000.
  EXPECT_EQ(log.Add(flood), 12000u);
  EXPECT_EQ(log.Events().front().mac, AppearedEvent(22000).mac);
}

TEST(EventLogTest, AFilterFindsAnyTextOfARowWhateverItsCase) {
  const auto row = EventRowTexts(AppearedEvent(5, "Gate North"));
  // An empty filter matches each row, so clearing the field shows the whole list again.
  for (const char* found : {"", "gate north", "NORTH", "00 0e 0c 00 00 05", "10.77.1.21", "appeared"}) {
    EXPECT_TRUE(RowMatches(row, found)) << found;
  }
  for (const char* missed : {"south", "10.77.1.22", "gone"}) EXPECT_FALSE(RowMatches(row, missed)) << missed;
}

TEST(EventLogTest, TheCsvIsSafeForASpreadsheetAndSaysWhenWithTheOffset) {
  const WatchEvent hostile = AppearedEvent(1, "=HYPERLINK(\"http://x\",\"y\")");
  // The label has a control character and a line feed. Kept raw, the line feed would split the
  // record for a reader that goes line by line.
  WatchEvent control = AppearedEvent(2, "Gate\x01\n2");
  const QByteArray csv = EventsCsv({&hostile, &control});
  // The UTF-8 byte order mark, by which a spreadsheet knows the encoding. It is three bytes long,
  // and the parser below is given the rest.
  ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
  const auto rows = test::ParseCsv(csv.mid(3).toStdString());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Time", "Event", "MAC Address", "Label", "IP Address"}));
  EXPECT_EQ(rows[1][0], "2026-12-01T14:03:06+01:00");
  EXPECT_EQ(rows[1][1], "Appeared");
  // The apostrophe in front makes a spreadsheet take the cell as text; a cell that starts with an
  // equals sign would be run as a formula.
  EXPECT_EQ(rows[1][3], "'=HYPERLINK(\"http://x\",\"y\")");
  // Each of the two characters becomes one U+FFFD. The literal is split because \xBD followed by 2
  // would be read as one longer hex escape.
  EXPECT_EQ(rows[2][3],
            "Gate\xEF\xBF\xBD\xEF\xBF\xBD"
            "2");
  EXPECT_EQ(rows[2][4], "10.77.1.21");
}

// One watch with K = 1 goes through all the steps, so each expected text depends on the searches
// before it.
TEST(NotificationTest, NamesAFewDevicesThatCameOrWentAndCountsMany) {
  Watch watch(1);
  watch.SetLabels({{Record(1).mac, "Gate 1"}});
  EXPECT_EQ(NotificationText(watch.Update(Search("1 2"), kStart)),
            "Appeared: 00 0E 0C 0A FF 01 \"Gate 1\" at 10.77.1.21\nAppeared: 00 0E 0C 0A FF 02 at 10.77.1.22");
  // Device 1 moves and device 2 goes in this search; just the latter is told.
  EXPECT_EQ(NotificationText(watch.Update(Search("1@30"), kStart.addSecs(15))),
            "Gone: 00 0E 0C 0A FF 02 last at 10.77.1.22")
      << "moved says nothing";
  EXPECT_EQ(NotificationText(watch.Update(Search("1@30~g"), kStart.addSecs(30))), "");
  // Device 2 went earlier and is back, while 3, 4 and 5 are new: one that came back is counted
  // among the appeared, which makes four.
  EXPECT_EQ(NotificationText(watch.Update(Search("1@30~g 2 3 4 5"), kStart.addSecs(45))), "4 appeared");
  // 6, 7 and 8 are new, and 1 to 5 all go at their first miss. With eight events the text gives
  // counts instead of names.
  EXPECT_EQ(NotificationText(watch.Update(Search("6 7 8"), kStart.addSecs(60))), "3 appeared, 5 gone");
}

// --- the service -------------------------------------------------------------------------------------

// The unit's command line, as systemd runs it for dorix-watch@depot with the options an
// administrator puts in /etc/dorix/depot.env, is one dorix watch reads.
TEST(WatchServiceTest, TheUnitsCommandLineIsOneTheWatchTakes) {
#ifndef DORIX_WATCH_UNIT
  GTEST_SKIP() << "the service is for systemd: there is none on Windows";
#else
  // Reads the real unit file, so a change to its command line or to the options of `dorix watch`
  // that breaks the other fails here and not when the service starts.
  QFile unit(DORIX_WATCH_UNIT);
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  QStringList exec;
  for (const QString& line : QString::fromUtf8(unit.readAll()).split(u'\n')) {
    // 10 is the length of "ExecStart=". Splitting at blanks is enough as long as the command
    // stands on one line and has no quoted arguments.
    if (line.startsWith("ExecStart=")) exec = line.mid(10).split(u' ', Qt::SkipEmptyParts);
  }
  // The program and at least one argument: takeFirst() below needs a list that isn't empty.
  ASSERT_GE(exec.size(), 2);
  // Checks the program's path and removes it in one step, as ParseArguments gets the arguments
  // without the program's name.
  EXPECT_EQ(exec.takeFirst(), "/usr/bin/dorix");
  // No options at all is the first case: the variable must then vanish from the command line and
  // not leave an empty argument, which the parser would see as one more word.
  for (const QString& options : {QString(), QString("--interval 30 --sweep 10.77.1.0"), QString("--misses 5")}) {
    QStringList args;
    for (const QString& a : exec) {
      if (a == "$DORIX_WATCH_OPTIONS") {
        args += options.split(u' ', Qt::SkipEmptyParts);  // systemd splits an unquoted $VAR at blanks
      } else {
        // %i is what systemd replaces with the instance's name, here the "depot" of
        // dorix-watch@depot.
        args << QString(a).replace("%i", "depot");
      }
    }
    const console::Command command = console::ParseArguments(args);
    // Has to be ASSERT: std::get on the next use would throw if the parser had returned a
    // UsageError, whose text is shown here instead.
    ASSERT_TRUE(std::holds_alternative<console::WatchCommand>(command))
        << args.join(' ').toStdString() << ": "
        << (std::holds_alternative<console::UsageError>(command) ? std::get<console::UsageError>(command).text
                                                                 : QString())
               .toStdString();
    const auto& watch = std::get<console::WatchCommand>(command);
    // The options are given in three variants, but the paths, the JSON output and the unlimited
    // count come from the unit itself and must be the same with each.
    EXPECT_EQ(watch.sitePath, "/etc/dorix/depot.json");
    EXPECT_EQ(watch.metricsPath, "/var/lib/prometheus/node-exporter/dorix-depot.prom");
    EXPECT_TRUE(watch.json);
    EXPECT_EQ(watch.count, 0) << "the service runs until it is stopped";
  }
#endif
}

}  // namespace
}  // namespace dorix
