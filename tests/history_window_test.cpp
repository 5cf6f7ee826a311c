// "History..." on the offscreen platform, as a keyboard and screen-reader user works it: every
// control named and reached by Tab in order, the journal's entries newest first and painted,
// hostile labels shown as text and exported safe for a spreadsheet, the filters, and the undo of
// the entries chosen: the device given back its settings, one changed since left alone when its
// row is not confirmed, and the undo's own entry naming the entry it undoes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

#include "app/HistoryDialog.h"
#include "journal/Journal.h"
#include "protocol/Messages.h"
#include "protocol/Wire.h"
#include "tests/Csv.h"
#include "tests/PaintedRows.h"
#include "tests/Records.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::WindowHarness;

DeviceRecord Record(int n) {
  const auto last = static_cast<std::uint8_t>(n);
  return test::Device(last, Ipv4Address(10, 0, 0, last));
}
AlterSettings Sent(const DeviceRecord& r) {
  return {r.mac, r.address, r.mask, r.gateway, r.softwarePort, r.softwareIp, r.terminalId};
}

const QString kHostile = QStringLiteral("=HYPERLINK(\"http://x\",\"<b>Gate</b>\")");

class HistoryWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
  }
  void TearDown() override {
    h.reset();
    qputenv("XDG_DATA_HOME", old);
  }

  // A change on record, as the window records it, at `time`.
  JournalEntry Recorded(SentBy by, const DeviceRecord& before, Ipv4Address sentAddress, const QString& label,
                        const QDateTime& time) {
    JournalOptions options;
    options.clock = [time] { return time; };
    Journal journal(JournalFolder(), Recorder{"pc", "anna", "1.5.0"}, options);
    Change c;
    c.by = by;
    c.before = before;
    DeviceRecord sent = before;
    sent.address = sentAddress;
    c.sent = Sent(sent);
    c.label = label;
    return journal.Record(c);
  }

  // The window, with devices that answer each broadcast with their record and take every change.
  void Open() {
    auto e = std::make_unique<test::FakeEndpoint>();
    endpoint = e.get();
    endpoint->onSend = [this](const std::string& line) {
      const std::vector<std::uint8_t>& sent = endpoint->payloads.back();
      if (sent.size() != wire::kSearchRequestSize) {
        if (const auto change = ReadAlterRequest(sent)) {
          for (auto& [n, r] : devices) {
            if (r.mac != change->mac) continue;
            ++changes[n];
            r.address = change->address;
            r.mask = change->mask;
            if (change->full) {
              r.gateway = change->full->gateway;
              r.softwarePort = change->full->softwarePort;
              r.softwareIp = change->full->softwareIp;
              r.terminalId = change->full->terminalId;
            }
          }
        }
        return;
      }
      if (line != "broadcast :5051") return;
      for (const auto& [n, r] : devices) endpoint->Deliver(test::Store({r}));
    };
    h = std::make_unique<WindowHarness>(
        std::vector<NetworkAdapter>{NetworkAdapter{"eth0", {{"10.0.0.9"_ip, "255.255.255.0"_ip}}, {Ipv4Address()}}},
        std::make_unique<test::PumpingWaits>(), std::string(), std::move(e));
    h->form->resize(772, 558);
    h->form->show();
    QApplication::setActiveWindow(h->form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  }

  // Opens History by its key and runs `inside` while it is open; it is closed by Escape after.
  void WithHistory(const std::function<void(HistoryDialog*)>& inside) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = h->form->findChild<HistoryDialog*>();
      if (!dialog) return;
      QApplication::setActiveWindow(dialog);
      if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "History is not active";
      ran = true;
      inside(dialog);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(h->form.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(ran) << "Ctrl+H opened no History";
    EXPECT_EQ(h->form->findChild<HistoryDialog*>(), nullptr) << "Escape closes it";
  }

  QTemporaryDir data;
  QByteArray old;
  std::map<int, DeviceRecord> devices;
  std::map<int, int> changes;  // address changes each device received
  test::FakeEndpoint* endpoint = nullptr;
  std::unique_ptr<WindowHarness> h;
};

QString Name(QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); }

