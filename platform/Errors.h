// The errors the program shows in its error box. Messages are UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace dorix {

// Everything the program raises on purpose derives from this; anything else reaching the
// top-level guard is shown with an empty message.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that is not a number where a number is expected.
class ConversionError : public Exception {
 public:
  using Exception::Exception;
};

// Failures of the UDP endpoint.
class EndpointError : public Exception {
 public:
  using Exception::Exception;
};

class PortInUseError : public EndpointError {
 public:
  PortInUseError() : EndpointError("Could not bind socket. Address and port are already in use.") {}
};

class SocketError : public EndpointError {
 public:
  // "Socket Error # <number>\r\n<the system's text for it>"
  SocketError(int number, const std::string& text)
      : EndpointError("Socket Error # " + std::to_string(number) + "\r\n" + text), number_(number) {}
  int LastError() const { return number_; }

 private:
  int number_;
};

// The socket's send queue is full (requests waiting for an address resolution, say): the same
// send goes through once it drains.
class SendQueueFull : public SocketError {
 public:
  using SocketError::SocketError;
};

}  // namespace dorix
