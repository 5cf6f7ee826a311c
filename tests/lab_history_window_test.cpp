// "History..." and its undo in the real window, with the real endpoint and adapter query, against
// emulated devices in the private network lab: a device changed by Alter given back its old
// settings and verified by the undo's checks, one changed since by another program left alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <stdlib.h>

#include "app/HistoryDialog.h"
#include "journal/Journal.h"
#include "tests/LabDisplay.h"
#include "tests/LabWindow.h"

namespace dorix {
namespace {

using lab::NetLab;
using test::Changes;

const char* const kOne =
    "mac=00:0E:0C:05:00:01,model=DORIX-100,ip=10.77.1.51,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
    "sip=10.77.1.5,tid=501";
const char* const kTwo =
    "mac=00:0E:0C:05:00:02,model=DORIX-100,ip=10.77.1.52,mask=255.255.255.0,gw=10.77.1.1,web=80,sport=5051,"
    "sip=10.77.1.5,tid=502";

class LabHistoryWindowTest : public test::LabWindowTest {
 protected:
  void SetUp() override {
    test::LabWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The journal of the lab's user, for the window and for dorix alike.
    setenv("XDG_DATA_HOME", (lab->Dir() + "/data").c_str(), 1);
    devices = lab->StartEmulator(0, {"--device", kOne, "--device", kTwo});
  }
  void TearDown() override {
    test::LabWindowTest::TearDown();
    unsetenv("XDG_DATA_HOME");
  }
  // Alter, as the user does it: the row clicked, the last octet typed, Alter.
  void Alter(const QString& mac, const QString& lastOctet) {
    ClickRowOf(mac);
    Type("IP4", lastOctet);
    QTest::mouseClick(h->Get<QPushButton>("Alter"), Qt::LeftButton);
  }
  int Dorix(const std::vector<std::string>& args) {
    std::vector<std::string> argv{NetLab::ConsolePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = lab->Spawn(-1, argv, lab->Dir() + "/dorix.out", lab->Dir() + "/dorix.err");
    const auto status = test::WaitExit(pid, std::chrono::seconds(60));
    if (!status) lab->Stop(pid);
    return status.value_or(-2);
  }

  NetLab::Emulator devices;
};

TEST_F(LabHistoryWindowTest, TheUndoGivesTheDeviceBackItsSettingsAndLeavesOneChangedSinceAlone) {
  Start();
  Alter("00 0E 0C 05 00 01", "61");
  Alter("00 0E 0C 05 00 02", "62");
  // Another program changes the second device again.
  ASSERT_EQ(Dorix({"set", "00:0e:0c:05:00:02", "--address", "10.77.1.72", "--restart-wait", "0"}), 0);
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  ASSERT_NE(RowOf("00 0E 0C 05 00 01"), -1);
  EXPECT_EQ(Grid().CellText(col::kAddress, RowOf("00 0E 0C 05 00 01")), "10.77.1.61");
  const std::size_t twoBefore = Changes(devices.log);

  // Yes to the undo, No to the device changed since.
  h->dialogs->onAsk = [](const QString& q) { return !q.contains("was changed since"); };
  QStringList listed;
  QTimer::singleShot(0, [&] {
    auto* dialog = h->form->findChild<HistoryDialog*>();
    if (!dialog) return;
    QApplication::setActiveWindow(dialog);
    (void)QTest::qWaitForWindowActive(dialog);
    auto* table = dialog->findChild<QTableView*>("HistoryTable");
    auto* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) listed << model->index(r, history::kSentBy).data().toString();
    // The two Alters, below the other program's change: chosen by keyboard.
    table->setFocus();
    table->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // Undo...
    for (int r = 0; r < model->rowCount(); ++r) listed << model->index(r, history::kSentBy).data().toString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  QTest::keyClick(h->form.get(), Qt::Key_H, Qt::ControlModifier);
  // Before: the other program's set, the two Alters; after: the undo of one at the top.
  EXPECT_EQ(listed, (QStringList{"dorix set", "Alter", "Alter", "Undo", "dorix set", "Alter", "Alter"}));
  ASSERT_FALSE(h->dialogs->messages.isEmpty());
  EXPECT_TRUE(h->dialogs->messages.back().startsWith("Undone: 1 confirmed"))
      << h->dialogs->messages.back().toStdString();
  EXPECT_TRUE(h->dialogs->messages.back().contains("00 0E 0C 05 00 02: Changed since: not undone"))
      << h->dialogs->messages.back().toStdString();

  // The table shows what the undo's checks heard: the first device back at its old settings.
  const int one = RowOf("00 0E 0C 05 00 01");
  ASSERT_NE(one, -1);
  EXPECT_EQ(Grid().CellText(col::kAddress, one), "10.77.1.51");
  EXPECT_EQ(Grid().CellText(col::kTerminalId, one), "501");
  // The emulator took one change (in as many rounds as it took), and the journal says so.
  EXPECT_GE(Changes(devices.log), twoBefore + 1);
  const History after = ReadHistory(JournalFolder());
  ASSERT_FALSE(after.entries.empty());
  const JournalEntry& undo = after.entries.front();
  EXPECT_EQ(undo.change.by, SentBy::Undo);
  EXPECT_EQ(undo.Mac(), MacAddress(0x00, 0x0E, 0x0C, 0x05, 0x00, 0x01));
  ASSERT_TRUE(undo.verdict);
  EXPECT_EQ(undo.verdict->kind, JournalVerdict::Kind::Confirmed);
  // The second device keeps what the other program gave it: searched again, from the console.
  QTest::mouseClick(h->Get<QPushButton>("IPRefresh"), Qt::LeftButton);
  EXPECT_EQ(Grid().CellText(col::kAddress, RowOf("00 0E 0C 05 00 02")), "10.77.1.72");
}

}  // namespace
}  // namespace dorix
