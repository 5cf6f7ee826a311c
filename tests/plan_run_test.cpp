// An address plan applied and verified in rounds, driven without a window, a network or real
// waits: the emulator's devices answer behind the fake endpoint, on a clock the waits move.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "change/PlanRun.h"
#include "protocol/Messages.h"
#include "session/PlanInWindow.h"
#include "table/DeviceTable.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/Records.h"
#include "tools/devsim/Emulator.h"

// A failed comparison names the texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace dorix {
namespace {

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

class PlanRunTest : public testing::Test, protected test::FakeForm {
 protected:
  PlanRunTest() {
    WriteHeadings(view.grid);
    adapters.SetAddresses({"10.0.0.9", "10.0.1.9"});
    waits.onSleep = [this](int ms) { now += ms; };
  }

  // Four devices at their factory address, each as the emulator describes it ("mac=...,ip=...").
  void Devices(const std::vector<std::string>& behaviours) {
    std::vector<devsim::EmulatedDevice> devices;
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
      std::string error;
      char mac[48];
      std::snprintf(mac, sizeof mac, "mac=00:0E:0C:0A:FF:%02zu,", i + 1);
      auto d =
          devsim::ParseDevice(mac + std::string("ip=192.168.0.66,mask=255.255.255.0,tid=7") + behaviours[i], error);
      ASSERT_TRUE(d) << error;
      devices.push_back(*d);
    }
    emulator = std::make_unique<devsim::Emulator>(devices);
    emulator->SetClock([this] { return now; });
    listed.clear();
    for (const auto& d : emulator->Devices()) listed.push_back(test::AsDevice(d.record));
    test::List(state, view.grid, listed);
    // Every request the program sends reaches the devices; their answers come back at once, to
    // the address that asked.
    endpoint.onSend = [this](const std::string&) {
      const bool second = endpoint.log.back().ends_with(" from 10.0.1.9");
      const net::Local asked = second ? net::Local{Ip("10.0.1.9"), 3} : net::Local{Ip("10.0.0.9"), 2};
      for (const auto& a : emulator->Handle(endpoint.payloads.back())) {
        store.HandleDatagram(a.bytes, asked, {a.from, !a.broadcast});
      }
    };
  }
  // The listed devices planned from 10.0.0.20 with terminal IDs from 100.
  AddressPlan Plan(int restartWait = 2, const char* gateway = "10.0.0.254") {
    return MakePlan(listed, {"10.0.0.20", "255.255.255.0", gateway, "", "", "100", QString::number(restartWait)}, {});
  }
  std::vector<QString> Texts(const PlanResult& r) const {
    std::vector<QString> texts;
    for (const auto& v : r.verdicts) texts.push_back(v ? v->Text() : QString("-"));
    return texts;
  }
  std::size_t Changes() const {
    return static_cast<std::size_t>(std::count_if(endpoint.payloads.begin(), endpoint.payloads.end(),
                                                  [](const auto& p) { return ReadAlterRequest(p).has_value(); }));
  }

  std::int64_t now = 1'000'000;
  std::unique_ptr<devsim::Emulator> emulator;
  DeviceList listed;
  // The plan as the window's dialogs apply it: the engine's run, then the window shows its outcome.
  struct {
    FormContext c;
    PlanResult Run(const AddressPlan& plan, const PlanRunHooks& with) {
      return ApplyPlanInWindow(c, plan, with, SentBy::Assign);
    }
  } run{Context()};
  std::vector<QString> progress;
  bool stop = false;
  PlanRunHooks hooks{[this](const QString& p) { progress.push_back(p); }, [this] { return stop; }};
};

