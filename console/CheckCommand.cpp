// dorix check: its options, its help, the reading of its line, and what it does.
#include <QDateTime>

#include "console/CommandLine.h"
#include "console/Output.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "platform/ErrorText.h"
#include "site/OpenSite.h"
#include "site/SiteCsv.h"
#include "site/SiteFile.h"

namespace dorix::console {
namespace {

// Neither option has a value name, so both are flags that take no value.
struct CheckOptions {
  QCommandLineOption json{QStringLiteral("json"), QStringLiteral("one object per device instead of the table")};
  QCommandLineOption update{QStringLiteral("update"),
                            QStringLiteral("record in the site file when and where each of its devices was seen now")};
};

// One set of options, made at the first call, for both the declaration and the reading.
const CheckOptions& Options() {
  static const CheckOptions options;
  return options;
}

// Only copies what was given; whether the site file can be opened is found out in CheckCommandRun.
Command Read(const GivenLine& line) {
  const CheckOptions& o = Options();
  CheckCommand c;
  c.sitePath = line.Operand();
  c.json = line.IsSet(o.json);
  c.update = line.IsSet(o.update);
  return c;
}

}  // namespace

const CommandLine& CheckCommandLine() {
  const CheckOptions& o = Options();
  // The two options stand in separate groups, so --json and --update may be given together.
  static const CommandLine line{
      QStringLiteral("check"),
      QStringLiteral("SITE.json"),
      QStringLiteral("the site file"),
      QStringLiteral("compare the devices found with a site file"),
      QStringLiteral("Searches and compares what answered with the site file: each device of the site is As planned, "
                     "Differs (which settings), or Missing (when and where it was last seen); a device found that is "
                     "not in the site is said so; a device found at another address than it was last seen at has "
                     "moved."),
      {{o.json}, {o.update}},
      QStringLiteral(
          "Exit status: 0 when the site is as planned (every device found, none differs, none found "
          "outside it), 1 when not, 2 on a usage error, a site file that cannot be read (or, with --update, held: "
          "its lock file cannot be made), no IPv4 address to search from, or output that cannot be "
          "written."),
      Read,
  };
  return line;
}

// Opens the site, searches once, compares, prints, and with --update saves. A site that cannot be
// opened, or that --update cannot write, ends the run before the search, so no device is asked
// anything.
int CheckCommandRun(const CheckCommand& c, ConsoleServices& services, ConsoleIo& io) {
  // With --update the site file is this program's until it ends, as a window holds it.
  std::unique_ptr<OpenSite> site;
  if (c.update) {
    auto opened = OpenSite::Open(c.sitePath);
    if (const QString* error = std::get_if<QString>(&opened)) {
      Write(io.err, TerminalLines(QStringLiteral("The site %1 cannot be opened. %2").arg(c.sitePath, *error)) + u'\n');
      return kCannotRun;
    }
    site = std::move(std::get<std::unique_ptr<OpenSite>>(opened));
    // A site can open and still be read-only; that is refused now, as the save at the end could
    // not keep what the search finds.
    if (site->ReadOnly()) {
      Write(io.err, TerminalLines(QStringLiteral("The site %1 cannot be updated: %2. Nothing was sent.\n")
                                      .arg(site->Path(), site->ReadOnlyWhy())));
      return kCannotRun;
    }
  } else {
    SiteRead read = OpenSiteFile(c.sitePath);
    if (!read.site) {
      Write(io.err,
            TerminalLines(QStringLiteral("The site %1 cannot be opened. %2").arg(c.sitePath, read.error)) + u'\n');
      return kCannotRun;
    }
    // Without --update the site lives in memory only: the edits below still happen, but nothing
    // saves them.
    site = OpenSite::New(std::move(*read.site));
  }
  const Site before = site->Get();  // as last seen before this search

  Session session(services, io);
  DeviceList found = session.Search(SearchQuery::Broadcast());
  // The site's devices found now are last seen now, and the found ones carry its notes.
  const bool seen =
      std::any_of(found.begin(), found.end(), [&](const Device& d) { return site->Get().Find(d.Mac()) != nullptr; });
  // Edit() is called only when at least one found device belongs to the site; otherwise there is
  // nothing to record.
  if (seen) {
    const QDateTime now = QDateTime::currentDateTime();
    // The same instant, but carrying its fixed offset from UTC instead of "local time", so it
    // keeps its meaning in another time zone.
    UpdateLastSeen(site->Edit(), found, now.toOffsetFromUtc(now.offsetFromUtc()));
  }
  // Must follow the update, so that the notes come from the site as it stands now.
  NoteSite(found, site->Get());

  std::vector<CheckedDevice> checked;
  bool holds = true;
  for (const SiteRow& row : SiteRows(before, found)) {
    CheckedDevice d{row, std::nullopt};
    // A move needs both sides: a planned device that was found and has an earlier sighting. One
    // never seen before has nothing to have moved from.
    if (row.planned && row.found && row.planned->lastSeen &&
        row.planned->lastSeen->record.address != row.found->Address()) {
      d.movedFrom = row.planned->lastSeen->record.address;
    }
    // A single row that is not as planned decides the exit status. The move noted above does not
    // itself touch it.
    if (row.state.kind != SiteState::Kind::AsPlanned) holds = false;
    checked.push_back(d);
  }
  if (c.json) {
    io.out.write(JsonBytes(CheckJson(before.name, checked)));
  } else {
    Write(io.out, CheckText(before.name, checked));
  }
  // Saved after the result is written, so a save that fails does not cost the user the comparison.
  if (c.update) {
    try {
      site->Save();
    } catch (const std::exception& e) {
      Write(io.err, TerminalText(OneLine(e)) + u'\n');
      return kDoesNotHold;
    }
  }
  return holds ? kHolds : kDoesNotHold;
}

}  // namespace dorix::console
