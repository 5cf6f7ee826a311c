// The address plan's rules: which address and terminal ID each device gets, what is skipped,
// and what is refused before anything is sent.
#include <gtest/gtest.h>

#include "commissioning/AddressPlan.h"
#include "tests/Bytes.h"
#include "tests/Records.h"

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
    d.record.gateway = {};  // factory devices come with none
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
  // Per row: the address planned, or "" when the row is not planned.
  std::vector<const char*> addresses;
  std::vector<int> terminalIds;    // per planned row; empty: not checked
  std::vector<const char*> notes;  // per row; "" for none; empty: not checked
  const char* why;                 // a part of the refusal (no row listed) or of each unplanned row's reason
};
DORIX_PRINTS_NAME(PlanCase)

class AddressPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(AddressPlanTest, PlansEachDeviceOrSaysWhyNot) {
  const PlanCase& c = GetParam();
  const AddressPlan plan = MakePlan(Devices(c.devices), c.fields, Holders());
  ASSERT_EQ(plan.rows.size(), static_cast<std::size_t>(c.devices)) << "every selected device is listed";
  if (c.addresses.empty()) {
    EXPECT_FALSE(plan.CanApply());
    EXPECT_TRUE(plan.refusal.contains(QString::fromUtf8(c.why))) << plan.refusal.toStdString();
    for (const PlanRow& r : plan.rows) EXPECT_FALSE(r.Planned());
    return;
  }
  EXPECT_TRUE(plan.refusal.isEmpty()) << plan.refusal.toStdString();
  ASSERT_EQ(plan.rows.size(), c.addresses.size());
  std::size_t planned = 0;
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& r = plan.rows[i];
    EXPECT_EQ(r.device.Mac(), Devices(c.devices)[i].Mac()) << i;  // in table order
    if (*c.addresses[i] == '\0') {
      EXPECT_FALSE(r.Planned()) << i;
      EXPECT_TRUE(r.notPlanned.contains(QString::fromUtf8(c.why))) << i << ": " << r.notPlanned.toStdString();
    } else {
      ASSERT_TRUE(r.Planned()) << i << ": " << r.notPlanned.toStdString();
      EXPECT_EQ(r.settings->address.Text(), c.addresses[i]) << i;
      if (!c.terminalIds.empty()) {
        EXPECT_EQ(r.settings->terminalId, c.terminalIds[planned]) << i;
      }
      ++planned;
    }
    if (!c.notes.empty()) {
      EXPECT_EQ(r.note, QString::fromUtf8(c.notes[i])) << i;
    }
  }
  EXPECT_EQ(plan.CanApply(), planned > 0);
}

const PlanFields kSite{"10.77.1.20", "255.255.255.0", "10.77.1.1", "", "", "", ""};

