// An error's text as the program shows it in a box or a line.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace dorix {

// On one line: the system's socket errors come as "Socket Error # n\r\ntext".
QString OneLine(const std::exception& e);
QString OneLine(const std::string& what);

}  // namespace dorix
