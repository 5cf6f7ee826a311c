// Stand-ins for the window and the platform, for the logic's unit tests.
#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Socket.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"
#include "protocol/Ipv4.h"
#include "session/FormView.h"
#include "table/ModelGrid.h"

namespace dorix {

// The panel's octet fields as the window names them, counted from 1: IpField(1) is IP1.
constexpr Field IpField(int n) { return Field::Octet(FieldGroup::Address, n - 1); }
constexpr Field MaskField(int n) { return Field::Octet(FieldGroup::Mask, n - 1); }
constexpr Field GatewayField(int n) { return Field::Octet(FieldGroup::Gateway, n - 1); }

}  // namespace dorix

namespace dorix::test {

class FakeView : public FormView {
 public:
  FakeView() {
    for (const FieldGroup group : kFieldGroups) SetOctetTexts(group, {"0", "0", "0", "0"});
    texts[Field::SoftwarePort] = "0";
    texts[Field::TerminalId] = "0";
  }
  StringGrid& Grid() override { return grid; }
  QString Text(Field f) const override {
    const auto it = texts.find(f);
    return it == texts.end() ? QString() : it->second;
  }
  void SetText(Field f, const QString& t) override { texts[f] = t; }
  bool SpecificAddressChecked() const override { return specific; }
  int SweepProgress() const override { return position; }
  void SetSweepProgress(int p) override {
    position = p;
    positions.push_back(p);
  }
  void SetSearching(bool s) override {
    searching = s;
    states.push_back(s);
  }
  void ShowReport(const QStringList& lines) override {
    report = lines;
    ++reports;
  }
  void ShowSearchChanges(const QString& summary, const QStringList& details) override {
    changes = summary;
    changedDevices = details;
  }
  QString changes;
  QStringList changedDevices;

  StringGridModel model{10, 2};
  ModelGrid grid{model};
  std::map<Field, QString> texts;
  bool specific = false;
  int position = 0;
  std::vector<int> positions;
  bool searching = false;
  std::vector<bool> states;  // every SetSearching call
  QStringList report;
  int reports = 0;
};

// Records what the logic asked of the endpoint as readable lines.
class FakeEndpoint : public UdpEndpoint {
 public:
  bool IsOpen() const override { return active; }
  void Open() override { SetOpen(true); }
  void Close() override { SetOpen(false); }
  void SetOpen(bool a) {
    if (a == active) return;
    if (a && failOpen) throw std::runtime_error("open failed");
    if (a && failOpenWith) failOpenWith();
    std::string line = "close";
    if (a) {
      // The places stored at this moment are the ones opened; an address gone fails alone.
      errors.assign(places.size(), std::string());
      std::string opened;
      for (std::size_t i = 0; i < places.size(); ++i) {
        if (gone.contains(places[i].ip.Text())) {
          errors[i] = SocketError(99, "Cannot assign requested address").what();
          continue;
        }
        opened += (opened.empty() ? "" : ", ") + places[i].ip.Text();
        openedInterfaces.push_back(places[i].ifIndex);
      }
      if (opened.empty() && !places.empty()) throw SocketError(99, "Cannot assign requested address");
      line = "open " + opened;
    }
    active = a;
    log.push_back(line);
  }
  void SetPlaces(std::vector<SendPlace> p) override { places = std::move(p); }
  std::string PlaceError(std::size_t place) const override { return place < errors.size() ? errors[place] : ""; }
  void SendFrom(std::size_t place, Ipv4Address to, std::uint16_t port, std::span<const std::uint8_t> bytes) override {
    if (unreachable.contains(to.Text())) throw std::runtime_error("Network is unreachable");
    Sent(place, "send " + to.Text() + ":" + std::to_string(port), bytes);
  }
  void BroadcastFrom(std::size_t place, std::span<const std::uint8_t> bytes, std::uint16_t port) override {
    Sent(place, "broadcast :" + std::to_string(port), bytes);
  }
  void SetDatagramHandler(DatagramHandler h) override { handler = std::move(h); }
  void SetThreadedEvent(bool threaded) override { threadedEvent = threaded; }
  // A datagram arriving, from a device on the first test network.
  void Deliver(const std::vector<std::uint8_t>& datagram,
               const Peer& from = {Ipv4Address(10, 0, 0, 50), 5051, {Ipv4Address(10, 0, 0, 9), 2}}) {
    if (handler) handler(datagram, from);
  }
  bool active = false;
  bool threadedEvent = true;
  DatagramHandler handler;
  std::vector<SendPlace> places{SendPlace{}};
  std::vector<std::string> errors;         // per place of the last open
  std::set<std::string> gone;              // addresses whose place cannot be opened
  std::vector<unsigned> openedInterfaces;  // the interface of each place opened, in order
  bool failOpen = false;
  std::function<void()> failOpenWith;  // throws what an open of the real endpoint would
  int failOnSend = -1;                 // throws on that send, counted from 0, once
  std::set<std::string> unreachable;   // hosts every send to fails
  std::vector<std::string> log;
  std::vector<std::vector<std::uint8_t>> payloads;
  // Called for each send while open: a device's answer goes here.
  std::function<void(const std::string& line)> onSend;

