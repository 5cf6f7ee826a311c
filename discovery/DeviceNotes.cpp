/*
 * Puts notes on the rows of the device grid. NoteDevices first indexes the rows by MAC and by
 * address text, then takes each stored record with the origin at the same position, finds its row
 * and lets HeardOn choose the computer's address that heard it. That address supplies the
 * "Answered on" text and the network for OutsideProblem; the device's own settings are judged even
 * without it. The grid must be filled before the call, since a record whose MAC is in no row gets
 * no note.
 */
#include "discovery/DeviceNotes.h"

#include <QMap>

#include "discovery/DeviceTable.h"
#include "discovery/NetworkRules.h"
#include "platform/Socket.h"
#include "protocol/Datagram.h"
#include "protocol/TextForms.h"

namespace dorix {
namespace {

std::uint32_t Number(const QString& dotted) { return net::ParseDottedQuad(dotted.toStdString()).value_or(0); }

}  // namespace

Ipv4Network NetworkOf(const LocalAddress& a) { return {Number(a.ip), Number(a.mask)}; }

QString InterfaceText(const LocalAddress& a) {
  const auto prefix = PrefixLength(Number(a.mask));
  return a.adapter + QStringLiteral(" (") + a.ip + u'/' + (prefix ? QString::number(*prefix) : a.mask) + u')';
}

std::optional<LocalAddress> HeardOn(const net::Local& local, std::uint32_t deviceAddress,
                                    const InterfaceReport& report) {
  const LocalAddress* exact = nullptr;
  const LocalAddress* holder = nullptr;
  const LocalAddress* first = nullptr;
  for (const LocalAddress& a : report.addresses) {
    // Index 0 never matches an interface; such an answer is placed by its address alone.
    const bool sameInterface = local.ifIndex != 0 && a.ifIndex == local.ifIndex;
    const bool sameAddress = Number(a.ip) == local.ip;
    if (!sameInterface && !sameAddress) continue;
    if (!first) first = &a;
    if (sameAddress && !exact) exact = &a;
    if (sameInterface && !holder && NetworkOf(a).Contains(deviceAddress)) holder = &a;
  }
  const LocalAddress* best = holder ? holder : exact ? exact : first;
  if (!best) return std::nullopt;
  return *best;
}

std::map<QString, LocalAddress> NoteDevices(StringGrid& grid, std::span<const std::uint8_t> records,
                                            std::span<const RecordOrigin> origins, const InterfaceReport& report) {
  std::map<QString, LocalAddress> heard;
  QMap<QString, int> rowOfMac;
  QMap<QString, QList<int>> rowsOfAddress;
  // Row 0 and the last row are left out: a RowCount of 5 covers rows 1 to 3.
  for (int row = 1; row <= grid.RowCount() - 2; ++row) {
    rowOfMac.insert(grid.Cells(col::kMac, row), row);
    rowsOfAddress[grid.Cells(col::kAddress, row)] << row;
  }
  // The division drops a partial record at the end, and the smaller count keeps both indexes in
  // range.
  const std::size_t count = std::min(records.size() / wire::record::kSize, origins.size());
  for (std::size_t i = 0; i < count; ++i) {
    const DeviceRecord record = ReadDeviceRecord(records.subspan(i * wire::record::kSize).first<wire::record::kSize>());
    const QString mac = QString::fromLatin1(MacText(record.mac));
    const auto row = rowOfMac.find(mac);
    if (row == rowOfMac.end()) continue;
    const int r = *row;

    const std::uint32_t address = wire::ToNumber(record.address);
    const auto on = HeardOn(origins[i].heardOn, address, report);
    const QString answered = on ? QStringLiteral("Answered on ") + InterfaceText(*on) : QString();
    if (on) heard.emplace(mac, *on);

    QStringList addressProblems = SettingsProblems(address, wire::ToNumber(record.mask), wire::ToNumber(record.gateway));
    if (on) {
      if (const auto outside = OutsideProblem(address, NetworkOf(*on), on->adapter)) addressProblems.prepend(*outside);
    }
    for (const int other : rowsOfAddress.value(grid.Cells(col::kAddress, r))) {
      if (other != r) addressProblems << QStringLiteral("Row %1 has the same address.").arg(other);
    }
    QString macProblem;
    if (origins[i].alsoAnsweredFrom) {
      macProblem = QStringLiteral("This MAC address also answered from %1: an address change names the MAC, so it "
                                  "would reach both devices.")
                       .arg(QString::fromLatin1(DottedQuad(*origins[i].alsoAnsweredFrom)));
    }

    // Takes the list by value, so the line added here does not reach addressProblems, whose
    // emptiness decides the mark below.
    const auto join = [&](QStringList lines) {
      if (!answered.isEmpty()) lines << answered;
      return lines.join(u'\n');
    };
    // The plain note goes on the whole row first; run later, this loop would set it on the address
    // and MAC cells after their problem texts.
    for (int c = 0; c < grid.ColCount(); ++c) grid.SetNote(c, r, answered);
    grid.SetNote(col::kAddress, r, join(addressProblems), !addressProblems.isEmpty());
    if (!macProblem.isEmpty()) grid.SetNote(col::kMac, r, join({macProblem}), true);
  }
  return heard;
}

}  // namespace dorix
