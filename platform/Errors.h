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
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Failures of the UDP endpoint.
class EIdException : public Exception {
 public:
  using Exception::Exception;
};

class EIdCouldNotBindSocket : public EIdException {
 public:
  EIdCouldNotBindSocket() : EIdException("Could not bind socket. Address and port are already in use.") {}
};

class EIdSocketError : public EIdException {
 public:
  // "Socket Error # <number>\r\n<the system's text for it>"
  EIdSocketError(int number, const std::string& text)
      : EIdException("Socket Error # " + std::to_string(number) + "\r\n" + text), number_(number) {}
  int LastError() const { return number_; }

 private:
  int number_;
};

}  // namespace dorix
