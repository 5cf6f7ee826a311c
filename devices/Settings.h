// The six settings a change carries (address, mask, gateway, Software IP, Software Port,
// Terminal ID) as values: each read from text by one reader with one rule, wherever the text
// comes from (the window's fields, "Assign addresses", a CSV plan, the site file, the command
// line), and compared as values, each caller choosing its words.
//
// | Setting       | Read from text                                   | Rule                                   |
// |---------------|--------------------------------------------------|----------------------------------------|
// | address       | four decimal parts 0 to 255 joined by "."        | its first and last part not 0           |
// | mask          | the same                                         | contiguous, its first part not 0        |
// | gateway       | the same; 0.0.0.0 is none (the device keeps its) | its first part 0 only in 0.0.0.0        |
// | Software IP   | any text                                         | at most 64 bytes of the devices' set, no NUL |
// | Software Port | the one number reader (ReadInteger)              | 0 to 65535                              |
// | Terminal ID   | the one number reader                            | 0 to 65535                              |
// | restart wait  | the one number reader                            | 0 to 600 seconds                        |
//
// The edit panel gives the address, mask and gateway as four fields of one number each (read
// by the one number reader); the rules are the same. What an empty text means is the caller's:
// Alter sends an empty Software IP, the plans keep the device's own value.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Datagram.h"
#include "protocol/Ipv4.h"
#include "protocol/Messages.h"

namespace dorix {

enum class Setting { Address, Mask, Gateway, SoftwareIp, SoftwarePort, TerminalId };
inline constexpr std::array<Setting, 6> kSettings = {Setting::Address,    Setting::Mask,         Setting::Gateway,
                                                     Setting::SoftwareIp, Setting::SoftwarePort, Setting::TerminalId};

// As messages name it: "address", "mask", "gateway", "Software IP", "Software Port", "Terminal ID".
QString SettingName(Setting setting);

// Settings, any of which may be absent: what a plan says of a device (absent: the device keeps
// its own), or all six as a device has them or a change sends them.
struct PlannedSettings {
  std::optional<Ipv4Address> address;
  std::optional<Ipv4Address> mask;
  std::optional<Ipv4Address> gateway;
  std::optional<std::string> softwareIp;  // bytes of the devices' character set
  std::optional<std::uint16_t> softwarePort;
  std::optional<std::uint16_t> terminalId;

  bool Empty() const { return !address && !mask && !gateway && !softwareIp && !softwarePort && !terminalId; }
  bool operator==(const PlannedSettings&) const = default;
};

// All six, as a device answered them, or as a change sends them.
PlannedSettings SettingsOf(const DeviceRecord& record);
PlannedSettings SettingsOf(const AlterSettings& sent);
// A setting's value as the table writes it; empty when absent.
QString SettingText(const PlannedSettings& settings, Setting setting);

// A value read from text, or why not: a sentence to follow the field's name ("is not an
// address such as 10.77.1.20").
template <class T>
struct Reading {
  std::optional<T> value;
  QString error;

  explicit operator bool() const { return value.has_value(); }
};

// The readers, one per setting; each takes the text as it was typed or read (empty text is
// refused: the caller says what empty means).
Reading<Ipv4Address> ReadAddress(const QString& text);
Reading<Ipv4Address> ReadMask(const QString& text);
Reading<Ipv4Address> ReadGateway(const QString& text);
Reading<std::string> ReadSoftwareIp(const QString& text);
Reading<std::uint16_t> ReadSoftwarePort(const QString& text);
Reading<std::uint16_t> ReadTerminalId(const QString& text);
Reading<int> ReadRestartWait(const QString& text);
// The setting named, as text: what a CSV cell, a site file value or an option holds.
Reading<PlannedSettings> ReadSetting(Setting setting, const QString& text);

// The rules on values that came another way (a JSON number, the panel's fields): the reason a
// value breaks its setting's rule, in the readers' words; nothing when it keeps it.
std::optional<QString> MaskProblem(Ipv4Address mask);
std::optional<QString> SoftwareIpProblem(const std::string& bytes);

inline constexpr int kDefaultRestartWaitSeconds = 5;  // as the window's own message asks
inline constexpr int kMaxRestartWaitSeconds = 600;

// One setting that differs: what it is, and what it should be.
struct SettingDifference {
  Setting setting;
  QString is;        // as found, answered or now
  QString shouldBe;  // as planned, sent or before
};
// The settings `wanted` names whose values `found` does not have, in the settings' order.
std::vector<SettingDifference> CompareSettings(const PlannedSettings& wanted, const PlannedSettings& found);
// "gateway 10.0.0.1 (planned 10.0.0.254)", one per difference; `word` says what the second value
// is: "planned", "was".
QStringList DifferenceTexts(const std::vector<SettingDifference>& differences, const QString& word);

}  // namespace dorix
