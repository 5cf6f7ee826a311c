// The one reader of each setting and the one comparison of settings: every text that a window
// field, a CSV cell, a site file or an option holds is read by these, with these rules.
#include <gtest/gtest.h>

#include "devices/Settings.h"
#include "tests/Bytes.h"

namespace dorix {
namespace {

struct ReadCase {
  const char* name;
  Setting setting;
  QString text;
  // What it reads as, as the table writes it; empty when it is refused.
  const char* value;
  // A part of why it is refused; empty when it reads.
  const char* refused = "";
};
DORIX_PRINTS_NAME(ReadCase)

class SettingReaderTest : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingReaderTest, ReadsOrRefusesByItsSettingsOneRule) {
  const ReadCase& c = GetParam();
  const Reading<PlannedSettings> r = ReadSetting(c.setting, c.text);
  if (*c.value) {
    ASSERT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(SettingText(*r.value, c.setting), QString::fromUtf8(c.value));
    // Only the setting read is set.
    PlannedSettings only = *r.value;
    EXPECT_FALSE(only.Empty());
    EXPECT_EQ(CompareSettings(only, only).size(), 0u);
  } else {
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.refused))) << r.error.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingReaderTest,
    testing::Values(
        ReadCase{"Address", Setting::Address, "10.77.1.20", "10.77.1.20"},
        ReadCase{"AddressLeadingZerosAreDecimal", Setting::Address, "010.077.001.020", "10.77.1.20"},
        ReadCase{"AddressOfThreeParts", Setting::Address, "10.77.1", "", "is not an address such as 10.77.1.20"},
        ReadCase{"AddressPartOver255", Setting::Address, "10.77.1.256", "", "is not an address"},
        ReadCase{"AddressWithBlanks", Setting::Address, " 10.77.1.20", "", "is not an address"},
        ReadCase{"AddressOfFullWidthDigits", Setting::Address, QString::fromUtf8("１０.77.1.20"), "", "not an address"},
        ReadCase{"AddressEndingInZero", Setting::Address, "10.77.1.0", "", "cannot have 0 as its first or last part"},
        ReadCase{"AddressBeginningWithZero", Setting::Address, "0.77.1.20", "", "cannot have 0 as its first"},
        ReadCase{"Mask", Setting::Mask, "255.255.255.0", "255.255.255.0"},
        ReadCase{"MaskOfEightBits", Setting::Mask, "255.0.0.0", "255.0.0.0"},
        ReadCase{"MaskAllOnes", Setting::Mask, "255.255.255.255", "255.255.255.255"},
        ReadCase{"MaskWithAHole", Setting::Mask, "255.0.255.0", "", "is not contiguous"},
        ReadCase{"MaskOfOnesAfterZeros", Setting::Mask, "0.255.255.255", "", "cannot have 0 as its first part"},
        ReadCase{"MaskZero", Setting::Mask, "0.0.0.0", "", "cannot have 0 as its first part"},
        ReadCase{"Gateway", Setting::Gateway, "10.77.1.1", "10.77.1.1"},
        ReadCase{"GatewayNone", Setting::Gateway, "0.0.0.0", "0.0.0.0"},
        ReadCase{"GatewayEndingInZeroIsAHostOfALargerNetwork", Setting::Gateway, "10.0.1.0", "10.0.1.0"},
        ReadCase{"GatewayBeginningWithZero", Setting::Gateway, "0.0.0.1", "", "cannot begin with 0"},
        ReadCase{"SoftwareIpAddress", Setting::SoftwareIp, "10.77.1.5", "10.77.1.5"},
        ReadCase{"SoftwareIpName", Setting::SoftwareIp, "server.example", "server.example"},
        ReadCase{"SoftwareIpLatin1", Setting::SoftwareIp, QString::fromLatin1("h\xF4te"), "h\xC3\xB4te"},
        ReadCase{"SoftwareIpOf64", Setting::SoftwareIp, QString(64, 'a'),
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        ReadCase{"SoftwareIpOf65", Setting::SoftwareIp, QString(65, 'a'), "", "can hold at most 64 characters"},
        // Omega is in no 8-bit set a device text is read in (Latin-1, nor Windows-1252, which has €).
        ReadCase{"SoftwareIpBeyondTheDevicesSet", Setting::SoftwareIp, QString::fromUtf8("\xCE\xA9"), "",
                 "holds a character the device cannot store"},
        ReadCase{"SoftwareIpWithANul", Setting::SoftwareIp, QString("a") + QChar(0) + "b", "", "NUL"},
        ReadCase{"Port", Setting::SoftwarePort, "5051", "5051"}, ReadCase{"PortZero", Setting::SoftwarePort, "0", "0"},
        ReadCase{"PortTop", Setting::SoftwarePort, "65535", "65535"},
        // The one number reader is the window's: blanks before it, a sign, hexadecimal after 0x.
        ReadCase{"PortInHex", Setting::SoftwarePort, "0x13BB", "5051"},
        ReadCase{"PortWithASign", Setting::SoftwarePort, "+80", "80"},
        ReadCase{"PortAfterBlanks", Setting::SoftwarePort, "  80", "80"},
        ReadCase{"PortBeforeBlanks", Setting::SoftwarePort, "80 ", "", "must be a number from 0 to 65535"},
        ReadCase{"PortPastTheTop", Setting::SoftwarePort, "65536", "", "must be a number from 0 to 65535"},
        ReadCase{"PortNegative", Setting::SoftwarePort, "-1", "", "must be a number"},
        ReadCase{"PortOfLetters", Setting::SoftwarePort, "http", "", "must be a number"},
        ReadCase{"PortPastAnInt", Setting::SoftwarePort, "99999999999", "", "must be a number"},
        ReadCase{"TerminalId", Setting::TerminalId, "201", "201"},
        ReadCase{"TerminalIdPastTheTop", Setting::TerminalId, "70000", "", "must be a number from 0 to 65535"},
        ReadCase{"EmptyAddress", Setting::Address, "", "", "is not an address"},
        ReadCase{"EmptyPort", Setting::SoftwarePort, "", "", "must be a number"}),
    test::CaseName());

