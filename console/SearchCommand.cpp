// dorix search: its options, its help, the reading of its line, and what it does.
#include "console/CommandLine.h"
#include "console/HostRules.h"
#include "console/Output.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "devices/DeviceFields.h"
#include "devices/NetworkRules.h"
#include "platform/Convert.h"
#include "platform/Spreadsheet.h"

namespace dorix::console {
namespace {

struct SearchOptions {
  QCommandLineOption host{QStringLiteral("host"),
                          QStringLiteral("ask only the device at this address; a network's address, the broadcast "
                                         "address and multicast and loopback addresses are refused"),
                          QStringLiteral("ADDRESS")};
  QCommandLineOption sweep{QStringLiteral("sweep"),
                           QStringLiteral("ask each host of that /24 network in turn, then those that did not answer "
                                          "once more (progress on standard error when it is a terminal; Ctrl+C ends "
                                          "the sweep after the host it is asking and lists what answered)"),
                           QStringLiteral("A.B.C.0")};
  QCommandLineOption wait{QStringLiteral("wait"),
                          QStringLiteral("how long to wait for answers, %1 to %2 ms (default %3)")
                              .arg(kMinWaitMs)
                              .arg(kMaxWaitMs)
                              .arg(kSearchWaitMs),
                          QStringLiteral("MS")};
  QCommandLineOption csv{QStringLiteral("csv"),
                         QStringLiteral("the table as the window's Export saves it (UTF-8 with a byte-order mark, a "
                                        "heading line, CRLF)")};
  QCommandLineOption json{QStringLiteral("json"),
                          QStringLiteral("one object per device: every field it sent, the interfaces that heard it "
                                         "and its notes")};
};

const SearchOptions& Options() {
  static const SearchOptions options;
  return options;
}

Command Read(const GivenLine& line) {
  const SearchOptions& o = Options();
  SearchCommand c;
  if (line.IsSet(o.csv)) c.format = Format::Csv;
  if (line.IsSet(o.json)) c.format = Format::Json;
  auto target = ReadSearchTarget(line, o.host, o.sweep);
  if (auto* error = std::get_if<UsageError>(&target)) return *error;
  c.mode = std::get<SearchTarget>(target).mode;
  c.host = std::get<SearchTarget>(target).host;
  c.sweep = c.mode == SearchMode::Sweep;
  if (const auto wait = line.Value(o.wait)) {
    const auto ms = ReadNumber(*wait, kMinWaitMs, kMaxWaitMs);
    if (!ms) {
      return line.Error(QStringLiteral("--wait '%1' is not a number of milliseconds from %2 to %3")
                            .arg(Shown(*wait))
                            .arg(kMinWaitMs)
                            .arg(kMaxWaitMs));
    }
    c.waitMs = *ms;
  }
  return c;
}

}  // namespace

const CommandLine& SearchCommandLine() {
  const SearchOptions& o = Options();
  static const CommandLine line{
      QStringLiteral("search"),
      {},
      {},
      QStringLiteral("list the devices that answer"),
      QStringLiteral("Lists the devices that answer: by broadcast from every IPv4 address of this computer, in one "
                     "wait, as the window searches."),
      {{o.host, o.sweep}, {o.wait}, {o.csv, o.json}},
      QStringLiteral("Exit status: 0 when a device answered, 1 when none did, 2 on a usage error, when this "
                     "computer has no IPv4 address to search from, or when the output cannot be written."),
      Read,
  };
  return line;
}

int SearchCommandRun(const SearchCommand& c, ConsoleServices& services, ConsoleIo& io) {
  Session session(services, io);
  // A host address of one network may be another's own or broadcast address: the computer's
  // networks say, before anything is sent.
  if (c.host && !c.sweep) {
    if (const auto why = NotAHostOn(*c.host, session.Computer().report)) {
      Write(io.err, TerminalLines(UsageOf(QStringLiteral("search"), *why).text) + u'\n');
      return kCannotRun;
    }
  }
  const SearchQuery query = !c.host   ? SearchQuery::Broadcast(c.waitMs)
                            : c.sweep ? SearchQuery::Sweep(*c.host, c.waitMs)
                                      : SearchQuery::Host(*c.host, c.waitMs);
  const DeviceList& devices = session.Search(query);
  switch (c.format) {
    case Format::Csv: io.out.write(CsvFile(DeviceLines(devices))); break;
    case Format::Json: io.out.write(JsonBytes(DevicesJson(devices))); break;
    case Format::Table:
      if (devices.empty()) {
        Write(io.out, QStringLiteral("No device answered.\n"));
      } else {
        Write(io.out, DevicesText(devices));
      }
      break;
  }
  return devices.empty() ? kDoesNotHold : kHolds;
}

}  // namespace dorix::console