PlanFields With(PlanFields f, QString PlanFields::*field, const char* text) {
  f.*field = QString::fromUtf8(text);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AddressPlanTest,
    testing::Values(
        PlanCase{"SkipsTheComputerAndListedDevicesButNotADevicesOwnEntry",
                 kSite,
                 4,
                 {"10.77.1.20", "10.77.1.22", "10.77.1.24", "10.77.1.25"},
                 {7, 7, 7, 7},
                 {"", "Skipped 10.77.1.21 (this computer's address (pc0)).",
                  "Skipped 10.77.1.23 (the address of the device in row 9 (MAC 00 0E 0C 0B 00 09)).", ""},
                 ""},
        PlanCase{"TerminalIdsCountUpFromTheFirst",
                 With(kSite, &PlanFields::firstTerminalId, "100"),
                 3,
                 {"10.77.1.20", "10.77.1.22", "10.77.1.24"},
                 {100, 101, 102},
                 {},
                 ""},
        PlanCase{"GatewayTypedIsSkipped",
                 With(kSite, &PlanFields::gateway, "10.77.1.20"),
                 2,
                 // The third device is not in this plan: its address in the neighbour table is taken.
                 {"10.77.1.22", "10.77.1.25"},
                 {},
                 {"Skipped 10.77.1.20 (the gateway of the plan), 10.77.1.21 (this computer's address (pc0)).",
                  "Skipped 10.77.1.23 (the address of the device in row 9 (MAC 00 0E 0C 0B 00 09)), 10.77.1.24 (in use "
                  "by a host the computer has seen at 10.77.1.24 (00:0e:0c:0a:00:03))."},
                 ""},
        PlanCase{"NetworksOwnAddressIsSkipped",
                 With(With(kSite, &PlanFields::firstAddress, "10.77.1.0"), &PlanFields::gateway, "0.0.0.0"),
                 1,
                 {"10.77.1.1"},
                 {},
                 {"Skipped 10.77.1.0 (the network's own address)."},
                 ""},
        // Past the end: the devices that fit are planned, the others say why.
        PlanCase{"RunsPastTheEndOfTheNetwork",
                 With(kSite, &PlanFields::firstAddress, "10.77.1.253"),
                 3,
                 {"10.77.1.253", "10.77.1.254", ""},
                 {},
                 {},
                 "no address is left in 10.77.1.0/24 from 10.77.1.253"},
        PlanCase{"GatewayOutsideTheNetwork",
                 With(kSite, &PlanFields::gateway, "10.77.2.1"),
                 2,
                 {"", ""},
                 {},
                 {},
                 "10.77.1.20 Its gateway 10.77.2.1 is outside its own network"},
        // The first address is taken, and so is the next: the row refused for its gateway is told
        // nothing of what was passed over for it.
        PlanCase{"ARowNotPlannedCarriesNoSkippedAddresses",
                 With(With(kSite, &PlanFields::firstAddress, "10.77.1.23"), &PlanFields::gateway, "10.77.2.1"),
                 1,
                 {""},
                 {},
                 {""},
                 "10.77.1.25 Its gateway 10.77.2.1 is outside its own network"},
        PlanCase{"GatewayAtTheBroadcastAddress",
                 With(kSite, &PlanFields::gateway, "10.77.1.255"),
                 1,
                 {""},
                 {},
                 {},
                 "Its gateway 10.77.1.255 is the broadcast address of 10.77.1.0/24"},
        PlanCase{"MaskWithAHole", With(kSite, &PlanFields::mask, "255.0.255.0"), 2, {}, {}, {}, "is not contiguous"},
        PlanCase{"MaskZero",
                 With(With(kSite, &PlanFields::mask, "0.0.0.0"), &PlanFields::gateway, ""),
                 1,
                 {},
                 {},
                 {},
                 "\"Subnet mask\" cannot have 0 as its first part."},
        PlanCase{"GatewayWithAZeroFirstPart",
                 With(kSite, &PlanFields::gateway, "0.77.1.1"),
                 1,
                 {},
                 {},
                 {},
                 "\"Gateway\" cannot begin with 0 (0.0.0.0 leaves the gateway as it is)."},
        PlanCase{"OutsideTheNetworkOfTheInterfaceThatHeardIt",
                 With(With(kSite, &PlanFields::firstAddress, "10.77.5.20"), &PlanFields::gateway, "0.0.0.0"),
                 1,
                 {""},
                 {},
                 {},
                 "Outside 10.77.1.0/24, the network of pc0 (10.77.1.1/24)"},
        PlanCase{"TerminalIdsPast65535",
                 With(kSite, &PlanFields::firstTerminalId, "65534"),
                 3,
                 {"10.77.1.20", "10.77.1.22", ""},
                 {65534, 65535},
                 {},
                 "the terminal IDs run past 65535"},
        // Link-local use keeps 169.254.0.0/24 out, and Alter refuses an address ending in 0.
        PlanCase{"LinkLocalStartsAbove169_254_0",
                 PlanFields{"169.254.0.1", "255.255.0.0", "", "", "", "", ""},
                 1,
                 {""},
                 {},
                 {},
                 "Outside 10.77.1.0/24"},
        PlanCase{"AddressWithAFourDigitPart",
                 With(kSite, &PlanFields::firstAddress, "10.77.1.0020x"),
                 1,
                 {},
                 {},
                 {},
                 "\"First address\" is not an address"},
        PlanCase{"FullWidthDigits",
                 With(kSite, &PlanFields::firstAddress, "１０.77.1.20"),
                 1,
                 {},
                 {},
                 {},
                 "\"First address\" is not an address"},
        // The device keeps its Software IP as text: a server's name is planned as well as an address.
        PlanCase{"SoftwareIpIsAnyTextADeviceHolds",
                 With(kSite, &PlanFields::softwareIp, "server.example"),
                 1,
                 {"10.77.1.20"},
                 {},
                 {},
                 ""},
        PlanCase{
            "SoftwareIpLongerThanADeviceHolds",
            With(kSite, &PlanFields::softwareIp, "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"),
            1,
            {},
            {},
            {},
            "\"Software IP\" can hold at most 64 characters."},
        PlanCase{"PortOutOfRange",
                 With(kSite, &PlanFields::softwarePort, "70000"),
                 1,
                 {},
                 {},
                 {},
                 "\"Software Port\" must be a number from 0 to 65535."},
        PlanCase{"PortWithLettersAfterIt",
                 With(kSite, &PlanFields::softwarePort, "80x"),
                 1,
                 {},
                 {},
                 {},
                 "\"Software Port\" must be a number"},
        PlanCase{"RestartWaitTooLong",
                 With(kSite, &PlanFields::restartWait, "601"),
                 1,
                 {},
                 {},
                 {},
                 "\"Restart wait (s)\" must be a number of seconds from 0 to 600."},
        // Every address of the loopback network is passed over: none is left.
        PlanCase{"NoDeviceAddress",
                 With(kSite, &PlanFields::firstAddress, "127.0.0.20"),
                 1,
                 {""},
                 {},
                 {},
                 "no address is left in 127.0.0.0/24"}),
    test::CaseName());

