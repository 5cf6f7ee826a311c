// The site in the window, on the offscreen platform: its file given on the command line, the
// rows' notes, the Site view by keyboard and as a screen reader reads it, its plan applied to
// emulated devices behind a fake endpoint, and the changes line.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "app/NetworkMapView.h"
#include "app/SiteDialog.h"
#include "protocol/Messages.h"
#include "site/OpenSite.h"
#include "site/SiteFile.h"
#include "table/DeviceTable.h"
#include "table/view/StringGridView.h"
#include "tests/Bytes.h"
#include "tests/MapCells.h"
#include "tests/PaintedRows.h"
#include "tests/Records.h"
#include "tests/WindowHarness.h"
#include "tools/devsim/Emulator.h"

namespace dorix {
namespace {

using namespace dorix::literals;
using test::Mac;

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three devices behind the window's endpoint, emulated: they answer searches and take changes.
class SiteWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    std::vector<devsim::EmulatedDevice> devices;
    for (const char* d : {"mac=00:0E:0C:0A:FF:01,model=DORIX-100,ip=10.0.0.21,gw=10.0.0.254,tid=1",
                          "mac=00:0E:0C:0A:FF:02,model=DORIX-100,ip=10.0.0.22,gw=10.0.0.254,tid=2",
                          "mac=00:0E:0C:0A:FF:03,model=DORIX-200,ip=10.0.0.23,gw=10.0.0.254,tid=3"}) {
      std::string error;
      devices.push_back(*devsim::ParseDevice(d, error));
    }
    emulator = std::make_unique<devsim::Emulator>(devices);
    // The site: the first two planned (the second differs: another terminal ID), and one that
    // is not there.
    Site site;
    site.name = "Hall B";
    SiteDevice a{Mac("00 0E 0C 0A FF 01"), firstLabel, {}, {}, std::nullopt};
    a.planned.terminalId = 1;
    a.planned.address = firstPlannedAddress;
    a.planned.gateway = firstPlannedGateway;
    SiteDevice b{Mac("00 0E 0C 0A FF 02"), "Gate 2", {}, {}, std::nullopt};
    b.planned.terminalId = 42;
    SiteDevice c{Mac("00 0E 0C 0A FF 09"), "Gate 9", {}, {}, std::nullopt};
    c.lastSeen =
        LastSeen{QDateTime::fromString("2026-12-01T14:03:00Z", Qt::ISODate), test::Device(9, {10, 0, 0, 29}), {}};
    site.devices = {a, b, c};
    Plan(site);
    path = dir.filePath("hall-b.json");
    SaveSiteFile(path, site);
    h = MakeWindow(openSite ? path : QString(), &endpoint);
  }
  // A window whose searches reach the emulated devices, with the site at siteFile open.
  std::unique_ptr<test::WindowHarness> MakeWindow(const QString& siteFile, test::FakeEndpoint** made) {
    auto e = std::make_unique<test::FakeEndpoint>();
    test::FakeEndpoint* fake = e.get();
    *made = fake;
    fake->onSend = [this, fake](const std::string&) {
      // Each answer from its device's address, to the computer's.
      for (const auto& answer : emulator->Handle(fake->payloads.back())) {
        fake->Deliver(answer.bytes, {answer.from, 5051, {Ipv4Address(10, 0, 0, 9), 2}});
      }
    };
    return std::make_unique<test::WindowHarness>(
        std::vector<NetworkAdapter>{NetworkAdapter{"eth0", {{"10.0.0.9"_ip, "255.255.255.0"_ip}}, {Ipv4Address()}}},
        nullptr, std::string(), std::move(e), siteFile);
  }
  // Opens the Site view of the window, runs `inView` with it, and closes it.
  void InSiteView(test::WindowHarness& w, const std::function<void(SiteDialog&)>& inView) {
    w.form->show();
    QApplication::setActiveWindow(w.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = w.form->findChild<SiteDialog*>();
      if (!dialog) return;
      opened = true;
      QApplication::setActiveWindow(dialog);  // as a desktop activates a new dialog
      if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the Site view is not active";
      inView(*dialog);
      dialog->close();
    });
    QTest::keyClick(w.Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(opened) << "no Site view";
  }
  static QString Cell(SiteDialog& d, int row, int column) {
    return d.findChild<QTableView*>("SiteDevices")->model()->index(row, column).data().toString();
  }
  // What a test adds to the site before it is saved.
  virtual void Plan(Site&) {}
  ModelGrid& Grid() { return h->Get<StringGridView>("StringGrid")->Grid(); }
  int RowOf(const char* mac) {
    for (const int r : Grid().DeviceRows()) {
      if (Grid().CellText(col::kMac, r) == mac) return r;
    }
    return -1;
  }

  QString firstLabel = "Gate 1";
  std::optional<Ipv4Address> firstPlannedAddress, firstPlannedGateway;
  bool openSite = true;
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<devsim::Emulator> emulator;
  test::FakeEndpoint* endpoint = nullptr;
  std::unique_ptr<test::WindowHarness> h;
};

TEST_F(SiteWindowTest, TheSiteGivenOnTheCommandLineNamesTheWindowAndItsRowsAndIsLastSeenNow) {
  EXPECT_EQ(h->form->windowTitle(), "DORIX Search 1.5 (2011/01/07) - Hall B");
  EXPECT_TRUE(Grid().Note(col::kModelName, RowOf("00 0E 0C 0A FF 01")).startsWith("Site: Gate 1\n"));
  EXPECT_TRUE(Grid()
                  .Note(col::kAddress, RowOf("00 0E 0C 0A FF 02"))
                  .contains("Differs from the site's plan: Terminal ID 2 (planned 42)"));
  // The first search saw them: saved at once, with when and where.
  const Site saved = *OpenSiteFile(path).site;
  ASSERT_TRUE(saved.devices[0].lastSeen);
  EXPECT_EQ(saved.devices[0].lastSeen->record.address, "10.0.0.21"_ip);
  EXPECT_EQ(saved.devices[0].lastSeen->interfaceName, "eth0 (10.0.0.9/24)");
  EXPECT_FALSE(saved.devices[2].lastSeen->time.isNull());  // the missing one keeps its old
}

