// dorix: the command-line program. It links Qt Core only.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "console/Arguments.h"
#include "console/Commands.h"
#include "console/ConsoleWriter.h"
#include "platform/Console.h"
#include "platform/FileNames.h"

int main(int argc, char** argv) {
  dorix::KeepStandardStreamsOpen();
  QCoreApplication app(argc, argv);
  dorix::UseUtf8Console();
  dorix::StopOnInterrupt();
  QFile stdOut;
  QFile stdErr;
  if (!stdOut.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      !stdErr.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return dorix::console::kCannotRun;
  }
  // Every write goes out at once and is checked: output that is lost is no success.
  dorix::console::ConsoleWriter out(stdOut);
  dorix::console::ConsoleWriter err(stdErr);
  dorix::console::ConsoleIo io{out, err, dorix::IsTerminal(stderr), [] { return dorix::InterruptAsked(); }};
  // Names as the system gave them: a file name that is no UTF-8 still names its file.
  const dorix::console::Command command = dorix::console::ParseArguments(dorix::ProgramArguments(argc, argv).mid(1));
  // Help and usage errors need no network: nothing is even opened for them.
  const bool network = !std::holds_alternative<dorix::console::HelpText>(command) &&
                       !std::holds_alternative<dorix::console::UsageError>(command);
  dorix::console::ConsoleServices services =
      network ? dorix::console::ConsoleServices::System() : dorix::console::ConsoleServices{};
  return dorix::console::StatusWithOutput(dorix::console::Run(command, services, io), out, err);
}
