/*
 * Runs the passes of a search or address change from several local addresses at once over one
 * endpoint, then words what failed. RunPasses opens the endpoint, hands the addresses and their
 * opening errors to a PassPlaces, and calls the sender at the scheduled times. The position in the
 * list ties an address, its error, its unasked hosts and its endpoint place together, so entries
 * are marked as failed and never removed.
 */
#include "interfaces/Passes.h"

#include <algorithm>
#include <exception>

#include "platform/Errors.h"
#include "platform/ScopeExit.h"

namespace dorix {

// The vectors must have equal length, as they are indexed together. unasked_ takes its size from
// the member addresses_, which is declared first and so already filled.
PassPlaces::PassPlaces(std::vector<LocalAddress> addresses, std::vector<QString> errors)
    : addresses_(std::move(addresses)), errors_(std::move(errors)), unasked_(addresses_.size()) {}

void PassPlaces::Each(const PlaceSend& send, const std::function<bool(const LocalAddress&)>& only) {
  for (std::size_t i = 0; i < addresses_.size(); ++i) {
    if (!errors_[i].isEmpty() || (only && !only(addresses_[i]))) continue;
    try {
      // The index counts skipped addresses too, so it stays the endpoint's place number whatever
      // the filter leaves out.
      send(addresses_[i], i);
    } catch (const std::exception& e) {
      errors_[i] = OneLine(e);
    }
  }
}

PassFailures PassPlaces::Failures() const {
  PassFailures failures;
  for (std::size_t i = 0; i < addresses_.size(); ++i) {
    const QString ip = addresses_[i].IpText() + QStringLiteral(": ");
    if (!errors_[i].isEmpty()) {
      failures.addresses << ip + errors_[i];
      // A failed address is not counted as completed, and its unasked hosts are left out because
      // its own error covers them.
      continue;
    }
    ++failures.completed;
    if (!unasked_[i].isEmpty()) failures.hosts << ip + unasked_[i].join(QStringLiteral(", "));
  }
  return failures;
}

PassFailures RunPasses(const std::vector<LocalAddress>& addresses, UdpEndpoint& endpoint, Waits& waits,
                       const PassSchedule& schedule, const PassSend& send) {
  std::vector<LocalAddress> used;
  for (const LocalAddress& a : addresses) {
    if (!a.ip.IsUnspecified()) used.push_back(a);  // an adapter without an address has none
  }
  // With nothing to send from, the endpoint is not opened and no time is spent waiting; the result
  // shows no failure and no completed pass.
  if (used.empty()) return {};
  std::vector<SendPlace> places;
  for (const LocalAddress& a : used) places.push_back({a.ip, a.ifIndex});
  endpoint.SetPlaces(std::move(places));
  // The endpoint is closed however the passes end.
  ScopeExit close([&] { endpoint.Close(); });
  QString openError;
  try {
    endpoint.Open();
  } catch (const PortInUseError&) {
    PassFailures failures;
    failures.portTaken = true;  // every address fails alike, and it is said once
    return failures;
  } catch (const std::exception& e) {
    openError = OneLine(e);
  }
  std::vector<QString> errors;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const QString why = OneLine(endpoint.PlaceError(i));
    // The place's own error comes first. The general opening error stands in only when the
    // endpoint is not open and the place gave no reason.
    errors.push_back(!why.isEmpty() || endpoint.IsOpen() ? why : openError);
  }
  PassPlaces run(std::move(used), std::move(errors));
  // Answers are collected by the receiving thread meanwhile.
  int at = 0;
  for (const int sendAt : schedule.sendsAt) {
    // Sends at 0, 300 and 900 with a wait of 2000 sleep 300, 600 and then 1100 ms. A time that is
    // not later than the last one is sent without sleeping.
    if (sendAt > at) waits.Sleep(sendAt - at);
    at = std::max(at, sendAt);
    send(run);
  }
  if (schedule.waitMs > at) waits.Sleep(schedule.waitMs - at);
  endpoint.Close();
  return run.Failures();
}

QStringList UnusedAddressesTexts(const QString& heading, const QString& closing, const QStringList& lost,
                                 const PassFailures& failures) {
  QStringList texts;
  if (failures.portTaken) texts << QString::fromUtf8(PortInUseError().what());
  const QStringList unused = lost + failures.addresses;
  QStringList parts;
  if (!unused.isEmpty()) parts << heading + QStringLiteral("\n\n") + unused.join(u'\n');
  if (!failures.hosts.isEmpty()) {
    parts << QStringLiteral("These hosts could not be asked; the others were, and their answers are listed:\n\n") +
                 failures.hosts.join(u'\n');
  }
  if (!parts.isEmpty()) {
    // The closing words go with unused addresses; a text about unasked hosts alone ends without
    // them.
    texts << parts.join(QStringLiteral("\n\n")) + (unused.isEmpty() ? QString() : QStringLiteral("\n\n") + closing);
  }
  return texts;
}

void ReportUnusedAddresses(Dialogs& dialogs, const QString& heading, const QString& closing, const QStringList& lost,
                           const PassFailures& failures) {
  for (const QString& text : UnusedAddressesTexts(heading, closing, lost, failures)) dialogs.ShowError(text);
}

}  // namespace dorix
