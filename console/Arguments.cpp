#include "console/Arguments.h"

#include <map>
#include <set>

#include "devices/NetworkRules.h"
#include "platform/Convert.h"
#include "platform/DeviceText.h"
#include "protocol/Wire.h"

namespace dorix::console {
namespace {

const char* const kProgramHelp =
    "Usage: dorix COMMAND [OPTIONS]\n"
    "Finds DORIX network devices on this computer's networks and changes their network settings.\n"
    "\n"
    "Commands:\n"
    "  search              list the devices that answer\n"
    "  set MAC [OPTIONS]   change one device's settings, and check that it took them\n"
    "  apply PLAN.csv      change the devices of an address plan by MAC, and check each\n"
    "  check SITE.json     compare the devices found with a site file\n"
    "\n"
    "  dorix COMMAND --help   what a command takes\n"
    "  dorix --version        the program's version\n"
    "\n"
    "Exit status: 0 when everything asked for holds, 1 when something does not (said on\n"
    "standard output), 2 when the command cannot be carried out: a usage error or a file that\n"
    "cannot be read (said on standard error; nothing is sent).\n";

const char* const kSearchHelp =
    "Usage: dorix search [--host ADDRESS | --sweep A.B.C.0] [--wait MS] [--csv | --json]\n"
    "Lists the devices that answer: by broadcast from every IPv4 address of this computer, in\n"
    "one wait, as the window searches.\n"
    "\n"
    "  --host ADDRESS   ask only the device at this address\n"
    "  --sweep A.B.C.0  ask each host of that /24 network in turn, then those that did not\n"
    "                   answer once more (progress on standard error when it is a terminal)\n"
    "  --wait MS        how long to wait for answers, 100 to 60000 ms (default 500)\n"
    "  --csv            the table as the window's Export saves it (UTF-8 with a byte-order\n"
    "                   mark, a heading line, CRLF)\n"
    "  --json           one object per device: every field it sent, the interfaces that heard\n"
    "                   it and its notes\n"
    "\n"
    "Exit status: 0 when a device answered, 1 when none did, 2 on a usage error.\n";

const char* const kSetHelp =
    "Usage: dorix set MAC [--address A] [--mask M] [--gateway G] [--software-ip S]\n"
    "                     [--software-port P] [--terminal-id T] [--restart-wait S] [--yes]\n"
    "Searches, then changes the settings of the device with this MAC (\"00 0E 0C 0A FF 01\",\n"
    "\"00:0e:0c:0a:ff:01\" or \"000E0C0AFF01\"), waits for it to restart and searches again to\n"
    "check. A setting not given keeps the device's own, and so does a gateway of 0.0.0.0. The\n"
    "change is refused, with why, where Alter would refuse it or the table would mark it: an\n"
    "address another device or host holds, settings that do not hold together.\n"
    "\n"
    "  --address A, --mask M, --gateway G   the device's address, subnet mask and gateway\n"
    "  --software-ip S     the server it reports to (at most 64 characters)\n"
    "  --software-port P   the server's port, 0 to 65535\n"
    "  --terminal-id T     its terminal number, 0 to 65535\n"
    "  --restart-wait S    seconds to wait for the restart before checking, 0 to 600\n"
    "                      (default 5)\n"
    "  --yes               send even when the MAC answered from several addresses (the change\n"
    "                      would reach them all)\n"
    "\n"
    "Prints the verdict: Confirmed, Not applied, Different: ..., No answer, ...\n"
    "Exit status: 0 when confirmed, 1 when not (or refused), 2 on a usage error.\n";

const char* const kApplyHelp =
    "Usage: dorix apply PLAN.csv [--report FILE] [--restart-wait S] [--dry-run] [--yes]\n"
    "Searches, then sends each device of the plan that answered its planned settings, waits for\n"
    "the restarts and checks by searching; devices still at their old address, or not heard, get\n"
    "their change again, in up to three rounds. The plan is the site import's CSV: a heading\n"
    "line with \"MAC Address\" and any of \"Label\", \"IP Address\", \"Subnet mask\", \"Gateway\",\n"
    "\"Software IP\", \"Software Port\", \"Terminal ID\"; an empty field keeps the device's own.\n"
    "\n"
    "  --report FILE      save the plan with each result as CSV, as \"Export report...\" does\n"
    "  --restart-wait S   seconds to wait for the restarts, 0 to 600 (default 5)\n"
    "  --dry-run          search and print what would be sent to each device; send no change\n"
    "  --yes              send even to a MAC that answered from several addresses\n"
    "\n"
    "Exit status: 0 when every device of the plan is confirmed (with --dry-run: when every one\n"
    "can be sent its plan), 1 when not, 2 on a usage error or a plan that cannot be read.\n";

const char* const kCheckHelp =
    "Usage: dorix check SITE.json [--json] [--update]\n"
    "Searches and compares what answered with the site file: each device of the site is As\n"
    "planned, Differs (which settings), or Missing (when and where it was last seen); a device\n"
    "found that is not in the site is said so; a device found at another address than it was\n"
    "last seen at has moved.\n"
    "\n"
    "  --json     one object per device instead of the table\n"
    "  --update   record in the site file when and where each of its devices was seen now\n"
    "\n"
    "Exit status: 0 when the site is as planned (every device found, none differs, none found\n"
    "outside it), 1 when not, 2 on a usage error or a site file that cannot be read.\n";

UsageError Usage(const QString& command, const QString& text) {
  const QString help =
      command.isEmpty() ? QStringLiteral("dorix --help") : QStringLiteral("dorix %1 --help").arg(command);
  return {QStringLiteral("dorix%1: %2\nTry '%3'.").arg(command.isEmpty() ? QString() : u' ' + command, text, help)};
}

// The options of one command line: flags, options with a value, and the operands.
struct Parsed {
  std::set<QString> flags;
  std::map<QString, QString> values;
  QStringList operands;
};

// Splits the arguments by what the command takes; the error text when they do not fit.
std::variant<Parsed, QString> Split(const QStringList& arguments, const std::set<QString>& flags,
                                    const std::set<QString>& withValue) {
  Parsed p;
  bool optionsEnd = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (optionsEnd || !a.startsWith(QLatin1String("--"))) {
      p.operands << a;
      continue;
    }
    if (a == QLatin1String("--")) {
      optionsEnd = true;
      continue;
    }
    const qsizetype eq = a.indexOf(u'=');
    const QString name = a.left(eq < 0 ? a.size() : eq);
    if (flags.contains(name)) {
      if (eq >= 0) return QStringLiteral("option '%1' takes no value").arg(name);
      if (!p.flags.insert(name).second) return QStringLiteral("option '%1' is given twice").arg(name);
    } else if (withValue.contains(name)) {
      QString value;
      if (eq >= 0) {
        value = a.mid(eq + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return QStringLiteral("option '%1' needs a value").arg(name);
      }
      if (!p.values.emplace(name, value).second) return QStringLiteral("option '%1' is given twice").arg(name);
    } else {
      return QStringLiteral("unknown option '%1'").arg(name.left(60));
    }
  }
  return p;
}

// A number from low to high, decimal digits only.
std::optional<int> Number(const QString& text, int low, int high) {
  if (text.isEmpty() || text.size() > 9) return std::nullopt;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  const int n = text.toInt();
  if (n < low || n > high) return std::nullopt;
  return n;
}

QString Shown(const QString& text) { return text.left(60); }

Command ParseSearch(const Parsed& p) {
  const QString cmd = QStringLiteral("search");
  SearchCommand c;
  if (!p.operands.isEmpty())
    return Usage(cmd, QStringLiteral("unexpected argument '%1'").arg(Shown(p.operands.front())));
  if (p.flags.contains(QStringLiteral("--csv")) && p.flags.contains(QStringLiteral("--json"))) {
    return Usage(cmd, QStringLiteral("--csv and --json cannot both be given"));
  }
  if (p.flags.contains(QStringLiteral("--csv"))) c.format = Format::Csv;
  if (p.flags.contains(QStringLiteral("--json"))) c.format = Format::Json;
  const auto host = p.values.find(QStringLiteral("--host"));
  const auto sweep = p.values.find(QStringLiteral("--sweep"));
  if (host != p.values.end() && sweep != p.values.end()) {
    return Usage(cmd, QStringLiteral("--host and --sweep cannot both be given"));
  }
  if (host != p.values.end()) {
    c.host = ReadTypedAddress(host->second);
    if (!c.host)
      return Usage(cmd, QStringLiteral("'%1' is not an address such as 10.77.1.20").arg(Shown(host->second)));
    if (c.host->Octet(3) == 0) {
      return Usage(cmd, QStringLiteral("%1 names a network: use --sweep to ask its hosts").arg(AddressText(*c.host)));
    }
  }
  if (sweep != p.values.end()) {
    c.host = ReadTypedAddress(sweep->second);
    if (!c.host || c.host->Octet(3) != 0) {
      return Usage(
          cmd, QStringLiteral("'%1' is not a network such as 10.77.1.0 (its last number 0)").arg(Shown(sweep->second)));
    }
    c.sweep = true;
  }
  if (const auto wait = p.values.find(QStringLiteral("--wait")); wait != p.values.end()) {
    const auto ms = Number(wait->second, kMinWaitMs, kMaxWaitMs);
    if (!ms) {
      return Usage(cmd, QStringLiteral("--wait '%1' is not a number of milliseconds from %2 to %3")
                            .arg(Shown(wait->second))
                            .arg(kMinWaitMs)
                            .arg(kMaxWaitMs));
    }
    c.waitMs = *ms;
  }
  return c;
}

std::optional<int> RestartWait(const Parsed& p, const QString& cmd, UsageError& error) {
  const auto it = p.values.find(QStringLiteral("--restart-wait"));
  if (it == p.values.end()) return kDefaultRestartWaitSeconds;
  const auto s = Number(it->second, 0, kMaxRestartWaitSeconds);
  if (!s) {
    error = Usage(cmd, QStringLiteral("--restart-wait '%1' is not a number of seconds from 0 to %2")
                           .arg(Shown(it->second))
                           .arg(kMaxRestartWaitSeconds));
  }
  return s;
}

Command ParseSet(const Parsed& p) {
  const QString cmd = QStringLiteral("set");
  SetCommand c;
  if (p.operands.isEmpty()) return Usage(cmd, QStringLiteral("the MAC of the device to change is missing"));
  if (p.operands.size() > 1) return Usage(cmd, QStringLiteral("unexpected argument '%1'").arg(Shown(p.operands[1])));
  const auto mac = MacAddress::Read(p.operands.front().toStdString());
  if (!mac) {
    return Usage(cmd,
                 QStringLiteral("'%1' is not a MAC address such as 00:0e:0c:0a:ff:01").arg(Shown(p.operands.front())));
  }
  c.mac = *mac;
  const auto address = [&](const char* option, std::optional<Ipv4Address>& into) -> std::optional<UsageError> {
    const auto it = p.values.find(QLatin1String(option));
    if (it == p.values.end()) return std::nullopt;
    into = ReadTypedAddress(it->second);
    if (!into)
      return Usage(
          cmd,
          QStringLiteral("%1 '%2' is not an address such as 10.77.1.20").arg(QLatin1String(option), Shown(it->second)));
    return std::nullopt;
  };
  const auto number = [&](const char* option, const char* what,
                          std::optional<std::uint16_t>& into) -> std::optional<UsageError> {
    const auto it = p.values.find(QLatin1String(option));
    if (it == p.values.end()) return std::nullopt;
    const auto n = Number(it->second, 0, 65535);
    if (!n)
      return Usage(cmd, QStringLiteral("the %1 must be a number from 0 to 65535, not '%2'")
                            .arg(QLatin1String(what), Shown(it->second)));
    into = static_cast<std::uint16_t>(*n);
    return std::nullopt;
  };
  PlannedSettings& s = c.settings;
  for (auto error : {address("--address", s.address), address("--mask", s.mask), address("--gateway", s.gateway),
                     number("--software-port", "Software Port", s.softwarePort),
                     number("--terminal-id", "Terminal ID", s.terminalId)}) {
    if (error) return *error;
  }
  if (s.mask && !s.mask->PrefixLength()) {
    return Usage(cmd, QStringLiteral("the subnet mask %1 is not contiguous").arg(AddressText(*s.mask)));
  }
  if (s.gateway && s.gateway->IsUnspecified()) s.gateway.reset();  // keeps the device's own, as in Alter
  if (const auto it = p.values.find(QStringLiteral("--software-ip")); it != p.values.end()) {
    if (it->second.isEmpty()) return Usage(cmd, QStringLiteral("--software-ip needs a value"));
    const auto bytes = DeviceBytes(it->second);
    if (!bytes) return Usage(cmd, QStringLiteral("the Software IP holds a character the device cannot store"));
    if (bytes->size() > wire::alter::kSoftwareIpWidth) {
      return Usage(cmd,
                   QStringLiteral("the Software IP can hold at most %1 characters").arg(wire::alter::kSoftwareIpWidth));
    }
    s.softwareIp = *bytes;
  }
  if (s.Empty()) {
    return Usage(cmd, QStringLiteral("nothing to change: give --address, --mask, --gateway, --software-ip, "
                                     "--software-port or --terminal-id"));
  }
  UsageError error;
  const auto wait = RestartWait(p, cmd, error);
  if (!wait) return error;
  c.restartWaitSeconds = *wait;
  c.yes = p.flags.contains(QStringLiteral("--yes"));
  return c;
}

Command ParseApply(const Parsed& p) {
  const QString cmd = QStringLiteral("apply");
  ApplyCommand c;
  if (p.operands.isEmpty()) return Usage(cmd, QStringLiteral("the plan file is missing"));
  if (p.operands.size() > 1) return Usage(cmd, QStringLiteral("unexpected argument '%1'").arg(Shown(p.operands[1])));
  c.planPath = p.operands.front();
  if (const auto it = p.values.find(QStringLiteral("--report")); it != p.values.end()) {
    if (it->second.isEmpty()) return Usage(cmd, QStringLiteral("--report needs a file name"));
    c.reportPath = it->second;
  }
  UsageError error;
  const auto wait = RestartWait(p, cmd, error);
  if (!wait) return error;
  c.restartWaitSeconds = *wait;
  c.dryRun = p.flags.contains(QStringLiteral("--dry-run"));
  c.yes = p.flags.contains(QStringLiteral("--yes"));
  return c;
}

Command ParseCheck(const Parsed& p) {
  const QString cmd = QStringLiteral("check");
  CheckCommand c;
  if (p.operands.isEmpty()) return Usage(cmd, QStringLiteral("the site file is missing"));
  if (p.operands.size() > 1) return Usage(cmd, QStringLiteral("unexpected argument '%1'").arg(Shown(p.operands[1])));
  c.sitePath = p.operands.front();
  c.json = p.flags.contains(QStringLiteral("--json"));
  c.update = p.flags.contains(QStringLiteral("--update"));
  return c;
}

}  // namespace

QString HelpOf(const QString& command) {
  if (command == QLatin1String("search")) return QString::fromLatin1(kSearchHelp);
  if (command == QLatin1String("set")) return QString::fromLatin1(kSetHelp);
  if (command == QLatin1String("apply")) return QString::fromLatin1(kApplyHelp);
  if (command == QLatin1String("check")) return QString::fromLatin1(kCheckHelp);
  return QString::fromLatin1(kProgramHelp);
}

Command ParseArguments(const QStringList& arguments) {
  if (arguments.isEmpty()) return UsageError{QString::fromLatin1(kProgramHelp).trimmed()};
  const QString& command = arguments.front();
  if (command == QLatin1String("--help") || command == QLatin1String("-h")) return HelpText{HelpOf({})};
  if (command == QLatin1String("--version")) return HelpText{QStringLiteral("dorix " DORIX_VERSION "\n")};
  if (command == QLatin1String("help")) {
    if (arguments.size() > 2) return Usage({}, QStringLiteral("help takes one command"));
    const QString of = arguments.value(1);
    if (!of.isEmpty() && HelpOf(of) == HelpOf({}))
      return Usage({}, QStringLiteral("unknown command '%1'").arg(Shown(of)));
    return HelpText{HelpOf(of)};
  }
  struct Shape {
    std::set<QString> flags;
    std::set<QString> withValue;
    Command (*parse)(const Parsed&);
  };
  static const std::map<QString, Shape> kCommands = {
      {QStringLiteral("search"),
       {{QStringLiteral("--csv"), QStringLiteral("--json")},
        {QStringLiteral("--host"), QStringLiteral("--sweep"), QStringLiteral("--wait")},
        ParseSearch}},
      {QStringLiteral("set"),
       {{QStringLiteral("--yes")},
        {QStringLiteral("--address"), QStringLiteral("--mask"), QStringLiteral("--gateway"),
         QStringLiteral("--software-ip"), QStringLiteral("--software-port"), QStringLiteral("--terminal-id"),
         QStringLiteral("--restart-wait")},
        ParseSet}},
      {QStringLiteral("apply"),
       {{QStringLiteral("--dry-run"), QStringLiteral("--yes")},
        {QStringLiteral("--report"), QStringLiteral("--restart-wait")},
        ParseApply}},
      {QStringLiteral("check"), {{QStringLiteral("--json"), QStringLiteral("--update")}, {}, ParseCheck}},
  };
  const auto shape = kCommands.find(command);
  if (shape == kCommands.end()) return Usage({}, QStringLiteral("unknown command '%1'").arg(Shown(command)));
  const QStringList rest = arguments.mid(1);
  if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) return HelpText{HelpOf(command)};
  auto split = Split(rest, shape->second.flags, shape->second.withValue);
  if (const QString* error = std::get_if<QString>(&split)) return Usage(command, *error);
  return shape->second.parse(std::get<Parsed>(split));
}

}  // namespace dorix::console
