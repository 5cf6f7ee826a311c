// The network map as values: what each cell of a /24 holds and says, a network smaller or
// larger than a /24, the maps the plan dialog and the Site view make, and that a cell the map
// calls free is one the plan would give.
#include <gtest/gtest.h>

#include "commissioning/NetworkMap.h"
#include "devices/NetworkRules.h"
#include "tests/Bytes.h"
#include "tests/Records.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::Mac;
using Kind = AddressHolder::Kind;

// The text must be one that MacAddress::Read can read, since its result is dereferenced unchecked.
// Use it for literals written in this file.
MacAddress Colon(const char* text) { return *MacAddress::Read(text); }

// Builds a device that has just been found: no label, no state, and no planned address or gateway.
// Cases that need one of these set it on the returned value. A null address stands for a device
// that is on no address at present, which Everything() uses for the missing one.
MapDevice At(const char* mac, std::optional<Ipv4Address> address, const char* model = "DORIX-100") {
  return MapDevice{Mac(mac), QString::fromUtf8(model), {}, address, {}, {}, {}};
}

// The differences matter for the kind Differs, whose cell lists them after "differs: ". The other
// kinds used here leave the list empty.
SiteState State(SiteState::Kind kind, QStringList differences = {}) { return {kind, std::move(differences), {}}; }

// 10.77.1.0/24 with one of everything a cell can hold.
NetworkMapInput Everything() {
  NetworkMapInput in;
  in.network = {"10.77.1.1"_ip, "255.255.255.0"_ip};
  in.holders = {
      {"10.77.1.1"_ip, "this computer's address (pc0)", std::nullopt, Kind::Computer},
      {"10.77.2.1"_ip, "this computer's address (pc1)", std::nullopt, Kind::Computer},
      {"10.77.1.254"_ip, "the gateway of pc0", std::nullopt, Kind::Gateway},
      {"10.77.1.254"_ip, "in use by a host", Colon("52:54:00:00:00:fe"), Kind::Host},
      {"10.77.1.9"_ip, "in use by a host", Colon("52:54:00:12:34:56"), Kind::Host},
      // The listed device's own entry in the neighbour table: the same host.
      {"10.77.1.20"_ip, "in use by a host", Colon("00:0e:0c:01:00:02"), Kind::Host},
      {"10.77.1.30"_ip, "in use by a host", Colon("52:54:00:aa:bb:cc"), Kind::Host},
      // A listed device that only the holders name.
      {"10.77.1.77"_ip, "the address of the device in row 7", Mac("00 0E 0C 01 00 07"), Kind::Device},
      // The device of .20 as the holders list it too: still one device.
      {"10.77.1.20"_ip, "the address of the device in row 1", Mac("00 0E 0C 01 00 02"), Kind::Device},
  };
  MapDevice d3 = At("00 0E 0C 01 00 03", "10.77.1.30"_ip, "DORIX-200");
  // A label goes in front, with the hardware address moved into the brackets beside the model.
  MapDevice d4 = At("00 0E 0C 01 00 04", "10.77.1.40"_ip);
  d4.label = "Gate 4";
  d4.state = State(SiteState::Kind::AsPlanned);
  // One device fills two cells here although it is on neither. Its present address is outside the
  // network, so it shows as a plan at .50 and as the planned gateway at .253.
  MapDevice d5 = At("00 0E 0C 01 00 05", "192.168.0.66"_ip);
  d5.planned = "10.77.1.50"_ip;
  d5.plannedGateway = "10.77.1.253"_ip;
  // The line break in the model must not reach the cell's text, which has to stay on one line. The
  // expected text has U+FFFD in its place.
  MapDevice d6 = At("00 0E 0C 01 00 06", "10.77.1.60"_ip, "DORIX\n100");
  d6.state = State(SiteState::Kind::Differs, {"gateway 10.0.0.1 (planned 10.77.1.254)"});
  // Planned for .22, where device 00 0E 0C 01 00 09 sits with no plan to leave. A plan onto an
  // address held by another device is a clash, not a Planned cell.
  MapDevice d8 = At("00 0E 0C 01 00 08", "192.168.0.66"_ip);
  d8.planned = "10.77.1.22"_ip;
  // With no present address the planned cell cannot say "now at". It takes "missing" from the
  // state instead.
  MapDevice d10 = At("00 0E 0C 01 00 0A", std::nullopt);
  d10.label = "Spare";
  d10.planned = "10.77.1.70"_ip;
  d10.state = State(SiteState::Kind::Missing);
  // The present and planned addresses are equal, so the device does not clash with its own plan
  // and the cell counts as AsPlanned even without a site state. Its planned gateway .254 is
  // already the gateway of pc0, and the expected text of that cell does not name it a second time.
  MapDevice d12 = At("00 0E 0C 01 00 0C", "10.77.1.80"_ip);
  d12.planned = "10.77.1.80"_ip;
  d12.plannedGateway = "10.77.1.254"_ip;
  // A move within the network touches two cells: .90 stays a Device cell that names the target,
  // and .91 becomes Planned and names the source.
  MapDevice d13 = At("00 0E 0C 01 00 0D", "10.77.1.90"_ip);
  d13.planned = "10.77.1.91"_ip;
  MapDevice d15 = At("00 0E 0C 01 00 0F", "10.77.1.100"_ip);
  d15.state = State(SiteState::Kind::NotInSite);
  in.devices = {At("00 0E 0C 01 00 02", "10.77.1.20"_ip),
                d3,
                d4,
                d5,
                d6,
                d8,
                At("00 0E 0C 01 00 09", "10.77.1.22"_ip),
                d10,
                At("00 0E 0C 01 00 0B", "10.77.1.1"_ip),
                d12,
                d13,
                At("00 0E 0C 01 00 0E", "10.77.1.255"_ip),
                d15};
  return in;
}

