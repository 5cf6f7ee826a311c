#include "console/Session.h"

#include "console/Output.h"
#include "platform/Errors.h"

namespace dorix::console {

void Write(QIODevice& to, const QString& text) { to.write(text.toUtf8()); }

void Say(ConsoleIo& io, const QStringList& troubles) {
  for (const QString& text : troubles) Write(io.err, TerminalLines(text) + u'\n');
}

Session::Session(ConsoleServices& services, ConsoleIo& io) : services_(services), io_(io) {
  if (!services_.probe) services_.probe = NoAddressProbe();
  if (!services_.journal) services_.journal = SystemJournal();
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

Session::~Session() { services_.endpoint->Close(); }

dorix::Engine Session::Engine() {
  return {*services_.endpoint, store_, *services_.waits,       *services_.adapters, *services_.probe,
          inventory_,          {},     services_.journal.get()};
}

const DeviceList& Session::Search(const SearchQuery& query) {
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
  QStringList troubles = result.Troubles();
  if (!result.Searched()) {
    // Nothing that follows a search may take its empty list for what is there: the command
    // cannot be carried out (status 2), and nothing is sent or written.
    troubles.removeFirst();
    Say(io_, troubles);
    throw Exception(result.unsearchable.toStdString());
  }
  Say(io_, troubles);
  return devices_;
}

std::vector<AddressHolder> Session::Holders() {
  return AddressHolders(inventory_.report, devices_, services_.adapters->Neighbours());
}

PlanResult Session::Apply(const AddressPlan& plan, SentBy by, std::vector<QString> undoes) {
  const PlanRunHooks hooks{[this](const QString& progress) {
                             if (io_.errIsTerminal) Write(io_.err, QStringLiteral("\r\x1b[K") + progress);
                           },
                           [this] { return io_.stopAsked(); }};
  PlanResult result = PlanRun(Engine(), by, std::move(undoes)).Run(plan, hooks);
  if (io_.errIsTerminal) Write(io_.err, QStringLiteral("\r\x1b[K"));
  Say(io_, result.troubles);
  return result;
}

}  // namespace dorix::console