// Every device gets its whole change from every address, back to back; one restart wait and
// one search later all are confirmed, and no second round is needed.
TEST_F(PlanRunTest, EachDeviceGetsItsWholeChangeAndOneRoundConfirmsThemAll) {
  Devices({",restart=1500", ",restart=1500", "", ""});
  const AddressPlan plan = Plan(2);
  ASSERT_TRUE(plan.CanApply()) << plan.refusal.toStdString();
  const PlanResult r = run.Run(plan, hooks);
  EXPECT_EQ(Texts(r), std::vector<QString>(4, "Confirmed"));
  EXPECT_EQ(r.Summary(), "4 confirmed, in 1 round");
  ASSERT_EQ(Changes(), 8u);  // four devices from two addresses
  for (std::size_t i = 0; i < 4; ++i) {
    const auto change = ReadAlterRequest(endpoint.payloads[2 * i]);
    ASSERT_TRUE(change && change->full) << i;
    EXPECT_EQ(change->mac, listed[i].Mac());
    EXPECT_EQ(change->address, plan.rows[i].settings->address);
    EXPECT_EQ(change->full->terminalId, 100 + i);
    EXPECT_EQ(change->full->gateway, Ip("10.0.0.254"));
    EXPECT_EQ(change->full->softwareIp, listed[i].record.softwareIp);  // kept: the field was empty
  }
  EXPECT_EQ(progress.front(), "Sending 1 of 4");
  EXPECT_EQ(progress[4], "Restarting: 2 s");
  EXPECT_EQ(progress.back(), "Searching (1 of 3)");
  // The table lists the devices at their new addresses; the panel shows none of them.
  EXPECT_EQ(view.grid.CellText(col::kAddress, 1), "10.0.0.20");
  EXPECT_EQ(view.Text(Field::Mac), "");
  EXPECT_EQ(view.Text(Field::SoftwareIp), "");
  EXPECT_EQ(view.Text(Field::TerminalId), "0");
}

// A gateway left empty keeps each device's own: nothing nobody chose is changed.
TEST_F(PlanRunTest, AGatewayLeftEmptySurvivesTheChange) {
  Devices({",gw=192.168.0.1", ",gw=10.0.0.1"});
  listed[0].record.gateway = Ip("192.168.0.1");  // outside the new network: not planned
  const AddressPlan plan = Plan(0, "");
  ASSERT_FALSE(plan.rows[0].Planned());
  ASSERT_TRUE(plan.rows[1].Planned()) << plan.rows[1].notPlanned.toStdString();
  const PlanResult r = run.Run(plan, hooks);
  ASSERT_TRUE(r.verdicts[0].has_value());
  EXPECT_TRUE(r.verdicts[0]->Text().startsWith("Not sent: 10.0.0.20 ")) << r.verdicts[0]->Text().toStdString();
  EXPECT_EQ(r.verdicts[1]->kind, Verdict::Kind::Confirmed);
  EXPECT_EQ(r.Summary(), "1 confirmed, 1 not sent, in 1 round");
  EXPECT_EQ(emulator->Devices()[1].record.gateway, Ip("10.0.0.1"));
  EXPECT_EQ(emulator->Devices()[0].record.address, Ip("192.168.0.66"));  // never sent anything
  EXPECT_EQ(Changes(), 2u);
}

// Devices still at their old address, or not heard, get their change again, up to three rounds:
// one that misses its change at first is confirmed in the second; one that refuses stays
// "Not applied"; one that never comes back stays "No answer"; one that applies another address
// is "Different" and is not sent again.
TEST_F(PlanRunTest, ChangesThatDidNotTakeAreSentAgainInUpToThreeRounds) {
  Devices({"", ",refuse", ",restart=86400000", ",applies=10.0.0.99"});
  // The first device misses the first round's change: it is restarting from something else.
  emulator->Devices();  // (made above)
  const AddressPlan plan = Plan(1);
  auto& first = const_cast<devsim::EmulatedDevice&>(emulator->Devices()[0]);
  first.silentUntilMs = now + 500;  // silent during the first round's sends only
  const PlanResult r = run.Run(plan, hooks);
  EXPECT_EQ(Texts(r), (std::vector<QString>{"Confirmed", "Not applied", "No answer",
                                            "Different: address 10.0.0.99 (planned 10.0.0.23)"}));
  EXPECT_EQ(r.rounds, 3);
  EXPECT_EQ(r.Summary(), "1 confirmed, 1 not applied, 1 different, 1 no answer, in 3 rounds");
  // Round 1: all four; round 2: the three not confirmed but the different one; round 3: the
  // refuser and the silent one. Each from two addresses.
  EXPECT_EQ(Changes(), 2u * (4 + 3 + 2));
  EXPECT_NE(std::find(progress.begin(), progress.end(), "Round 2 of 3: sending 1 of 3"), progress.end());
}