// The changes line names what changed when a device is unplugged and another moves, a device of
// the site by its label beside its MAC.
TEST_F(SiteWindowTest, TheLineUnderTheProgressBarSaysWhatChangedAndAClickSaysWhich) {
  auto* line = h->Get<QPushButton>("SearchChanges");
  EXPECT_FALSE(line->isEnabled());  // one search only: nothing to compare
  auto devices = emulator->Devices();
  devices.pop_back();                          // unplugged
  devices[1].record.address = {10, 0, 0, 32};  // moved
  emulator = std::make_unique<devsim::Emulator>(devices);
  h->Get<QPushButton>("IPRefresh")->click();
  EXPECT_EQ(line->text(), "Since the last search: 1 gone, 1 moved");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), line->text());
  EXPECT_TRUE(Grid().Note(col::kAddress, RowOf("00 0E 0C 0A FF 02")).contains("Moved from 10.0.0.22"));
  line->setFocus();
  QTest::keyClick(line, Qt::Key_Space);
  ASSERT_EQ(h->dialogs->messages.size(), 1);
  EXPECT_EQ(h->dialogs->messages[0],
            "Since the last search: 1 gone, 1 moved:\n\nGone: 00 0E 0C 0A FF 03 (DORIX-200), "
            "last at 10.0.0.23\nMoved: 00 0E 0C 0A FF 02 \"Gate 2\" from 10.0.0.22 to 10.0.0.32");
}

// The Site view as a keyboard and screen-reader user works it: every control named, the rows
// filtered by typing, a label edited with F2 (and saved at once), the plan applied to the device
// that differs, and its verdict on its row.
TEST_F(SiteWindowTest, TheSiteViewByKeyboardEditsFiltersAndAppliesThePlan) {
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  QStringList problems;
  QStringList states, results;
  QString status;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<SiteDialog*>();
    if (!dialog) {
      problems << "no Site view";
      return;
    }
    QApplication::setActiveWindow(dialog);  // as a desktop activates a new modal dialog
    if (!QTest::qWaitForWindowActive(dialog)) problems << "not active";
    if (dialog->windowTitle() != "Site") problems << dialog->windowTitle();
    auto* table = dialog->findChild<QTableView*>("SiteDevices");
    const auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    if (name(table) != "Site devices") problems << "table named " + name(table);
    if (name(dialog->findChild<QLineEdit*>("SiteFilter")) != "Filter") problems << "filter unnamed";
    for (auto* b : dialog->findChildren<QPushButton*>()) {
      if (name(b) != b->text().remove('&')) problems << b->objectName() + " named " + name(b);
    }
    auto* model = table->model();
    const auto cell = [&](int r, int c) { return model->index(r, c).data().toString(); };
    // One row per device of the site, then the found one not in it.
    if (model->rowCount() != 4) problems << QString("rows %1").arg(model->rowCount());
    for (int r = 0; r < model->rowCount(); ++r) states << cell(r, SiteDialog::kState);
    // Filter by typing: only Gate 2's row.
    auto* filter = dialog->findChild<QLineEdit*>("SiteFilter");
    filter->setFocus();
    QTest::keyClicks(filter, "gate 2");
    if (model->rowCount() != 1 || cell(0, SiteDialog::kLabel) != "Gate 2") problems << "filter";
    // Its label, by keyboard: F2, a new text, Enter.
    table->setFocus();
    table->setCurrentIndex(model->index(0, SiteDialog::kLabel));
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "Gate 2 north");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Apply its plan: the row selected, the restart wait none.
    dialog->findChild<QLineEdit*>("RestartWait")->setText("0");
    table->selectRow(0);
    auto* apply = dialog->findChild<QPushButton*>("ApplyPlan");
    if (!apply->isEnabled()) problems << "Apply plan disabled";
    apply->click();
    filter->clear();
    for (int r = 0; r < model->rowCount(); ++r) results << cell(r, SiteDialog::kResult);
    if (cell(1, SiteDialog::kLabel) != "Gate 2 north") problems << "label shown " + cell(1, SiteDialog::kLabel);
    status = dialog->findChild<QLabel*>("SiteStatus")->text();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  EXPECT_EQ(states, (QStringList{"As planned", "Differs: Terminal ID 2 (planned 42)",
                                 "Missing (last seen 2026-12-01 14:03 at 10.0.0.29)", "Not in the site"}));
  EXPECT_EQ(results, (QStringList{"", "Confirmed", "", ""}));
  EXPECT_EQ(status, "1 confirmed, in 1 round");
  EXPECT_EQ(emulator->Devices()[1].record.terminalId, 42);
  EXPECT_EQ(emulator->Devices()[1].record.gateway, Ipv4Address(10, 0, 0, 254));  // not planned: kept
  const Site saved = *OpenSiteFile(path).site;
  EXPECT_EQ(saved.devices[1].label, "Gate 2 north");
}

