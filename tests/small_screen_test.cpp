// The window on screens smaller than it, offscreen, at the scale factor 2: one screen of
// 1920 x 1080 pixels (960 x 540 at that scale, less than the window's height with its frame)
// and one of 3840 x 2160. On the first every control can still be reached; on the second the
// window is as designed. The screens are the offscreen platform's own, from a file this
// program writes before Qt starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "table/view/StringGridView.h"
#include "tests/Records.h"
#include "tests/WindowHarness.h"

namespace dorix {
namespace {

// Three devices listed, so the table and the panel are as a user meets them.
struct SmallScreenTest : testing::Test {
  test::DevicesWindow window{{test::Device(1, {10, 0, 0, 21}), test::Device(2, {10, 0, 0, 22})}};
  test::WindowHarness& h = window.h;

  static QScreen* Screen(const char* name) {
    for (QScreen* s : QGuiApplication::screens()) {
      if (s->name() == name) return s;
    }
    return nullptr;
  }
  void ShowOn(const char* screen) {
    ASSERT_NE(Screen(screen), nullptr) << screen;
    h.form->setScreen(Screen(screen));
    h.form->ShowCentred();
    QApplication::setActiveWindow(h.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.form.get()));
  }
  // The controls, in the order Tab visits them from the table, once round.
  QStringList TabOrder() {
    h.Get("StringGrid")->setFocus();
    QStringList order;
    for (int i = 0; i < 40; ++i) {
      QWidget* now = QApplication::focusWidget();
      if (!order.isEmpty() && now->objectName() == order.front()) break;
      order << now->objectName();
      if (!InSight(now)) outOfSight << now->objectName();
      QTest::keyClick(now, Qt::Key_Tab);
    }
    return order;
  }
  // Whether all of the control that lies within the window's designed area (the table and the
  // progress bar reach past its right edge) is in sight in the window.
  bool InSight(QWidget* w) const {
    QWidget* area = h.form->findChild<QWidget*>("WindowContent");
    auto* scroll = h.form->findChild<QScrollArea*>("WindowScroll");
    if (!area || !scroll) area = h.form.get();
    QWidget* view = area == h.form.get() ? area : scroll->viewport();
    const QRect place = QRect(w->mapTo(area, QPoint(0, 0)), w->size()) & area->rect();
    return view->rect().contains(QRect(area->mapTo(view, place.topLeft()), place.size()));
  }
  QStringList outOfSight;
};

TEST_F(SmallScreenTest, ThereTheWindowOpensWithinTheFreeAreaAndTabShowsEveryControl) {
  ShowOn("small");
  const QRect room = h.form->screen()->availableGeometry();
  ASSERT_EQ(room.size(), QSize(960, 540));
  EXPECT_TRUE(room.contains(h.form->frameGeometry()))
      << h.form->frameGeometry().height() << " high in " << room.height();
  const QStringList order = TabOrder();
  for (const char* control : {"StringGrid", "RadioButton1", "IPRefresh", "ExitFrm", "IP1", "GW4", "Edit7", "Alter",
                              "Watch", "WatchInterval"}) {
    EXPECT_TRUE(order.contains(control)) << control << " not reached by Tab: " << order.join(", ").toStdString();
  }
  EXPECT_TRUE(outOfSight.isEmpty()) << "out of sight with the focus: " << outOfSight.join(", ").toStdString();
  // What takes no focus is reached by scrolling: the progress bar and the changes line at the
  // bottom.
  auto* scroll = h.form->findChild<QScrollArea*>("WindowScroll");
  ASSERT_NE(scroll, nullptr);
  for (const char* name : {"ProgressBar1", "SearchChanges", "GroupBox1", "Memo"}) {
    QWidget* w = h.Get(name);
    scroll->ensureWidgetVisible(w, 0, 0);
    EXPECT_TRUE(InSight(w)) << name << " cannot be scrolled into sight";
  }
  // A picture of the window scrolled to its bottom, beside the test program.
  const QString picture = QDir(QCoreApplication::applicationDirPath()).filePath("window_on_a_small_screen.png");
  EXPECT_TRUE(h.form->grab().save(picture)) << picture.toStdString();
}

// The plans' dialogs opened from the window there fit the free area too (960 x 540: as tall as
// it, and no wider than they are), their buttons in sight.
TEST_F(SmallScreenTest, ThereThePlansDialogsOpenWithinTheFreeArea) {
  ShowOn("small");
  const QRect room = h.form->screen()->availableGeometry();
  QStringList problems;
  int checked = 0;
  const auto check = [&](const char* dialogClass, const QStringList& buttons) {
    ++checked;
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->inherits(dialogClass)) dialog = w;
    }
    if (!dialog) {
      problems << QString("no %1").arg(dialogClass);
      return;
    }
    if (!room.contains(dialog->frameGeometry()))
      problems << QString("%1 is %2 x %3").arg(dialogClass).arg(dialog->width()).arg(dialog->height());
    for (const QString& name : buttons) {
      auto* b = dialog->findChild<QWidget*>(name);
      if (!b || !dialog->rect().contains(QRect(b->mapTo(dialog, QPoint(0, 0)), b->size())))
        problems << name + " out of sight";
    }
    static_cast<QDialog*>(dialog)->reject();
  };
  auto* grid = h.Get<StringGridView>("StringGrid");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);  // every device
  // The checks run once the dialogs are up; with the window gone first, not at all.
  QTimer::singleShot(0, h.form.get(), [&] {
    check("dorix::AssignDialog", {"Apply", "Stop", "ExportReport", "Close"});
  });
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.form.get()));  // the window active again, as the desktop makes it
  QTimer::singleShot(0, h.form.get(), [&] { check("dorix::SiteDialog", {"NewSite", "ApplyPlan", "Close"}); });
  QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(checked, 2);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
}

TEST_F(SmallScreenTest, OnAScreenLargeEnoughTheWindowIsAsDesignedWithTheSameTabOrder) {
  ShowOn("large");
  EXPECT_EQ(h.form->size(), QSize(772, 558));
  EXPECT_EQ(h.form->findChild<QScrollArea*>(), nullptr);
  EXPECT_EQ(h.Get("GroupBox")->parentWidget(), h.form.get());
  EXPECT_EQ(h.Get("ProgressBar1")->geometry(), QRect(0, 520, 777, 17));
  const QStringList large = TabOrder();
  EXPECT_TRUE(outOfSight.isEmpty()) << outOfSight.join(", ").toStdString();
  // The same window on the small screen is visited in the same order.
  test::DevicesWindow small{{test::Device(1, {10, 0, 0, 21}), test::Device(2, {10, 0, 0, 22})}};
  small.h.form->setScreen(Screen("small"));
  small.h.form->ShowCentred();
  QApplication::setActiveWindow(small.h.form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(small.h.form.get()));
  std::swap(h.form, small.h.form);
  EXPECT_EQ(TabOrder(), large);
  std::swap(h.form, small.h.form);
}

}  // namespace
}  // namespace dorix

int main(int argc, char** argv) {
  // Two screens side by side, and everything drawn twice as large.
  // The platform's options are parted by colons: the file is named from the current folder, so
  // that no drive letter (C:) parts its name.
  QTemporaryDir dir(QDir::current().filePath(QStringLiteral("small-screen-XXXXXX")));
  const QString config = QDir::current().relativeFilePath(dir.filePath("screens.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(R"({"screens": [
    {"name": "small", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "large", "x": 1920, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