// A device heard first with its settings from before the change (still applying) is searched
// again and judged by its latest answer; the table lists it where it is now, with no false "also
// answered from".
TEST_F(PlanRunTest, TheLatestAnswerDecidesAndTheTableShowsIt) {
  Devices({",lag", ""});
  const PlanResult r = run.Run(Plan(0), hooks);
  EXPECT_EQ(Texts(r), (std::vector<QString>{"Confirmed", "Confirmed"}));
  EXPECT_EQ(r.rounds, 1);
  EXPECT_EQ(progress.back(), "Searching (2 of 3)");
  ASSERT_NE(state.DeviceAtRow(1), nullptr);
  const Device* first = FindDevice(state.devices, listed[0].Mac());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Address(), Ip("10.0.0.20"));
  EXPECT_TRUE(first->notes.macProblem.isEmpty()) << first->notes.macProblem.toStdString();
}

// Two devices with one MAC both take the change; their answers differ (here in the model), so
// the row says so and is never "Confirmed".
TEST_F(PlanRunTest, AMacHeardWithTwoDifferentRecordsIsNeverConfirmed) {
  Devices({"", ""});
  std::string error;
  auto twin = *devsim::ParseDevice("mac=00:0E:0C:0A:FF:01,model=OTHER,ip=192.168.0.67,tid=7", error);
  std::vector<devsim::EmulatedDevice> devices = emulator->Devices();
  devices.push_back(twin);
  emulator = std::make_unique<devsim::Emulator>(devices);
  emulator->SetClock([this] { return now; });
  const PlanResult r = run.Run(Plan(0), hooks);
  EXPECT_EQ(r.verdicts[0]->kind, Verdict::Kind::AnsweredTwice);
  EXPECT_TRUE(r.verdicts[0]->Text().startsWith("Answered twice:"));
  EXPECT_EQ(r.verdicts[1]->kind, Verdict::Kind::Confirmed);
}

// Two devices with one MAC and one model, asked about before Apply: the change names the MAC, so
// it reaches both. When both take it, they answer the checks alike, twice as often as one device:
// the row says so, and the table keeps the MAC's amber note. When the twin does not take it, or
// no longer answers, the row says what the checks heard.
struct TwinCase {
  const char* name;
  const char* twin;     // the second device with the first one's MAC, as the emulator reads it
  const char* verdict;  // the first row's
  const char* summary;
  const char* macNote;  // how the first device's MAC cell begins; "" when it is not marked
};
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class PlanRunTwinTest : public PlanRunTest, public testing::WithParamInterface<TwinCase> {};

TEST_P(PlanRunTwinTest, BothTwinsTakingTheChangeAreConfirmedAsTwoAndStayMarked) {
  const TwinCase& c = GetParam();
  Devices({"", ""});
  std::vector<devsim::EmulatedDevice> devices = emulator->Devices();
  if (*c.twin) {
    std::string error;
    const auto twin = devsim::ParseDevice(c.twin, error);
    ASSERT_TRUE(twin) << error;
    devices.push_back(*twin);
  }
  emulator = std::make_unique<devsim::Emulator>(devices);
  emulator->SetClock([this] { return now; });
  const PlanResult r = run.Run(Plan(0), hooks);
  EXPECT_EQ(r.verdicts[0]->Text(), c.verdict);
  EXPECT_EQ(r.verdicts[1]->Text(), "Confirmed");
  EXPECT_EQ(r.Summary(), c.summary);
  int row = -1;
  for (const int at : view.grid.DeviceRows()) {
    if (view.grid.CellText(col::kMac, at) == "00 0E 0C 0A FF 01") row = at;
  }
  ASSERT_GT(row, 0);
  const QString note = view.grid.Note(col::kMac, row);
  EXPECT_EQ(view.grid.Warning(col::kMac, row), *c.macNote != '\0') << note.toStdString();
  EXPECT_TRUE(note.startsWith(c.macNote)) << note.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Twins, PlanRunTwinTest,
    testing::Values(
        TwinCase{"NoTwin", "", "Confirmed", "2 confirmed, in 1 round", ""},
        TwinCase{"BothTakeIt", "mac=00:0E:0C:0A:FF:01,ip=192.168.0.67,mask=255.255.255.0,tid=7",
                 "Confirmed, but two devices answer as 00 0E 0C 0A FF 01: both now hold 10.0.0.20",
                 "1 confirmed, 1 confirmed on two devices with one MAC, in 1 round",
                 "This MAC address answered from 10.0.0.20 more often than one device does: two devices answer as it"},
        // The twin accepts and keeps its settings: two records for one MAC.
        TwinCase{"TheTwinKeepsItsSettings", "mac=00:0E:0C:0A:FF:01,ip=192.168.0.67,mask=255.255.255.0,tid=7,ignore",
                 "Answered twice: its MAC answered one check with two different records (two devices with one MAC, "
                 "or another host answering for it)",
                 "1 confirmed, 1 answered twice, in 1 round", "This MAC address also answered from 192.168.0.67"},
        // The twin takes it and never answers again: one device answers, as one.
        TwinCase{"TheTwinFallsSilent",
                 "mac=00:0E:0C:0A:FF:01,ip=192.168.0.67,mask=255.255.255.0,tid=7,restart=86400000", "Confirmed",
                 "2 confirmed, in 1 round", ""}),
    [](const testing::TestParamInfo<TwinCase>& row) { return std::string(row.param.name); });