// The Site view's edits are the site's own, saved at once: a found device added (last seen now,
// nothing planned), a device removed after the question, and a label typed longer than a site
// holds kept cut to its limit, on its row as in the file.
TEST_F(SiteWindowTest, AddRemoveAndATooLongLabelChangeTheSiteAsItsRulesSay) {
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  h->dialogs->answerYes = true;
  QStringList problems;
  QStringList labels, states;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<SiteDialog*>();
    if (!dialog) {
      problems << "no Site view";
      return;
    }
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog)) problems << "not active";
    auto* table = dialog->findChild<QTableView*>("SiteDevices");
    auto* model = table->model();
    const auto click = [&](int row) {
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                        table->visualRect(model->index(row, SiteDialog::kMac)).center());
    };
    // The found device not in the site, added.
    click(3);
    dialog->findChild<QPushButton*>("AddToSite")->click();
    if (model->index(3, SiteDialog::kState).data().toString() != "As planned") problems << "not added";
    // Gate 9, which is missing, removed.
    click(2);
    if (model->index(2, SiteDialog::kLabel).data().toString() != "Gate 9") problems << "row 2 is not Gate 9";
    dialog->findChild<QPushButton*>("RemoveFromSite")->click();
    // Gate 1's label, typed longer than a site holds.
    table->setFocus();
    table->setCurrentIndex(model->index(0, SiteDialog::kLabel));
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QString(kMaxLabelLength + 5, 'x'));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over from the event loop
    for (int r = 0; r < model->rowCount(); ++r) {
      labels << model->index(r, SiteDialog::kLabel).data().toString();
      states << model->index(r, SiteDialog::kState).data().toString();
    }
    dialog->close();
  });
  QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  const QString cut(kMaxLabelLength, 'x');
  EXPECT_EQ(labels, (QStringList{cut, "Gate 2", ""}));
  EXPECT_EQ(states, (QStringList{"As planned", "Differs: Terminal ID 2 (planned 42)", "As planned"}));
  EXPECT_EQ(h->dialogs->questions, QStringList{"Remove this device from the site?"});
  const SiteRead saved = OpenSiteFile(path);
  ASSERT_TRUE(saved.site) << saved.error.toStdString();
  ASSERT_EQ(saved.site->devices.size(), 3u);
  EXPECT_EQ(saved.site->devices[0].label, cut);
  EXPECT_EQ(saved.site->devices[2].mac, Mac("00 0E 0C 0A FF 03"));
  ASSERT_TRUE(saved.site->devices[2].lastSeen);
  EXPECT_EQ(saved.site->devices[2].lastSeen->record.address, Ipv4Address(10, 0, 0, 23));
  EXPECT_TRUE(saved.site->devices[2].planned.Empty());
}

// The Site view's status line as a screen reader reads it: a status bar named by its text, the
// focus straight from Apply plan to Stop when the plan starts (not through the buttons it
// disables), and on the summary when it ends.
TEST_F(SiteWindowTest, TheSiteViewsStatusIsAStatusBarAndTheSummaryHasTheFocusAfterApply) {
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  auto* waits = static_cast<test::PumpingWaits*>(h->waits);
  QStringList problems, focus, focusAtStart, read;
  QString summary, focusName;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<SiteDialog*>();
    if (!dialog) {
      problems << "no Site view";
      return;
    }
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog)) problems << "not active";
    auto* status = dialog->findChild<QLabel*>("SiteStatus");
    auto* table = dialog->findChild<QTableView*>("SiteDevices");
    dialog->findChild<QLineEdit*>("RestartWait")->setText("0");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(1, SiteDialog::kMac)).center());
    const auto moved = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
      focus << (now ? now->objectName() : QString("nothing"));
    });
    const int before = waits->pumps;
    waits->onPump = [&](int pumps) {
      if (pumps == before + 1) focusAtStart = focus;
      QAccessibleInterface* line = QAccessible::queryAccessibleInterface(status);
      if (line->role() != QAccessible::StatusBar) problems << QString("status line of role %1").arg(line->role());
      if (read.isEmpty() || read.back() != line->text(QAccessible::Name)) read << line->text(QAccessible::Name);
    };
    auto* apply = dialog->findChild<QPushButton*>("ApplyPlan");
    QTest::mouseClick(apply, Qt::LeftButton);
    waits->onPump = nullptr;
    QObject::disconnect(moved);
    summary = status->text();
    if (QApplication::focusWidget() != status) problems << "focus on " + QApplication::focusWidget()->objectName();
    focusName = QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
    dialog->close();
  });
  QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  EXPECT_EQ(focusAtStart, (QStringList{"ApplyPlan", "Stop"}));
  EXPECT_TRUE(read.contains("Sending 1 of 1")) << read.join("\n").toStdString();
  EXPECT_EQ(summary, "1 confirmed, in 1 round");
  EXPECT_EQ(focusName, summary);
}

class NoSiteOpenTest : public SiteWindowTest {
 protected:
  NoSiteOpenTest() { openSite = false; }
};

