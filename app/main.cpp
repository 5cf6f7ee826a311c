#include <QApplication>
#include <exception>
#include <memory>

#include "app/SearchFrm.h"
#include "platform/Errors.h"
#include "platform/widgets/QtPlatform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(dorix::kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("dorix-search"));
  dorix::QtDialogs dialogs;
  try {
    // A site file may be given: the window opens it (and refuses, saying why, what is no site).
    const QStringList args = QApplication::arguments();
    dorix::TSearchFrm form(dorix::FormServices::System(), args.size() > 1 ? args.at(1) : QString());
    form.ShowCentred();
    QApplication::exec();
  } catch (const std::exception& e) {
    dialogs.ShowError(dorix::ErrorBoxText(QString::fromUtf8(e.what())));
  } catch (...) {
    dialogs.ShowError(QString());
  }
  return 0;
}