// Empty fields keep each device's own values, and so does a gateway of 0.0.0.0, as in Alter;
// typed ones are sent to every device. What is sent is the device's whole settings.
TEST(AddressPlanSettingsTest, EmptyFieldsKeepEachDevicesOwnValuesAndTypedOnesGoToAll) {
  auto devices = Devices(2);
  devices[1].record.softwareIp = "10.0.0.6";
  devices[1].record.softwarePort = 6000;
  devices[1].record.terminalId = 9;
  devices[1].record.gateway = Ip("10.77.1.254");
  for (const char* gateway : {"", "0.0.0.0"}) {
    AddressPlan kept = MakePlan(devices, With(kSite, &PlanFields::gateway, gateway), {});
    ASSERT_TRUE(kept.CanApply()) << kept.refusal.toStdString();
    const AlterSettings& s = *kept.rows[1].settings;
    EXPECT_EQ(s.softwareIp, "10.0.0.6");
    EXPECT_EQ(s.softwarePort, 6000);
    EXPECT_EQ(s.terminalId, 9);
    EXPECT_EQ(s.gateway, Ip("10.77.1.254")) << "gateway field '" << gateway << "'";
    EXPECT_EQ(kept.rows[0].settings->gateway, Ipv4Address()) << "its own: none";
    EXPECT_EQ(s.mask.Text(), "255.255.255.0");
    EXPECT_EQ(kept.restartWaitSeconds, 5);
  }

  PlanFields typed = kSite;
  typed.softwareIp = "10.77.1.5";
  typed.softwarePort = "7000";
  typed.restartWait = "2";
  const AddressPlan sent = MakePlan(devices, typed, {});
  ASSERT_TRUE(sent.CanApply());
  for (const PlanRow& r : sent.rows) {
    EXPECT_EQ(r.settings->softwareIp, "10.77.1.5");
    EXPECT_EQ(r.settings->softwarePort, 7000);
    EXPECT_EQ(r.settings->gateway, Ip("10.77.1.1"));
    EXPECT_EQ(r.settings->mac, r.device.Mac());
  }
  EXPECT_EQ(sent.restartWaitSeconds, 2);
}

// No first address: each device keeps its own, and only what was typed changes (the server a
// whole site reports to, say).
TEST(AddressPlanSettingsTest, NoFirstAddressKeepsEveryDevicesAddress) {
  DeviceList devices = Devices(2);
  devices[0].record.address = Ip("10.77.1.40");
  devices[1].record.address = Ip("10.77.1.41");
  const AddressPlan plan = MakePlan(devices, {"", "", "", "10.77.1.5", "", "", ""}, Holders());
  ASSERT_TRUE(plan.CanApply()) << plan.refusal.toStdString();
  EXPECT_EQ(plan.rows[0].settings->address, Ip("10.77.1.40"));
  EXPECT_EQ(plan.rows[1].settings->address, Ip("10.77.1.41"));
  EXPECT_EQ(plan.rows[1].settings->softwareIp, "10.77.1.5");
}