// With no site open, the Site view lists the found devices and starts a site from them: every
// one in it, last seen now, the caption saying it is not saved until "Save site as..." gives it
// a file, which then holds them.
TEST_F(NoSiteOpenTest, TheSiteViewStartsANewSiteFromTheFoundDevices) {
  QStringList before, after, problems;
  QString status;
  InSiteView(*h, [&](SiteDialog& d) {
    auto* table = d.findChild<QTableView*>("SiteDevices");
    for (int r = 0; r < table->model()->rowCount(); ++r) before << Cell(d, r, SiteDialog::kState);
    auto* start = d.findChild<QPushButton*>("NewSite");
    if (!start || !start->isVisible() || !start->isEnabled()) {
      problems << "no New site button";
      return;
    }
    if (QAccessible::queryAccessibleInterface(start)->text(QAccessible::Name) != "New site from the found devices")
      problems << "the button is not named";
    start->click();
    for (int r = 0; r < table->model()->rowCount(); ++r) after << Cell(d, r, SiteDialog::kState);
    if (start->isVisible()) problems << "New site still offered";
    if (!d.findChild<QPushButton*>("ApplyPlan")->isVisible()) problems << "no Apply plan";
    status = d.findChild<QLabel*>("SiteStatus")->text();
  });
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  EXPECT_EQ(before, QStringList(3, "Not in the site"));
  EXPECT_EQ(after, QStringList(3, "As planned"));
  EXPECT_TRUE(status.contains("Not saved yet: \"Save site as...\" gives the site its file.")) << status.toStdString();
  EXPECT_TRUE(h->form->windowTitle().endsWith(" - new site (not saved)")) << h->form->windowTitle().toStdString();
  EXPECT_FALSE(h->form->findChild<QAction*>("NewSite")->isEnabled());  // a site is open now
  h->dialogs->savePath = dir.filePath("depot.json");
  h->form->findChild<QAction*>("SaveSiteAs")->trigger();
  EXPECT_TRUE(h->form->windowTitle().endsWith(" - depot")) << h->form->windowTitle().toStdString();
  const SiteRead saved = OpenSiteFile(*h->dialogs->savePath);
  ASSERT_TRUE(saved.site) << saved.error.toStdString();
  ASSERT_EQ(saved.site->devices.size(), 3u);
  EXPECT_EQ(saved.site->devices[2].mac, Mac("00 0E 0C 0A FF 03"));
  ASSERT_TRUE(saved.site->devices[2].lastSeen);
  EXPECT_EQ(saved.site->devices[2].lastSeen->record.address, Ipv4Address(10, 0, 0, 23));
}

// A second window has the site read-only: its Site view changes nothing, and says why, nor does
// a plan imported there; the file stays as the first window keeps it.
TEST_F(SiteWindowTest, ASecondWindowsSiteViewRefusesEditsAndSaysWhy) {
  test::FakeEndpoint* second = nullptr;
  auto other = MakeWindow(path, &second);
  ASSERT_EQ(other->dialogs->messages.size(), 1);  // read-only here, said at the opening
  EXPECT_TRUE(other->form->windowTitle().endsWith(" - Hall B (read-only)"));
  const QByteArray file = FileBytes(path);
  QStringList problems;
  QString status, label;
  InSiteView(*other, [&](SiteDialog& d) {
    auto* table = d.findChild<QTableView*>("SiteDevices");
    auto* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      for (const int c : {SiteDialog::kLabel, SiteDialog::kNote}) {
        if (model->flags(model->index(r, c)) & Qt::ItemIsEditable) problems << QString("row %1 editable").arg(r);
      }
    }
    // Gate 1 by keyboard: F2 opens no editor.
    table->setFocus();
    table->setCurrentIndex(model->index(0, SiteDialog::kLabel));
    QTest::keyClick(table, Qt::Key_F2);
    if (QApplication::focusWidget() != table) problems << "an editor opened";
    QTest::keyClicks(QApplication::focusWidget(), "Gate 1 west");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    label = Cell(d, 0, SiteDialog::kLabel);
    // The found device not in the site, and Gate 9: neither added nor removed.
    for (const int row : {3, 2}) {
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                        table->visualRect(model->index(row, SiteDialog::kMac)).center());
      for (const char* b : {"AddToSite", "RemoveFromSite"}) {
        if (d.findChild<QPushButton*>(b)->isEnabled()) problems << QString("%1 enabled on row %2").arg(b).arg(row);
      }
    }
    status = d.findChild<QLabel*>("SiteStatus")->text();
  });
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  EXPECT_EQ(label, "Gate 1");
  EXPECT_TRUE(status.contains("Read-only: the site " + QFileInfo(path).absoluteFilePath() +
                              " is open in another DORIX Search window, and it is not changed here."))
      << status.toStdString();
  // Nor does a plan imported there.
  other->form->findChild<QAction*>("ImportPlan")->trigger();
  EXPECT_EQ(other->dialogs->openAsked, 0);
  ASSERT_EQ(other->dialogs->errors.size(), 1);
  EXPECT_TRUE(other->dialogs->errors[0].startsWith("Read-only: the site ")) << other->dialogs->errors[0].toStdString();
  EXPECT_EQ(FileBytes(path), file);
  EXPECT_EQ(other->dialogs->questions, QStringList());
}

struct FileChangedCase {
  const char* name;
  bool readAgain;         // the answer when the window finds the file changed
  const char* reload;     // then "Reload site": "" not, "keep" or "drop" the window's changes
  const char* gate1;      // Gate 1's label in the file at the end
  bool notSavedAtTheEnd;  // the caption's mark
};
DORIX_PRINTS_NAME(FileChangedCase)

class FileChangedTest : public SiteWindowTest, public testing::WithParamInterface<FileChangedCase> {};

