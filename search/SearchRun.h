// Finding the devices: Refresh, STOP and the search run itself.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "interfaces/Passes.h"
#include "protocol/Ipv4.h"
#include "search/ReplyStore.h"
#include "session/FormContext.h"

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

class SearchRun {
 public:
  // A search waits `waitMs` for the answers; the window waits kSearchWaitMs, a script may ask
  // for longer on a slow link.
  SearchRun(const FormContext& context, ReplyStore& store, int waitMs = kSearchWaitMs)
      : c_(context), store_(store), schedule_(SearchSchedule(waitMs)) {}

  // Empties the table and the edit panel, takes the adapter inventory again, searches from every
  // local address in the mode of the Search box, and lists the devices that answered. Addresses
  // that could not be used are named in one box afterwards.
  void Run();
  // Refresh: checks a typed address, runs the search and puts the window back to normal.
  void Refresh();
  // STOP: ends a running sweep after its current host.
  void Stop() { c_.state.scanning = false; }
  // The edit panel's addresses to 0 and no device selected, as at the start of a search.
  void ClearPanel();
  // The whole panel as the window first shows it: addresses 0, no MAC, no Software IP, port and
  // terminal ID 0, no device selected. After a plan, a panel is one whole device or empty.
  void EmptyPanel();
  // Lists the devices of the reply store in the table, in place of those listed: grouped by
  // the address of `places` that heard them, with their notes. At a run's end (`final`) they
  // are presented as the run's result.
  void ListReplies(const std::vector<LocalAddress>& places, bool final);
  // A search's result: what changed since the search before (the status line and the rows'
  // notes), the open site's labels and plan on the rows and its devices last seen now; then
  // the devices are the session's and the table shows them.
  void Present(DeviceList devices);
  // One search by broadcast from every place, within its one wait.
  PassFailures Broadcast(const std::vector<LocalAddress>& places);
  // The box naming the addresses not searched and why; nothing when all were.
  void ReportUnsearched(const QStringList& lost, const PassFailures& failures);

 private:
  // Specific IP Address mode: the typed host, or the sweep of its /24, each host from the
  // places its route takes.
  void Ask(std::span<const std::uint8_t> request, Ipv4Address target, PassPlaces& from,
           const std::vector<LocalAddress>& places);
  bool IsSweep() const;
  // Hosts 1 to 255 of the network's /24, each from the places its route takes, one host every
  // 100 ms, the devices listed as they answer; then once more each host that has not answered,
  // 5 ms apart. A full send queue is waited out; a host an address cannot send to is noted for
  // that address ("10.77.1.7 (why)") and the sweep goes on.
  void Sweep(const Ipv4Network& network, std::span<const std::uint8_t> request, PassPlaces& from,
             const std::vector<LocalAddress>& places);
  // Which of the places ask a host: those on the interface the computer's route to it takes.
  // Every place (an empty filter) when no route says, or the route's interface is none of theirs.
  std::function<bool(const LocalAddress&)> RouteTakes(Ipv4Address host, const std::vector<LocalAddress>& places);
  void RestoreNormalState();

  FormContext c_;
  ReplyStore& store_;
  PassSchedule schedule_;
};

}  // namespace dorix
