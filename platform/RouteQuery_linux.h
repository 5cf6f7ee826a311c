// The kernel's route to one host, asked over netlink (RTM_GETROUTE): the request, and what
// its answer says. Policy rules and metrics count as for any datagram sent to the host.
#pragma once

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>

#include <cstring>
#include <optional>

#include "protocol/Ipv4.h"

namespace dorix {

struct RouteRequest {
  nlmsghdr header;
  rtmsg body;
  char attributes[RTA_SPACE(sizeof(in_addr))];
};

inline RouteRequest MakeRouteRequest(Ipv4Address host, unsigned seq) {
  RouteRequest request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_SPACE(sizeof(in_addr));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = seq;
  request.body.rtm_family = AF_INET;
  request.body.rtm_dst_len = 32;
  auto* destination = reinterpret_cast<rtattr*>(request.attributes);
  destination->rta_type = RTA_DST;
  destination->rta_len = RTA_LENGTH(sizeof(in_addr));
  const in_addr to{htonl(host.Number())};
  std::memcpy(RTA_DATA(destination), &to, sizeof to);
  return request;
}

// One RTM_NEWROUTE message: the route's type (RTN_UNICAST, RTN_LOCAL ...), the interface it
// leaves by, the gateway it goes through and the source address the kernel prefers.
struct RouteAnswer {
  unsigned char type = RTN_UNSPEC;
  unsigned ifIndex = 0;
  std::optional<Ipv4Address> gateway;
  std::optional<Ipv4Address> source;
};

inline RouteAnswer ReadRouteAnswer(const nlmsghdr* h) {
  RouteAnswer answer;
  const auto* rt = static_cast<const rtmsg*>(NLMSG_DATA(h));
  answer.type = rt->rtm_type;
  const auto address = [](const rtattr* a) {
    in_addr value{};
    std::memcpy(&value, RTA_DATA(a), sizeof value);
    return Ipv4Address(ntohl(value.s_addr));
  };
  int attributesLength = static_cast<int>(RTM_PAYLOAD(h));
  for (auto* a = RTM_RTA(rt); RTA_OK(a, attributesLength); a = RTA_NEXT(a, attributesLength)) {
    if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) == sizeof(int)) {
      int index = 0;
      std::memcpy(&index, RTA_DATA(a), sizeof index);
      answer.ifIndex = static_cast<unsigned>(index);
    } else if (a->rta_type == RTA_GATEWAY && RTA_PAYLOAD(a) == sizeof(in_addr)) {
      answer.gateway = address(a);
    } else if (a->rta_type == RTA_PREFSRC && RTA_PAYLOAD(a) == sizeof(in_addr)) {
      answer.source = address(a);
    }
  }
  return answer;
}

}  // namespace dorix