// A device keeping an old gateway while it moves to another network would be marked: it is not
// planned, and says why, until a gateway is typed.
TEST(AddressPlanSettingsTest, AKeptGatewayOutsideTheNewNetworkIsNotPlanned) {
  DeviceList devices = Devices(1);
  devices[0].record.gateway = Ip("192.168.0.1");
  const AddressPlan plan = MakePlan(devices, With(kSite, &PlanFields::gateway, ""), {});
  EXPECT_FALSE(plan.CanApply());
  EXPECT_TRUE(plan.rows[0].notPlanned.contains("Its gateway 192.168.0.1 is outside its own network 10.77.1.0/24"))
      << plan.rows[0].notPlanned.toStdString();
}

// Renumbering listed devices never gives one the address another still has: if its change does
// not take, two devices would share it. A device may keep its own.
TEST(AddressPlanSettingsTest, AnAddressAnotherListedDeviceHoldsIsNeverGivenAway) {
  DeviceList devices = Devices(3);
  std::vector<AddressHolder> holders;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    devices[i].record.address = Ipv4Address(10, 77, 1, static_cast<std::uint8_t>(20 + i));
    holders.push_back(
        {devices[i].Address(), QStringLiteral("the address of the device in row %1").arg(i + 1), devices[i].Mac()});
  }
  const AddressPlan shifted = MakePlan(devices, With(kSite, &PlanFields::firstAddress, "10.77.1.21"), holders);
  ASSERT_TRUE(shifted.CanApply()) << shifted.refusal.toStdString();
  EXPECT_EQ(shifted.rows[0].settings->address, Ip("10.77.1.23"));
  EXPECT_EQ(shifted.rows[0].note,
            "Skipped 10.77.1.21 (the address of the device in row 2), 10.77.1.22 (the address "
            "of the device in row 3).");
  EXPECT_EQ(shifted.rows[1].settings->address, Ip("10.77.1.24"));
  EXPECT_EQ(shifted.rows[2].settings->address, Ip("10.77.1.25"));
  const AddressPlan same = MakePlan(devices, kSite, holders);  // from .20: each keeps its own
  for (std::size_t i = 0; i < devices.size(); ++i) EXPECT_EQ(same.rows[i].settings->address, devices[i].Address());
}

// Devices over two networks: the plan lists every one, each planned in the network that heard
// it; a box left clear leaves a device out without costing an address.
TEST(AddressPlanSettingsTest, EveryDeviceIsListedAndEachIsPlannedInItsNetwork) {
  DeviceList devices = Devices(3);
  devices[1].heardOn = LocalAddress{"pc1", 3, Ip("10.77.2.1"), Ip("255.255.255.0"), {}, {}};
  const AddressPlan plan = MakePlan(devices, With(kSite, &PlanFields::gateway, ""), {});
  ASSERT_EQ(plan.rows.size(), 3u);
  ASSERT_TRUE(plan.rows[1].Planned()) << plan.rows[1].notPlanned.toStdString();
  EXPECT_EQ(plan.rows[0].settings->address, Ip("10.77.1.20"));
  EXPECT_EQ(plan.rows[1].settings->address, Ip("10.77.2.2"));   // pc1 is .1
  EXPECT_EQ(plan.rows[2].settings->address, Ip("10.77.1.21"));  // the first network's next
  const AddressPlan without = MakePlan(devices, With(kSite, &PlanFields::gateway, ""), {}, {devices[0].Mac()});
  EXPECT_EQ(without.rows[0].notPlanned, "Left out");
  EXPECT_EQ(without.rows[2].settings->address, Ip("10.77.1.20"));
}

// A selection over two networks: each device gets its address from the free addresses of the
// network that heard it, with that network's mask and gateway where those fields are typed;
// terminal IDs count up over all; a row that got no address carries no skipped addresses.
struct TwoNetworksCase {
  const char* name;
  PlanFields fields;
  const char* secondNetwork;           // pc1's address/prefix; its gateway is .254 of a /24
  std::vector<int> onSecond;           // the rows heard on pc1, the others on pc0
  std::vector<const char*> addresses;  // per row, "" when not planned
  std::vector<const char*> gateways;   // per planned row
  std::vector<const char*> notes;      // per row
  const char* why;                     // a part of each unplanned row's reason
};
DORIX_PRINTS_NAME(TwoNetworksCase)

