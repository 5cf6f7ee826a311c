// The command line of `dorix`: which command, with what, or why the line is not one.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "commissioning/AddressPlan.h"
#include "protocol/Ipv4.h"
#include "protocol/MacAddress.h"
#include "search/Search.h"
#include "site/Site.h"
#include "watch/Watch.h"

namespace dorix::console {

// The longest wait a search may be given, and the shortest.
inline constexpr int kMinWaitMs = 100;
inline constexpr int kMaxWaitMs = 60000;

enum class Format { Table, Csv, Json };

// The watch's interval from the end of one search to the start of the next, in seconds, and
// the searches in a row that must miss a device before it is gone.
inline constexpr int kMinWatchIntervalSeconds = 1;
inline constexpr int kMaxWatchIntervalSeconds = 3600;
inline constexpr int kDefaultWatchIntervalSeconds = 15;
inline constexpr int kMaxWatchMisses = 100;
inline constexpr int kDefaultWatchMisses = kDefaultMisses;

// By broadcast, of one host (--host), or each host of a /24 in turn (--sweep).
enum class SearchMode { Broadcast, Host, Sweep };

// dorix search [--host A | --sweep A.B.C.0] [--wait MS] [--csv | --json]
struct SearchCommand {
  SearchMode mode = SearchMode::Broadcast;
  // The host (Host), or the /24 to sweep with its last octet 0 (Sweep); nothing: by broadcast.
  // Kept in step with `mode`.
  std::optional<Ipv4Address> host;
  bool sweep = false;  // mode == SearchMode::Sweep
  int waitMs = kSearchWaitMs;
  Format format = Format::Table;
};

// dorix set MAC [--address A] [--mask M] [--gateway G] [--software-ip S] [--software-port P]
//               [--terminal-id T] [--restart-wait S] [--yes]
struct SetCommand {
  MacAddress mac;
  PlannedSettings settings;  // what was given; the rest keeps the device's own
  int restartWaitSeconds = kDefaultRestartWaitSeconds;
  bool yes = false;  // send even when the MAC answered from several addresses
};

// dorix apply PLAN.csv [--report FILE] [--restart-wait S] [--dry-run] [--yes]
struct ApplyCommand {
  QString planPath;
  QString reportPath;  // empty: no report
  int restartWaitSeconds = kDefaultRestartWaitSeconds;
  bool dryRun = false;
  bool yes = false;
};

// dorix check SITE.json [--json] [--update]
struct CheckCommand {
  QString sitePath;
  bool json = false;
  bool update = false;
};

// dorix watch [--host A | --sweep A.B.C.0] [--interval S] [--misses K] [--count N] [--json]
//             [--site SITE.json] [--metrics FILE]
struct WatchCommand {
  SearchMode mode = SearchMode::Broadcast;
  std::optional<Ipv4Address> host;  // as SearchCommand's
  bool sweep = false;
  int intervalSeconds = kDefaultWatchIntervalSeconds;
  int misses = kDefaultWatchMisses;
  int count = 0;  // searches before it ends; 0: until Ctrl+C or SIGTERM
  bool json = false;
  QString sitePath;     // empty: no site
  QString metricsPath;  // empty: no metrics
};

// dorix history [--json] [--mac MAC] [--since TIME] [--site SITE.json]
struct HistoryCommand {
  bool json = false;
  std::optional<MacAddress> mac;
  QDateTime since;   // not valid: from the first entry
  QString sitePath;  // empty: every device's
};

// dorix undo (--last | ENTRY...) [--yes] [--dry-run] [--restart-wait S]
struct UndoCommand {
  bool last = false;
  QStringList entries;  // the ids, as given
  bool yes = false;     // undo a device changed since too, and send to a MAC with several addresses
  bool dryRun = false;
  int restartWaitSeconds = kDefaultRestartWaitSeconds;
};

// --help, help [command], --version: the text to print.
struct HelpText {
  QString text;
};

// Why the line is no command, and the help line to point to; exit status 2.
struct UsageError {
  QString text;
};

using Command = std::variant<SearchCommand, SetCommand, ApplyCommand, CheckCommand, WatchCommand, HistoryCommand,
                             UndoCommand, HelpText, UsageError>;

// The arguments after the program's name: a command and its arguments (options before or after
// the operand, as "--name value" or "--name=value", each at most once, "--" ending them), "help
// [COMMAND]", "--help" or "--version". Each command's options are declared once, in its own
// file (console/SearchOptions.cpp, ...), with QCommandLineParser: see console/CommandLine.h.
Command ParseArguments(const QStringList& arguments);

// The help of a command ("search", "set", "apply", "check", "watch"), or of the program for any
// other.
QString HelpOf(const QString& command);

}  // namespace dorix::console
