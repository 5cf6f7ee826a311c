// The real main window on the offscreen platform, with the platform's boxes, waits, shell and
// adapter query replaced so that nothing blocks and the test decides what the computer has.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <functional>
#include <memory>

#include "app/SearchFrm.h"
#include "platform/ThreadedUdpEndpoint.h"
#include "tests/Fakes.h"
#include "tests/Records.h"

namespace dorix::test {

using namespace dorix::literals;

// Waits that pump the real event loop, sleep for a fraction of the designed time, and let a
// test act at a given pump (a click on STOP, a close request).
class PumpingWaits : public Waits {
 public:
  explicit PumpingWaits(double scale = 0.0) : scale_(scale) {}
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    if (onSleep) onSleep(ms);
    if (scale_ > 0) QThread::msleep(static_cast<unsigned long>(ms * scale_));
  }
  void Pump(int ms) override {
    ++pumps;
    if (onPump) onPump(pumps);
    QCoreApplication::processEvents();
    Sleep(ms);
  }
  std::vector<int> sleeps;
  int pumps = 0;
  std::function<void(int)> onPump;
  std::function<void(int)> onSleep;

 private:
  double scale_;
};

// The real endpoint, with a count of what it hands to the window: the datagrams, and those
// that are no device record (junk, answers).
class CountingEndpoint : public UdpEndpoint {
 public:
  bool IsOpen() const override { return real.IsOpen(); }
  void Open() override {
    real.Open();
    kernelReceiveBuffer = real.KernelReceiveBuffer();
  }
  void Close() override { real.Close(); }
  void SetPlaces(std::vector<SendPlace> places) override { real.SetPlaces(std::move(places)); }
  std::string PlaceError(std::size_t place) const override { return real.PlaceError(place); }
  void SendFrom(std::size_t place, Ipv4Address to, std::uint16_t port, std::span<const std::uint8_t> bytes) override {
    real.SendFrom(place, to, port, bytes);
    sent.push_back({real.Places().at(place).ip, to});
  }
  void BroadcastFrom(std::size_t place, std::span<const std::uint8_t> bytes, std::uint16_t port) override {
    real.BroadcastFrom(place, bytes, port);
  }
  void SetDatagramHandler(DatagramHandler handler) override {
    real.SetDatagramHandler([this, handler](std::span<const std::uint8_t> d, const Peer& from) {
      ++datagrams;
      if (d.size() != 512 && d.size() != 1024) ++others;
      handler(d, from);
    });
  }
  void SetThreadedEvent(bool threaded) override { real.SetThreadedEvent(threaded); }
  std::uint16_t Port() const { return real.Port(); }

  ThreadedUdpEndpoint real;
  // Every host asked, and from which local address (sends happen on the window's thread).
  struct Sent {
    Ipv4Address from, to;
  };
  std::vector<Sent> sent;
  std::atomic<long> datagrams{0};
  std::atomic<long> others{0};
  int kernelReceiveBuffer = 0;  // as the kernel kept it at the last open
};

struct WindowHarness {
  // With the real endpoint (loopback, or the lab's interfaces) unless one is given.
  explicit WindowHarness(std::vector<NetworkAdapter> inventory, std::unique_ptr<Waits> waitsIn = nullptr,
                         std::string adapterFailure = {}, std::unique_ptr<UdpEndpoint> endpointIn = nullptr,
                         const QString& siteFile = {}) {
    auto a = std::make_unique<FakeAdapterQuery>();
    a->adapters = std::move(inventory);
    a->failure = std::move(adapterFailure);
    adapters = a.get();
    Make(std::move(a), std::move(waitsIn), std::move(endpointIn), siteFile);
  }
  // With the system's own adapter query: the lab's interfaces as they are at each search; the
  // real endpoint prepared before the window opens it.
  WindowHarness(std::unique_ptr<AdapterQuery> query, std::unique_ptr<Waits> waitsIn,
                const std::function<void(ThreadedUdpEndpoint&)>& prepare = {}) {
    Make(std::move(query), std::move(waitsIn), nullptr, {}, prepare);
  }

  void Make(std::unique_ptr<AdapterQuery> query, std::unique_ptr<Waits> waitsIn,
            std::unique_ptr<UdpEndpoint> endpointIn, const QString& siteFile = {},
            const std::function<void(ThreadedUdpEndpoint&)>& prepare = {}) {
    FormServices s;
    if (!endpointIn) {
      auto e = std::make_unique<CountingEndpoint>();
      if (prepare) prepare(e->real);
      endpoint = e.get();
      endpointIn = std::move(e);
    }
    s.endpoint = std::move(endpointIn);
    s.adapters = std::move(query);
    if (!waitsIn) waitsIn = std::make_unique<PumpingWaits>();
    waits = waitsIn.get();
    s.waits = std::move(waitsIn);
    auto d = std::make_unique<FakeDialogs>();
    dialogs = d.get();
    s.dialogs = std::move(d);
    auto sh = std::make_unique<FakeShell>();
    shell = sh.get();
    s.shell = std::move(sh);
    // The system's own probe of the links where the system's own adapters are (the lab); else
    // one where nobody answers.
    if (adapters) {
      auto p = std::make_unique<FakeProbe>();
      probe = p.get();
      s.probe = std::move(p);
    } else {
      s.probe = SystemAddressProbe();
    }
    form = std::make_unique<TSearchFrm>(std::move(s), siteFile);
  }

  template <class W = QWidget>
  W* Get(const char* name) const {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
  QLineEdit* Edit(const char* name) const { return Get<QLineEdit>(name); }

  FakeAdapterQuery* adapters = nullptr;  // null with the system's query
  FakeProbe* probe = nullptr;            // null with the system's probe
  CountingEndpoint* endpoint = nullptr;  // null with an endpoint of the test's own
  Waits* waits;
  FakeDialogs* dialogs;
  FakeShell* shell;
  std::unique_ptr<TSearchFrm> form;
};

// A window whose search reaches these devices, without a network: each broadcast is answered by
// one datagram per device, through the window's own datagram handler.
struct DevicesWindow {
  explicit DevicesWindow(const std::vector<DeviceRecord>& devices, std::unique_ptr<Waits> waits = nullptr)
      : h(Make(devices, std::move(waits))) {}

  static WindowHarness Make(const std::vector<DeviceRecord>& devices, std::unique_ptr<Waits> waits) {
    auto e = std::make_unique<FakeEndpoint>();
    FakeEndpoint* fake = e.get();
    fake->onSend = [fake, devices](const std::string&) {
      for (const DeviceRecord& d : devices) fake->Deliver(Store({d}));
    };
    return WindowHarness({NetworkAdapter{"eth0", {{"10.0.0.9"_ip, "255.255.255.0"_ip}}, {Ipv4Address()}}},
                         std::move(waits), {}, std::move(e));
  }

  WindowHarness h;
};

}  // namespace dorix::test
