#include "console/Commands.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "change/PlanReport.h"
#include "change/PlanRun.h"
#include "commissioning/AddressHolders.h"
#include "console/CommandLine.h"
#include "console/HostRules.h"
#include "console/Output.h"
#include "devices/DeviceFields.h"
#include "devices/NetworkRules.h"
#include "platform/ErrorText.h"
#include "platform/SaveFile.h"
#include "platform/Spreadsheet.h"
#include "platform/ThreadedUdpEndpoint.h"
#include "search/ReplyStore.h"
#include "search/Search.h"
#include "site/OpenSite.h"
#include "site/SiteCsv.h"
#include "site/SiteFile.h"

namespace dorix::console {
namespace {

void Write(QIODevice& to, const QString& text) { to.write(text.toUtf8()); }

// What could not be used, on standard error, as the window's boxes say it.
void Say(ConsoleIo& io, const QStringList& troubles) {
  for (const QString& text : troubles) Write(io.err, TerminalLines(text) + u'\n');
}

// The engine of the window without the window: the endpoint open for the whole run, the reply
// store it fills and the inventory.
class Session {
 public:
  Session(ConsoleServices& services, ConsoleIo& io) : services_(services), io_(io) {
    UdpEndpoint& endpoint = *services_.endpoint;
    endpoint.SetThreadedEvent(true);
    endpoint.SetDatagramHandler([this](std::span<const std::uint8_t> datagram, const Peer& from) {
      store_.HandleDatagram(datagram, from.local, {from.ip, from.unicast});
    });
    // Open on every local address and a port the system chooses, kept for the whole run, as the
    // window opens at its start.
    endpoint.Open();
    store_.SetAlterResult(ReplyStore::kNoAnswer);
    Engine().TakeInventory();
  }
  ~Session() { services_.endpoint->Close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  dorix::Engine Engine() {
    return {*services_.endpoint, store_, *services_.waits, *services_.adapters, inventory_, {}};
  }
  const Inventory& Computer() const { return inventory_; }

  // A search as Refresh runs it: a sweep shows its progress on a terminal, and Ctrl+C ends it
  // after its host. What could not be searched is said on standard error.
  const DeviceList& Search(const SearchQuery& query) {
    bool shown = false;
    SearchHooks hooks;
    hooks.progress = [&](int hosts) {
      if (hosts > 0) {
        if (io_.errIsTerminal) Write(io_.err, QStringLiteral("\rAsking host %1 of 255").arg(hosts));
        shown = io_.errIsTerminal;
      } else if (shown) {
        Write(io_.err, QStringLiteral("\r\x1b[K"));  // the progress line goes
        shown = false;
      }
    };
    hooks.stopAsked = [this] { return io_.stopAsked(); };
    SearchResult result = dorix::Search(Engine(), query, hooks);
    devices_ = std::move(result.devices);
    Say(io_, result.Troubles());
    return devices_;
  }
  const DeviceList& Devices() const { return devices_; }

  std::vector<AddressHolder> Holders() {
    return AddressHolders(inventory_.report, devices_, services_.adapters->Neighbours());
  }

  PlanResult Apply(const AddressPlan& plan) {
    const PlanRunHooks hooks{[this](const QString& progress) {
                               if (io_.errIsTerminal) Write(io_.err, QStringLiteral("\r\x1b[K") + progress);
                             },
                             [this] { return io_.stopAsked(); }};
    PlanResult result = PlanRun(Engine()).Run(plan, hooks);
    if (io_.errIsTerminal) Write(io_.err, QStringLiteral("\r\x1b[K"));
    Say(io_, result.troubles);
    return result;
  }

 private:
  ConsoleServices& services_;
  ConsoleIo& io_;
  Inventory inventory_;
  ReplyStore store_;
  DeviceList devices_;
};

// The found devices of a plan by MAC, in the plan's order; the MACs nobody answered for.
struct Matched {
  std::vector<std::pair<Device, PlannedSettings>> devices;
  std::vector<QString> labels;
  std::vector<const ImportedDevice*> notFound;
};
Matched Match(const std::vector<ImportedDevice>& plan, const DeviceList& found) {
  Matched m;
  for (const ImportedDevice& d : plan) {
    if (const Device* device = FindDevice(found, d.mac)) {
      m.devices.emplace_back(*device, d.planned);
      m.labels.push_back(d.label);
    } else {
      m.notFound.push_back(&d);
    }
  }
  return m;
}

QString NotFoundText(const std::vector<const ImportedDevice*>& notFound) {
  QString text;
  for (const ImportedDevice* d : notFound) {
    text += TerminalText(
                QStringLiteral("%1%2: No answer to the search: not sent.")
                    .arg(QString::fromLatin1(d->mac.Text()), d->label.isEmpty() ? QString() : " (" + d->label + ")")) +
            u'\n';
  }
  return text;
}

// Before anything is sent: what to ask about, which a script answers with --yes.
bool Doubted(const AddressPlan& plan, bool yes, ConsoleIo& io) {
  const QStringList doubts = plan.Doubts();
  if (doubts.isEmpty() || yes) return false;
  Write(io.out, TerminalLines(doubts.join(u'\n')) +
                    QStringLiteral("\nNothing was sent: give --yes to send it all the same.\n"));
  return true;
}

// Every row holds: confirmed, or already as planned.
bool AllConfirmed(const PlanResult& result, std::size_t rows) {
  if (result.verdicts.size() != rows) return false;
  return std::all_of(result.verdicts.begin(), result.verdicts.end(), [](const auto& v) {
    return v && (v->kind == Verdict::Kind::Confirmed || v->kind == Verdict::Kind::AlreadyAsPlanned);
  });
}

// Every row is sent its plan or already holds it.
bool EveryRowPlanned(const AddressPlan& plan) {
  return std::all_of(plan.rows.begin(), plan.rows.end(),
                     [](const PlanRow& r) { return r.Planned() || r.alreadyAsPlanned; });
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

int SetCommandRun(const SetCommand& c, ConsoleServices& services, ConsoleIo& io) {
  Session session(services, io);
  const Device* device = FindDevice(session.Search(SearchQuery::Broadcast()), c.mac);
  if (!device) {
    Write(io.out, QStringLiteral("%1: No device with this MAC answered the search: nothing was sent.\n")
                      .arg(QString::fromLatin1(c.mac.Text())));
    return kDoesNotHold;
  }
  AddressPlan plan = PlanFromSite({{*device, c.settings}}, session.Holders(), c.restartWaitSeconds);
  if (!plan.rows.empty() && plan.rows.front().alreadyAsPlanned) {
    Write(io.out, QStringLiteral("%1: Already as planned: nothing was sent.\n").arg(QString::fromLatin1(c.mac.Text())));
    return kHolds;
  }
  if (!plan.CanApply()) {
    const QString why =
        plan.rows.empty() || plan.rows.front().notPlanned.isEmpty() ? plan.refusal : plan.rows.front().notPlanned;
    Write(io.out,
          TerminalLines(QStringLiteral("%1: %2 Nothing was sent.\n").arg(QString::fromLatin1(c.mac.Text()), why)));
    return kDoesNotHold;
  }
  if (Doubted(plan, c.yes, io)) return kDoesNotHold;
  const PlanResult result = session.Apply(plan);
  Write(io.out, PlanText(plan, {}, &result));
  return AllConfirmed(result, plan.rows.size()) ? kHolds : kDoesNotHold;
}

int ApplyCommandRun(const ApplyCommand& c, ConsoleServices& services, ConsoleIo& io) {
  auto read = ReadPlanFile(c.planPath);
  if (const QString* error = std::get_if<QString>(&read)) {
    Write(io.err, TerminalLines(*error) + u'\n');
    return kCannotRun;
  }
  const PlanImport& imported = std::get<PlanImport>(read);
  if (!imported.problems.isEmpty()) {
    Write(io.err, TerminalLines(QStringLiteral("Nothing was sent: these lines of %1 cannot be taken.\n%2\n")
                                    .arg(c.planPath, imported.problems.join(u'\n'))));
    return kCannotRun;
  }
  if (imported.devices.empty()) {
    Write(io.err, TerminalLines(QStringLiteral("%1 plans no device: nothing was sent.\n").arg(c.planPath)));
    return kCannotRun;
  }
  if (!c.reportPath.isEmpty() && !QFileInfo(c.reportPath).absoluteDir().exists()) {
    Write(io.err,
          TerminalLines(QStringLiteral("The report cannot be saved to %1: its folder does not exist. Nothing was "
                                       "sent.\n")
                            .arg(c.reportPath)));
    return kCannotRun;
  }

  Session session(services, io);
  const Matched matched = Match(imported.devices, session.Search(SearchQuery::Broadcast()));
  const AddressPlan plan = PlanFromSite(matched.devices, session.Holders(), c.restartWaitSeconds);
  const bool everyRowPlanned = matched.notFound.empty() && EveryRowPlanned(plan);
  if (c.dryRun) {
    Write(io.out, PlanText(plan, matched.labels, nullptr));
    Write(io.out, NotFoundText(matched.notFound));
    Write(io.out, QStringLiteral("Nothing was sent (--dry-run).\n"));
    return everyRowPlanned ? kHolds : kDoesNotHold;
  }
  if (!plan.CanApply()) {
    Write(io.out, PlanText(plan, matched.labels, nullptr));
    Write(io.out, NotFoundText(matched.notFound));
    if (everyRowPlanned) {
      Write(io.out, QStringLiteral("Every device is already as planned: nothing was sent.\n"));
      return kHolds;
    }
    Write(io.out, QStringLiteral("No device can be sent its plan: nothing was sent.\n"));
    return kDoesNotHold;
  }
  if (Doubted(plan, c.yes, io)) return kDoesNotHold;
  PlanResult result;
  try {
    result = session.Apply(plan);
  } catch (const std::exception& e) {
    // What was sent is said all the same.
    Write(io.err, TerminalText(OneLine(e)) + u'\n');
  }
  Write(io.out, PlanText(plan, matched.labels, &result));
  Write(io.out, NotFoundText(matched.notFound));
  Write(io.out, result.Summary() + u'\n');
  int status = matched.notFound.empty() && AllConfirmed(result, plan.rows.size()) ? kHolds : kDoesNotHold;
  if (!c.reportPath.isEmpty()) {
    std::vector<QStringList> lines = PlanReportLines(plan, result, TimeWithZone());
    for (const ImportedDevice* d : matched.notFound) {
      lines.push_back({QString::fromLatin1(d->mac.Text()),
                       {},
                       {},
                       {},
                       {},
                       {},
                       {},
                       QStringLiteral("No answer to the search: not sent"),
                       lines.size() > 1 ? lines.back().back() : TimeWithZone()});
    }
    try {
      SaveFileAtomically(c.reportPath, CsvFile(lines), QStringLiteral("The report"));
    } catch (const std::exception& e) {
      Write(io.err, TerminalText(OneLine(e)) + u'\n');
      status = kDoesNotHold;
    }
  }
  return status;
}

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
    if (site->ReadOnly()) {
      Write(io.err,
            TerminalLines(QStringLiteral("The site %1 is open in a DORIX Search window: it cannot be updated. Nothing "
                                         "was sent.\n")
                              .arg(site->Path())));
      return kCannotRun;
    }
  } else {
    SiteRead read = OpenSiteFile(c.sitePath);
    if (!read.site) {
      Write(io.err,
            TerminalLines(QStringLiteral("The site %1 cannot be opened. %2").arg(c.sitePath, read.error)) + u'\n');
      return kCannotRun;
    }
    site = OpenSite::New(std::move(*read.site));
  }
  const Site before = site->Get();  // as last seen before this search