// A planned address that another MAC answers from after the checks is a clash of its own.
TEST_F(PlanRunTest, APlannedAddressAnotherAnswersFromIsAClash) {
  Devices({"", ""});
  const AddressPlan plan = Plan(0);
  std::string error;
  std::vector<devsim::EmulatedDevice> devices = emulator->Devices();
  devices.push_back(*devsim::ParseDevice("mac=00:0E:0C:0B:00:09,ip=10.0.0.21,mask=255.255.255.0", error));
  emulator = std::make_unique<devsim::Emulator>(devices);  // one the plan did not know of
  emulator->SetClock([this] { return now; });
  const PlanResult r = run.Run(plan, hooks);
  EXPECT_EQ(r.verdicts[0]->kind, Verdict::Kind::Confirmed);
  EXPECT_EQ(r.verdicts[1]->Text(), "Clash: 10.0.0.21 is also held by 00 0E 0C 0B 00 09");
  EXPECT_EQ(r.Summary(), "1 confirmed, 1 clash, in 1 round");
}

TEST_F(PlanRunTest, StopEndsSendingAfterTheCurrentDevice) {
  Devices({"", "", "", ""});
  waits.onPump = [&](int pump) { stop = pump == 2; };  // clicked while the second device is sent
  const PlanResult r = run.Run(Plan(), hooks);
  EXPECT_EQ(Changes(), 4u);
  EXPECT_EQ(Texts(r),
            (std::vector<QString>{"Not verified", "Not verified", "Not sent: Stop came before its change went out.",
                                  "Not sent: Stop came before its change went out."}));
  EXPECT_EQ(r.Summary(), "0 confirmed, 2 not verified, 2 not sent, in 1 round");
  EXPECT_EQ(endpoint.log.back(), "close");
}

// Stop before any check: nothing is known. The table keeps its devices, and those sent a change
// say that their rows are from before it.
TEST_F(PlanRunTest, StopDuringTheRestartWaitKeepsTheTableAndMarksTheChangedRows) {
  Devices({"", "", "", ""});
  waits.onPump = [&](int pump) { stop = pump == 6; };  // four sends, then the countdown
  const PlanResult r = run.Run(Plan(5), hooks);
  EXPECT_EQ(Texts(r), std::vector<QString>(4, "Not verified"));
  EXPECT_EQ(r.Summary(), "0 confirmed, 4 not verified, in 1 round");
  EXPECT_EQ(std::count_if(endpoint.log.begin(), endpoint.log.end(),
                          [](const std::string& l) { return l.starts_with("broadcast"); }),
            8);  // the changes only: no search
  ASSERT_EQ(view.grid.DeviceRowCount(), 4);
  EXPECT_EQ(view.grid.CellText(col::kAddress, 1), "192.168.0.66");
  EXPECT_TRUE(
      view.grid.Note(col::kAddress, 1).startsWith("A change was sent to this device: this row is from before it."));
  EXPECT_TRUE(view.grid.Warning(col::kAddress, 1));
}

