// Windows: SendARP of the IP Helper asks the link for one address (the ARP cache first, else an
// ARP request) and blocks until a host answers or the system gives up, seconds later. The
// addresses of a probe are asked at once, each by a thread of its own, and the probe's wait
// ends them as far as the caller is concerned: a thread still waiting then finishes on its
// own and its answer is dropped. Nothing else is sent.
// Winsock first: the IP Helper's headers bring windows.h, which must come after it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/AdapterQuery.h"
#include "platform/AddressProbe.h"

namespace dorix {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = ProbeVerdict::Kind;

// The system resolves many addresses in parallel; the bound keeps a plan of a whole large
// network from starting thousands of threads. Beyond it, addresses wait for a thread, and one
// not asked by the end of the wait is unchecked.
constexpr std::size_t kMaxThreads = 256;

QString Text(Ipv4Address ip) { return QString::fromStdString(ip.Text()); }

QString SystemText(DWORD number) {
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   number, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString s = text ? QString::fromWCharArray(text).trimmed() : QString();
  ::LocalFree(text);
  return s.isEmpty() ? QStringLiteral("error %1").arg(number) : QStringLiteral("error %1: %2").arg(number).arg(s);
}

ProbeVerdict Verdict(Kind kind, Ipv4Address address, QString why) { return MakeVerdict(kind, address, std::move(why)); }

// Where the system would send a datagram for a host: by which interface, and by which gateway
// (0.0.0.0 when the host is on the link).
struct Route {
  DWORD error = NO_ERROR;
  unsigned ifIndex = 0;
  Ipv4Address nextHop;
};

Route RouteTo(Ipv4Address host) {
  Route route;
  SOCKADDR_INET destination{};
  destination.Ipv4.sin_family = AF_INET;
  destination.Ipv4.sin_addr.s_addr = htonl(host.Number());
  MIB_IPFORWARD_ROW2 row{};
  SOCKADDR_INET source{};
  route.error = ::GetBestRoute2(nullptr, 0, nullptr, &destination, 0, &row, &source);
  if (route.error == NO_ERROR) {
    route.ifIndex = row.InterfaceIndex;
    route.nextHop = Ipv4Address(ntohl(row.NextHop.Ipv4.sin_addr.s_addr));
    return route;
  }
  if (route.error != ERROR_NOT_SUPPORTED) return route;
  // Wine has only the older call, which names a route to the link itself "direct".
  MIB_IPFORWARDROW old{};
  route.error = ::GetBestRoute(htonl(host.Number()), 0, &old);
  if (route.error != NO_ERROR) return route;
  route.ifIndex = old.dwForwardIfIndex;
  if (old.dwForwardType == MIB_IPROUTE_TYPE_INDIRECT) route.nextHop = Ipv4Address(ntohl(old.dwForwardNextHop));
  return route;
}

// What one SendARP call returned.
struct Answer {
  DWORD rc = 0;
  ULONG mac[2] = {};
  ULONG length = 0;
};

// The work of one probe, shared with its threads, which may outlive it.
struct Work {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Ipv4Address> addresses;
  std::vector<std::optional<Answer>> answers;
  std::size_t next = 0;  // the first address no thread has taken
  std::size_t done = 0;
  bool abandoned = false;
};

void Ask(std::shared_ptr<Work> work) {
  for (;;) {
    std::size_t i;
    Ipv4Address address;
    {
      std::lock_guard lock(work->mutex);
      if (work->abandoned || work->next == work->addresses.size()) return;
      i = work->next++;
      address = work->addresses[i];
    }
    Answer a;
    a.length = sizeof a.mac;
    a.rc = ::SendARP(htonl(address.Number()), 0, a.mac, &a.length);
    std::lock_guard lock(work->mutex);
    work->answers[i] = a;
    ++work->done;
    work->changed.notify_all();
  }
}

ProbeVerdict Judge(Ipv4Address address, const QString& on, const Answer& a) {
  if (a.rc == NO_ERROR && a.length == 6) {
    const auto* b = reinterpret_cast<const unsigned char*>(a.mac);
    ProbeVerdict v = Verdict(Kind::Answered, address, QString());
    v.mac = MacAddress(b[0], b[1], b[2], b[3], b[4], b[5]);
    v.why = QStringLiteral("is answered by %1 on %2").arg(QString::fromStdString(v.mac->ColonText()), on);
    return v;
  }
  // No ARP reply: ERROR_BAD_NET_NAME since Vista, ERROR_GEN_FAILURE before.
  if (a.rc == ERROR_BAD_NET_NAME || a.rc == ERROR_GEN_FAILURE) {
    return Verdict(Kind::NoAnswer, address, QStringLiteral("is not answered on %1: the system gave up asking").arg(on));
  }
  if (a.rc == NO_ERROR) {
    return Verdict(Kind::Unchecked, address,
                   QStringLiteral("cannot be asked on %1: the answer has no Ethernet address").arg(on));
  }
  if (a.rc == ERROR_NOT_SUPPORTED) {
    return Verdict(
        Kind::Unchecked, address,
        QStringLiteral("cannot be asked on %1: the system sends no ARP request (SendARP: not supported)").arg(on));
  }
  return Verdict(Kind::Unchecked, address,
                 QStringLiteral("cannot be asked on %1: SendARP failed (%2)").arg(on, SystemText(a.rc)));
}

class WindowsAddressProbe final : public AddressProbe {
 public:
  std::vector<ProbeVerdict> Probe(const std::vector<Ipv4Address>& addresses, int timeoutMs) override {
    return ProbeEachHostOnce(addresses,
                             [&](const std::vector<Ipv4Address>& hosts) { return ProbeHosts(hosts, timeoutMs); });
  }