class TwoNetworksPlanTest : public testing::TestWithParam<TwoNetworksCase> {};

TEST_P(TwoNetworksPlanTest, EachDeviceGetsAFreeAddressOfTheNetworkThatHeardIt) {
  const TwoNetworksCase& c = GetParam();
  DeviceList devices = Devices(static_cast<int>(c.addresses.size()));
  const QString second = QString::fromUtf8(c.secondNetwork);
  const Ipv4Address pc1 = Ip(second.section('/', 0, 0).toLatin1().constData());
  const Ipv4Address mask = Ipv4Address::MaskOfPrefix(second.section('/', 1).toInt());
  for (const int r : c.onSecond) {
    devices[static_cast<std::size_t>(r)].heardOn =
        LocalAddress{"pc1", 3, pc1, mask, Ipv4Address(pc1.Octet(0), pc1.Octet(1), pc1.Octet(2), 254), {}};
  }
  // pc1's network: its computer's address and one listed device at .3.
  std::vector<AddressHolder> holders = Holders();
  holders.push_back({pc1, "this computer's address (pc1)", std::nullopt});
  holders.push_back({Ipv4Address(pc1.Octet(0), pc1.Octet(1), pc1.Octet(2), 3),
                     "the address of the device in row 8 (MAC 00 0E 0C 0B 00 08)", Mac("00 0E 0C 0B 00 08")});
  const AddressPlan plan = MakePlan(devices, c.fields, holders);
  std::size_t planned = 0;
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    const PlanRow& r = plan.rows[i];
    if (*c.addresses[i] == '\0') {
      EXPECT_FALSE(r.Planned()) << i;
      EXPECT_TRUE(r.notPlanned.contains(QString::fromUtf8(c.why))) << i << ": " << r.notPlanned.toStdString();
    } else {
      ASSERT_TRUE(r.Planned()) << i << ": " << r.notPlanned.toStdString();
      EXPECT_EQ(r.settings->address.Text(), c.addresses[i]) << i;
      EXPECT_EQ(r.settings->gateway.Text(), c.gateways[planned]) << i;
      EXPECT_EQ(r.settings->terminalId, 100 + planned) << i;
      ++planned;
    }
    EXPECT_EQ(r.note, QString::fromUtf8(c.notes[i])) << i;
  }
}

const PlanFields kTwoNetworks{"10.77.1.20", "255.255.255.0", "10.77.1.1", "", "", "100", ""};

INSTANTIATE_TEST_SUITE_P(
    Networks, TwoNetworksPlanTest,
    testing::Values(
        TwoNetworksCase{"EachFromItsOwnNetwork",
                        kTwoNetworks,
                        "10.77.2.1/24",
                        {1, 3, 4},
                        {"10.77.1.20", "10.77.2.2", "10.77.1.22", "10.77.2.4", "10.77.2.5"},
                        {"10.77.1.1", "10.77.2.254", "10.77.1.1", "10.77.2.254", "10.77.2.254"},
                        {"", "", "Skipped 10.77.1.21 (this computer's address (pc0)).",
                         "Skipped 10.77.2.3 (the address of the device in row 8 (MAC 00 0E 0C 0B 00 08)).", ""},
                        ""},
        // The first address typed in the second network: the first network's devices get its free ones.
        TwoNetworksCase{"TheFirstAddressInTheSecondNetwork",
                        With(With(kTwoNetworks, &PlanFields::firstAddress, "10.77.2.50"), &PlanFields::gateway, ""),
                        "10.77.2.1/24",
                        {1},
                        {"10.77.1.2", "10.77.2.50", "10.77.1.3"},
                        {"0.0.0.0", "0.0.0.0", "0.0.0.0"},
                        {"", "", ""},
                        ""},
        // No address is free in the second network: its row says so and names nothing skipped.
        TwoNetworksCase{"NoAddressLeftInTheSecondNetwork",
                        kTwoNetworks,
                        "10.77.2.1/31",
                        {1},
                        {"10.77.1.20", "", "10.77.1.22"},
                        {"10.77.1.1", "10.77.1.1"},
                        {"", "", "Skipped 10.77.1.21 (this computer's address (pc0))."},
                        "no address is left in 10.77.2.0/31, the network of pc1 (10.77.2.1/31)"}),
    test::CaseName());