// Another program rewrites the site file (Gate 9 relabelled) while the window has it open, then
// the window's Site view relabels Gate 1. The window never overwrites the file unseen, and the
// edit is never dropped without a word: it asks once, the caption marks the site unsaved until
// the file is read again (keeping the window's edits over it, or dropping them), and a later edit
// is not lost either.
TEST_P(FileChangedTest, TheWindowsEditsAreNeverDroppedWithoutAWord) {
  const FileChangedCase& c = GetParam();
  Site theirs = *OpenSiteFile(path).site;
  theirs.devices[2].label = "Gate 9 east";
  SaveSiteFile(path, theirs);
  h->dialogs->answerYes = c.readAgain;
  QString status;
  InSiteView(*h, [&](SiteDialog& d) {
    auto* model = d.findChild<QTableView*>("SiteDevices")->model();
    model->setData(model->index(0, SiteDialog::kLabel), "Gate 1 west");
    model->setData(model->index(1, SiteDialog::kNote), "behind the door");  // a later edit
    status = d.findChild<QLabel*>("SiteStatus")->text();
  });
  ASSERT_EQ(h->dialogs->questions.size(), 1) << h->dialogs->questions.join("\n").toStdString();
  EXPECT_TRUE(h->dialogs->questions[0].contains("changed since this window read it: it is not overwritten"));
  EXPECT_EQ(status.contains("Not saved: the site file changed since this window read it."), !c.readAgain)
      << status.toStdString();
  if (*c.reload) {
    h->dialogs->answerYes = QString(c.reload) == "keep";
    h->form->findChild<QAction*>("ReloadSite")->trigger();
    ASSERT_EQ(h->dialogs->questions.size(), 2);
    EXPECT_TRUE(h->dialogs->questions[1].startsWith("Keep this window's changes to the site \"Hall B\""));
  }
  const Site saved = *OpenSiteFile(path).site;
  EXPECT_EQ(saved.devices[0].label, c.gate1);
  EXPECT_EQ(saved.devices[2].label, "Gate 9 east");  // the other program's change stays
  EXPECT_EQ(saved.devices[1].note, QString(c.gate1) == "Gate 1 west" ? "behind the door" : "");
  EXPECT_EQ(h->form->windowTitle().endsWith(" (not saved)"), c.notSavedAtTheEnd)
      << h->form->windowTitle().toStdString();
  // What the window shows is what it holds: its site, as saved or kept.
  EXPECT_TRUE(Grid()
                  .Note(col::kModelName, RowOf("00 0E 0C 0A FF 01"))
                  .startsWith(QString("Site: ") + (c.notSavedAtTheEnd ? "Gate 1 west" : c.gate1)));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FileChangedTest,
    testing::Values(FileChangedCase{"ReadAgainKeepingTheEdits", true, "", "Gate 1 west", false},
                    FileChangedCase{"KeptUnsaved", false, "", "Gate 1", true},
                    FileChangedCase{"KeptUnsavedThenReloadedKeepingThem", false, "keep", "Gate 1 west", false},
                    FileChangedCase{"KeptUnsavedThenReloadedDroppingThem", false, "drop", "Gate 1", false}),
    test::CaseName());

struct WindowCloseCase {
  const char* name;
  bool answerYes;
  bool windowClosed;
};
DORIX_PRINTS_NAME(WindowCloseCase)

class WindowCloseDuringApplyTest : public SiteWindowTest, public testing::WithParamInterface<WindowCloseCase> {};

// The main window closed while the Site view applies its plan: the window is not blocked as
// under a modal dialog (its close reaches it), and it says why it waits, asking whether to stop
// the plan while the plan goes on; yes stops it, closes the view and then the window; no lets it
// run to its end and the window stays.
TEST_P(WindowCloseDuringApplyTest, TheWindowAsksAndWaitsForThePlan) {
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  h->dialogs->answerLater = true;
  auto* waits = static_cast<test::PumpingWaits*>(h->waits);
  QStringList problems;
  QStringList asked;
  int answeredAt = 0;
  bool viewOpenAfterRun = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<SiteDialog*>();
    if (!dialog) {
      problems << "no Site view";
      return;
    }
    if (QApplication::activeModalWidget()) problems << "a modal window blocks the main window";
    if (h->Get<StringGridView>("StringGrid")->isEnabled()) problems << "the table takes input under the view";
    auto* table = dialog->findChild<QTableView*>("SiteDevices");
    // Pumped while the devices restart (the waits take no time here).
    dialog->findChild<QLineEdit*>("RestartWait")->setText("2");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(1, SiteDialog::kMac)).center());
    const int before = waits->pumps;  // the searches' so far
    waits->onPump = [&](int pumps) {
      const int pump = pumps - before;
      if (pump == 1) {
        h->form->close();
        asked = h->dialogs->questions;
        if (!h->form->isVisible()) problems << "closed at once";
      } else if (pump == 3 && !h->dialogs->pending.empty()) {
        answeredAt = pump;
        h->dialogs->Answer(GetParam().answerYes);
      }
    };
    dialog->findChild<QPushButton*>("ApplyPlan")->click();
    waits->onPump = nullptr;
    QCoreApplication::processEvents();
    viewOpenAfterRun = dialog->isVisible();
    if (viewOpenAfterRun) dialog->close();
  });
  QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::processEvents();
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
  EXPECT_EQ(asked, QStringList{"The plan is being applied. Stop and close?"});
  EXPECT_EQ(answeredAt, 3);  // the run went on under the question
  EXPECT_EQ(viewOpenAfterRun, !GetParam().windowClosed);
  EXPECT_EQ(h->form->isVisible(), !GetParam().windowClosed);
  EXPECT_TRUE(h->Get<StringGridView>("StringGrid")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowCloseDuringApplyTest,
                         testing::Values(WindowCloseCase{"Yes", true, true}, WindowCloseCase{"No", false, false}),
                         test::CaseName());

// The label as long as a site's labels may be: the first device's in the site.
const QString kLongLabel =
    QString("Gate 1, the north entrance beside the loading bay, ").repeated(4).left(kMaxLabelLength);

// The font's size in points over the system's: 0, and larger, as a wider font (Windows') or a
// user's choice makes the columns wider than the dialog.
class LongLabelSiteTest : public SiteWindowTest, public ::testing::WithParamInterface<double> {
 protected:
  LongLabelSiteTest() : font_(QApplication::font()) {
    firstLabel = kLongLabel;
    QFont larger = font_;
    larger.setPointSizeF(font_.pointSizeF() + GetParam());
    QApplication::setFont(larger);
  }
  ~LongLabelSiteTest() override { QApplication::setFont(font_); }

