// The emulated devices the lab tests of the window and of the command line share: two on the
// first subnet (the second refuses changes), one on the second.
#pragma once

namespace dorix::test {

inline constexpr const char* kDeviceA =
    "mac=00:0E:0C:01:00:01,model=DORIX-100,ip=10.77.1.21,mask=255.255.255.0,"
    "gw=10.77.1.1,web=80,sport=5051,sip=10.77.1.5,tid=101";
inline constexpr const char* kDeviceC =
    "mac=00:0E:0C:01:00:03,model=DORIX-100,ip=10.77.1.23,mask=255.255.255.0,"
    "gw=10.77.1.1,web=80,sport=5051,sip=10.77.1.5,tid=103,refuse";
inline constexpr const char* kDeviceB =
    "mac=00:0E:0C:02:00:01,model=DORIX-200,ip=10.77.2.21,mask=255.255.255.0,"
    "gw=10.77.2.1,web=8080,sport=5051,sip=10.77.2.5,tid=201";

}  // namespace dorix::test
