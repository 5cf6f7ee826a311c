// An address plan applied and verified, driven without a window, a network or real waits.
#include <gtest/gtest.h>

#include <algorithm>

#include "change/PlanRun.h"
#include "protocol/Messages.h"
#include "table/DeviceTable.h"
#include "tests/Fakes.h"
#include "tests/Listing.h"
#include "tests/Records.h"

namespace dorix {

using namespace dorix::literals;
namespace {

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

std::vector<QString> Texts(const std::vector<Verdict>& verdicts) {
  std::vector<QString> texts;
  for (const Verdict& v : verdicts) texts.push_back(v.Text());
  return texts;
}

class PlanRunTest : public testing::Test, protected test::FakeForm {
 protected:
  PlanRunTest() {
    WriteHeadings(view.grid);
    adapters.SetAddresses({"10.0.0.9", "10.0.1.9"});
  }

  // Four devices at their factory address, planned from 10.0.0.20 with terminal IDs from 100.
  AddressPlan Plan(int restartWait = 2) {
    DeviceList devices;
    for (std::uint8_t i = 1; i <= 4; ++i) devices.push_back(test::AsDevice(test::Device(i, {192, 168, 0, 66})));
    return MakePlan(devices,
                    {"10.0.0.20", "255.255.255.0", "10.0.0.254", "", "", "100", QString::number(restartWait)}, {});
  }

  // How device i answers a search after the change.
  static DeviceRecord Answered(const AddressPlan& plan, std::size_t i) {
    DeviceRecord r = test::Device(static_cast<std::uint8_t>(i + 1), plan.rows[i].address);
    r.terminalId = static_cast<std::uint16_t>(plan.rows[i].terminalId);
    return r;
  }

  std::size_t Count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(endpoint.log.begin(), endpoint.log.end(), line));
  }

  PlanRun run{Context(), store};
  std::vector<QString> progress;
  bool stop = false;
  PlanRunHooks hooks{[this](const QString& p) { progress.push_back(p); }, [this] { return stop; }};
};

// Every device gets its own change from every address, back to back, then one 300 ms wait.
TEST_F(PlanRunTest, ApplySendsEachDeviceItsFullChangeFromEveryAddressThenWaitsOnce) {
  const AddressPlan plan = Plan();
  ASSERT_TRUE(plan.CanApply()) << plan.refusal.toStdString();
  EXPECT_EQ(run.Apply(plan, hooks), 4);
  EXPECT_EQ(endpoint.log.front(), "open 10.0.0.9, 10.0.1.9");
  EXPECT_EQ(Count("broadcast :5051 from 10.0.0.9"), 4u);
  EXPECT_EQ(Count("broadcast :5051 from 10.0.1.9"), 4u);
  EXPECT_EQ(waits.sleeps, (std::vector<int>{0, 0, 0, 0, 300}));  // a pump after each device, one wait
  ASSERT_EQ(endpoint.payloads.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto change = ReadAlterRequest(endpoint.payloads[2 * i]);
    ASSERT_TRUE(change && change->full) << i;
    EXPECT_EQ(change->mac[5], i + 1);
    EXPECT_EQ(Ipv4Address(change->address).Text(), plan.rows[i].address.Text());
    EXPECT_EQ(change->full->terminalId, 100 + i);
    EXPECT_EQ(Ipv4Address(change->full->gateway).Text(), "10.0.0.254");
    EXPECT_EQ(change->full->softwareIp, "10.0.0.200");  // kept: the field was empty
  }
  EXPECT_EQ(progress, (std::vector<QString>{"Sending 1 of 4", "Sending 2 of 4", "Sending 3 of 4", "Sending 4 of 4"}));
}

TEST_F(PlanRunTest, StopEndsApplyAfterTheCurrentDevice) {
  waits.onPump = [&](int pump) { stop = pump == 2; };  // clicked while the second device is sent
  EXPECT_EQ(run.Apply(Plan(), hooks), 2);
  EXPECT_EQ(endpoint.payloads.size(), 4u);
  EXPECT_EQ(endpoint.log.back(), "close");
}

TEST_F(PlanRunTest, NothingSentFromAnyAddressSendsNothingAndSaysSo) {
  endpoint.gone = {"10.0.0.9", "10.0.1.9"};
  EXPECT_EQ(run.Apply(Plan(), hooks), 0);
  ASSERT_EQ(dialogs.errors.size(), 1);
  EXPECT_TRUE(dialogs.errors[0].endsWith("Nothing was sent.")) << dialogs.errors[0].toStdString();
}

