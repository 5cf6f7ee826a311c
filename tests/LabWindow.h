// The real window in the private network lab, and what the emulators logged.
#pragma once

#include <QLineEdit>
#include <QTest>
#include <sstream>

#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/EmulatorLog.h"
#include "tests/LabFixture.h"
#include "tests/WindowHarness.h"

namespace dorix::test {

// The window as the program makes it, with the lab's real adapters and the real endpoint.
class LabWindowTest : public LabTest {
 protected:
  void TearDown() override {
    h.reset();
    LabTest::TearDown();
  }
  void Start(std::unique_ptr<Waits> waits = std::make_unique<SystemWaits>(),
             const std::function<void(ThreadedUdpEndpoint&)>& prepare = {}) {
    h = std::make_unique<WindowHarness>(SystemAdapterQuery(), std::move(waits), prepare);
    h->form->resize(772, 558);
    h->form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h->form.get()));
  }
  ModelGrid& Grid() { return h->Get<StringGridView>("StringGrid")->Grid(); }
  QStringList Column(int c) {
    QStringList cells;
    for (const int r : Grid().DeviceRows()) cells << Grid().CellText(c, r);
    return cells;
  }
  std::string Port() { return std::to_string(h->endpoint->Port()); }
  // The device row with this MAC text; -1 when none.
  int RowOf(const QString& mac) {
    const auto i = Column(col::kMac).indexOf(mac);
    return i < 0 ? -1 : static_cast<int>(i) + 1;
  }
  void ClickRowOf(const QString& mac) {
    const int r = RowOf(mac);
    if (r < 0) {
      ADD_FAILURE() << "no row for " << mac.toStdString();
      return;
    }
    auto* grid = h->Get<StringGridView>("StringGrid");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(r - 1, 0)).center());
  }
  void Type(const char* field, const QString& text) {
    QLineEdit* e = h->Edit(field);
    e->selectAll();
    QTest::keyClicks(e, text);
  }

  std::unique_ptr<WindowHarness> h;
};

}  // namespace dorix::test
