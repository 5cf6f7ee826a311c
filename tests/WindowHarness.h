// The real main window on the offscreen platform, with the platform's boxes, waits, shell and
// adapter query replaced so that nothing blocks and the test decides what the computer has.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "app/SearchFrm.h"
#include "tests/Fakes.h"

namespace dorix::test {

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
  void ProcessMessages() override {
    ++pumps;
    if (onPump) onPump(pumps);
    QCoreApplication::processEvents();
  }
  std::vector<int> sleeps;
  int pumps = 0;
  std::function<void(int)> onPump;
  std::function<void(int)> onSleep;

 private:
  double scale_;
};

struct WindowHarness {
  explicit WindowHarness(std::vector<AdapterInfo> inventory, std::unique_ptr<Waits> waitsIn = nullptr,
                         std::string adapterFailure = {}) {
    auto a = std::make_unique<FakeAdapterQuery>();
    a->adapters = std::move(inventory);
    a->failure = std::move(adapterFailure);
    adapters = a.get();
    Make(std::move(a), std::move(waitsIn));
  }
  // With the system's own adapter query: the lab's interfaces as they are at each search.
  WindowHarness(std::unique_ptr<AdapterQuery> query, std::unique_ptr<Waits> waitsIn) {
    Make(std::move(query), std::move(waitsIn));
  }

  void Make(std::unique_ptr<AdapterQuery> query, std::unique_ptr<Waits> waitsIn) {
    FormServices s;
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
    form = std::make_unique<TSearchFrm>(std::move(s));
  }

  template <class W = QWidget>
  W* Get(const char* name) const {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
  QLineEdit* Edit(const char* name) const { return Get<QLineEdit>(name); }

  FakeAdapterQuery* adapters = nullptr;  // null with the system's query
  Waits* waits;
  FakeDialogs* dialogs;
  FakeShell* shell;
  std::unique_ptr<TSearchFrm> form;
};

inline AdapterInfo Adapter(const std::string& description, std::vector<IpAddrString> addresses,
                           const std::string& gateway = "0.0.0.0") {
  return AdapterInfo{description, std::move(addresses), {gateway}};
}

}  // namespace dorix::test