// A MAC no device has would name every device: such a row is not planned.
TEST(AddressPlanSettingsTest, AMacNoDeviceHasIsNotPlanned) {
  DeviceList devices = Devices(3);
  devices[0].record.mac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  devices[1].record.mac = {};
  const AddressPlan plan = MakePlan(devices, kSite, {});
  EXPECT_TRUE(plan.rows[0].notPlanned.contains("no device has the MAC FF FF FF FF FF FF"));
  EXPECT_TRUE(plan.rows[1].notPlanned.contains("no device has the MAC 00 00 00 00 00 00"));
  EXPECT_EQ(plan.rows[2].settings->address, Ip("10.77.1.20"));
}

// A /31 plan ends at its second address, never at 255.255.255.255; a link-local plan skips the
// ranges RFC 3927 reserves and the address Alter refuses.
TEST(AddressPlanSettingsTest, EveryPlannedAddressIsOneADeviceMayHave) {
  DeviceList devices = Devices(2);
  for (Device& d : devices) d.heardOn.reset();
  const AddressPlan slash31 = MakePlan(devices, {"255.255.255.254", "255.255.255.254", "", "", "", "", ""}, {});
  ASSERT_TRUE(slash31.rows[0].Planned()) << slash31.rows[0].notPlanned.toStdString();
  EXPECT_EQ(slash31.rows[0].settings->address, Ip("255.255.255.254"));
  EXPECT_FALSE(slash31.rows[1].Planned());
  EXPECT_TRUE(slash31.rows[1].notPlanned.contains("no address is left")) << slash31.rows[1].notPlanned.toStdString();
  const AddressPlan linkLocal = MakePlan(devices, {"169.254.0.1", "255.255.0.0", "", "", "", "", ""}, {});
  ASSERT_TRUE(linkLocal.CanApply()) << linkLocal.refusal.toStdString();
  EXPECT_EQ(linkLocal.rows[0].settings->address, Ip("169.254.1.1"));
  EXPECT_EQ(linkLocal.rows[0].note,
            "Skipped 169.254.0.1 to 169.254.0.255 (reserved for link-local use), 169.254.1.0 "
            "(Alter refuses an address whose last part is 0).");
  EXPECT_EQ(linkLocal.rows[1].settings->address, Ip("169.254.1.2"));
}

TEST(AddressPlanSettingsTest, NoDeviceSelectedIsNoPlan) {
  const AddressPlan plan = MakePlan({}, kSite, {});
  EXPECT_FALSE(plan.CanApply());
  EXPECT_EQ(plan.refusal, "No device is selected.");
}

// What the table marks about a MAC is asked before Apply, in the table's words.
TEST(AddressPlanSettingsTest, AMacThatAnsweredFromTwoAddressesIsAskedAbout) {
  DeviceList devices = Devices(2);
  devices[1].notes.macProblem = "This MAC address also answered from 10.77.1.9: an address change names the MAC.";
  const AddressPlan plan = MakePlan(devices, kSite, {});
  EXPECT_EQ(plan.Doubts(), QStringList{"00 0E 0C 0A 00 02: This MAC address also answered from 10.77.1.9: an address "
                                       "change names the MAC."});
  EXPECT_TRUE(MakePlan(devices, kSite, {}, {devices[1].Mac()}).Doubts().isEmpty());
}

// Whichever way a plan is made, one address goes to one device at most, and a device whose
// settings already are what it would be sent is sent nothing.
struct OwnAddressCase {
  const char* name;
  // Each device's address now, and what the site plans for it ("" plans nothing).
  std::vector<std::pair<const char*, const char*>> devices;
  // Per row: "send", "already", or a part of why it is not planned.
  std::vector<const char*> rows;
};
DORIX_PRINTS_NAME(OwnAddressCase)

class PlanOwnAddressesTest : public testing::TestWithParam<OwnAddressCase> {};