 private:
  QFont font_;
};

// The Site view as a sighted user sees it, in its default size, when a label is as long as a
// site allows: every row painted with its texts, the label cut short in its column and whole in
// its tooltip, and each row's MAC, state and result in sight without scrolling sideways, before
// the plan is applied and after. A picture of the view after Apply is kept beside the test
// program.
TEST_P(LongLabelSiteTest, EveryRowIsPaintedAndTheMacStateAndResultStayInSightBesideALongLabel) {
  ASSERT_EQ(kLongLabel.size(), kMaxLabelLength);
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  QStringList problems;
  QString result;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<SiteDialog*>();
    if (!dialog) {
      problems << "no Site view";
      return;
    }
    auto* table = dialog->findChild<QTableView*>("SiteDevices");
    auto* model = table->model();
    // Its designed width (SiteDialog.ui), which the test platform's screen of 800 pixels would
    // have narrowed.
    dialog->resize(900, dialog->height());
    QApplication::processEvents();
    const auto check = [&](const QString& when) {
      for (const QString& p : test::PaintedRowProblems(table)) problems << when + ": " + p;
      const int enough = 10 * table->fontMetrics().averageCharWidth();
      for (int r = 0; r < model->rowCount(); ++r) {
        for (const int c : {SiteDialog::kMac, SiteDialog::kState, SiteDialog::kResult}) {
          const QModelIndex cell = model->index(r, c);
          // All of the cell as the view paints it (its grid line aside), or ten characters of it.
          if (test::WidthInSight(table, cell) < std::min(enough, table->visualRect(cell).width())) {
            problems << QString("%1: row %2's %3 is out of sight").arg(when).arg(r).arg(SiteDialog::Headings()[c]);
          }
        }
      }
    };
    check("before Apply");
    const QModelIndex label = model->index(0, SiteDialog::kLabel);
    if (label.data().toString() != kLongLabel) problems << "label " + label.data().toString();
    if (label.data(Qt::ToolTipRole).toString() != kLongLabel)
      problems << "tooltip " + label.data(Qt::ToolTipRole).toString();
    if (table->columnWidth(SiteDialog::kLabel) >= table->fontMetrics().horizontalAdvance(kLongLabel)) {
      problems << "the label's column is as wide as the label";
    }
    // Gate 2's plan applied.
    dialog->findChild<QLineEdit*>("RestartWait")->setText("0");
    // A click on its row, where the view painted it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model->index(1, SiteDialog::kMac)).center());
    dialog->findChild<QPushButton*>("ApplyPlan")->click();
    result = model->index(1, SiteDialog::kResult).data().toString();
    check("after Apply");
    const QString picture =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QString("site_dialog_after_apply%1.png").arg(GetParam() > 0 ? "_larger_font" : ""));
    if (!dialog->grab().save(picture)) problems << "not saved: " + picture;
    dialog->close();
  });
  QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  EXPECT_EQ(result, "Confirmed");
}

INSTANTIATE_TEST_SUITE_P(Fonts, LongLabelSiteTest, ::testing::Values(0.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& param) {
                           return param.param > 0
                                      ? "LargerBy" + std::to_string(static_cast<int>(param.param)) + "Points"
                                      : std::string("SystemFont");
                         });

