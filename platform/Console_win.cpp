#include <io.h>
#include <windows.h>

#include <csignal>

#include "platform/Console.h"

namespace dorix {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int signal) {
  interrupted = 1;
  std::signal(signal, SIG_DFL);  // the next one ends the program
}

}  // namespace

// A program started without a console handle gets none here; its writes fail and are said so.
void KeepStandardStreamsOpen() {}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// The console shows the program's UTF-8 as such, not in the OEM code page.
void UseUtf8Console() { ::SetConsoleOutputCP(CP_UTF8); }

void StopOnInterrupt() { std::signal(SIGINT, OnInterrupt); }

bool InterruptAsked() { return interrupted != 0; }

}  // namespace dorix
