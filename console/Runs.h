// What each command of `dorix` does once its line is read, one file per command with its options
// (SearchCommand.cpp, SetCommand.cpp, ApplyCommand.cpp, CheckCommand.cpp, WatchCommand.cpp).
#pragma once

#include "console/Arguments.h"
#include "console/Commands.h"

namespace dorix::console {

int SearchCommandRun(const SearchCommand& c, ConsoleServices& services, ConsoleIo& io);
int SetCommandRun(const SetCommand& c, ConsoleServices& services, ConsoleIo& io);
int ApplyCommandRun(const ApplyCommand& c, ConsoleServices& services, ConsoleIo& io);
int CheckCommandRun(const CheckCommand& c, ConsoleServices& services, ConsoleIo& io);
int WatchCommandRun(const WatchCommand& c, ConsoleServices& services, ConsoleIo& io);
int HistoryCommandRun(const HistoryCommand& c, ConsoleIo& io);
int UndoCommandRun(const UndoCommand& c, ConsoleServices& services, ConsoleIo& io);

}  // namespace dorix::console