// One cell of the Everything() map. The text is compared whole, with the address in front, so a
// change of wording in the map has to be made here too.
struct CellCase {
  const char* name;
  Ipv4Address address;
  CellKind kind;
  const char* text;
};
DORIX_PRINTS_NAME(CellCase)

class MapCellTest : public testing::TestWithParam<CellCase> {};

// Looks the address up in two ways, as a cell of the page and by Cell(), because the two must
// agree. Everything() is a /24, so it has the single page 0.
TEST_P(MapCellTest, EachCellSaysWhatHoldsIt) {
  const CellCase& c = GetParam();
  const NetworkMap map(Everything());
  const MapPage page = map.Page(0);
  const MapCell& cell = page.cells[c.address.Octet(3)];
  EXPECT_EQ(cell.address, c.address);
  // Comparing the names makes a failure print words rather than the bare values of the enum.
  EXPECT_EQ(CellKindName(cell.kind), CellKindName(c.kind));
  EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
  // A single address asks the same.
  EXPECT_EQ(map.Cell(c.address).text, cell.text);
}

// The clash cases also fix the order of the parts: the network's or the computer's claim comes
// before a device, and a device comes before another host or a plan. The reader of a failure
// should compare the kind first, since the word "clash: " in the text follows from it.
INSTANTIATE_TEST_SUITE_P(
    Cells, MapCellTest,
    testing::Values(
        CellCase{"NetworkAddress", "10.77.1.0"_ip, CellKind::Network, "10.77.1.0: the network's own address"},
        CellCase{"Computer", "10.77.1.1"_ip, CellKind::Clash,
                 "10.77.1.1: clash: this computer's address (pc0), device 00 0E 0C 01 00 0B (DORIX-100)"},
        CellCase{"Free", "10.77.1.2"_ip, CellKind::Free, "10.77.1.2: free"},
        CellCase{"OtherHost", "10.77.1.9"_ip, CellKind::Host,
                 "10.77.1.9: a host the computer has seen (52:54:00:12:34:56)"},
        CellCase{"DeviceWithItsOwnNeighbourEntry", "10.77.1.20"_ip, CellKind::Device,
                 "10.77.1.20: device 00 0E 0C 01 00 02 (DORIX-100)"},
        CellCase{"DevicePlannedOntoAnother", "10.77.1.22"_ip, CellKind::Clash,
                 "10.77.1.22: clash: device 00 0E 0C 01 00 09 (DORIX-100), planned for 00 0E 0C 01 00 08, now at "
                 "192.168.0.66"},
        CellCase{"DeviceAndAnotherHost", "10.77.1.30"_ip, CellKind::Clash,
                 "10.77.1.30: clash: device 00 0E 0C 01 00 03 (DORIX-200), a host the computer has seen "
                 "(52:54:00:aa:bb:cc)"},
        CellCase{"AsPlannedWithLabel", "10.77.1.40"_ip, CellKind::AsPlanned,
                 "10.77.1.40: device Gate 4 (00 0E 0C 01 00 04, DORIX-100), as planned"},
        CellCase{"PlannedForDeviceElsewhere", "10.77.1.50"_ip, CellKind::Planned,
                 "10.77.1.50: planned for 00 0E 0C 01 00 05, now at 192.168.0.66"},
        CellCase{"DiffersModelOnOneLine", "10.77.1.60"_ip, CellKind::Differs,
                 "10.77.1.60: device 00 0E 0C 01 00 06 (DORIX\uFFFD100), differs: gateway 10.0.0.1 (planned "
                 "10.77.1.254)"},
        CellCase{"PlannedForMissing", "10.77.1.70"_ip, CellKind::Planned,
                 "10.77.1.70: planned for Spare (00 0E 0C 01 00 0A), missing"},
        CellCase{"DeviceOnlyTheHoldersName", "10.77.1.77"_ip, CellKind::Device, "10.77.1.77: device 00 0E 0C 01 00 07"},
        CellCase{"PlanKeepsItsAddress", "10.77.1.80"_ip, CellKind::AsPlanned,
                 "10.77.1.80: device 00 0E 0C 01 00 0C (DORIX-100), planned to keep this address"},
        CellCase{"PlanMovesIt", "10.77.1.90"_ip, CellKind::Device,
                 "10.77.1.90: device 00 0E 0C 01 00 0D (DORIX-100), planned to move to 10.77.1.91"},
        CellCase{"WhereItMoves", "10.77.1.91"_ip, CellKind::Planned,
                 "10.77.1.91: planned for 00 0E 0C 01 00 0D, now at 10.77.1.90"},
        CellCase{"NotInSite", "10.77.1.100"_ip, CellKind::Device,
                 "10.77.1.100: device 00 0E 0C 01 00 0F (DORIX-100), not in the site"},
        CellCase{"GatewayOfThePlan", "10.77.1.253"_ip, CellKind::Gateway,
                 "10.77.1.253: the gateway planned for 00 0E 0C 01 00 05"},
        CellCase{"AdapterGatewayThatAnswered", "10.77.1.254"_ip, CellKind::Gateway,
                 "10.77.1.254: the gateway of pc0, a host the computer has seen (52:54:00:00:00:fe)"},
        CellCase{"DeviceOnBroadcast", "10.77.1.255"_ip, CellKind::Clash,
                 "10.77.1.255: clash: the network's broadcast address, device 00 0E 0C 01 00 0E (DORIX-100)"}),
    test::CaseName{});