// The map in the Site view: a host in the neighbour table at 10.0.0.5; Gate 1 planned with the
// gateway 10.0.0.254; Gate 9, missing, planned at 10.0.0.23 where the device not in the site
// answers; Gate 7, never seen, planned at 10.0.0.50.
class SiteMapTest : public SiteWindowTest {
 protected:
  void Plan(Site& site) override {
    site.devices[0].planned.gateway = "10.0.0.254"_ip;
    site.devices[2].planned.address = "10.0.0.23"_ip;
    SiteDevice gate7{Mac("00 0E 0C 0A FF 07"), "Gate 7", {}, {}, std::nullopt};
    gate7.planned.address = "10.0.0.50"_ip;
    // Gate 8, never seen, planned in another network.
    SiteDevice gate8{Mac("00 0E 0C 0A FF 08"), "Gate 8", {}, {}, std::nullopt};
    gate8.planned.address = "10.0.1.50"_ip;
    site.devices.push_back(gate7);
    site.devices.push_back(gate8);
  }
  void SetUp() override {
    SiteWindowTest::SetUp();
    h->adapters->neighbours = {{"10.0.0.5"_ip, *MacAddress::Read("52:54:00:aa:bb:cc"), 2}};
    h->form->show();
    QApplication::setActiveWindow(h->form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  }
  // Opens the Site view with Ctrl+Shift+O, runs `work` in it and closes it.
  void InSiteView(const std::function<void(SiteDialog&, QTableView* grid, QStringList& problems)>& work) {
    QStringList problems;
    QTimer::singleShot(0, [&] {
      auto* dialog = h->form->findChild<SiteDialog*>();
      if (!dialog) {
        problems << "no Site view";
        return;
      }
      QApplication::setActiveWindow(dialog);
      if (!QTest::qWaitForWindowActive(dialog)) problems << "not active";
      auto* grid = dialog->findChild<QTableView*>("NetworkMapGrid");
      if (!grid) {
        problems << "no map";
      } else {
        work(*dialog, grid, problems);
      }
      dialog->close();
    });
    QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  }
};

// Each cell of the site's network painted in its kind's colour and read by a screen reader as
// what holds it.
TEST_F(SiteMapTest, EachCellIsPaintedAndSaidAsWhatHoldsIt) {
  using K = CellKind;
  const struct {
    Ipv4Address address;
    K kind;
    QString said;
  } cells[] = {
      {"10.0.0.9"_ip, K::Computer, "10.0.0.9: this computer's address (eth0)"},
      {"10.0.0.254"_ip, K::Gateway, "10.0.0.254: the gateway planned for Gate 1 (00 0E 0C 0A FF 01)"},
      {"10.0.0.21"_ip, K::AsPlanned, "10.0.0.21: device Gate 1 (00 0E 0C 0A FF 01, DORIX-100), as planned"},
      {"10.0.0.22"_ip, K::Differs,
       "10.0.0.22: device Gate 2 (00 0E 0C 0A FF 02, DORIX-100), differs: Terminal ID 2 (planned 42)"},
      {"10.0.0.23"_ip, K::Clash,
       "10.0.0.23: clash: device 00 0E 0C 0A FF 03 (DORIX-200), not in the site, planned for Gate 9 (00 0E 0C 0A FF "
       "09), missing"},
      {"10.0.0.5"_ip, K::Host, "10.0.0.5: a host the computer has seen (52:54:00:aa:bb:cc)"},
      {"10.0.0.50"_ip, K::Planned, "10.0.0.50: planned for Gate 7 (00 0E 0C 0A FF 07), missing"},
      {"10.0.0.60"_ip, K::Free, "10.0.0.60: free"},
  };
  InSiteView([&](SiteDialog& dialog, QTableView* grid, QStringList& problems) {
    auto* network = dialog.findChild<QComboBox*>("SiteNetwork");
    if (network->currentText() != "10.0.0.0/24") problems << "network " + network->currentText();
    for (const auto& c : cells) {
      const test::ShownCell shown = test::MapCellShown(grid, c.address);
      if (shown.said != c.said) problems << "said " + shown.said + " for " + c.said;
      if (shown.painted != c.kind) problems << "painted otherwise: " + c.said;
    }
  });
}

// The Network box offers each network of the site, the interface's first; choosing one by
// keyboard turns the map to it.
TEST_F(SiteMapTest, TheNetworkBoxTurnsTheMapToEachNetworkOfTheSite) {
  QStringList offered;
  QString caption, said;
  InSiteView([&](SiteDialog& dialog, QTableView* grid, QStringList& problems) {
    auto* network = dialog.findChild<QComboBox*>("SiteNetwork");
    for (int i = 0; i < network->count(); ++i) offered << network->itemText(i);
    if (!network->isEnabled()) problems << "the network box is disabled";
    network->setFocus();
    QTest::keyClick(network, Qt::Key_Down);
    caption = dialog.findChild<QLabel*>("NetworkMapCaption")->text();
    said = test::MapCellShown(grid, "10.0.1.50"_ip).said;
  });
  EXPECT_EQ(offered, (QStringList{"10.0.0.0/24", "10.0.1.0/24"}));
  EXPECT_EQ(caption, "10.0.1.0/24");
  EXPECT_EQ(said, "10.0.1.50: planned for Gate 8 (00 0E 0C 0A FF 08), missing");
}

// A free cell chosen, by a click or by Enter, plans its address for the selected devices of the
// site, from there upwards over what is taken, saved at once; nothing is sent until Apply plan.
// With no device of the site selected it says what to do, and plans nothing.
TEST_F(SiteMapTest, AFreeCellChosenPlansItsAddressForTheSelectedDevices) {
  QStringList planned, states, said;
  QString nothingSelected, status;
  InSiteView([&](SiteDialog& dialog, QTableView* grid, QStringList& problems) {
    auto* table = dialog.findChild<QTableView*>("SiteDevices");
    auto* model = table->model();
    const auto click = [&](Ipv4Address a) {
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(test::MapIndex(grid, a)).center());
    };
    table->clearSelection();
    click("10.0.0.30"_ip);
    nothingSelected = dialog.findChild<QLabel*>("SiteStatus")->text();
    // Gate 2 and Gate 9 (rows 1 and 2) from 10.0.0.49: Gate 7 has 10.0.0.50.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model->index(1, SiteDialog::kMac)).center());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table->visualRect(model->index(2, SiteDialog::kMac)).center());
    click("10.0.0.49"_ip);
    status = dialog.findChild<QLabel*>("SiteStatus")->text();
    said << test::MapCellShown(grid, "10.0.0.49"_ip).said << test::MapCellShown(grid, "10.0.0.51"_ip).said;
    // Gate 1 alone, by the keyboard: Enter on the focus cell, moved there from 10.0.0.49.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model->index(0, SiteDialog::kMac)).center());
    grid->setFocus();
    if (!QTest::qWaitFor([&] { return grid->hasFocus(); }, 2000)) problems << "the map has no focus";
    QTest::keyClick(grid, Qt::Key_Down);   // .65
    QTest::keyClick(grid, Qt::Key_Right);  // .66
    QTest::keyClick(grid, Qt::Key_Enter);
    for (int r = 0; r < 3; ++r) {
      planned << model->index(r, SiteDialog::kPlanned).data().toString();
      states << model->index(r, SiteDialog::kState).data().toString();
    }
  });
  EXPECT_EQ(nothingSelected, "Select the devices of the site to plan an address for, then choose a free cell.");
  EXPECT_EQ(status, "Planned 10.0.0.49 to 10.0.0.51 for 2 devices. Nothing is sent until Apply plan.");
  EXPECT_EQ(said, (QStringList{"10.0.0.49: planned for Gate 2 (00 0E 0C 0A FF 02), now at 10.0.0.22",
                               "10.0.0.51: planned for Gate 9 (00 0E 0C 0A FF 09), missing"}));
  EXPECT_EQ(planned, (QStringList{"10.0.0.66", "10.0.0.49", "10.0.0.51"}));
  ASSERT_EQ(states.size(), 3);
  EXPECT_TRUE(states[0].startsWith("Differs: address 10.0.0.21 (planned 10.0.0.66)")) << states[0].toStdString();
  const Site saved = *OpenSiteFile(path).site;
  EXPECT_EQ(saved.devices[0].planned.address, "10.0.0.66"_ip);
  EXPECT_EQ(saved.devices[1].planned.address, "10.0.0.49"_ip);
  EXPECT_EQ(saved.devices[2].planned.address, "10.0.0.51"_ip);
  EXPECT_EQ(saved.devices[3].planned.address, "10.0.0.50"_ip);
  for (const auto& p : endpoint->payloads) EXPECT_FALSE(ReadAlterRequest(p)) << "a change was sent";
}

