#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

void KeepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened for reading only: a write to it fails as one to a closed descriptor does. The
    // lowest free descriptor is this one, as the lower ones are open.
    const int standIn = ::open("/dev/null", O_RDONLY);
    if (standIn >= 0 && standIn != fd) {
      ::dup2(standIn, fd);
      ::close(standIn);
    }
  }
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void UseUtf8Console() {}  // a terminal here takes the locale's UTF-8

// systemctl stop sends SIGTERM: a watch ends after its search, as after Ctrl+C.
void StopOnInterrupt() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool InterruptAsked() { return interrupted != 0; }

}  // namespace dorix