// An address off the network belongs to no /24 of the map, so BlockOf() gives nothing. Cell()
// still answers, with the kind Outside and a text that names the network.
TEST(NetworkMapTest, OtherNetworksHoldersAreNotOnIt) {
  const NetworkMap map(Everything());
  EXPECT_EQ(map.BlockCount(), 1);
  EXPECT_FALSE(map.BlockOf("10.77.2.1"_ip));
  EXPECT_EQ(map.Cell("10.77.2.1"_ip).kind, CellKind::Outside);
  EXPECT_EQ(map.Cell("10.77.2.1"_ip).text, "10.77.2.1: outside 10.77.1.0/24");
  // The broadcast address alone is no clash.
  NetworkMapInput in = Everything();
  // This takes off d15, and the next line then takes off the device on .255. With that device
  // gone, the cell is Broadcast rather than Clash.
  in.devices.pop_back();
  in.devices.erase(in.devices.end() - 1);
  EXPECT_EQ(NetworkMap(in).Cell("10.77.1.255"_ip).kind, CellKind::Broadcast);
}

// Networks other than a /24: the kind of chosen cells, the /24s and where the map starts.
struct ShapeCase {
  // Each case states the number of /24 pages, the page the map opens on, and the kinds of cells
  // picked at the edges of the network.
  const char* name;
  Ipv4Network network;
  int blocks;
  int home;  // the computer is at the network's first host + 1
  std::vector<std::pair<Ipv4Address, CellKind>> cells;
};
DORIX_PRINTS_NAME(ShapeCase)

class MapShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(MapShapeTest, ShowsTheNetworkOneSlash24AtATime) {
  const ShapeCase& c = GetParam();
  NetworkMapInput in;
  in.network = c.network;
  // Counting from the first host works for each shape. The /26 begins at .64, its first host is
  // .65 and the computer is .66. The /31 has .4 as its first host, which puts the computer on .5.
  const Ipv4Address computer(c.network.FirstHost().Number() + 1);
  in.holders = {{computer, "this computer's address (pc0)", std::nullopt, Kind::Computer}};
  const NetworkMap map(in);
  EXPECT_EQ(map.BlockCount(), c.blocks);
  EXPECT_EQ(map.HomeBlock(), c.home);
  EXPECT_EQ(map.Block(0).Text(), Ipv4Network::Slash24(c.network.Base()).Text());
  EXPECT_EQ(map.Block(c.blocks - 1).Text(), Ipv4Network::Slash24(c.network.Broadcast()).Text());
  for (const auto& [address, kind] : c.cells) {
    const auto block = map.BlockOf(address);
    if (kind == CellKind::Outside) {
      EXPECT_FALSE(block) << address.Text();
      EXPECT_EQ(map.Cell(address).kind, CellKind::Outside) << address.Text();
      // On the page of its /24 where the network has one.
      if (Ipv4Network::Slash24(address).Contains(c.network.Base())) {
        EXPECT_EQ(map.Page(0).cells[address.Octet(3)].kind, CellKind::Outside) << address.Text();
      }
      // An outside address has no block, so the checks below, which need one, are not for it.
      continue;
    }
    // Stops the test here because the next line dereferences the block.
    ASSERT_TRUE(block) << address.Text();
    const MapCell cell = map.Page(*block).cells[address.Octet(3)];
    EXPECT_EQ(cell.address, address);
    EXPECT_EQ(CellKindName(cell.kind), CellKindName(kind)) << cell.text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MapShapeTest,
                         testing::Values(ShapeCase{"Slash26",
                                                   {"10.77.1.64"_ip, "255.255.255.192"_ip},
                                                   1,
                                                   0,
                                                   {{"10.77.1.5"_ip, CellKind::Outside},
                                                    {"10.77.1.63"_ip, CellKind::Outside},
                                                    {"10.77.1.64"_ip, CellKind::Network},
                                                    {"10.77.1.65"_ip, CellKind::Free},
                                                    {"10.77.1.66"_ip, CellKind::Computer},
                                                    {"10.77.1.127"_ip, CellKind::Broadcast},
                                                    {"10.77.1.128"_ip, CellKind::Outside}}},
                                         // A /31 has no network or broadcast address: both are hosts.
                                         ShapeCase{"Slash31",
                                                   {"10.77.1.4"_ip, "255.255.255.254"_ip},
                                                   1,
                                                   0,
                                                   {{"10.77.1.4"_ip, CellKind::Free},
                                                    {"10.77.1.5"_ip, CellKind::Computer},
                                                    {"10.77.1.6"_ip, CellKind::Outside}}},
                                         ShapeCase{"Slash22",
                                                   {"10.77.2.9"_ip, "255.255.252.0"_ip},
                                                   4,
                                                   0,
                                                   {{"10.77.0.0"_ip, CellKind::Network},
                                                    {"10.77.0.2"_ip, CellKind::Computer},
                                                    // Alter refuses a last part of 0; 255 is a host of a /22.
                                                    {"10.77.1.0"_ip, CellKind::Reserved},
                                                    {"10.77.1.255"_ip, CellKind::Free},
                                                    {"10.77.3.255"_ip, CellKind::Broadcast},
                                                    {"10.77.4.1"_ip, CellKind::Outside}}},
                                         ShapeCase{"LinkLocal",
                                                   {"169.254.7.7"_ip, "255.255.0.0"_ip},
                                                   256,
                                                   0,
                                                   {{"169.254.0.5"_ip, CellKind::Reserved},
                                                    {"169.254.1.1"_ip, CellKind::Free},
                                                    {"169.254.255.7"_ip, CellKind::Reserved},
                                                    {"169.254.255.255"_ip, CellKind::Broadcast}}}),
                         test::CaseName{});

TEST(NetworkMapTest, LargerNetworkStartsWhereTheComputerIsAndKnowsWhereDevicesAre) {
  NetworkMapInput in;
  in.network = {"10.77.0.0"_ip, "255.255.252.0"_ip};
  in.holders = {{"10.77.2.1"_ip, "this computer's address (pc0)", std::nullopt, Kind::Computer}};
  // The device counts for two pages: page 1, where it is now, and page 3, where the plan puts it.
  // Page 2 holds the computer alone, so it is the home page but is not listed among the pages with
  // devices.
  MapDevice moving = At("00 0E 0C 01 00 01", "10.77.1.5"_ip);
  moving.planned = "10.77.3.9"_ip;
  in.devices = {moving};
  const NetworkMap map(in);
  EXPECT_EQ(map.HomeBlock(), 2);
  EXPECT_EQ(map.BlocksWithDevices(), (std::vector<int>{1, 3}));
  EXPECT_EQ(map.Page(3).block.Text(), "10.77.3.0/24");
  EXPECT_EQ(map.Page(3).cells[9].kind, CellKind::Planned);
  // Without the computer on it, the map starts at the first /24 with a device.
  in.holders.clear();
  // The device's present address is on page 1 and its planned one on page 3. The lower page is the
  // one the map opens on.
  EXPECT_EQ(NetworkMap(in).HomeBlock(), 1);
}

// Three factory devices heard on pc0 (10.77.1.21/24, gateway .254); a host at .25 in the
// neighbour table; another listed device at .26.
struct PlanFixture {
  // The listed devices are everything found, and the selected ones are those a plan is made for.
  // The holders come from the report, the listed devices and the neighbour table, so a plan made
  // with them also avoids devices that were not selected.
  InterfaceReport report;
  DeviceList listed;
  std::vector<AddressHolder> holders;
  DeviceList selected;

