/*
 * Turns dorix-devsim's arguments into an Options value or a one-line error. ParseOptions goes
 * through them once from left to right and stops at the first fault, returning no options at all.
 * A single option given twice keeps its last value, while devices add up. Generated devices are
 * made only after the loop, so --count, --first and --mac-prefix work in any order.
 */
#include "tools/devsim/Options.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>

namespace dorix::devsim {

// The defaults named in this text are written by hand, while the values themselves are set in
// Options; change both together.
const char kUsage[] =
    "usage: dorix-devsim [options]\n"
    "  --device DEVICE   one emulated device, e.g.\n"
    "                    mac=00:0E:0C:0A:FF:01,model=DORIX-100,ip=10.0.0.5,mask=255.255.255.0,\n"
    "                    gw=10.0.0.1,web=80,sport=5051,sip=10.0.0.200,tid=7\n"
    "                    [,refuse][,silent][,broadcast][,repeat=N][,restart=MS][,ignore]\n"
    "                    [,applies=A.B.C.D][,lag]\n"
    "                    refuse: refuses address changes; silent: applies them without an\n"
    "                    answer; broadcast: answers to 255.255.255.255 at the requester's port;\n"
    "                    repeat: sends each search answer N times; restart: silent for MS\n"
    "                    milliseconds after a change it applies; ignore: accepts changes and\n"
    "                    keeps its settings; applies: takes address A instead of the one sent;\n"
    "                    lag: answers the first search after a change with its old settings\n"
    "                    (two devices may share a MAC: a change reaches both)\n"
    "  --devices FILE    one DEVICE per line ('#' starts a comment)\n"
    "  --count N         N generated devices (MAC 02:00:00:00:00:01 upwards)\n"
    "  --first A.B.C.D   address of the first generated device (default 192.168.1.10)\n"
    "  --mac-prefix X:Y:Z first three bytes of the generated MACs (default 02:00:00)\n"
    "  --pair            two records per 1024-byte datagram\n"
    "  --delay-ms N      wait before answering\n"
    "  --junk            after answering a search, flood the requester with junk of every\n"
    "                    length from 0 to 65507 bytes (none of it a record)\n"
    "  --bind A.B.C.D    address to listen on (default 0.0.0.0)\n"
    "  --port N          port to listen on (default 5051)\n"
    "  --log FILE        log every datagram received and sent (default: standard error)\n"
    "  --ready-file FILE written once the port is bound\n"
    "  --max-seconds N   end after N seconds (default: run until SIGINT or SIGTERM)\n"
    "  --loss P          a lossy network: each device misses a request, and each answer is\n"
    "                    lost, with P percent probability (default 0)\n"
    "  --seed N          seed of the losses, so that a run repeats (default 1)\n";

namespace {

// The whole text as a decimal number from min to max; nothing else.
std::optional<int> Number(const std::string& text, int min, int max) {
  int value = 0;
  // from_chars accepts neither leading spaces nor a plus sign and reports a number too big for int
  // as an error. Comparing end with the end of the text turns down "12x", of which it would read
  // just the 12.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

std::string Trimmed(std::string line) {
  // The comment goes first, so that blanks in front of the '#' are trimmed as well. Without a '#',
  // find gives npos and the whole line stays.
  line = line.substr(0, line.find('#'));
  // On a line of blanks alone this erases everything; the search below then finds nothing, npos +
  // 1 wraps to 0, and erasing from 0 on an empty string is harmless. The \r covers files with
  // Windows line ends.
  line.erase(0, line.find_first_not_of(" \t\r"));
  line.erase(line.find_last_not_of(" \t\r") + 1);
  return line;
}

// The options that take a number, and the range each allows.
const std::map<std::string, std::pair<int, int>>& NumberOptions() {
  // One static map, so that iterators from separate calls can be compared. A new entry is read and
  // range-checked at once, but it reaches Options only through a line of its own in ParseOptions.
  static const std::map<std::string, std::pair<int, int>> options = {
      {"--count", {0, 100000}}, {"--delay-ms", {0, std::numeric_limits<int>::max()}},
      {"--port", {0, 65535}},   {"--max-seconds", {0, std::numeric_limits<int>::max()}},
      {"--loss", {0, 100}},     {"--seed", {0, std::numeric_limits<int>::max()}}};
  return options;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  const auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };
  // On a fault, error holds ParseDevice's reason followed by the description it was found in; the
  // caller passes it to fail.
  const auto addDevice = [&](const std::string& description) {
    const auto device = ParseDevice(description, error);
    if (!device) {
      error += " in '" + description + "'";
      return false;
    }
    o.devices.push_back(*device);
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option with a value must be named here as well as in its branch below. The next argument
    // is taken whatever it looks like: "--log --pair" logs to a file called "--pair".
    const bool takesValue = NumberOptions().contains(a) || a == "--device" || a == "--devices" || a == "--first" ||
                            a == "--mac-prefix" || a == "--bind" || a == "--log" || a == "--ready-file";
    std::string value;
    if (takesValue) {
      if (i + 1 >= args.size()) return fail(a + " needs a value");
      // Moves the loop's own index, so the value is not read again as an option.
      value = args[++i];
    }
    const auto number = [&](int min, int max) {
      const auto n = Number(value, min, max);
      if (!n)
        error =
            a + " needs a number from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" + value + "'";
      return n;
    };
    if (a == "--device") {
      if (!addDevice(value)) return fail(error);
    } else if (a == "--devices") {
      std::ifstream in(value);
      if (!in) return fail("cannot read " + value);
      for (std::string line; std::getline(in, line);) {
        // Lines that are blank or hold just a comment come out empty and are skipped.
        line = Trimmed(line);
        if (!line.empty() && !addDevice(line)) return fail(error);
      }
    } else if (const auto limit = NumberOptions().find(a); limit != NumberOptions().end()) {
      const auto n = number(limit->second.first, limit->second.second);
      if (!n) return fail(error);
      if (a == "--count") o.count = *n;
      if (a == "--delay-ms") o.delayMs = *n;
      // The table caps the port at 65535, so the cast loses nothing.
      if (a == "--port") o.port = static_cast<std::uint16_t>(*n);
      if (a == "--max-seconds") o.maxSeconds = *n;
      if (a == "--loss") o.lossPercent = *n;
      if (a == "--seed") o.seed = *n;
    } else if (a == "--first" || a == "--bind") {
      const auto address = Ipv4Address::Read(value);
      if (!address) return fail(a + " needs an address A.B.C.D, not '" + value + "'");
      (a == "--first" ? o.first : o.bind) = *address;
    } else if (a == "--mac-prefix") {
      // Borrows ParseDevice's reading of a MAC by filling the prefix up to six bytes: 02:00:00
      // becomes mac=02:00:00:00:00:00, of which the first three bytes are kept.
      const auto probe = ParseDevice("mac=" + value + ":00:00:00", error);
      if (!probe) return fail("--mac-prefix needs three bytes X:Y:Z, not '" + value + "'");
      std::copy_n(probe->record.mac.Octets().begin(), 3, o.macPrefix.begin());
    } else if (a == "--pair") {
      o.paired = true;
    } else if (a == "--junk") {
      o.junk = true;
    } else if (a == "--log") {
      o.logPath = value;
    } else if (a == "--ready-file") {
      o.readyPath = value;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a fault further along still gives an error instead of the
      // help flag.
      o.help = true;
    } else {
      return fail("unknown option '" + a + "'");
    }
  }
  if (o.count > 0) {
    // Appended behind the devices given by hand, which keep their order.
    const auto generated = GenerateDevices(o.count, o.first, o.macPrefix);
    o.devices.insert(o.devices.end(), generated.begin(), generated.end());
  }
  return {std::move(o), {}};
}

}  // namespace dorix::devsim