#ifdef DORIX_PDFTOTEXT
// A label as anything typed or imported may hold: markup, a formula, quotes.
const QString kHostileLabel = R"(<b>Gate</b> & =1+"2")";

class HostileLabelSiteTest : public SiteWindowTest {
 protected:
  HostileLabelSiteTest() { firstLabel = kHostileLabel; }
};

// "Export as-built report...", from the table's menu and from the Site view: the file asked for
// through the window's boxes, the PDF saved there whole, and its text, read back by poppler's
// pdftotext, holding the site's name and every device's MAC and label as typed.
TEST_F(HostileLabelSiteTest, ExportAsBuiltReportSavesAPdfThatHoldsEveryMacAndLabelAsTyped) {
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  auto* action = h->form->findChild<QAction*>("ExportAsBuiltReport");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Export as-built report...");
  for (const bool fromSiteView : {false, true}) {
    SCOPED_TRACE(fromSiteView ? "from the Site view" : "from the table's menu");
    const QString file = dir.filePath(fromSiteView ? "from-view.pdf" : "from-menu.pdf");
    h->dialogs->savePath = file;
    if (fromSiteView) {
      bool clicked = false;
      QTimer::singleShot(0, [&] {
        if (auto* dialog = h->form->findChild<SiteDialog*>()) {
          if (auto* button = dialog->findChild<QPushButton*>("ExportAsBuiltReport"); button && button->isEnabled()) {
            button->click();
            clicked = true;
          }
          dialog->close();
        }
      });
      QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
      ASSERT_TRUE(clicked);
    } else {
      ASSERT_TRUE(action->isEnabled());
      action->trigger();
    }
    ASSERT_FALSE(h->dialogs->suggestedNames.isEmpty());
    EXPECT_EQ(h->dialogs->suggestedNames.back(), "Hall B-as-built.pdf");
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    QProcess text;
    text.start(DORIX_PDFTOTEXT, {"-enc", "UTF-8", file, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected :
         {QString("As-built report: Hall B"), QString("00 0E 0C 0A FF 01"), QString("00 0E 0C 0A FF 02"),
          QString("00 0E 0C 0A FF 03"), QString("00 0E 0C 0A FF 09"), kHostileLabel, QString("Gate 2"),
          QString("Gate 9"), QString("Network 10.0.0.0/24")}) {
      EXPECT_TRUE(read.contains(expected)) << expected.toStdString() << "\n" << read.toStdString();
    }
  }
  EXPECT_EQ(h->dialogs->errors, QStringList());
}
#endif

// A plan that gives Gate 1 an address outside the network that heard it, applied with Gate 2's:
// Gate 1's row says on the screen why it was not sent, and the summary counts it.
class OutsidePlanSiteTest : public SiteWindowTest {
 protected:
  OutsidePlanSiteTest() {
    firstPlannedAddress = "10.0.7.8"_ip;
    firstPlannedGateway = "10.0.7.1"_ip;
  }
};

TEST_F(OutsidePlanSiteTest, ARowNotSentSaysWhyAndIsCountedInTheSummary) {
  h->form->show();
  QApplication::setActiveWindow(h->form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(h->form.get()));
  QStringList problems, results;
  QString status;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<SiteDialog*>();
    if (!dialog) {
      problems << "no Site view";
      return;
    }
    auto* table = dialog->findChild<QTableView*>("SiteDevices");
    auto* model = table->model();
    dialog->findChild<QLineEdit*>("RestartWait")->setText("0");
    // Both devices that differ, with the other rows: only those that differ are sent their plan.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    dialog->findChild<QPushButton*>("ApplyPlan")->click();
    for (const QString& p : test::PaintedRowProblems(table)) problems << p;
    for (int r = 0; r < 2; ++r) {
      const QModelIndex result = model->index(r, SiteDialog::kResult);
      results << result.data().toString();
      // What the column cuts short, the tooltip holds whole.
      if (result.data(Qt::ToolTipRole).toString() != results.back()) problems << "tooltip of row " + QString::number(r);
    }
    status = dialog->findChild<QLabel*>("SiteStatus")->text();
    dialog->close();
  });
  QTest::keyClick(h->Get<StringGridView>("StringGrid"), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  ASSERT_EQ(results.size(), 2);
  EXPECT_TRUE(results[0].startsWith("Not sent: 10.0.7.8 Outside 10.0.0.0/24, the network of eth0"))
      << results[0].toStdString();
  EXPECT_EQ(results[1], "Confirmed");
  EXPECT_EQ(status, "1 confirmed, 1 not sent, in 1 round");
  EXPECT_EQ(emulator->Devices()[0].record.address, "10.0.0.21"_ip);  // nothing sent to it
}

}  // namespace
}  // namespace dorix
