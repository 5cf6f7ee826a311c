// dorix watch: its options, its help, the reading of its line, and what it does.
#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <climits>
#include <unordered_map>

#include "console/CommandLine.h"
#include "console/HostRules.h"
#include "console/Output.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "devices/NetworkRules.h"
#include "platform/ErrorText.h"
#include "site/OpenSite.h"
#include "watch/EventLines.h"
#include "watch/Metrics.h"
#include "watch/Watch.h"

namespace dorix::console {
namespace {

// The site's last-seen values are saved at most this often while watching, and at the end.
constexpr int kSeenSaveMs = 60000;
// Ctrl+C or SIGTERM during the interval is heard within this long.
constexpr int kIntervalStepMs = 100;

struct WatchOptions {
  QCommandLineOption host{QStringLiteral("host"),
                          QStringLiteral("watch only the device at this address (refused where search --host refuses "
                                         "it)"),
                          QStringLiteral("ADDRESS")};
  QCommandLineOption sweep{QStringLiteral("sweep"),
                           QStringLiteral("each search asks each host of that /24 network in turn, then those that did "
                                          "not answer once more; a sweep that Ctrl+C or SIGTERM ends half-way is not "
                                          "taken"),
                           QStringLiteral("A.B.C.0")};
  // The limits and the default in this text are filled in from the constants, and Read tests
  // against the same limits, so the help follows when they are changed.
  QCommandLineOption interval{QStringLiteral("interval"),
                              QStringLiteral("seconds from the end of one search to the start of the next, %1 to %2 "
                                             "(default %3)")
                                  .arg(kMinWatchIntervalSeconds)
                                  .arg(kMaxWatchIntervalSeconds)
                                  .arg(kDefaultWatchIntervalSeconds),
                              QStringLiteral("S")};
  QCommandLineOption misses{QStringLiteral("misses"),
                            QStringLiteral("a device missed by this many searches in a row is gone, 1 to %1 (default "
                                           "%2)")
                                .arg(kMaxWatchMisses)
                                .arg(kDefaultWatchMisses),
                            QStringLiteral("K")};
  QCommandLineOption count{QStringLiteral("count"),
                           QStringLiteral("end after this many searches (default: until Ctrl+C or SIGTERM)"),
                           QStringLiteral("N")};
  QCommandLineOption json{QStringLiteral("json"),
                          QStringLiteral("one JSON object a line for each event (JSON Lines) instead of a line of "
                                         "text")};
  QCommandLineOption site{QStringLiteral("site"),
                          QStringLiteral("the site file: its labels name the devices, a device not in it is said so "
                                         "and one of its devices gone is missing; the last-seen values of its devices "
                                         "are kept in it, saved at most once a minute and at the end"),
                          QStringLiteral("SITE.json")};
  QCommandLineOption metrics{QStringLiteral("metrics"),
                             QStringLiteral("after each search, write the Prometheus text format to this file, whole, "
                                            "for node_exporter's textfile collector"),
                             QStringLiteral("FILE")};
};

const WatchOptions& Options() {
  static const WatchOptions options;
  return options;
}

// Starts from a WatchCommand with its defaults and overwrites only what the line gives. The first
// value that cannot be read ends the reading with its UsageError.
Command Read(const GivenLine& line) {
  const WatchOptions& o = Options();
  WatchCommand c;
  auto target = ReadSearchTarget(line, o.host, o.sweep);
  if (auto* error = std::get_if<UsageError>(&target)) return *error;
  c.mode = std::get<SearchTarget>(target).mode;
  c.host = std::get<SearchTarget>(target).host;
  // For a sweep, c.host holds the /24 network's address rather than a device's. This flag is what
  // tells WatchCommandRun which of the two it has.
  c.sweep = c.mode == SearchMode::Sweep;
  if (const auto interval = line.Value(o.interval)) {
    const auto seconds = ReadNumber(*interval, kMinWatchIntervalSeconds, kMaxWatchIntervalSeconds);
    if (!seconds) {
      return line.Error(QStringLiteral("--interval '%1' is not a number of seconds from %2 to %3")
                            .arg(Shown(*interval))
                            .arg(kMinWatchIntervalSeconds)
                            .arg(kMaxWatchIntervalSeconds));
    }
    c.intervalSeconds = *seconds;
  }
  if (const auto misses = line.Value(o.misses)) {
    const auto k = ReadNumber(*misses, 1, kMaxWatchMisses);
    if (!k) {
      return line.Error(
          QStringLiteral("--misses '%1' is not a number from 1 to %2").arg(Shown(*misses)).arg(kMaxWatchMisses));
    }
    c.misses = *k;
  }
  if (const auto count = line.Value(o.count)) {
    // 0 is refused because a count of 0 means no limit in the loop of WatchCommandRun. The upper
    // end is INT_MAX because the searches are counted in an int.
    const auto n = ReadNumber(*count, 1, INT_MAX);
    if (!n) return line.Error(QStringLiteral("--count '%1' is not a number of searches from 1").arg(Shown(*count)));
    c.count = *n;
  }
  c.json = line.IsSet(o.json);
  // Both file options follow one rule, so they are read in one loop through pointers to the option
  // and to the field it fills.
  for (const auto& [option, path] : {std::pair{&o.site, &c.sitePath}, std::pair{&o.metrics, &c.metricsPath}}) {
    if (const auto given = line.Value(*option)) {
      // An empty path later means that the option was not given, so an empty name has to be
      // refused here or the option would be dropped without a word.
      if (given->isEmpty()) return line.Error(QStringLiteral("%1 needs a file name").arg(OptionName(*option)));
      *path = *given;
    }
  }
  return c;
}

// The same instant and the same clock time, but with a fixed offset from UTC: 14:00 in a zone two
// hours ahead stays 14:00 and carries +02:00. Qt leaves the offset out of the ISO text of a plain
// local time, which would make it ambiguous elsewhere.
QDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toOffsetFromUtc(now.offsetFromUtc());
}

// The watch's interval, heard through for Ctrl+C and SIGTERM: false when one came.
bool WaitInterval(Waits& waits, const ConsoleIo& io, int ms) {
  // Sleeps in short steps and looks for a stop before each. With ms 250 it sleeps 100, 100 and 50:
  // std::min cuts the last step so that the wait does not run over.
  for (int waited = 0; waited < ms; waited += kIntervalStepMs) {
    if (io.stopAsked()) return false;
    waits.Sleep(std::min(kIntervalStepMs, ms - waited));
  }
  // A stop that came during the last step is seen here, before another search is started.
  return !io.stopAsked();
}

// What goes wrong again and again (an address that cannot be searched, a metrics folder that is
// not there) is said when it starts and when it changes, not at every search.
class SaidOnce {
 public:
  explicit SaidOnce(ConsoleIo& io) : io_(io) {}
  void Say(const QStringList& texts) {
    // The whole list is compared, order included. said_ starts empty, so an empty list given at
    // the start says nothing. Giving an empty list after a success clears said_, and the same
    // trouble is then said again if it returns.
    if (texts == said_) return;
    said_ = texts;
    // The namespace has to be written out: inside the class, plain Say would find this method and
    // not the free function.
    console::Say(io_, texts);
  }

