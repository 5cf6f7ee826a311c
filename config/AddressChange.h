// Alter: sends the edited settings to the selected device and reports its answer.
#pragma once

#include <QString>
#include <array>

#include "discovery/FormContext.h"

namespace dorix {

inline constexpr int kAlterWaitMs = 300;

// One row of octet fields: address, mask or gateway.
using FieldGroup = std::array<Field, 4>;

namespace msg {
inline constexpr const char* kAddressIllegal = "The format of IP Address field is illegal ";
inline constexpr const char* kMaskIllegal = "The format of Sub Mask field is illegal ";
inline constexpr const char* kGatewayIllegal = "The format of Gateway field is illegal ";
inline constexpr const char* kSoftwarePortRange = "The Software Port must be a number from 0 to 65535.";
inline constexpr const char* kTerminalIdRange = "The Terminal ID must be a number from 0 to 65535.";
inline constexpr const char* kSoftwareIpTooLong = "The Software IP can hold at most 64 characters.";
inline constexpr const char* kSoftwareIpCharacters =
    "The Software IP holds a character the device cannot store (only Latin-1 characters can be sent).";
inline constexpr const char* kFailure = "Failure !";
inline constexpr const char* kSuccess = "Success ! Please Refresh Again After 5 Seconds !";
}  // namespace msg

class AddressChange {
 public:
  explicit AddressChange(const FormContext& context) : c_(context) {}

  void AlterClick();

 private:
  // Tells the user, then sets the group's fields back to "0".
  void Refuse(const char* message, const FieldGroup& group);

  FormContext c_;
};

}  // namespace dorix