 private:
  void Sent(std::size_t place, const std::string& line, std::span<const std::uint8_t> bytes) {
    if (!active || place >= places.size() || !errors[place].empty()) throw std::runtime_error("send while closed");
    if (failOnSend == static_cast<int>(payloads.size())) {
      failOnSend = -1;  // that send only
      throw std::runtime_error("send failed");
    }
    log.push_back(line + " from " + places[place].ip.Text());
    payloads.emplace_back(bytes.begin(), bytes.end());
    if (onSend) onSend(line);
  }
};

// What the fake endpoint logs for one run of passes: the open of every address, then `rounds`
// rounds of `what` sent from each address in turn, then the close.
inline std::vector<std::string> OneWaitLog(const std::vector<std::string>& from, const std::string& what, int rounds) {
  std::string opened;
  for (const std::string& ip : from) opened += (opened.empty() ? "" : ", ") + ip;
  std::vector<std::string> log{"open " + opened};
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& ip : from) log.push_back(what + " from " + ip);
  }
  log.push_back("close");
  return log;
}

// What the fake endpoint logs for a sweep of `network` (its first three octets and a dot) cut
// short after host `last`: one request to each host from each address in turn, then the close.
inline std::vector<std::string> SweepLog(const std::vector<std::string>& from, const std::string& network, int last) {
  std::string opened;
  for (const std::string& ip : from) opened += (opened.empty() ? "" : ", ") + ip;
  std::vector<std::string> log{"open " + opened};
  for (int host = 1; host <= last; ++host) {
    for (const std::string& ip : from) log.push_back("send " + network + std::to_string(host) + ":5051 from " + ip);
  }
  log.push_back("close");
  return log;
}

class FakeWaits : public Waits {
 public:
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    if (onSleep) onSleep(ms);
  }
  // A sweep's step: counted as a pump and as a wait of its length.
  void Pump(int ms) override {
    ++pumps;
    if (onPump) onPump(pumps);
    Sleep(ms);
  }
  std::vector<int> sleeps;
  int pumps = 0;
  std::function<void(int)> onPump;
  std::function<void(int)> onSleep;
};

class FakeDialogs : public Dialogs {
 public:
  void ShowMessage(const QString& t) override {
    messages << t;
    if (onShow) onShow();
  }
  void ShowError(const QString& t) override {
    errors << t;
    if (onShowError) onShowError();
  }
  bool Ask(const QString& q) override {
    questions << q;
    return onAsk ? onAsk(q) : answerYes;
  }
  // Answered at once, or, with answerLater, when the test calls Answer.
  void AskMeanwhile(const QString& q, std::function<void(bool)> answered) override {
    questions << q;
    if (answerLater) {
      pending.push_back(std::move(answered));
    } else if (answered) {
      answered(answerYes);
    }
  }
  void Answer(bool yes) {
    auto waiting = std::move(pending);
    pending.clear();
    for (auto& answered : waiting) {
      if (answered) answered(yes);
    }
  }
  std::optional<QString> AskSavePath(const QString& suggested, const QString&) override {
    suggestedNames << suggested;
    return savePath;
  }
  std::optional<QString> AskOpenPath(const QString&) override {
    ++openAsked;
    return openPath;
  }
  std::optional<QString> openPath;
  int openAsked = 0;
  QStringList messages, errors, questions, suggestedNames;
  bool answerYes = false;
  bool answerLater = false;
  std::vector<std::function<void(bool)>> pending;
  std::optional<QString> savePath;
  std::function<void()> onShow, onShowError;
  std::function<bool(const QString&)> onAsk;  // the answer to each question, when set
};

}  // namespace dorix::test

#include "journal/ChangeRecorder.h"
#include "platform/AdapterQuery.h"
#include "platform/AddressProbe.h"
#include "platform/Shell.h"
#include "search/ReplyStore.h"
#include "session/FormContext.h"
#include "session/FormState.h"

