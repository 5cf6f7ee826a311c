// dorix-devsim's socket: bound where the options say, answering each request as devices do.
#pragma once

#include <csignal>
#include <cstdio>

#include "platform/Socket.h"
#include "tools/devsim/Emulator.h"
#include "tools/devsim/Options.h"

namespace dorix::devsim {

// Requests come in on every address (or the one given); answers leave as the request came.
// Throws the socket layer's errors.
net::Handle BindServer(const Options& options);

// Answers requests until `stop` is set or the options' time is up, logging each datagram.
void Serve(net::Handle s, Emulator& emulator, const Options& options, std::FILE* log,
           const volatile std::sig_atomic_t& stop);

}  // namespace dorix::devsim