TEST(RestartWaitReaderTest, TakesSecondsFromZeroToTenMinutes) {
  EXPECT_EQ(ReadRestartWait("0").value, 0);
  EXPECT_EQ(ReadRestartWait("600").value, 600);
  EXPECT_FALSE(ReadRestartWait("601"));
  EXPECT_FALSE(ReadRestartWait("-1"));
  EXPECT_FALSE(ReadRestartWait("5s"));
}

// The comparison is on values, whoever calls it and in whichever words.
TEST(CompareSettingsTest, NamesOnlyTheSettingsWantedThatDifferInTheCallersWords) {
  DeviceRecord found;
  found.address = Ipv4Address(10, 77, 1, 20);
  found.mask = Ipv4Address(255, 255, 255, 0);
  found.gateway = Ipv4Address(10, 77, 1, 1);
  found.softwareIp = "10.77.1.5";
  found.softwarePort = 5051;
  found.terminalId = 7;
  PlannedSettings planned;
  planned.gateway = Ipv4Address(10, 77, 1, 254);
  planned.softwarePort = 5051;  // as found
  planned.terminalId = 8;
  EXPECT_EQ(DifferenceTexts(CompareSettings(planned, SettingsOf(found)), "planned"),
            (QStringList{"gateway 10.77.1.1 (planned 10.77.1.254)", "Terminal ID 7 (planned 8)"}));
  EXPECT_EQ(DifferenceTexts(CompareSettings(planned, SettingsOf(found)), "was"),
            (QStringList{"gateway 10.77.1.1 (was 10.77.1.254)", "Terminal ID 7 (was 8)"}));
  EXPECT_TRUE(CompareSettings({}, SettingsOf(found)).empty());  // nothing planned: nothing differs
  // All six against all six: a device as it is is as it would be sent.
  EXPECT_TRUE(CompareSettings(SettingsOf(found), SettingsOf(found)).empty());
  DeviceRecord other = found;
  other.softwareIp = "10.77.1.6";
  EXPECT_EQ(DifferenceTexts(CompareSettings(SettingsOf(found), SettingsOf(other)), "planned"),
            QStringList{"Software IP 10.77.1.6 (planned 10.77.1.5)"});
}

}  // namespace
}  // namespace dorix