// Stop in a later round: a device that missed its change in round 1 (still at its old address
// in that check) is sent it again in round 2, and Stop comes before round 2's check heard it.
// What round 1 heard of it is from before that change: it reads "Not verified", and its row in
// the table says it is from before the change. When round 2's check heard it, it is judged.
struct LaterStop {
  const char* name;
  const char* restart;  // the behaviour of the device that misses its first change
  const char* stopAt;   // Stop is clicked as round 2 shows this
  const char* verdict;
  const char* summary;
  bool marked;  // its row in the table says it is from before the change
};

void PrintTo(const LaterStop& p, std::ostream* os) { *os << p.name; }

class PlanRunLaterStopTest : public PlanRunTest, public testing::WithParamInterface<LaterStop> {};

TEST_P(PlanRunLaterStopTest, ADeviceSentItsChangeInTheRoundStopCutShortIsNotVerified) {
  const LaterStop& p = GetParam();
  Devices({p.restart, "", ""});
  auto& first = const_cast<devsim::EmulatedDevice&>(emulator->Devices()[0]);
  first.silentUntilMs = now + 500;  // misses round 1's change
  bool round2 = false;
  hooks.progress = [&](const QString& text) {
    progress.push_back(text);
    round2 = round2 || text.startsWith("Round 2");
    if (round2 && text == p.stopAt) stop = true;
  };
  const PlanResult r = run.Run(Plan(1), hooks);
  EXPECT_EQ(Texts(r), (std::vector<QString>{p.verdict, "Confirmed", "Confirmed"}));
  EXPECT_EQ(r.Summary(), p.summary);
  int row = -1;
  for (const int at : view.grid.DeviceRows()) {
    if (view.grid.CellText(col::kMac, at) == QString::fromLatin1(listed[0].Mac().Text())) row = at;
  }
  ASSERT_GT(row, 0) << "the device's row is gone from the table";
  EXPECT_EQ(
      view.grid.Note(col::kAddress, row).startsWith("A change was sent to this device: this row is from before it."),
      p.marked)
      << view.grid.Note(col::kAddress, row).toStdString();
  if (p.marked) {
    EXPECT_TRUE(view.grid.Warning(col::kAddress, row));
    EXPECT_EQ(view.grid.CellText(col::kAddress, row), "192.168.0.66");  // as round 1's check heard it
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, PlanRunLaterStopTest,
                         testing::Values(LaterStop{"WhileItIsSent", "", "Round 2 of 3: sending 1 of 1", "Not verified",
                                                   "2 confirmed, 1 not verified, in 2 rounds", true},
                                         LaterStop{"DuringTheRestartWait", "", "Restarting: 1 s", "Not verified",
                                                   "2 confirmed, 1 not verified, in 2 rounds", true},
                                         LaterStop{"BetweenTheChecksSearches", ",restart=3000", "Searching (1 of 3)",
                                                   "Not verified", "2 confirmed, 1 not verified, in 2 rounds", true},
                                         LaterStop{"AfterTheCheckHeardIt", "", "Searching (1 of 3)", "Confirmed",
                                                   "3 confirmed, in 2 rounds", false},
                                         LaterStop{"Never", "", "-", "Confirmed", "3 confirmed, in 2 rounds", false}),
                         [](const testing::TestParamInfo<LaterStop>& row) { return std::string(row.param.name); });

TEST_F(PlanRunTest, NothingSentFromAnyAddressSendsNothingAndSaysSo) {
  Devices({"", ""});
  endpoint.gone = {"10.0.0.9", "10.0.1.9"};
  const PlanResult r = run.Run(Plan(), hooks);
  EXPECT_EQ(Texts(r), std::vector<QString>(2, "Not sent: no local address of this computer could send it."));
  EXPECT_EQ(r.rounds, 0);
  ASSERT_EQ(dialogs.errors.size(), 1);
  EXPECT_TRUE(dialogs.errors[0].endsWith("Nothing was sent.")) << dialogs.errors[0].toStdString();
}

// A site's plan with devices that cannot be sent theirs: each such row says why it was not sent,
// and the summary counts it beside the one confirmed.
struct UnsentRow {
  const char* name;
  const char* mac;      // the second device's
  const char* address;  // what the site plans for it
  const char* result;   // how its Result begins
};

void PrintTo(const UnsentRow& p, std::ostream* os) { *os << p.name; }

class PlanRunUnsentTest : public PlanRunTest, public testing::WithParamInterface<UnsentRow> {};

TEST_P(PlanRunUnsentTest, EveryNotSentSaysWhyAndIsCounted) {
  Devices({"", ""});
  LocalAddress eth0;
  eth0.adapter = "eth0";
  eth0.ip = Ip("10.0.0.9");
  eth0.mask = Ip("255.255.255.0");
  for (Device& d : listed) d.heardOn = eth0;
  listed[1].record.mac = *MacAddress::Read(GetParam().mac);
  PlannedSettings first, second;
  first.address = Ip("10.0.0.20");
  second.address = Ip(GetParam().address);
  const std::vector<AddressHolder> holders{{Ip("10.0.0.30"),
                                            "the address of the device in row 3 (MAC 00 0E 0C 0A FF 09)", std::nullopt,
                                            AddressHolder::Kind::Device}};
  const AddressPlan plan = PlanFromSite({{listed[0], first}, {listed[1], second}}, holders, 0);
  const PlanResult r = run.Run(plan, hooks);
  const std::vector<QString> texts = Texts(r);
  EXPECT_EQ(texts[0], "Confirmed");
  EXPECT_TRUE(texts[1].startsWith(GetParam().result)) << texts[1].toStdString();
  EXPECT_EQ(r.Summary(), "1 confirmed, 1 not sent, in 1 round");
}

INSTANTIATE_TEST_SUITE_P(Reasons, PlanRunUnsentTest,
                         testing::Values(UnsentRow{"OutsideTheNetworkThatHeardIt", "00:0E:0C:0A:FF:02", "10.0.7.8",
                                                   "Not sent: 10.0.7.8 Outside 10.0.0.0/24, the network of eth0"},
                                         UnsentRow{"AnAddressAnotherHolds", "00:0E:0C:0A:FF:02", "10.0.0.30",
                                                   "Not sent: 10.0.0.30 is already the address of the device in row 3"},
                                         UnsentRow{"AMacNoDeviceHas", "FF:FF:FF:FF:FF:FF", "10.0.0.21",
                                                   "Not sent: no device has the MAC FF FF FF FF FF FF"}),
                         [](const testing::TestParamInfo<UnsentRow>& row) { return std::string(row.param.name); });

TEST(PlanResultTest, EveryDifferenceIsNamedWithWhatWasSent) {
  PlanRow row;
  row.device.record.address = Ip("192.168.0.66");
  AlterSettings sent;
  sent.address = Ip("10.0.0.20");
  sent.mask = Ip("255.255.255.0");
  sent.gateway = Ip("10.0.0.1");
  sent.softwareIp = "10.0.0.5";
  sent.softwarePort = 6000;
  sent.terminalId = 7;
  row.settings = sent;
  DeviceRecord r;
  r.address = {10, 0, 0, 20};
  r.mask = {255, 255, 0, 0};
  r.gateway = {10, 0, 0, 1};
  r.softwareIp = "10.0.0.6";
  r.softwarePort = 6000;
  r.terminalId = 8;
  EXPECT_EQ(JudgeRow(row, CheckedAnswer{r, false}).Text(),
            "Different: mask 255.255.0.0 (planned 255.255.255.0), Software IP 10.0.0.6 (planned 10.0.0.5), Terminal ID "
            "8 (planned 7)");
  r.address = Ip("192.168.0.66");
  EXPECT_EQ(JudgeRow(row, CheckedAnswer{r, false}).kind, Verdict::Kind::NotApplied);
  EXPECT_EQ(JudgeRow(row, CheckedAnswer{r, true}).kind, Verdict::Kind::AnsweredTwice);
  EXPECT_EQ(JudgeRow(row, std::nullopt).kind, Verdict::Kind::NoAnswer);
}

}  // namespace
}  // namespace dorix
