#include <QApplication>

#include "app/SearchFrm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("DORIX Search"));
  dorix::TSearchFrm form;
  form.show();
  return QApplication::exec();
}
