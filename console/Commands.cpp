/*
 * Turns a read command into its exit status. Run visits the Command variant and picks the branch
 * for the type it holds at compile time: the help and the usage error are answered on the spot,
 * the others go to their own run functions with what they need of the services and the streams. A
 * std::exception that escapes a branch ends as text on the error stream and status 2.
 */
#include "console/Commands.h"

#include "console/Output.h"
#include "console/Runs.h"
#include "console/Session.h"
#include "platform/ErrorText.h"
#include "platform/ThreadedUdpEndpoint.h"

namespace dorix::console {

ConsoleServices ConsoleServices::System() {
  ConsoleServices s;
  s.endpoint = std::make_unique<ThreadedUdpEndpoint>();
  s.adapters = SystemAdapterQuery();
  s.waits = std::make_unique<SystemWaits>();
  s.probe = SystemAddressProbe();
  s.journal = SystemJournal();
  return s;
}

int Run(const Command& command, ConsoleServices& services, ConsoleIo& io) {
  try {
    return std::visit(
        [&](const auto& c) -> int {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, HelpText>) {
            Write(io.out, c.text);
            return kHolds;
          } else if constexpr (std::is_same_v<C, UsageError>) {
            Write(io.err, TerminalLines(c.text) + u'\n');
            return kCannotRun;
          } else if constexpr (std::is_same_v<C, SearchCommand>) {
            return SearchCommandRun(c, services, io);
          } else if constexpr (std::is_same_v<C, SetCommand>) {
            return SetCommandRun(c, services, io);
          } else if constexpr (std::is_same_v<C, ApplyCommand>) {
            return ApplyCommandRun(c, services, io);
          } else if constexpr (std::is_same_v<C, HistoryCommand>) {
            return HistoryCommandRun(c, io);
          } else if constexpr (std::is_same_v<C, UndoCommand>) {
            return UndoCommandRun(c, services, io);
          } else if constexpr (std::is_same_v<C, WatchCommand>) {
            return WatchCommandRun(c, services, io);
          } else {
            // The check comes here by being the alternative not named above, so a new alternative
            // of Command needs its own branch before this one.
            return CheckCommandRun(c, services, io);
          }
        },
        command);
  } catch (const std::exception& e) {
    Write(io.err, TerminalText(OneLine(e)) + u'\n');
    return kCannotRun;
  }
}

}  // namespace dorix::console