namespace dorix::test {

class FakeShell : public Shell {
 public:
  void OpenUrl(const QString& url) override { urls << url; }
  QStringList urls;
};

class FakeAdapterQuery : public AdapterQuery {
 public:
  std::vector<NetworkAdapter> Adapters() override {
    ++queries;
    if (!failure.empty()) throw std::runtime_error(failure);
    return adapters;
  }
  // One adapter per address, each with a /24 mask.
  void SetAddresses(const std::vector<std::string>& ips) {
    adapters.clear();
    for (const std::string& ip : ips) {
      NetworkAdapter a;
      a.description = "eth" + std::to_string(adapters.size());
      a.addresses.push_back({*Ipv4Address::Read(ip), Ipv4Address(255, 255, 255, 0)});
      a.gateways.push_back(Ipv4Address());
      a.index = static_cast<unsigned>(adapters.size() + 2);
      adapters.push_back(a);
    }
  }
  std::vector<Neighbour> Neighbours() override { return neighbours; }
  // As a routing table answers: the first entry whose network holds the host; nothing when none.
  std::optional<RouteChoice> RouteTo(Ipv4Address host) override {
    for (const auto& [network, choice] : routes) {
      if (network.Contains(host)) return choice;
    }
    return std::nullopt;
  }
  std::vector<std::pair<Ipv4Network, RouteChoice>> routes;
  std::vector<NetworkAdapter> adapters;
  std::vector<Neighbour> neighbours;
  std::string failure;
  int queries = 0;
};

inline NetworkAdapter Adapter(const std::string& description, std::vector<AdapterAddress> addresses,
                              Ipv4Address gateway = {}) {
  return NetworkAdapter{description, std::move(addresses), {gateway}};
}

// The links as the probe asks them: an address answers as `answers` says, or nobody answers.
class FakeProbe : public AddressProbe {
 public:
  std::vector<ProbeVerdict> Probe(const std::vector<Ipv4Address>& addresses, int timeoutMs) override {
    asked.push_back(addresses);
    waits.push_back(timeoutMs);
    std::vector<ProbeVerdict> verdicts;
    for (const Ipv4Address a : addresses) {
      const auto it = answers.find(a);
      verdicts.push_back(it != answers.end() ? it->second
                                             : ProbeVerdict{ProbeVerdict::Kind::NoAnswer, a, std::nullopt, std::nullopt,
                                                            QStringLiteral("is not answered")});
      verdicts.back().address = a;
    }
    return verdicts;
  }
  // Another host answers for the address.
  void Taken(Ipv4Address a, MacAddress by) {
    answers[a] = {ProbeVerdict::Kind::Answered, a, by, 0,
                  QStringLiteral("is answered by %1").arg(QString::fromLatin1(by.ColonText()))};
  }
  std::map<Ipv4Address, ProbeVerdict> answers;
  std::vector<std::vector<Ipv4Address>> asked;
  std::vector<int> waits;
};

// The journal, kept in memory: every change recorded, with its answer and verdict folded in, in
// the order recorded. Given a reason to refuse, it refuses every record as a full disk does.
class FakeJournal : public ChangeRecorder {
 public:
  std::vector<JournalEntry> RecordRun(const std::vector<Change>& changes) override {
    ++records;
    if (!refuse.isEmpty()) throw JournalError(refuse.toStdString());
    std::vector<JournalEntry> run;
    for (const Change& c : changes) {
      JournalEntry e;
      e.id = QStringLiteral("%1").arg(entries.size() + 1, 8, 16, QLatin1Char('0'));
      e.journal = QStringLiteral("00000001");
      e.change = c;
      e.change.run = c.run.isEmpty() ? (run.empty() ? e.id : run.front().id) : c.run;
      run.push_back(e);
      entries.push_back(e);
    }
    return run;
  }
  JournalAnswer Answer(const QString& id, JournalAnswer::Kind kind) override {
    if (!refuseLater.isEmpty()) throw JournalError(refuseLater.toStdString());
    const JournalAnswer a{kind, {}};
    Find(id).answer = a;
    return a;
  }
  JournalVerdict Complete(const QString& id, JournalVerdict::Kind kind, const QStringList& details) override {
    if (!refuseLater.isEmpty()) throw JournalError(refuseLater.toStdString());
    const JournalVerdict v{kind, details, {}};
    Find(id).verdict = v;
    return v;
  }
  JournalEntry& Find(const QString& id) {
    for (JournalEntry& e : entries) {
      if (e.id == id) return e;
    }
    throw std::logic_error("no entry " + id.toStdString());
  }

  std::vector<JournalEntry> entries;
  int records = 0;      // calls of RecordRun, refused ones too
  QString refuse;       // refuses every record with this
  QString refuseLater;  // refuses every answer and verdict with this
};

// The system as the engine sees it, all fake: the fixture of the search's, the change's and the
// plan run's tests.
struct FakeSystem {
  ReplyStore store;
  FakeEndpoint endpoint;
  FakeWaits waits;
  FakeAdapterQuery adapters;
  FakeProbe probe;
  Inventory inventory;
  FakeJournal journal;
  QStringList report;  // the last report written anew
  int reports = 0;

  dorix::Engine Engine() {
    return {endpoint,
            store,
            waits,
            adapters,
            probe,
            inventory,
            [this](const QStringList& lines) {
              report = lines;
              ++reports;
            },
            &journal};
  }
};

// The window and the system as the window's handlers see them, all fake: the fixture of their
// tests.
struct FakeForm {
  FakeView view;
  FormState state;
  ReplyStore store;
  FakeEndpoint endpoint;
  FakeWaits waits;
  FakeDialogs dialogs;
  FakeAdapterQuery adapters;
  FakeProbe probe;
  FakeJournal journal;

  FakeForm() { state.journal = &journal; }
  FakeForm(const FakeForm&) = delete;
  FakeForm& operator=(const FakeForm&) = delete;

  FormContext Context() { return {view, state, store, endpoint, waits, dialogs, adapters, probe}; }
  dorix::Engine Engine() { return Context().Engine(); }
};

}  // namespace dorix::test