TEST_P(PlanOwnAddressesTest, FromTheSitePlanNoTwoDevicesShareAnAddressAndNothingIsSentAgain) {
  const OwnAddressCase& c = GetParam();
  std::vector<std::pair<Device, PlannedSettings>> devices;
  DeviceList base = Devices(static_cast<int>(c.devices.size()));
  std::vector<AddressHolder> holders;
  for (std::size_t i = 0; i < c.devices.size(); ++i) {
    Device d = base[i];
    d.record.address = Ip(c.devices[i].first);
    d.record.gateway = Ip("10.77.1.1");
    holders.push_back({d.Address(), QStringLiteral("the address of the device in row %1").arg(i + 1), d.Mac()});
    PlannedSettings p;
    if (*c.devices[i].second) p.address = Ip(c.devices[i].second);
    devices.emplace_back(d, p);
  }
  const AddressPlan plan = PlanFromSite(devices, holders, 5);
  ASSERT_EQ(plan.rows.size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const PlanRow& r = plan.rows[i];
    const std::string want = c.rows[i];
    if (want == "send") {
      EXPECT_TRUE(r.Planned()) << i << ": " << r.notPlanned.toStdString();
    } else if (want == "already") {
      EXPECT_FALSE(r.Planned()) << i;
      EXPECT_TRUE(r.alreadyAsPlanned) << i;
      EXPECT_EQ(r.notPlanned, "Already as planned") << i;
    } else {
      EXPECT_FALSE(r.Planned()) << i;
      EXPECT_FALSE(r.alreadyAsPlanned) << i;
      EXPECT_TRUE(r.notPlanned.contains(QString::fromStdString(want))) << i << ": " << r.notPlanned.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PlanOwnAddressesTest,
    testing::Values(
        OwnAddressCase{"TwoRowsPlannedOntoOneAddress",
                       {{"10.77.1.30", "10.77.1.40"}, {"10.77.1.31", "10.77.1.40"}, {"10.77.1.32", "10.77.1.41"}},
                       {"send", "10.77.1.40 is planned for 00 0E 0C 0A 00 01 too", "send"}},
        OwnAddressCase{
            "EverythingAlreadyAsPlanned", {{"10.77.1.30", "10.77.1.30"}, {"10.77.1.31", ""}}, {"already", "already"}},
        // Another device holds the address now: its change may never take.
        OwnAddressCase{"AnAddressAnotherHoldsNow",
                       {{"10.77.1.30", "10.77.1.31"}, {"10.77.1.31", "10.77.1.32"}},
                       {"10.77.1.31 is already the address of the device in row 2", "send"}},
        // Two devices that share an address now and keep it: only the first keeps it.
        OwnAddressCase{"TwoDevicesKeepingTheAddressTheyShare",
                       {{"10.77.1.30", ""}, {"10.77.1.30", ""}},
                       {"already", "10.77.1.30 is planned for 00 0E 0C 0A 00 01 too"}}),
    test::CaseName());

TEST(AddressPlanSettingsTest, AssignSendsNothingToADeviceThatAlreadyHasItsPlan) {
  DeviceList devices = Devices(2);
  devices[0].record.address = Ip("10.77.1.20");
  devices[0].record.mask = Ip("255.255.255.0");
  devices[0].record.gateway = Ip("10.77.1.254");
  devices[0].record.terminalId = 100;
  const AddressPlan plan = MakePlan(devices, {"10.77.1.20", "255.255.255.0", "10.77.1.254", "", "", "100", ""}, {});
  EXPECT_TRUE(plan.rows[0].alreadyAsPlanned);
  EXPECT_EQ(plan.rows[0].notPlanned, "Already as planned");
  ASSERT_TRUE(plan.rows[1].Planned());
  EXPECT_EQ(plan.rows[1].settings->address, Ip("10.77.1.21"));  // .20 stays the first's
  EXPECT_EQ(plan.rows[1].settings->terminalId, 101);
  EXPECT_EQ(plan.PlannedCount(), 1u);
}

TEST(AddressPlanSettingsTest, DevicesKeepingTheirAddressesNeverShareOne) {
  DeviceList devices = Devices(2);
  for (Device& d : devices) d.record.address = Ip("10.77.1.66");  // two devices answering from one address
  const AddressPlan plan = MakePlan(devices, {"", "", "", "10.77.1.5", "", "", ""}, {});
  ASSERT_TRUE(plan.rows[0].Planned()) << plan.rows[0].notPlanned.toStdString();
  EXPECT_FALSE(plan.rows[1].Planned());
  EXPECT_EQ(plan.rows[1].notPlanned, "Not planned: 10.77.1.66 is planned for 00 0E 0C 0A 00 01 too.");
}

}  // namespace
}  // namespace dorix
