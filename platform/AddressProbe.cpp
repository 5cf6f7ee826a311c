#include "platform/AddressProbe.h"

namespace dorix {

const char* KindName(ProbeVerdict::Kind kind) {
  switch (kind) {
    case ProbeVerdict::Kind::Answered: return "Answered";
    case ProbeVerdict::Kind::NoAnswer: return "NoAnswer";
    case ProbeVerdict::Kind::ThisComputer: return "ThisComputer";
    case ProbeVerdict::Kind::NotOnLink: return "NotOnLink";
    case ProbeVerdict::Kind::Unchecked: return "Unchecked";
  }
  return "?";
}

}  // namespace dorix