// After the restart wait each device is judged by what it answers a search with: the planned
// settings, its old address, other settings, or nothing; the search is made up to three times
// while a device is missing, and the table lists what was found.
TEST_F(PlanRunTest, VerifyJudgesEachDeviceByItsAnswerAfterTheRestart) {
  const AddressPlan plan = Plan(2);
  DeviceRecord other = Answered(plan, 2);
  other.address = {10, 0, 0, 99};
  const std::vector<DeviceRecord> answers = {Answered(plan, 0), test::Device(2, {192, 168, 0, 66}), other};
  endpoint.onSend = [&](const std::string& line) {
    if (!line.starts_with("broadcast")) return;
    for (const DeviceRecord& r : answers) store.HandleDatagram(test::Store({r}));  // the fourth never answers
  };
  const auto results = run.Verify(plan, 4, hooks);
  EXPECT_EQ(Texts(results), (std::vector<QString>{"Confirmed", "Not applied",
                                           "Different: address 10.0.0.99 (planned 10.0.0.22)", "No answer"}));
  EXPECT_EQ(ResultSummary(results), "1 confirmed, 1 not applied, 1 different, 1 no answer");
  EXPECT_EQ(Count("broadcast :5051 from 10.0.0.9"), 3u * 3u);  // three searches of three requests
  // The 2 s restart wait and the 6.5 s between searches, in half seconds on the event loop.
  EXPECT_EQ(waits.pumps, 4 + 2 * 13);
  EXPECT_EQ(progress.front(), "Restarting: 2 s");
  EXPECT_EQ(progress[2], "Searching (1 of 3)");
  EXPECT_EQ(progress.back(), "Searching (3 of 3)");
  EXPECT_EQ(view.grid.DeviceRowCount(), 3);
  EXPECT_EQ(view.grid.CellText(col::kAddress, 1), "10.0.0.20");
}

TEST_F(PlanRunTest, VerifySearchesOnceWhenEveryDeviceAnswers) {
  const AddressPlan plan = Plan(0);
  std::vector<DeviceRecord> answers;
  for (std::size_t i = 0; i < 4; ++i) answers.push_back(Answered(plan, i));
  endpoint.onSend = [&](const std::string&) {
    for (const DeviceRecord& r : answers) store.HandleDatagram(test::Store({r}));
  };
  const auto results = run.Verify(plan, 4, hooks);
  EXPECT_EQ(Texts(results), std::vector<QString>(4, "Confirmed"));
  EXPECT_EQ(ResultSummary(results), "4 confirmed");
  EXPECT_EQ(Count("broadcast :5051 from 10.0.1.9"), 3u);
  EXPECT_EQ(waits.pumps, 0);  // no restart wait, no second search
}

// Stop during the countdown ends the wait at once, and no search is made.
TEST_F(PlanRunTest, StopDuringTheRestartWaitEndsTheWait) {
  const AddressPlan plan = Plan(5);
  waits.onPump = [&](int pump) { stop = pump == 3; };
  const auto results = run.Verify(plan, 4, hooks);
  EXPECT_EQ(waits.pumps, 3);
  EXPECT_EQ(Count("broadcast :5051 from 10.0.0.9"), 0u);
  EXPECT_EQ(Texts(results), std::vector<QString>(4, "Not verified"));  // not "No answer": nobody was asked
  EXPECT_EQ(ResultSummary(results), "0 confirmed, 4 not verified");
}

TEST(PlanResultTest, EveryDifferenceIsNamedWithWhatWasPlanned) {
  PlanRow row;
  row.device.record.address = Ip("192.168.0.66");
  row.address = Ip("10.0.0.20");
  row.softwareIp = "10.0.0.5";
  row.softwarePort = 6000;
  row.terminalId = 7;
  AddressPlan plan;
  plan.mask = Ip("255.255.255.0");
  plan.gateway = Ip("10.0.0.1");
  DeviceRecord r;
  r.address = {10, 0, 0, 20};
  r.mask = {255, 255, 0, 0};
  r.gateway = {10, 0, 0, 1};
  r.softwareIp = "10.0.0.6";
  r.softwarePort = 6000;
  r.terminalId = 8;
  EXPECT_EQ(JudgeRow(plan, row, r).Text(),
            "Different: mask 255.255.0.0 (planned 255.255.255.0), Software IP 10.0.0.6 (planned 10.0.0.5), Terminal ID "
            "8 (planned 7)");
}

}  // namespace
}  // namespace dorix
