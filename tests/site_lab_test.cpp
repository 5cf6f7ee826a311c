// The site in the lab, with the real window, endpoint and emulated devices: a plan imported by
// MAC for ten new devices at one factory address, applied and verified from the Site view; one
// unplugged, and the next search naming it gone and the Site view missing; and a full disk while
// the site is saved.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/SiteDialog.h"
#include "site/SiteFile.h"
#include "tests/LabWindow.h"

namespace dorix {
namespace {

class SiteLabTest : public test::LabWindowTest {
 protected:
  // The Site view's rows once `act` has worked on it: each row's MAC, state and result.
  struct Row {
    QString mac, state, result;
  };
  std::vector<Row> InSiteView(const std::function<void()>& open, const std::function<void(SiteDialog*)>& act,
                              QStringList& problems) {
    std::vector<Row> rows;
    bool done = false;
    // The view may open a moment later (after an import): looked for until it is there.
    auto* poll = new QTimer(h->form.get());
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      auto* dialog = h->form->findChild<SiteDialog*>();
      if (!dialog) {
        if (++tries > 500) {
          problems << "no Site view";
          poll->stop();
          poll->deleteLater();
          done = true;
        }
        return;
      }
      poll->stop();
      poll->deleteLater();
      act(dialog);
      auto* model = dialog->findChild<QTableView*>("SiteDevices")->model();
      for (int r = 0; r < model->rowCount(); ++r) {
        rows.push_back({model->index(r, SiteDialog::kMac).data().toString(),
                        model->index(r, SiteDialog::kState).data().toString(),
                        model->index(r, SiteDialog::kResult).data().toString()});
      }
      dialog->findChild<QPushButton*>("Close")->click();
      done = true;
    });
    poll->start(10);
    open();
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return rows;
  }
  static QString Mac(int i) { return QString("00 0E 0C 0C 00 %1").arg(i, 2, 10, QChar('0')); }
};

TEST_F(SiteLabTest, APlanImportedByMacIsAppliedFromTheSiteViewAndAnUnpluggedDeviceIsGoneAndMissing) {
  lab->AddDeviceAddress(0, "192.168.0.66/24");
  lab->AddDeviceAddress(1, "192.168.0.66/24");
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) {
    nine.push_back("--device");
    nine.push_back(QString("mac=%1,ip=192.168.0.66,gw=0.0.0.0,broadcast,restart=1000")
                       .arg(Mac(i))
                       .replace(' ', ':')
                       .toStdString());
  }
  lab->StartEmulator(0, nine);
  const auto tenth =
      lab->StartEmulator(1, {"--device", QString("mac=%1,ip=192.168.0.66,gw=0.0.0.0,broadcast,restart=1000")
                                             .arg(Mac(10))
                                             .replace(' ', ':')
                                             .toStdString()});
  // The plan, as an office makes it in a spreadsheet: by MAC, semicolons, a byte-order mark.
  const QString csv = QString::fromStdString(lab->Dir()) + "/plan.csv";
  {
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFMAC Address;Label;IP Address;Subnet mask;Gateway;Terminal ID\r\n");
    for (int i = 1; i <= 9; ++i) {
      f.write(
          QString("%1;Door %2;10.77.1.%3;255.255.255.0;;%4\r\n").arg(Mac(i)).arg(i).arg(100 + i).arg(500 + i).toUtf8());
    }
    f.write(QString("%1;Door 10;10.77.2.110;255.255.255.0;;510\r\n").arg(Mac(10)).toUtf8());
  }
  Start();
  ASSERT_EQ(Grid().DeviceRowCount(), 10);
  h->dialogs->openPath = csv;
  QStringList problems;
  const auto rows = InSiteView([&] { h->form->findChild<QAction*>("ImportPlan")->trigger(); },
                               [&](SiteDialog* d) {
                                 d->findChild<QLineEdit*>("RestartWait")->setText("1");
                                 auto* table = d->findChild<QTableView*>("SiteDevices");
                                 table->selectAll();
                                 d->findChild<QPushButton*>("ApplyPlan")->click();
                                 problems << d->findChild<QLabel*>("SiteStatus")->text();
                               },
                               problems);
  ASSERT_EQ(rows.size(), 10u) << problems.join("; ").toStdString() << " / "
                              << h->dialogs->errors.join("; ").toStdString();
  for (const Row& r : rows) {
    EXPECT_EQ(r.result, "Confirmed") << r.mac.toStdString();
    EXPECT_EQ(r.state, "As planned") << r.mac.toStdString();
  }
  EXPECT_EQ(problems.value(0), "10 confirmed, in 1 round");
  // Saved where the user says; the window's caption names it.
  h->dialogs->savePath = QString::fromStdString(lab->Dir()) + "/site.json";
  h->form->findChild<QAction*>("SaveSiteAs")->trigger();
  EXPECT_TRUE(h->form->windowTitle().endsWith(" - plan")) << h->form->windowTitle().toStdString();
  ASSERT_TRUE(OpenSiteFile(*h->dialogs->savePath).site);

  // One unplugged: the next search names it gone, by its label beside its MAC, with its last
  // address; the Site view, missing.
  lab->Stop(tenth.pid);
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(h->Get<QPushButton>("SearchChanges")->text(), "Since the last search: 1 gone");
  QTest::mouseClick(h->Get<QPushButton>("SearchChanges"), Qt::LeftButton);
  ASSERT_FALSE(h->dialogs->messages.isEmpty());
  EXPECT_TRUE(
      h->dialogs->messages.last().endsWith("Gone: " + Mac(10) + " \"Door 10\" (DORIX-SIM), last at 10.77.2.110"))
      << h->dialogs->messages.last().toStdString();
  const auto after =
      InSiteView([&] { h->form->findChild<QAction*>("SiteView")->trigger(); }, [](SiteDialog*) {}, problems);
  ASSERT_EQ(after.size(), 10u);
  EXPECT_TRUE(after.back().state.startsWith("Missing (last seen ")) << after.back().state.toStdString();
  EXPECT_TRUE(after.back().state.endsWith(" at 10.77.2.110)")) << after.back().state.toStdString();
  // What was seen is in the file, saved after the search.
  const Site saved = *OpenSiteFile(*h->dialogs->savePath).site;
  EXPECT_EQ(saved.devices[0].lastSeen->record.address, Ipv4Address(10, 77, 1, 101));
  EXPECT_EQ(saved.devices[0].label, "Door 1");
}