 private:
  ConsoleIo& io_;
  QStringList said_;
};

}  // namespace

const CommandLine& WatchCommandLine() {
  const WatchOptions& o = Options();
  static const CommandLine line{
      QStringLiteral("watch"),
      {},
      {},
      QStringLiteral("search again and again and say what changed"),
      QStringLiteral("Searches every interval, the next search starting once the last has ended, and prints a line "
                     "for each event as it happens: appeared (every device the first search finds, so that a reader "
                     "knows the whole state), gone (missed by K searches in a row), back, moved, changed (each "
                     "setting before and now). A device missed by fewer searches keeps its values and says nothing. "
                     "Ctrl+C or SIGTERM ends the watch after the search under way."),
      {{o.host, o.sweep}, {o.interval}, {o.misses}, {o.count}, {o.json}, {o.site}, {o.metrics}},
      QStringLiteral("Exit status: 0 when it ends after --count searches, Ctrl+C or SIGTERM; 2 on a usage error, a "
                     "site file that cannot be read, or output that cannot be written."),
      Read,
  };
  return line;
}

// Opens the site, settles what to search, then repeats search, site update, event lines, metrics
// and save until the count is reached or a stop is asked. Failures before the loop return
// kCannotRun; once watching, troubles with a search, the metrics or the save are said and the
// watch goes on.
int WatchCommandRun(const WatchCommand& c, ConsoleServices& services, ConsoleIo& io) {
  // The site file is this program's while it watches, as a window holds it; one a window holds
  // names the devices but keeps its last-seen values there.
  std::unique_ptr<OpenSite> site;
  // Without --site the pointer stays null, so each later use of site has to be behind a test.
  if (!c.sitePath.isEmpty()) {
    auto opened = OpenSite::Open(c.sitePath);
    if (const QString* error = std::get_if<QString>(&opened)) {
      Write(io.err, TerminalLines(QStringLiteral("The site %1 cannot be opened. %2").arg(c.sitePath, *error)) + u'\n');
      return kCannotRun;
    }
    site = std::move(std::get<std::unique_ptr<OpenSite>>(opened));
    // A read-only site is no error: its labels still name the devices, and keepSite leaves the
    // file alone.
    if (site->ReadOnly()) {
      Write(io.err, TerminalLines(QStringLiteral("The site %1 is read-only here: %2. Its last-seen values are not "
                                                 "saved by this watch.")
                                      .arg(site->Path(), site->ReadOnlyWhy())) +
                        u'\n');
    }
  }

  Session session(services, io);
  // The address can be judged only once the session knows this computer's interfaces, which is why
  // Read did not do it. A sweep is left out because its address is a network's and not a host's.
  if (c.host && !c.sweep) {
    if (const auto why = NotAHostOn(*c.host, session.Computer().report)) {
      Write(io.err, TerminalLines(UsageOf(QStringLiteral("watch"), *why).text) + u'\n');
      return kCannotRun;
    }
  }
  // No address means a broadcast; with one, c.sweep decides between the whole network and the
  // single host. The query is made once and used for every search.
  const SearchQuery query = !c.host   ? SearchQuery::Broadcast()
                            : c.sweep ? SearchQuery::Sweep(*c.host)
                                      : SearchQuery::Host(*c.host);
  // One Watch lives through all searches: it must remember what was found before to tell which
  // devices are new, missed or changed.
  Watch watch(c.misses);
  // Reads through site without a test, so call it only when a site is open. If a MAC is listed
  // twice, emplace keeps the label of the first.
  const auto siteDevices = [&] {
    std::unordered_map<MacAddress, QString> devices;
    for (const SiteDevice& d : site->Get().devices) devices.emplace(d.mac, d.label);
    return devices;
  };
  if (site) watch.SetSite(siteDevices());

  // One for each kind of trouble. With a shared one, a metrics file written well would clear the
  // memory of a failing search, and that trouble would be said again at every round.
  SaidOnce troubles(io), siteTroubles(io), metricsTroubles(io);
  QElapsedTimer sinceSaved;
  sinceSaved.start();
  // Saves only when there is a change to write and the file may be written. With now false it also
  // holds to the shortest time between saves; with now true it skips that test, for the end of the
  // watch.
  const auto keepSite = [&](bool now) {
    if (!site || !site->Changed() || site->ReadOnly()) return;
    if (!now && sinceSaved.elapsed() < kSeenSaveMs) return;
    try {
      site->Save();
      siteTroubles.Say({});
    } catch (const std::exception& e) {
      // A failed save is reported and the watch goes on, since the events matter even while the
      // file cannot be written.
      siteTroubles.Say({OneLine(e)});
    }
    // The time starts anew after a failure too, so a file that cannot be written is tried again
    // after kSeenSaveMs and not at every search. Only the last save comes sooner.
    sinceSaved.start();
  };

  bool shown = false;  // a sweep's progress line on a terminal
  SearchHooks hooks;
  // A number above 0 is the host being asked, written over the same line by the leading \r.
  // Anything else ends the progress and wipes the line, so that event lines do not run into it.
  hooks.progress = [&](int hosts) {
    if (hosts > 0) {
      if (io.errIsTerminal) Write(io.err, QStringLiteral("\rAsking host %1 of 255").arg(hosts));
      // True only on a terminal, which keeps the escape sequence that wipes the line out of a
      // redirected error stream.
      shown = io.errIsTerminal;
    } else if (shown) {
      Write(io.err, QStringLiteral("\r\x1b[K"));
      shown = false;
    }
  };
  hooks.stopAsked = [&] { return io.stopAsked(); };

  // With --count 3 this makes searches 0, 1 and 2, with two intervals between them. A search that
  // could not be made counts as well, so the watch still ends when there is no network.
  for (int searches = 0; c.count == 0 || searches < c.count; ++searches) {
    // No wait before the first search, so the present state is printed at once. A stop during the
    // wait leaves the loop but still reaches the last save.
    if (searches > 0 && !WaitInterval(*services.waits, io, c.intervalSeconds * 1000)) break;
    SearchResult result = dorix::Search(session.Engine(), query, hooks);
    // Said before the result is judged, because a search that is thrown away below is the one
    // whose trouble most needs saying.
    troubles.Say(result.Troubles());
    // A search from no address is not taken: it would count as a miss for every device.
    if (!result.Searched()) {
      if (io.stopAsked()) break;
      continue;
    }
    // A sweep ended half-way would count as a miss for every host it did not ask.
    if (c.sweep && io.stopAsked()) break;
    // Taken once, so the last-seen values and the events of one search carry the same time.
    const QDateTime now = Now();
    if (site) {
      // The site is opened for editing only if at least one of its devices answered; a search that
      // found only strangers leaves it untouched.
      const bool seen = std::any_of(result.devices.begin(), result.devices.end(),
                                    [&](const Device& d) { return site->Get().Find(d.Mac()) != nullptr; });
      if (seen) UpdateLastSeen(site->Edit(), result.devices, now);
    }
    // Each line goes out as it happens; output that is lost ends the watch (exit status 2).
    bool written = true;
    // Update is called once for each search taken, and it must come before WriteMetrics, which
    // reads the state it leaves in watch.
    for (const WatchEvent& e : watch.Update(result.devices, now)) {
      const QByteArray line = c.json ? EventJsonLine(e) : (TerminalText(EventText(e)) + u'\n').toUtf8();
      // The lengths compared are in bytes, after the text became UTF-8. Once a write falls short,
      // && keeps the remaining events from being written, so no line follows a broken one.
      written = written && io.out.write(line) == line.size();
    }
    if (!c.metricsPath.isEmpty()) {
      try {
        WriteMetrics(c.metricsPath, watch);
        metricsTroubles.Say({});
      } catch (const std::exception& e) {
        // A metrics file that cannot be written does not end the watch: it is tried again after
        // the next search.
        metricsTroubles.Say({OneLine(e)});
      }
    }
    keepSite(false);
    // Tested only after the metrics and the site were seen to, so the last search taken is kept in
    // both even when its lines could not be written.
    if (!written || io.stopAsked()) break;
  }
  // Every way out of the loop comes through here, so values held back by the time between saves
  // are not lost.
  keepSite(true);
  // Returned after lost output too: main passes this status to StatusWithOutput together with both
  // writers, and there it becomes the failure.
  return kHolds;
}

}  // namespace dorix::console
