// The commands of `dorix`, on the engine the window uses: the same search run, plan, plan run,
// verdicts and site file, with the console in the window's place.
#pragma once

#include <QIODevice>
#include <functional>
#include <memory>

#include "console/Arguments.h"
#include "journal/ChangeRecorder.h"
#include "platform/AdapterQuery.h"
#include "platform/AddressProbe.h"
#include "platform/UdpEndpoint.h"
#include "platform/Waits.h"

namespace dorix::console {

// Exit statuses.
inline constexpr int kHolds = 0;        // everything asked for holds
inline constexpr int kDoesNotHold = 1;  // something does not, said on standard output
inline constexpr int kCannotRun = 2;    // a usage error or a file that cannot be read; nothing sent

// Where the command writes, and what a person sees there.
struct ConsoleIo {
  QIODevice& out;
  QIODevice& err;
  // Standard error is a terminal: a sweep shows its progress there.
  bool errIsTerminal = false;
  // The user asked the command to stop (Ctrl+C): a sweep ends after its host, a plan run stops
  // as the dialog's Stop does.
  std::function<bool()> stopAsked = [] { return false; };
};

// What the commands need of the system; tests hand in their own.
struct ConsoleServices {
  std::unique_ptr<UdpEndpoint> endpoint;
  std::unique_ptr<AdapterQuery> adapters;
  std::unique_ptr<Waits> waits;
  // Who answers for an address on the links; none given: every address is unchecked.
  std::unique_ptr<AddressProbe> probe;
  // Where `set` and `apply` record each change before it is sent; none given: the journal in the
  // user's data folder, as the window's.
  std::unique_ptr<ChangeRecorder> journal;

  static ConsoleServices System();
};

// Carries out the command line's command and gives the exit status. Nothing is sent for a usage
// error or a file that cannot be read.
int Run(const Command& command, ConsoleServices& services, ConsoleIo& io);

}  // namespace dorix::console