// A disk that fills while the site is kept saved: the earlier file stays whole and readable, the
// user is told once, and the changes stay in the window, asked about at the close.
TEST_F(SiteLabTest, AFullDiskLeavesTheEarlierSiteWholeAndSaysSo) {
  const std::string disk = lab->Dir() + "/small";
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) DORIX_LAB_UNAVAILABLE("cannot mount a small tmpfs");
  lab->StartEmulator(0, {"--device", "mac=00:0E:0C:0C:01:01,ip=10.77.1.21"});
  Start();
  const QString path = QString::fromStdString(disk) + "/site.json";
  Site site;
  site.name = "small";
  site.devices.push_back(SiteDevice{*MacAddress::Read("00 0E 0C 0C 01 01"), "Gate", {}, {}, std::nullopt});
  SaveSiteFile(path, site);
  h->dialogs->openPath = path;
  h->form->findChild<QAction*>("OpenSite")->trigger();
  ASSERT_TRUE(h->form->windowTitle().endsWith(" - small"));
  const QByteArray before = [&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  {
    QFile filler(QString::fromStdString(disk) + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(60 * 1024, 'x'));
  }
  h->dialogs->errors.clear();
  // A long note, through the path an edit in the Site view takes: the site no longer fits.
  QTimer::singleShot(0, [&] {
    auto* d = h->form->findChild<SiteDialog*>();
    if (!d) return;
    auto* model = d->findChild<QTableView*>("SiteDevices")->model();
    model->setData(model->index(0, SiteDialog::kNote), QString(1900, 'n'));
    d->findChild<QPushButton*>("Close")->click();
  });
  h->form->findChild<QAction*>("SiteView")->trigger();
  ASSERT_EQ(h->dialogs->errors.size(), 1) << h->dialogs->errors.join('\n').toStdString();
  EXPECT_TRUE(h->dialogs->errors[0].startsWith("The site could not be saved to " + path))
      << h->dialogs->errors[0].toStdString();
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  EXPECT_TRUE(OpenSiteFile(path).site);
  // The close asks, and No keeps the window.
  h->dialogs->answerYes = false;
  EXPECT_FALSE(h->form->close());
  EXPECT_TRUE(h->dialogs->questions.last().contains("has changes that are not saved"));
  QFile::remove(QString::fromStdString(disk) + "/filler");
  h.reset();
  ::umount(disk.c_str());
}

}  // namespace
}  // namespace dorix