TEST_F(HistoryWindowTest, ByKeyboardItListsNewestFirstFiltersAndExportsHostileLabelsAsText) {
  const QDateTime day(QDate(2026, 12, 1), QTime(14, 3), QTimeZone(3600));
  const JournalEntry first = Recorded(SentBy::Alter, Record(1), {10, 0, 0, 41}, QStringLiteral("Gate 1"), day);
  const JournalEntry hostile = Recorded(SentBy::Assign, Record(2), {10, 0, 0, 42}, kHostile, day.addDays(1));
  const JournalEntry last = Recorded(SentBy::SitePlan, Record(3), {10, 0, 0, 43}, QString(), day.addDays(7));
  Open();
  QTemporaryDir out;
  h->dialogs->savePath = out.filePath("history.csv");

  WithHistory([&](HistoryDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "History");
    auto* table = dialog->findChild<QTableView*>("HistoryTable");
    EXPECT_EQ(Name(table), "Changes sent, newest first");
    const std::map<const char*, const char*> fields{{"HistoryFilter", "Filter"},
                                                    {"HistoryMac", "MAC Address"},
                                                    {"HistoryLabel", "Label"},
                                                    {"HistoryFrom", "From"},
                                                    {"HistoryUntil", "Until"}};
    for (const auto& [object, name] : fields) EXPECT_EQ(Name(dialog->findChild<QLineEdit*>(object)), name);
    for (auto* b : dialog->findChildren<QPushButton*>())
      EXPECT_EQ(Name(b), b->text().remove('&')) << b->objectName().toStdString();
    // Tab goes through every control in order, from the filter it opens in.
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 9; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"HistoryFilter", "HistoryMac", "HistoryLabel", "HistoryFrom", "HistoryUntil",
                                  "HistoryTable", "UndoEntries", "UndoLastPlan", "ExportHistory", "Close"}));

    auto* model = table->model();
    const auto cell = [&](int r, int c) { return model->index(r, c).data().toString(); };
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cell(0, history::kEntry), last.id);
    EXPECT_EQ(cell(1, history::kEntry), hostile.id);
    EXPECT_EQ(cell(2, history::kEntry), first.id);
    EXPECT_EQ(cell(2, history::kTime), "2026-12-01T14:03:00+01:00");
    EXPECT_EQ(cell(2, history::kSentBy), "Alter");
    EXPECT_EQ(cell(2, history::kChange), "IP Address 10.0.0.1 → 10.0.0.41");
    EXPECT_EQ(cell(2, history::kVerdict), "Not checked");
    // The hostile label is shown as the text it is; its tooltip's markup is escaped.
    EXPECT_EQ(cell(1, history::kLabel), kHostile);
    const QString tip = model->index(1, history::kLabel).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("&lt;b&gt;Gate&lt;/b&gt;")) << tip.toStdString();
    EXPECT_EQ(test::PaintedRowProblems(table), QStringList());
    EXPECT_EQ(dialog->findChild<QLabel*>("HistoryStatus")->text().left(26),
              "3 changes on record in " + data.path().left(3));

    // Each filter by typing, alone; one that cannot be read shows nothing and says why.
    struct Case {
      const char* field;
      QString text;
      QStringList ids;
    };
    const Case cases[] = {
        {"HistoryFilter", "hyperlink", {hostile.id}},
        {"HistoryFilter", "10.0.0.43", {last.id}},
        {"HistoryMac", "00:0e:0c:0a:ff:01", {first.id}},
        {"HistoryLabel", "gate", {hostile.id, first.id}},
        {"HistoryFrom", "2026-12-02", {last.id, hostile.id}},
        {"HistoryUntil", "2026-12-02", {hostile.id, first.id}},
        {"HistoryMac", "00:0e:0c", {}},
        {"HistoryFrom", "1 Dec", {}},
    };
    for (const Case& c : cases) {
      auto* field = dialog->findChild<QLineEdit*>(c.field);
      field->setFocus();
      QTest::keyClicks(field, c.text);
      QStringList ids;
      for (int r = 0; r < model->rowCount(); ++r) ids << cell(r, history::kEntry);
      EXPECT_EQ(ids, c.ids) << c.field << " " << c.text.toStdString();
      if (c.ids.isEmpty()) {
        EXPECT_TRUE(dialog->findChild<QLabel*>("HistoryStatus")->text().contains("is not a"));
      }
      field->clear();
    }
    ASSERT_EQ(model->rowCount(), 3);

    // Exported by keyboard: the rows shown, headings first, the hostile label made harmless.
    auto* exportButton = dialog->findChild<QPushButton*>("ExportHistory");
    exportButton->setFocus();
    QTest::keyClick(exportButton, Qt::Key_Space);
  });
  QFile f(out.filePath("history.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const auto rows = test::ParseCsv(bytes.mid(3).toStdString());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][history::kLabel], "Label");
  EXPECT_EQ(rows[2][history::kEntry], hostile.id.toStdString());
  EXPECT_EQ(rows[2][history::kLabel], "'" + kHostile.toStdString());
  EXPECT_EQ(rows[3][history::kBefore], "10.0.0.1");  // IP Address before
  EXPECT_EQ(rows[3][history::kSent], "10.0.0.41");   // IP Address sent
}

TEST_F(HistoryWindowTest, TheUndoOfTheChosenEntriesGivesBackTheOldSettingsAndLeavesOneChangedSince) {
  const QDateTime now = QDateTime::currentDateTime();
  // One is where its change left it; two was changed again since.
  const JournalEntry one = Recorded(SentBy::Alter, Record(1), {10, 0, 0, 41}, QStringLiteral("Gate 1"), now);
  const JournalEntry two = Recorded(SentBy::Alter, Record(2), {10, 0, 0, 42}, QStringLiteral("Gate 2"), now);
  devices[1] = Record(1);
  devices[1].address = {10, 0, 0, 41};
  devices[2] = Record(2);
  devices[2].address = {10, 0, 0, 52};
  Open();
  // Yes to the undo, No to the device changed since.
  h->dialogs->onAsk = [](const QString& q) { return !q.contains("was changed since"); };

  WithHistory([&](HistoryDialog* dialog) {
    auto* table = dialog->findChild<QTableView*>("HistoryTable");
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);  // both
    QTest::keyClick(table, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "UndoEntries");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The history now lists the undo first, naming the entry it undoes, confirmed.
    auto* model = table->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, history::kSentBy).data().toString(), "Undo");
    EXPECT_EQ(model->index(0, history::kUndoes).data().toString(), one.id);
    EXPECT_EQ(model->index(0, history::kVerdict).data().toString(), "Confirmed");
  });
  ASSERT_GE(h->dialogs->questions.size(), 2);
  EXPECT_TRUE(h->dialogs->questions[0].startsWith("Undo the changes to 2 devices?"))
      << h->dialogs->questions[0].toStdString();
  EXPECT_TRUE(h->dialogs->questions[1].contains("Changed since: address 10.0.0.52 (sent 10.0.0.42)"))
      << h->dialogs->questions[1].toStdString();
  EXPECT_EQ(devices[1].address, Ipv4Address(10, 0, 0, 1)) << "given back";
  EXPECT_EQ(devices[2].address, Ipv4Address(10, 0, 0, 52)) << "left alone";
  EXPECT_EQ(changes[2], 0);
  ASSERT_FALSE(h->dialogs->messages.isEmpty());
  EXPECT_TRUE(h->dialogs->messages.back().startsWith("Undone: 1 confirmed"))
      << h->dialogs->messages.back().toStdString();
  // The table shows the device back at its old address.
  const History after = ReadHistory(JournalFolder());
  ASSERT_EQ(after.entries.size(), 3u);
  EXPECT_EQ(after.entries.front().change.undoes, one.id);
  EXPECT_EQ(after.entries.front().change.before->address, Ipv4Address(10, 0, 0, 41));
  (void)two;
}

