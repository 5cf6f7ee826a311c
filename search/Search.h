// Finding the devices: a search by broadcast, of one host, or of a /24 network host by host,
// from every local address within one wait, and the devices that answered.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>

#include "devices/Device.h"
#include "interfaces/Passes.h"
#include "protocol/Ipv4.h"
#include "search/Engine.h"

namespace dorix {

inline constexpr int kSearchWaitMs = 500;
inline constexpr int kSweepHostWaitMs = 100;
inline constexpr int kSweepRepeatGapMs = 5;  // between the hosts asked once more
// A full send queue is waited out in steps of this long, for this long at most per host.
inline constexpr int kSendQueueWaitMs = 20;
inline constexpr int kSendQueueMaxWaitMs = 4000;
// Within a pass's 500 ms wait the request goes out more than once: requests and answers get
// lost on real sites, and a device answers each request it hears, while the store keeps one
// record per MAC. Of 200 devices at 10 % loss each way the lab found 164 with one send, 194
// with two, 199 with three and 200 with four (bench/README.md): three, since a fourth burst of
// answers from a large site costs more than the device it may add. A sweep asks each host once,
// then once more each host that did not answer.
inline const PassSchedule kSearchSchedule{{0, 150, 300}, kSearchWaitMs};
// The same three sends spread alike over another wait: at 0, 30 % and 60 % of it.
PassSchedule SearchSchedule(int waitMs);

// What to search, and how long to wait for the answers.
struct SearchQuery {
  enum class Mode {
    Broadcast,  // from every address that can broadcast
    Host,       // one host, from the addresses its route takes
    Sweep,      // hosts 1 to 255 of the /24 that holds `target`, each from the addresses its route takes
  };
  Mode mode = Mode::Broadcast;
  Ipv4Address target;
  // The window waits kSearchWaitMs; a script may ask for longer on a slow link.
  int waitMs = kSearchWaitMs;

  static SearchQuery Broadcast(int waitMs = kSearchWaitMs) { return {Mode::Broadcast, {}, waitMs}; }
  static SearchQuery Host(Ipv4Address host, int waitMs = kSearchWaitMs) { return {Mode::Host, host, waitMs}; }
  static SearchQuery Sweep(Ipv4Address anyOfNetwork, int waitMs = kSearchWaitMs) {
    return {Mode::Sweep, anyOfNetwork, waitMs};
  }
};

// What a search tells while it runs, and how it is stopped. Only a sweep takes time enough to
// tell anything.
struct SearchHooks {
  // How many hosts of the sweep have been asked; 0 when the search is over.
  std::function<void(int hosts)> progress;
  // The devices that answered so far, as they answer.
  std::function<void(const DeviceList& devices)> listed;
  // Asked between the hosts: true ends the sweep there, for every address at once.
  std::function<bool()> stopAsked;
};

// Why a search could not be made at all. The search then sends nothing and finds nothing, and
// no device is to be taken as gone for it.
inline constexpr const char* kNoAddressToSearchFrom =
    "This computer has no IPv4 address to search from: no device can be searched for until one of its network "
    "interfaces has an address and a link.";
inline constexpr const char* kNoAddressToBroadcastFrom =
    "This computer has no IPv4 address to search from by broadcast: its only addresses are on point-to-point "
    "links. Search a specific address instead.";

struct SearchResult {
  // The devices that answered, one per MAC, with the interfaces that heard them and their notes.
  DeviceList devices;
  // Empty when the search was made; else why not (kNoAddressToSearchFrom).
  QString unsearchable;
  // The addresses searched last time that are no longer on this computer or searchable.
  QStringList lost;
  PassFailures failures;
  // The addresses the search was made from.
  std::vector<LocalAddress> places;

  bool Searched() const { return unsearchable.isEmpty(); }
  // The same on one short line: "Not searched: this computer has no IPv4 address to search from".
  QString UnsearchedLine() const;
  // What was not searched and why, one text for each box the window shows ("These local
  // addresses were not searched: ..."); empty when everything was. A search that could not be
  // made says so first.
  QStringList Troubles() const;
};

// Searches from every local address in the request's mode, within one wait, and lists the devices
// that answered: grouped by the address that heard them, with their notes. Takes the inventory
// again first. Addresses that could not be used are in the result, never thrown.
SearchResult Search(const Engine& engine, const SearchQuery& query, const SearchHooks& hooks = {});

// One search by broadcast from these places within one wait, the answers left in the store.
PassFailures BroadcastSearch(const Engine& engine, const std::vector<LocalAddress>& places,
                             const PassSchedule& schedule = kSearchSchedule);

// The devices the store holds, read as a search's result from these places, each of which sent
// `requestsPerPlace` requests (0 when not known).
DeviceList StoredDevices(const Engine& engine, const std::vector<LocalAddress>& places, int requestsPerPlace = 0);

}  // namespace dorix
