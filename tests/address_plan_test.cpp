// The address plan's rules: which address and terminal ID each device gets, what is skipped,
// and what is refused before anything is sent.
#include <gtest/gtest.h>

#include "commissioning/AddressPlan.h"
#include "tests/Records.h"
#include "tests/Bytes.h"

namespace dorix {

namespace {

Ipv4Address Ip(const char* text) { return *Ipv4Address::Read(text); }

// Four selected devices, all at the factory address, heard on pc0 (10.77.1.0/24); the third
// also answers ARP at 10.77.1.24 (in the neighbour table).
DeviceList Devices(int count = 4) {
  DeviceList devices;
  for (int i = 1; i <= count; ++i) {
    Device d;
    d.record = test::Device(static_cast<std::uint8_t>(i), Ip("192.168.0.66"));
    d.record.mac = {0x00, 0x0E, 0x0C, 0x0A, 0x00, static_cast<std::uint8_t>(i)};
    d.record.softwareIp = "10.0.0.5";
    d.record.terminalId = 7;
    d.heardOn = LocalAddress{"pc0", 2, Ip("10.77.1.1"), Ip("255.255.255.0"), {}, {}};
    devices.push_back(d);
  }
  return devices;
}

MacAddress Mac(const char* text) { return *MacAddress::Read(text); }

// The computer at .21, a listed device outside the plan at .23, the third planned device's own
// neighbour-table entry at .24 (its address to give up), another adapter's gateway.
std::vector<AddressHolder> Holders() {
  return {{Ip("10.77.1.21"), "this computer's address (pc0)", std::nullopt},
          {Ip("10.77.9.1"), "the gateway of pc1", std::nullopt},
          {Ip("10.77.1.23"), "the address of the device in row 9 (MAC 00 0E 0C 0B 00 09)", Mac("00 0E 0C 0B 00 09")},
          {Ip("10.77.1.24"), "in use by a host the computer has seen at 10.77.1.24 (00:0e:0c:0a:00:03)",
           Mac("00:0e:0c:0a:00:03")}};
}

struct PlanCase {
  const char* name;
  PlanFields fields;
  int devices;
  std::vector<const char*> addresses;  // empty: refused
  std::vector<int> terminalIds;
  std::vector<const char*> notes;      // per row; "" for none
  const char* refusal;                 // a part of the reason; "" when it may be applied
};
DORIX_PRINTS_NAME(PlanCase)

class AddressPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(AddressPlanTest, NumbersTheDevicesOrRefusesWithTheReason) {
  const PlanCase& c = GetParam();
  const AddressPlan plan = MakePlan(Devices(c.devices), c.fields, Holders());
  if (c.addresses.empty()) {
    EXPECT_FALSE(plan.CanApply());
    EXPECT_TRUE(plan.rows.empty());
    EXPECT_TRUE(plan.refusal.contains(QString::fromUtf8(c.refusal))) << plan.refusal.toStdString();
    return;
  }
  ASSERT_TRUE(plan.CanApply()) << plan.refusal.toStdString();
  ASSERT_EQ(plan.rows.size(), c.addresses.size());
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    EXPECT_EQ(plan.rows[i].address.Text(), c.addresses[i]) << i;
    EXPECT_EQ(plan.rows[i].device.Mac(), Devices(c.devices)[i].Mac()) << i;  // in table order
    if (!c.terminalIds.empty()) {
      EXPECT_EQ(plan.rows[i].terminalId, c.terminalIds[i]) << i;
    }
    if (!c.notes.empty()) {
      EXPECT_EQ(plan.rows[i].note, QString::fromUtf8(c.notes[i])) << i;
    }
  }
}

const PlanFields kSite{"10.77.1.20", "255.255.255.0", "10.77.1.1", "", "", "", ""};

PlanFields With(PlanFields f, QString PlanFields::*field, const char* text) {
  f.*field = QString::fromUtf8(text);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AddressPlanTest,
    testing::Values(
        PlanCase{"SkipsTheComputerAndListedDevicesOutsideThePlanNotThePlansOwn",
                 kSite,
                 4,
                 {"10.77.1.20", "10.77.1.22", "10.77.1.24", "10.77.1.25"},
                 {7, 7, 7, 7},
                 {"", "Skipped 10.77.1.21 (this computer's address (pc0)).",
                  "Skipped 10.77.1.23 (the address of the device in row 9 (MAC 00 0E 0C 0B 00 09)).", ""},
                 ""},
        PlanCase{"TerminalIdsCountUpFromTheFirst", With(kSite, &PlanFields::firstTerminalId, "100"), 3,
                 {"10.77.1.20", "10.77.1.22", "10.77.1.24"}, {100, 101, 102}, {}, ""},
        PlanCase{"GatewayTypedIsSkipped", With(kSite, &PlanFields::gateway, "10.77.1.20"), 2,
                 // The third device is not in this plan: its address in the neighbour table is taken.
                 {"10.77.1.22", "10.77.1.25"}, {},
                 {"Skipped 10.77.1.20 (the gateway of the plan), 10.77.1.21 (this computer's address (pc0)).",
                  "Skipped 10.77.1.23 (the address of the device in row 9 (MAC 00 0E 0C 0B 00 09)), 10.77.1.24 (in use "
                  "by a host the computer has seen at 10.77.1.24 (00:0e:0c:0a:00:03))."},
                 ""},
        PlanCase{"NetworksOwnAddressIsSkipped", With(With(kSite, &PlanFields::firstAddress, "10.77.1.0"),
                                                     &PlanFields::gateway, "0.0.0.0"),
                 1, {"10.77.1.1"}, {}, {"Skipped 10.77.1.0 (the network's own address)."}, ""},
        PlanCase{"RunsPastTheEndOfTheNetwork", With(kSite, &PlanFields::firstAddress, "10.77.1.253"), 3, {}, {}, {},
                 "The plan runs past the end of 10.77.1.0/24: 3 devices need addresses from 10.77.1.253, and only 2 "
                 "are free there."},
        PlanCase{"GatewayOutsideTheNetwork", With(kSite, &PlanFields::gateway, "10.77.2.1"), 2, {}, {}, {},
                 "10.77.1.20 for 00 0E 0C 0A 00 01: Its gateway 10.77.2.1 is outside its own network"},
        PlanCase{"MaskWithAHole", With(kSite, &PlanFields::mask, "255.0.255.0"), 2, {}, {}, {}, "is not contiguous"},
        PlanCase{"OutsideTheNetworkOfTheInterfaceThatHeardIt",
                 With(With(kSite, &PlanFields::firstAddress, "10.77.5.20"), &PlanFields::gateway, "0.0.0.0"), 1, {}, {},
                 {}, "Outside 10.77.1.0/24, the network of pc0 (10.77.1.1/24)"},
        PlanCase{"TerminalIdsPast65535", With(kSite, &PlanFields::firstTerminalId, "65534"), 3, {}, {}, {},
                 "The terminal IDs run past 65535: 3 devices from 65534 need up to 65536."},
        PlanCase{"AddressWithAFourDigitPart", With(kSite, &PlanFields::firstAddress, "10.77.1.0020x"), 1, {}, {}, {},
                 "\"First address\" is not an address"},
        PlanCase{"FullWidthDigits", With(kSite, &PlanFields::firstAddress, "１０.77.1.20"), 1, {}, {}, {},
                 "\"First address\" is not an address"},
        PlanCase{"SoftwareIpThatIsNoAddress", With(kSite, &PlanFields::softwareIp, "server"), 1, {}, {}, {},
                 "\"Software IP\" is not an address"},
        PlanCase{"PortOutOfRange", With(kSite, &PlanFields::softwarePort, "70000"), 1, {}, {}, {},
                 "\"Software Port\" is not a number from 0 to 65535."},
        PlanCase{"SignedPort", With(kSite, &PlanFields::softwarePort, "+80"), 1, {}, {}, {},
                 "\"Software Port\" is not a number"},
        PlanCase{"RestartWaitTooLong", With(kSite, &PlanFields::restartWait, "601"), 1, {}, {}, {},
                 "\"Restart wait (s)\" is not a number from 0 to 600."},
        PlanCase{"NoDeviceAddress", With(kSite, &PlanFields::firstAddress, "127.0.0.20"), 1, {}, {}, {},
                 "No device can have this address"}),
    test::CaseName());

// Empty "Software IP", "Software Port" and "First terminal ID" keep each device's own value;
// typed ones are sent to every device.
TEST(AddressPlanSettingsTest, EmptyFieldsKeepEachDevicesOwnValuesAndTypedOnesGoToAll) {
  auto devices = Devices(2);
  devices[1].record.softwareIp = "10.0.0.6";
  devices[1].record.softwarePort = 6000;
  devices[1].record.terminalId = 9;
  AddressPlan kept = MakePlan(devices, kSite, {});
  ASSERT_TRUE(kept.CanApply()) << kept.refusal.toStdString();
  EXPECT_EQ(kept.rows[1].softwareIp, "10.0.0.6");
  EXPECT_EQ(kept.rows[1].softwarePort, 6000);
  EXPECT_EQ(kept.rows[1].terminalId, 9);
  EXPECT_EQ(kept.restartWaitSeconds, 5);
  EXPECT_EQ(kept.mask.Text(), "255.255.255.0");
  EXPECT_EQ(kept.gateway.Text(), "10.77.1.1");

  PlanFields typed = kSite;
  typed.softwareIp = "10.77.1.5";
  typed.softwarePort = "7000";
  typed.restartWait = "2";
  const AddressPlan sent = MakePlan(devices, typed, {});
  ASSERT_TRUE(sent.CanApply());
  for (const PlanRow& r : sent.rows) {
    EXPECT_EQ(r.softwareIp, "10.77.1.5");
    EXPECT_EQ(r.softwarePort, 7000);
  }
  EXPECT_EQ(sent.restartWaitSeconds, 2);
}

TEST(AddressPlanSettingsTest, NoDeviceSelectedIsNoPlan) {
  const AddressPlan plan = MakePlan({}, kSite, {});
  EXPECT_FALSE(plan.CanApply());
  EXPECT_EQ(plan.refusal, "No device is selected.");
}

}  // namespace
}  // namespace dorix
