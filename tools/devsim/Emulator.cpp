#include "tools/devsim/Emulator.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "protocol/Messages.h"

namespace dorix::devsim {
namespace {

bool ParseIpv4(const std::string& text, Ipv4Address& out) {
  const auto address = Ipv4Address::Read(text);
  if (address) out = *address;
  return address.has_value();
}

bool ParseMac(const std::string& text, MacAddress& out) {
  const auto mac = MacAddress::Read(text);
  if (mac) out = *mac;
  return mac.has_value();
}

// Takes decimal digits alone, 0 included: "80x", "-1" and an empty text fail, and 70000 is read
// into a wider number first so that it is refused and not cut to 4464. On failure out keeps its
// value. The tid and repeat keys use it too, for the same 16-bit range.
bool ParsePort(const std::string& text, std::uint16_t& out) {
  unsigned v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v > 65535) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

std::optional<EmulatedDevice> ParseDevice(const std::string& description, std::string& error) {
  EmulatedDevice dev;
  DeviceRecord& r = dev.record;
  r.modelName = "DORIX-SIM";
  r.mask = {255, 255, 255, 0};
  r.webPort = 80;
  r.softwarePort = 5051;
  bool haveMac = false;
  std::istringstream in(description);
  std::string item;
  // Defaults are set above, so a key replaces one and a repeated key replaces the earlier value.
  // An empty item, as in "mac=...,,tid=7", is refused as an unknown key, while a single comma at
  // the end adds no item.
  while (std::getline(in, item, ',')) {
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    bool ok = true;
    if (key == "mac") {
      ok = haveMac = ParseMac(value, r.mac);
    } else if (key == "model") {
      ok = value.size() <= wire::record::kModelNameWidth;
      r.modelName = value;
    } else if (key == "ip") {
      ok = ParseIpv4(value, r.address);
    } else if (key == "mask") {
      ok = ParseIpv4(value, r.mask);
    } else if (key == "gw") {
      ok = ParseIpv4(value, r.gateway);
    } else if (key == "web") {
      ok = ParsePort(value, r.webPort);
    } else if (key == "sport") {
      ok = ParsePort(value, r.softwarePort);
    } else if (key == "tid") {
      ok = ParsePort(value, r.terminalId);
    } else if (key == "sip") {
      ok = value.size() <= wire::record::kSoftwareIpWidth;
      r.softwareIp = value;
    } else if (key == "refuse") {
      dev.refuse = true;
    } else if (key == "silent") {
      dev.silent = true;
    } else if (key == "broadcast") {
      dev.broadcast = true;
    } else if (key == "restart") {
      long long ms = -1;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
      // The upper limit, 1000 days in milliseconds, keeps the later sum with the clock far from
      // overflow.
      ok = ec == std::errc() && end == value.data() + value.size() && ms >= 0 && ms <= 86'400'000'000LL;
      dev.restartMs = ms;
    } else if (key == "ignore") {
      dev.ignore = true;
    } else if (key == "lag") {
      dev.lag = true;
    } else if (key == "applies") {
      Ipv4Address other;
      ok = ParseIpv4(value, other);
      dev.appliesAddress = other;
    } else if (key == "repeat") {
      std::uint16_t n = 0;
      ok = ParsePort(value, n) && n >= 1;
      dev.repeat = n;
    } else {
      error = "unknown key '" + key + "'";
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for '" + key + "': '" + value + "'";
      return std::nullopt;
    }
  }
  if (!haveMac) {
    error = "a device needs mac=";
    return std::nullopt;
  }
  return dev;
}

std::vector<EmulatedDevice> GenerateDevices(int count, Ipv4Address first, std::array<std::uint8_t, 3> macPrefix) {
  std::vector<EmulatedDevice> devices;
  std::uint32_t ip = first.Number();
  for (int i = 1; i <= count; ++i, ++ip) {
    EmulatedDevice d;
    DeviceRecord& r = d.record;
    r.modelName = "DORIX-SIM";
    r.address = Ipv4Address(ip);
    r.mask = {255, 255, 255, 0};
    r.gateway = Ipv4Address((ip & 0xFFFFFF00u) | 1);
    r.mac = {macPrefix[0],
             macPrefix[1],
             macPrefix[2],
             static_cast<std::uint8_t>(i >> 16),
             static_cast<std::uint8_t>(i >> 8),
             static_cast<std::uint8_t>(i)};
    r.webPort = 80;
    r.softwarePort = 5051;
    r.softwareIp = "0.0.0.0";
    r.terminalId = static_cast<std::uint16_t>(i);
    devices.push_back(d);
  }
  return devices;
}

std::vector<Answer> Emulator::Handle(const std::vector<std::uint8_t>& request) {
  if (IsSearchRequest(request)) return AnswerSearch();
  if (const auto change = ReadAlterRequest(request)) return AnswerAlter(*change);
  return {};
}

bool Emulator::Lost() { return loss_ > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(random_) < loss_; }

std::vector<Answer> Emulator::AnswerSearch() {
  std::vector<Answer> out;
  for (EmulatedDevice& d : devices_) {
    if (Restarting(d) || Lost()) continue;  // this device missed the request
    // The old settings are used up by the first search the device hears, even if every copy of its
    // answer is then lost.
    const auto rec = WriteDeviceRecord(d.lagging.value_or(d.record));
    d.lagging.reset();
    for (int copy = 0; copy < d.repeat; ++copy) {
      if (Lost()) continue;  // this answer was lost on its way
      // Two records share a datagram only when they would leave the same way.
      const bool pairs = paired_ && !out.empty() && out.back().bytes.size() == wire::record::kSize &&
                         out.back().broadcast == d.broadcast && (!d.broadcast || out.back().from == d.record.address);
      // A last datagram of exactly one record has room for a second; once filled it no longer
      // matches. Three paired devices answering directly thus give 1024 and 512 bytes, and with
      // repeat=2 a device's two copies can share a datagram.
      if (pairs) {
        out.back().bytes.insert(out.back().bytes.end(), rec.begin(), rec.end());
      } else {
        out.push_back(Answer{{rec.begin(), rec.end()}, d.broadcast, d.record.address});
      }
    }
  }
  return out;
}

std::vector<Answer> Emulator::AnswerAlter(const AlterContent& change) {
  // Every device with the MAC hears the change: two that share one both take it.
  std::vector<Answer> out;
  for (EmulatedDevice& d : devices_) {
    if (d.record.mac != change.mac) continue;
    auto answer = AnswerAlter(d, change);
    out.insert(out.end(), answer.begin(), answer.end());
  }
  return out;
}

// The order of the checks matters: refuse wins over ignore, and both return before the record is
// touched, so neither starts a restart nor keeps old settings for lag. With restart=2000, a change
// applied at clock 5000 keeps the device quiet through 6999; it can answer again at 7000.
std::vector<Answer> Emulator::AnswerAlter(EmulatedDevice& device, const AlterContent& change) {
  const auto dev = &device;
  if (Restarting(*dev) || Lost()) return {};  // it never heard the change
  // The answer leaves as the device's search answers do, from its address before the change.
  Answer answer{{}, dev->broadcast, dev->record.address};
  if (dev->refuse) {
    const auto refused = AlterReply(false);
    answer.bytes.assign(refused.begin(), refused.end());
    return {answer};
  }
  if (dev->ignore) {
    const auto accepted = AlterReply(true);
    answer.bytes.assign(accepted.begin(), accepted.end());
    return {answer};
  }
  DeviceRecord& r = dev->record;
  // Once a copy of the change has been applied, r holds the new settings, so a further copy must
  // not replace the record kept here.
  if (dev->lag && !dev->lagging) dev->lagging = r;  // the settings from before the first copy
  r.address = dev->appliesAddress.value_or(change.address);
  r.mask = change.mask;
  // A change without this part leaves these four settings as they were. Model name, MAC and web
  // port stay the same in either case.
  if (change.full) {
    r.gateway = change.full->gateway;
    r.softwarePort = change.full->softwarePort;
    r.softwareIp = change.full->softwareIp;
    r.terminalId = change.full->terminalId;
  }
  // The answer leaves before the restart.
  if (dev->restartMs > 0) dev->silentUntilMs = nowMs_() + dev->restartMs;
  if (dev->silent || Lost()) return {};  // applied; the answer is not sent, or lost
  const auto accepted = AlterReply(true);
  answer.bytes.assign(accepted.begin(), accepted.end());
  return {answer};
}

std::vector<std::uint8_t> Junk(std::size_t length, std::uint32_t seed) {
  std::vector<std::uint8_t> d(length);
  // An xorshift generator started from seed and length: the same pair gives the same bytes on
  // every run.
  std::uint32_t x = seed * 2654435761u + static_cast<std::uint32_t>(length) + 1;
  for (auto& b : d) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  // Odd lengths carry the accepted command and even ones the refused, so 512 is a refusal and 1025
  // an acceptance. The test also keeps an empty buffer from being indexed.
  if (length == wire::record::kSize || length >= wire::kLookedAt) {
    d[wire::kCommandOffset] = length % 2 ? wire::kCmdAccepted : wire::kCmdRefused;
  }
  return d;
}

// Two digits a byte, high half first and no separators: 0x0E becomes "0E".
std::string Hex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    s += kHex[data[i] >> 4];
    s += kHex[data[i] & 0xF];
  }
  return s;
}

}  // namespace dorix::devsim
