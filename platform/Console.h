// The console a command-line program writes to, and Ctrl+C there.
#pragma once

#include <cstdio>

namespace dorix {

// Call first in main(). Where the program was started with standard input, output or error
// closed, the descriptor is taken by a stand-in that refuses every write ("Bad file
// descriptor"), so that no file or socket the program opens later becomes its standard output.
void KeepStandardStreamsOpen();
// True when the stream is a terminal (a person reads it), false for a file or a pipe.
bool IsTerminal(std::FILE* stream);
// Texts go to the console as UTF-8: on Windows the console is told so; elsewhere it is already.
void UseUtf8Console();
// From now on the first Ctrl+C (or SIGTERM, where there is one) only asks the running command to
// stop (InterruptAsked() turns true); a second one ends the program as usual.
void StopOnInterrupt();
bool InterruptAsked();

}  // namespace dorix