  Session session(services, io);
  DeviceList found = session.Search(SearchQuery::Broadcast());
  // The site's devices found now are last seen now, and the found ones carry its notes.
  const bool seen =
      std::any_of(found.begin(), found.end(), [&](const Device& d) { return site->Get().Find(d.Mac()) != nullptr; });
  if (seen) {
    const QDateTime now = QDateTime::currentDateTime();
    UpdateLastSeen(site->Edit(), found, now.toOffsetFromUtc(now.offsetFromUtc()));
  }
  NoteSite(found, site->Get());

  std::vector<CheckedDevice> checked;
  bool holds = true;
  for (const SiteRow& row : SiteRows(before, found)) {
    CheckedDevice d{row, std::nullopt};
    if (row.planned && row.found && row.planned->lastSeen &&
        row.planned->lastSeen->record.address != row.found->Address()) {
      d.movedFrom = row.planned->lastSeen->record.address;
    }
    if (row.state.kind != SiteState::Kind::AsPlanned) holds = false;
    checked.push_back(d);
  }
  if (c.json) {
    io.out.write(JsonBytes(CheckJson(before.name, checked)));
  } else {
    Write(io.out, CheckText(before.name, checked));
  }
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

}  // namespace

ConsoleServices ConsoleServices::System() {
  ConsoleServices s;
  s.endpoint = std::make_unique<ThreadedUdpEndpoint>();
  s.adapters = SystemAdapterQuery();
  s.waits = std::make_unique<SystemWaits>();
  return s;
}

int Run(const Command& command, ConsoleServices& services, ConsoleIo& io) {
  try {
    return std::visit(
        [&](const auto& c) -> int {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, HelpText>) {
            Write(io.out, c.text);
            return kHolds;
          } else if constexpr (std::is_same_v<C, UsageError>) {
            Write(io.err, TerminalLines(c.text) + u'\n');
            return kCannotRun;
          } else if constexpr (std::is_same_v<C, SearchCommand>) {
            return SearchCommandRun(c, services, io);
          } else if constexpr (std::is_same_v<C, SetCommand>) {
            return SetCommandRun(c, services, io);
          } else if constexpr (std::is_same_v<C, ApplyCommand>) {
            return ApplyCommandRun(c, services, io);
          } else {
            return CheckCommandRun(c, services, io);
          }
        },
        command);
  } catch (const std::exception& e) {
    Write(io.err, TerminalText(OneLine(e)) + u'\n');
    return kCannotRun;
  }
}

}  // namespace dorix::console