  PlanFixture() {
    const LocalAddress pc0{"pc0", 2, "10.77.1.21"_ip, "255.255.255.0"_ip, "10.77.1.254"_ip, {}};
    report.addresses = {pc0};
    // The number becomes the last byte of the hardware address, so the devices are 00 0E 0C 0A FF
    // 01 to 03. All three share the address 192.168.0.66.
    for (std::uint8_t i = 1; i <= 3; ++i) {
      Device d;
      d.record = test::Device(i, "192.168.0.66"_ip);
      d.heardOn = pc0;
      selected.push_back(d);
    }
    Device other;
    other.record = test::Device(9, "10.77.1.26"_ip);
    other.heardOn = pc0;
    // The selected devices come first, so listed[0] is the first of them and listed[3] is the one
    // at .26. The site map test picks its devices by these positions.
    listed = selected;
    listed.push_back(other);
    // Must come after the list is complete. Otherwise .26 would look free to the plan and to the
    // map.
    holders = AddressHolders(report, listed, {Neighbour{"10.77.1.25"_ip, Colon("52:54:00:12:34:56"), 2}});
  }
};

TEST(NetworkMapTest, PlanMapShowsWhereThePlanGoesAndWhatIsInTheWay) {
  PlanFixture f;
  PlanFields fields = PlanDefaults(f.selected, f.holders);
  // The plan starts just below the computer's own address so that it has to step over it. Three
  // devices from .20 get .20, .22 and .23, because .21 is the computer. The address .24 stays
  // free.
  fields.firstAddress = "10.77.1.20";
  const AddressPlan plan = MakePlan(f.selected, fields, f.holders);
  // The cells below mean nothing unless all three devices got an address.
  ASSERT_EQ(plan.PlannedCount(), 3u);
  const NetworkMap map(PlanMapInput(f.report.addresses[0].Network(), f.holders, f.listed, plan));
  const MapPage page = map.Page(map.HomeBlock());
  const std::vector<std::pair<int, CellKind>> expected{
      {20, CellKind::Planned}, {21, CellKind::Computer}, {22, CellKind::Planned}, {23, CellKind::Planned},
      {24, CellKind::Free},    {25, CellKind::Host},     {26, CellKind::Device},  {254, CellKind::Gateway}};
  // The message gives the cell's text, which says what the map saw on the address when the kind is
  // wrong.
  for (const auto& [octet, kind] : expected) {
    EXPECT_EQ(CellKindName(page.cells[octet].kind), CellKindName(kind)) << page.cells[octet].text.toStdString();
  }
  EXPECT_EQ(page.cells[22].text, "10.77.1.22: planned for 00 0E 0C 0A FF 02, now at 192.168.0.66");
  EXPECT_EQ(page.cells[26].text, "10.77.1.26: device 00 0E 0C 0A FF 09 (DORIX-100)");
}

// What the map calls free is what a click makes the plan's first address: the first device gets
// exactly that address. What it calls taken, the plan never gives.
TEST(NetworkMapTest, FreeCellsAreTheAddressesThePlanGives) {
  PlanFixture f;
  const PlanFields defaults = PlanDefaults(f.selected, f.holders);
  // A plan made from empty fields gives no address on this network, so the map shows what is taken
  // before planning. With a real plan, its own targets would be Planned and no longer count as
  // free.
  const AddressPlan none = MakePlan(f.selected, {}, f.holders);
  const NetworkMap map(PlanMapInput(f.report.addresses[0].Network(), f.holders, f.listed, none));
  int free = 0;
  for (const MapCell& cell : map.Page(0).cells) {
    // Makes a new plan for each of the 256 cells, with that cell as the first address. The other
    // fields keep their defaults, so the address is the one thing that varies.
    PlanFields fields = defaults;
    fields.firstAddress = AddressText(cell.address);
    // One device is enough and gives a plan of one row. With more devices, the later rows would
    // say nothing about the cell under test.
    const AddressPlan plan = MakePlan({f.selected.front()}, fields, f.holders);
    // Planned() is asked first because the settings are read through it. The address must also be
    // the very one asked for: a plan that stepped from a taken address to the next free one has
    // not given this cell.
    const bool given = plan.rows.front().Planned() && plan.rows.front().settings->address == cell.address;
    EXPECT_EQ(given, cell.kind == CellKind::Free)
        << cell.text.toStdString() << " / " << plan.rows.front().notPlanned.toStdString();
    // Counting guards against a map and a plan that agree by calling nothing free.
    free += cell.kind == CellKind::Free;
  }
  // That leaves 250 free cells. The four taken ones are .21, .254, .25 and .26.
  EXPECT_EQ(free, 256 - 2 - 4) << "all but the network's and broadcast address, the computer, the gateway, the "
                                  "host and the listed device";
}

// The first address and mask are as typed in the plan's fields, and may be empty or unreadable.
// With heard false, the first selected device was heard on no interface.
struct PlanNetworkCase {
  const char* name;
  const char* first;
  const char* mask;
  bool heard;
  const char* network;  // "" for none
};
DORIX_PRINTS_NAME(PlanNetworkCase)

class PlanNetworkTest : public testing::TestWithParam<PlanNetworkCase> {};

TEST_P(PlanNetworkTest, MapIsOfTheNetworkThePlanWalks) {
  const PlanNetworkCase& c = GetParam();
  PlanFixture f;
  // Clears the interface of the first device alone. The other two still have pc0, yet NothingKnown
  // expects no network, so it is the first device that counts.
  if (!c.heard) f.selected.front().heardOn.reset();
  PlanFields fields;
  fields.firstAddress = c.first;
  fields.mask = c.mask;
  const auto network = PlanNetwork(f.selected, fields);
  // No network is compared as an empty text, which lets one column of the table cover both
  // outcomes.
  EXPECT_EQ(network ? network->Text() : "", c.network);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PlanNetworkTest,
    testing::Values(PlanNetworkCase{"Defaults", "10.77.1.20", "255.255.255.0", true, "10.77.1.0/24"},
                    PlanNetworkCase{"Wider", "10.77.3.5", "255.255.252.0", true, "10.77.0.0/22"},
                    PlanNetworkCase{"NoFirstAddress", "", "255.255.0.0", true, "10.77.1.0/24"},
                    PlanNetworkCase{"DevicesOwnMask", "10.20.0.5", "", true, "10.20.0.0/24"},
                    PlanNetworkCase{"Unreadable", "10.77.1.x", "", true, "10.77.1.0/24"},
                    PlanNetworkCase{"MaskWithAHole", "10.20.0.5", "255.0.255.0", true, "10.77.1.0/24"},
                    PlanNetworkCase{"NothingKnown", "", "", false, ""},
                    PlanNetworkCase{"NotHeard", "10.20.0.5", "255.255.0.0", false, "10.20.0.0/16"}),
    test::CaseName{});

TEST(NetworkMapTest, SiteMapShowsEachDeviceByItsState) {
  PlanFixture f;
  Site site;
  // The device found at .26, planned for that address, so it is as planned.
  SiteDevice asPlanned{f.listed[3].Mac(), "Door", {}, {}, std::nullopt};
  asPlanned.planned.address = "10.77.1.26"_ip;
  // Found at the factory address but planned for .30, with .1 as its gateway. On this network it
  // shows as a plan and a planned gateway, not as a device.
  SiteDevice differs{f.listed[0].Mac(), "Gate", {}, {}, std::nullopt};
  differs.planned.address = "10.77.1.30"_ip;
  differs.planned.gateway = "10.77.1.1"_ip;
  // No listed device has this hardware address, which makes it missing.
  SiteDevice missing{Mac("00 0E 0C 0A FF 44"), "Spare", {}, {}, std::nullopt};
  missing.planned.address = "10.77.1.40"_ip;
  site.devices = {asPlanned, differs, missing};
  // Rows come from both sides: site devices that were not found are missing, and found devices
  // that the site does not name are "not in the site". The checks below need both.
  const std::vector<SiteRow> rows = SiteRows(site, f.listed);
  NetworkMapInput in = SiteMapInput(f.report.addresses[0].Network(), f.holders, rows);
  const NetworkMap map(in);
  EXPECT_EQ(map.Cell("10.77.1.26"_ip).text, "10.77.1.26: device Door (00 0E 0C 0A FF 09, DORIX-100), as planned");
  EXPECT_EQ(map.Cell("10.77.1.26"_ip).kind, CellKind::AsPlanned);
  EXPECT_EQ(map.Cell("10.77.1.30"_ip).text, "10.77.1.30: planned for Gate (00 0E 0C 0A FF 01), now at 192.168.0.66");
  EXPECT_EQ(map.Cell("10.77.1.40"_ip).text, "10.77.1.40: planned for Spare (00 0E 0C 0A FF 44), missing");
  EXPECT_EQ(map.Cell("10.77.1.1"_ip).text, "10.77.1.1: the gateway planned for Gate (00 0E 0C 0A FF 01)");
  EXPECT_EQ(map.Cell("10.77.1.1"_ip).kind, CellKind::Gateway);
  // The differing device itself is at the factory address, on another network's map.
  const NetworkMap factory(SiteMapInput({"192.168.0.1"_ip, "255.255.255.0"_ip}, f.holders, rows));
  // A clash outranks the state of a single device, so the kind is Clash and not Differs. The state
  // is not lost, since the text still gives it for each device on the address, as the next two
  // checks show.
  EXPECT_EQ(factory.Cell("192.168.0.66"_ip).kind, CellKind::Clash) << "three devices on one address";
  EXPECT_TRUE(factory.Cell("192.168.0.66"_ip).text.contains("device Gate (00 0E 0C 0A FF 01, DORIX-100), differs: "))
      << factory.Cell("192.168.0.66"_ip).text.toStdString();
  EXPECT_TRUE(factory.Cell("192.168.0.66"_ip).text.contains("device 00 0E 0C 0A FF 02 (DORIX-100), not in the site"));
}

// Checks which networks the Site view can offer a map of, and their order: the interface's first,
// then those of found devices it does not hold, then that of a planned device which was not found.
TEST(NetworkMapTest, NetworksOfSiteAreTheInterfacesThenTheDevicesOwn) {
  const LocalAddress pc0{"pc0", 2, "10.77.1.1"_ip, "255.255.255.0"_ip, {}, {}};
  DeviceList found(4);
  found[0].record = test::Device(1, "10.77.1.20"_ip);
  found[0].heardOn = pc0;
  found[1].record = test::Device(2, "192.168.0.66"_ip);  // a factory device pc0 heard by broadcast
  found[1].heardOn = pc0;
  // Heard on no interface, so its own address and mask are all there is to go by.
  found[2].record = test::Device(3, "172.16.5.5"_ip);
  found[2].record.mask = "255.0.255.0"_ip;  // a mask with a hole
  found[3].record = test::Device(4, "10.77.1.99"_ip);
  found[3].record.mask = "255.255.0.0"_ip;  // its own mask is wider, the interface's network holds it
  found[3].heardOn = pc0;
  Site site;
  // Not among the found devices, so its network can come from nothing but the plan.
  SiteDevice elsewhere{Mac("00 0E 0C 0A FF 44"), "Far", {}, {}, std::nullopt};
  elsewhere.planned.address = "10.20.3.5"_ip;
  elsewhere.planned.mask = "255.255.0.0"_ip;
  SiteDevice moving{found[1].Mac(), "Moving", {}, {}, std::nullopt};
  moving.planned.address = "10.77.1.30"_ip;
  site.devices = {elsewhere, moving};
  std::vector<std::string> texts;
  for (const Ipv4Network& n : NetworksOfSite(SiteRows(site, found))) texts.push_back(n.Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"10.77.1.0/24", "192.168.0.0/24", "172.16.5.0/24", "10.20.0.0/16"}));
}

}  // namespace
}  // namespace dorix