TEST_F(HistoryWindowTest, UndoTheLastPlanGivesBackEveryDeviceOfTheNewestRun) {
  // An older single change, then a plan of two devices recorded as one run.
  const QDateTime now = QDateTime::currentDateTime();
  Recorded(SentBy::Alter, Record(3), {10, 0, 0, 43}, QString(), now.addSecs(-60));
  Journal journal(JournalFolder(), Recorder{"pc", "anna", "1.5.0"});
  std::vector<Change> plan;
  for (const int n : {1, 2}) {
    Change c;
    c.by = SentBy::Assign;
    c.before = Record(n);
    DeviceRecord sent = Record(n);
    sent.address = Ipv4Address(10, 0, 0, static_cast<std::uint8_t>(40 + n));
    c.sent = Sent(sent);
    plan.push_back(c);
    devices[n] = sent;
  }
  journal.RecordRun(plan);
  devices[3] = Record(3);
  devices[3].address = {10, 0, 0, 43};
  Open();
  h->dialogs->answerYes = true;

  WithHistory([&](HistoryDialog* dialog) {
    auto* button = dialog->findChild<QPushButton*>("UndoLastPlan");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
  });
  ASSERT_FALSE(h->dialogs->questions.isEmpty());
  EXPECT_TRUE(h->dialogs->questions[0].startsWith("Undo the changes to 2 devices?"));
  EXPECT_EQ(devices[1].address, Ipv4Address(10, 0, 0, 1));
  EXPECT_EQ(devices[2].address, Ipv4Address(10, 0, 0, 2));
  EXPECT_EQ(devices[3].address, Ipv4Address(10, 0, 0, 43)) << "not of the last run";
  EXPECT_EQ(changes[3], 0);
  // The undo is one run of two entries, each naming the entry it undoes.
  const History after = ReadHistory(JournalFolder());
  ASSERT_EQ(after.entries.size(), 5u);
  EXPECT_EQ(after.entries[0].change.run, after.entries[1].change.run);
  std::set<QString> undone{after.entries[0].change.undoes, after.entries[1].change.undoes};
  EXPECT_EQ(undone, (std::set<QString>{after.entries[2].id, after.entries[3].id}));
}

}  // namespace
}  // namespace dorix
