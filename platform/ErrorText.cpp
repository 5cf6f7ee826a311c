/*
 * Turns "Socket Error # 5\r\ntext" into "Socket Error # 5: text"; a lone \n stays.
 */
#include "platform/ErrorText.h"

namespace dorix {

QString OneLine(const std::string& what) {
  return QString::fromStdString(what).replace(QStringLiteral("\r\n"), QStringLiteral(": "));
}

QString OneLine(const std::exception& e) { return OneLine(std::string(e.what())); }

}  // namespace dorix