 private:
  // Each a distinct host's address.
  static std::vector<ProbeVerdict> ProbeHosts(const std::vector<Ipv4Address>& addresses, int timeoutMs) {
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::vector<ProbeVerdict> verdicts(addresses.size());

    // The computer's own addresses and its networks' broadcast addresses, by adapter.
    std::vector<NetworkAdapter> adapters;
    try {
      adapters = SystemAdapterQuery()->Adapters();
    } catch (const std::exception&) {
    }
    std::map<std::uint32_t, QString> own, broadcast;
    std::map<unsigned, QString> names;
    for (const NetworkAdapter& adapter : adapters) {
      const QString name = QString::fromStdString(adapter.description);
      names.emplace(adapter.index, name);
      for (const AdapterAddress& a : adapter.addresses) {
        if (a.ip.IsUnspecified()) continue;
        own.emplace(a.ip.Number(), name);
        const auto prefix = a.mask.PrefixLength();
        if (prefix && *prefix < 31) broadcast.emplace(a.ip.Number() | ~a.mask.Number(), name);
      }
    }
    const auto nameOf = [&](unsigned index) {
      const auto n = names.find(index);
      return n != names.end() ? n->second : QStringLiteral("interface %1").arg(index);
    };

    auto work = std::make_shared<Work>();
    std::vector<std::pair<std::size_t, QString>> asked;  // verdict index, interface name
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const Ipv4Address a = addresses[i];
      ProbeVerdict& v = verdicts[i];
      v.address = a;
      if (const auto o = own.find(a.Number()); o != own.end()) {
        v = Verdict(Kind::ThisComputer, a, QStringLiteral("is this computer's own address (%1)").arg(o->second));
        continue;
      }
      if (const auto b = broadcast.find(a.Number()); b != broadcast.end()) {
        v = Verdict(Kind::Unchecked, a,
                    QStringLiteral("is a broadcast address on %1: no single host answers for it").arg(b->second));
        continue;
      }
      const Route r = RouteTo(a);
      if (r.error != NO_ERROR) {
        v = Verdict(Kind::NotOnLink, a,
                    QStringLiteral("has no route from this computer (%1)").arg(SystemText(r.error)));
        continue;
      }
      if (!r.nextHop.IsUnspecified() && r.nextHop != a) {
        v = Verdict(Kind::NotOnLink, a,
                    QStringLiteral("is behind the gateway %1 (via %2): no host there can be asked")
                        .arg(Text(r.nextHop), nameOf(r.ifIndex)));
        continue;
      }
      work->addresses.push_back(a);
      asked.emplace_back(i, nameOf(r.ifIndex));
    }

    work->answers.resize(work->addresses.size());
    const std::size_t threads = std::min(work->addresses.size(), kMaxThreads);
    for (std::size_t t = 0; t < threads; ++t) {
      try {
        std::thread(Ask, work).detach();
      } catch (const std::system_error&) {
        break;  // the threads there are take the rest
      }
    }
    std::unique_lock lock(work->mutex);
    work->changed.wait_until(lock, deadline, [&] { return work->done == work->addresses.size(); });
    work->abandoned = true;
    const int waitedMs =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    for (std::size_t k = 0; k < asked.size(); ++k) {
      const auto& [i, on] = asked[k];
      const Ipv4Address a = work->addresses[k];
      if (work->answers[k]) {
        verdicts[i] = Judge(a, on, *work->answers[k]);
      } else if (k < work->next) {
        verdicts[i] =
            Verdict(Kind::NoAnswer, a, QStringLiteral("is not answered on %1 within %2 ms").arg(on).arg(waitedMs));
      } else {
        verdicts[i] = Verdict(Kind::Unchecked, a,
                              QStringLiteral("cannot be asked on %1: too many addresses at once for the wait").arg(on));
      }
    }
    lock.unlock();
    return verdicts;
  }
};

}  // namespace

std::unique_ptr<AddressProbe> SystemAddressProbe() { return std::make_unique<WindowsAddressProbe>(); }

}  // namespace dorix
