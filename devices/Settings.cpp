#include "devices/Settings.h"

#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "protocol/Wire.h"

namespace dorix {
namespace {

QString Dotted(Ipv4Address a) { return QString::fromStdString(a.Text()); }

std::optional<QString> AddressRule(Ipv4Address a) {
  if (a.Octet(0) == 0 || a.Octet(3) == 0) return QStringLiteral("cannot have 0 as its first or last part");
  return std::nullopt;
}

std::optional<QString> GatewayRule(Ipv4Address g) {
  if (g.Octet(0) == 0 && !g.IsUnspecified()) {
    return QStringLiteral("cannot begin with 0 (0.0.0.0 leaves the gateway as it is)");
  }
  return std::nullopt;
}

template <class T>
Reading<T> Refused(const QString& why) {
  return {std::nullopt, why};
}

Reading<Ipv4Address> ReadDotted(const QString& text, const char* example, std::optional<QString> (*rule)(Ipv4Address)) {
  const auto a = ReadTypedAddress(text);
  if (!a) return Refused<Ipv4Address>(QStringLiteral("is not an address such as %1").arg(QLatin1String(example)));
  if (const auto why = rule(*a)) return Refused<Ipv4Address>(*why);
  return {a, {}};
}

Reading<std::uint16_t> Read16(const QString& text) {
  const auto n = ReadInteger(text);
  if (!n || *n < 0 || *n > 65535) return Refused<std::uint16_t>(QStringLiteral("must be a number from 0 to 65535"));
  return {static_cast<std::uint16_t>(*n), {}};
}

}  // namespace

QString SettingName(Setting setting) {
  switch (setting) {
    case Setting::Address: return QStringLiteral("address");
    case Setting::Mask: return QStringLiteral("mask");
    case Setting::Gateway: return QStringLiteral("gateway");
    case Setting::SoftwareIp: return QStringLiteral("Software IP");
    case Setting::SoftwarePort: return QStringLiteral("Software Port");
    case Setting::TerminalId: return QStringLiteral("Terminal ID");
  }
  return {};
}

PlannedSettings SettingsOf(const DeviceRecord& r) {
  return {r.address, r.mask, r.gateway, r.softwareIp, r.softwarePort, r.terminalId};
}

PlannedSettings SettingsOf(const AlterSettings& s) {
  return {s.address, s.mask, s.gateway, s.softwareIp, s.softwarePort, s.terminalId};
}

QString SettingText(const PlannedSettings& s, Setting setting) {
  switch (setting) {
    case Setting::Address: return s.address ? Dotted(*s.address) : QString();
    case Setting::Mask: return s.mask ? Dotted(*s.mask) : QString();
    case Setting::Gateway: return s.gateway ? Dotted(*s.gateway) : QString();
    case Setting::SoftwareIp: return s.softwareIp ? DeviceText(*s.softwareIp) : QString();
    case Setting::SoftwarePort: return s.softwarePort ? QString::number(*s.softwarePort) : QString();
    case Setting::TerminalId: return s.terminalId ? QString::number(*s.terminalId) : QString();
  }
  return {};
}

std::optional<QString> MaskProblem(Ipv4Address mask) {
  if (mask.Octet(0) == 0) return QStringLiteral("cannot have 0 as its first part");
  if (!mask.PrefixLength()) return QStringLiteral("is not contiguous (a mask is ones, then zeros)");
  return std::nullopt;
}

std::optional<QString> SoftwareIpProblem(const std::string& bytes) {
  if (bytes.size() > wire::alter::kSoftwareIpWidth) {
    return QStringLiteral("can hold at most %1 characters").arg(wire::alter::kSoftwareIpWidth);
  }
  if (bytes.find('\0') != std::string::npos) return QStringLiteral("cannot hold a NUL character");
  return std::nullopt;
}

Reading<Ipv4Address> ReadAddress(const QString& text) { return ReadDotted(text, "10.77.1.20", AddressRule); }

Reading<Ipv4Address> ReadMask(const QString& text) { return ReadDotted(text, "255.255.255.0", MaskProblem); }

Reading<Ipv4Address> ReadGateway(const QString& text) { return ReadDotted(text, "10.77.1.1", GatewayRule); }

Reading<std::string> ReadSoftwareIp(const QString& text) {
  const auto bytes = DeviceBytes(text);
  if (!bytes) {
    return Refused<std::string>(
        QStringLiteral("holds a character the device cannot store (only Latin-1 characters can be sent)"));
  }
  if (const auto why = SoftwareIpProblem(*bytes)) return Refused<std::string>(*why);
  return {bytes, {}};
}

Reading<std::uint16_t> ReadSoftwarePort(const QString& text) { return Read16(text); }

Reading<std::uint16_t> ReadTerminalId(const QString& text) { return Read16(text); }

Reading<int> ReadRestartWait(const QString& text) {
  const auto n = ReadInteger(text);
  if (!n || *n < 0 || *n > kMaxRestartWaitSeconds) {
    return Refused<int>(QStringLiteral("must be a number of seconds from 0 to %1").arg(kMaxRestartWaitSeconds));
  }
  return {n, {}};
}

Reading<PlannedSettings> ReadSetting(Setting setting, const QString& text) {
  PlannedSettings s;
  QString error;
  const auto take = [&](auto reading, auto& into) {
    if (reading) {
      into = *reading.value;
    } else {
      error = reading.error;
    }
  };
  switch (setting) {
    case Setting::Address: take(ReadAddress(text), s.address); break;
    case Setting::Mask: take(ReadMask(text), s.mask); break;
    case Setting::Gateway: take(ReadGateway(text), s.gateway); break;
    case Setting::SoftwareIp: take(ReadSoftwareIp(text), s.softwareIp); break;
    case Setting::SoftwarePort: take(ReadSoftwarePort(text), s.softwarePort); break;
    case Setting::TerminalId: take(ReadTerminalId(text), s.terminalId); break;
  }
  if (!error.isEmpty()) return {std::nullopt, error};
  return {s, {}};
}

std::vector<SettingDifference> CompareSettings(const PlannedSettings& wanted, const PlannedSettings& found) {
  std::vector<SettingDifference> out;
  const auto compare = [&](Setting setting, bool named, bool equal) {
    if (named && !equal) out.push_back({setting, SettingText(found, setting), SettingText(wanted, setting)});
  };
  compare(Setting::Address, wanted.address.has_value(), wanted.address == found.address);
  compare(Setting::Mask, wanted.mask.has_value(), wanted.mask == found.mask);
  compare(Setting::Gateway, wanted.gateway.has_value(), wanted.gateway == found.gateway);
  compare(Setting::SoftwareIp, wanted.softwareIp.has_value(), wanted.softwareIp == found.softwareIp);
  compare(Setting::SoftwarePort, wanted.softwarePort.has_value(), wanted.softwarePort == found.softwarePort);
  compare(Setting::TerminalId, wanted.terminalId.has_value(), wanted.terminalId == found.terminalId);
  return out;
}

QStringList DifferenceTexts(const std::vector<SettingDifference>& differences, const QString& word) {
  QStringList texts;
  for (const SettingDifference& d : differences) {
    texts << QStringLiteral("%1 %2 (%3 %4)").arg(SettingName(d.setting), d.is, word, d.shouldBe);
  }
  return texts;
}

}  // namespace dorix
