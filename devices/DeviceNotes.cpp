#include "devices/DeviceNotes.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>

#include "devices/NetworkRules.h"

namespace dorix {

namespace {

constexpr int kRowsNamed = 10;  // a shared address names this many other rows at most

// "Row 3 has the same address." or, on one line however many there are, "1999 other rows have
// this address: rows 2, 3, 4, ..."
QString SharedAddressProblem(const std::vector<int>& rows, int row) {
  const std::size_t others = rows.size() - 1;
  if (others == 1)
    return QStringLiteral("Row %1 has the same address.").arg(rows.front() == row ? rows.back() : rows.front());
  QStringList named;
  for (const int other : rows) {
    if (other != row && named.size() < kRowsNamed) named << QString::number(other);
  }
  const QString end = others > static_cast<std::size_t>(kRowsNamed) ? QStringLiteral(", ...") : QStringLiteral(".");
  return QStringLiteral("%1 other rows have this address: rows %2").arg(others).arg(named.join(QStringLiteral(", "))) +
         end;
}

QString JoinedAddresses(const std::vector<Ipv4Address>& addresses) {
  QStringList texts;
  for (const Ipv4Address a : addresses) texts << AddressText(a);
  if (texts.size() == 1) return texts.front();
  const QString last = texts.takeLast();
  return texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QStringList AddressProblems(const Device& d, const InterfaceReport& report) {
  const Ipv4Address address = d.Address();
  QStringList problems;
  if (const auto impossible = NoDeviceAddressProblem(address)) {
    problems << *impossible;
  } else {
    const auto own = std::find_if(report.addresses.begin(), report.addresses.end(),
                                  [&](const LocalAddress& a) { return a.ip == address; });
    if (own != report.addresses.end()) {
      problems << QStringLiteral(
                      "This is the address of this computer (%1): a device and the computer "
                      "cannot share it. Give the device another address.")
                      .arg(own->adapter);
    }
    // Outside only when none of the computer's networks holds it and nothing proves the
    // computer reaches it anyway: a unicast answer from its own address (through a router).
    const bool inAnyNetwork = std::any_of(report.addresses.begin(), report.addresses.end(),
                                          [&](const LocalAddress& a) { return a.Network().Contains(address); });
    if (!d.answeredOn.empty() && !inAnyNetwork && !d.reachedByUnicast) {
      const LocalAddress& first = d.answeredOn.front();
      if (const auto outside = OutsideProblem(address, first.Network(), first.adapter)) problems << *outside;
    }
  }
  problems += SettingsProblems(address, d.record.mask, d.record.gateway);
  return problems;
}

}  // namespace

void NoteDevices(DeviceList& devices, const InterfaceReport& report) {
  // Most notes repeat from row to row (one interface heard them all; beyond the first rows
  // named, every device of a shared address reads the same): one copy of each text is kept.
  QHash<QString, QString> texts;
  const auto interned = [&](const QString& text) {
    const auto known = texts.constFind(text);
    return known != texts.cend() ? *known : *texts.insert(text, text);
  };
  // The rows (counted from 1) of each address, to say who shares one.
  std::unordered_map<Ipv4Address, std::vector<int>> rowsOfAddress;
  rowsOfAddress.reserve(devices.size());
  for (std::size_t i = 0; i < devices.size(); ++i)
    rowsOfAddress[devices[i].Address()].push_back(static_cast<int>(i) + 1);

  for (std::size_t i = 0; i < devices.size(); ++i) {
    Device& d = devices[i];
    DeviceNotes notes;
    for (const LocalAddress& a : d.answeredOn) {
      notes.answered +=
          (notes.answered.isEmpty() ? QStringLiteral("Answered on ") : QStringLiteral(" and on ")) + a.InterfaceText();
    }
    notes.answered = interned(notes.answered);
    notes.addressProblems = AddressProblems(d, report);
    const std::vector<int>& sharing = rowsOfAddress[d.Address()];
    if (sharing.size() > 1) notes.addressProblems << SharedAddressProblem(sharing, static_cast<int>(i) + 1);
    for (QString& p : notes.addressProblems) p = interned(p);
    if (const auto noDevices = NoDeviceMacProblem(d.Mac())) notes.macProblem = *noDevices;
    QString alsoFrom;
    if (d.otherAddresses.size() == 1) {
      alsoFrom = QStringLiteral(
                     "This MAC address also answered from %1: an address change names the MAC, so "
                     "it would reach both devices.")
                     .arg(JoinedAddresses(d.otherAddresses));
    } else if (d.otherAddresses.size() > 1) {
      alsoFrom = QStringLiteral(
                     "This MAC address also answered from %1: an address change names the MAC, so "
                     "it would reach all of them.")
                     .arg(JoinedAddresses(d.otherAddresses));
    }
    if (alsoFrom.isEmpty() && d.answeredAsTwo) {
      alsoFrom = QStringLiteral(
                     "This MAC address answered from %1 more often than one device does: two devices answer as "
                     "it (or one repeats its answers), and an address change names the MAC, so it would reach "
                     "both.")
                     .arg(AddressText(d.Address()));
    }
    if (!alsoFrom.isEmpty())
      notes.macProblem = notes.macProblem.isEmpty() ? alsoFrom : notes.macProblem + u' ' + alsoFrom;
    d.notes = std::move(notes);
  }
}

}  // namespace dorix
