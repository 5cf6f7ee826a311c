#include <unistd.h>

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

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void UseUtf8Console() {}  // a terminal here takes the locale's UTF-8

void StopOnInterrupt() { std::signal(SIGINT, OnInterrupt); }

bool InterruptAsked() { return interrupted != 0; }

}  // namespace dorix
