/*
 * Puts what the answers tell of each device into the notes of its table row, and returns the
 * computer's address to work from for each, keyed by MAC text. Two lookups are built from the grid
 * first, row by MAC and rows by address; then each record is matched to its row by MAC and judged
 * together with the origin at the same index. The address cell gathers its problems in a list, the
 * MAC cell gets at most one, and a marked cell still ends with where the device answered.
 */
#include "commissioning/DeviceNotes.h"

#include <QMap>
#include <algorithm>

#include "commissioning/NetworkRules.h"
#include "protocol/Datagram.h"
#include "protocol/TextForms.h"
#include "table/DeviceTable.h"

namespace dorix {

namespace {

constexpr int kRowsNamed = 10;  // a shared address names this many other rows at most

// "Row 3 has the same address." or, on one line however many there are, "1999 other rows have
// this address: rows 2, 3, 4, ..."
QString SharedAddressProblem(const QList<int>& rows, int row) {
  // The list includes the asking row, so the others are one fewer. When rows 3 and 7 share an
  // address, row 3 is told of row 7 and row 7 of row 3. With 12 rows there are 11 others: ten are
  // named and the text ends with ", ...".
  const qsizetype others = rows.size() - 1;
  if (others == 1) return QStringLiteral("Row %1 has the same address.").arg(rows.front() == row ? rows.back() : rows.front());
  QStringList named;
  for (const int other : rows) {
    if (other != row && named.size() < kRowsNamed) named << QString::number(other);
  }
  const QString end = others > kRowsNamed ? QStringLiteral(", ...") : QStringLiteral(".");
  return QStringLiteral("%1 other rows have this address: rows %2").arg(others).arg(named.join(QStringLiteral(", "))) +
         end;
}

// Needs at least one address, since takeLast must find an element; the callers count them first.
// Three addresses read "A, B and C".
QString JoinedAddresses(const std::vector<Ipv4Octets>& addresses) {
  QStringList texts;
  for (const Ipv4Octets& a : addresses) texts << AddressText(Ipv4Address(a));
  if (texts.size() == 1) return texts.front();
  const QString last = texts.takeLast();
  return texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

std::map<QString, LocalAddress> NoteDevices(StringGrid& grid, std::span<const std::uint8_t> records,
                                            std::span<const AnswerOrigin> origins, const InterfaceReport& report) {
  std::map<QString, LocalAddress> heard;
  QMap<QString, int> rowOfMac;
  QMap<QString, QList<int>> rowsOfAddress;
  for (const int row : grid.DeviceRows()) {
    // A MAC listed twice keeps only its last row here, while an address keeps all its rows.
    rowOfMac.insert(grid.CellText(col::kMac, row), row);
    rowsOfAddress[grid.CellText(col::kAddress, row)] << row;
  }
  // Records and origins are paired by index, so the shorter list sets the limit: three records
  // with two origins give two. Bytes after the last whole record are ignored.
  const std::size_t count = std::min(records.size() / wire::record::kSize, origins.size());
  for (std::size_t i = 0; i < count; ++i) {
    const DeviceRecord record = ReadDeviceRecord(records.subspan(i * wire::record::kSize).first<wire::record::kSize>());
    const QString mac = QString::fromLatin1(MacText(record.mac));
    const auto row = rowOfMac.find(mac);
    // A device without a row has no cell to note, and is absent from the result too.
    if (row == rowOfMac.end()) continue;
    const int r = *row;
    const Ipv4Address address(record.address);

    // Every interface that heard it; the one whose network holds it is the one to work in.
    std::vector<LocalAddress> on;
    for (const net::Local& place : origins[i].Places()) {
      const auto a = HeardOn(place, address, report);
      if (!a) continue;
      // Several places can lead to the same interface address; it is listed once, so that the note
      // does not repeat it.
      const bool listed = std::any_of(on.begin(), on.end(), [&](const LocalAddress& o) {
        return o.ip == a->ip && o.ifIndex == a->ifIndex && o.adapter == a->adapter;
      });
      if (!listed) on.push_back(*a);
    }
    const auto holder = std::find_if(on.begin(), on.end(), [&](const LocalAddress& a) { return a.Network().Contains(address); });
    if (!on.empty()) heard.emplace(mac, holder != on.end() ? *holder : on.front());
    QString answered;
    for (const LocalAddress& a : on) {
      answered += (answered.isEmpty() ? QStringLiteral("Answered on ") : QStringLiteral(" and on ")) + a.InterfaceText();
    }

    QStringList addressProblems;
    if (const auto impossible = NoDeviceAddressProblem(address)) {
      addressProblems << *impossible;
    } else {
      const auto own = std::find_if(report.addresses.begin(), report.addresses.end(),
                                    [&](const LocalAddress& a) { return a.ip == address; });
      if (own != report.addresses.end()) {
        addressProblems << QStringLiteral("This is the address of this computer (%1): a device and the computer "
                                          "cannot share it. Give the device another address.")
                               .arg(own->adapter);
      }
      // Outside only when none of the computer's networks holds it and nothing proves the
      // computer reaches it anyway: a unicast answer from its own address (through a router).
      const bool inAnyNetwork = std::any_of(report.addresses.begin(), report.addresses.end(),
                                            [&](const LocalAddress& a) { return a.Network().Contains(address); });
      if (!on.empty() && !inAnyNetwork && !origins[i].reachedByUnicast) {
        if (const auto outside = OutsideProblem(address, on.front().Network(), on.front().adapter)) {
          addressProblems << *outside;
        }
      }
    }
    addressProblems += SettingsProblems(address, Ipv4Address(record.mask), Ipv4Address(record.gateway));
    // Sharing is judged by the cell texts, the same key the lookup was built with.
    const QList<int>& sharing = rowsOfAddress[grid.CellText(col::kAddress, r)];
    if (sharing.size() > 1) addressProblems << SharedAddressProblem(sharing, r);
    QString macProblem;
    const auto others = origins[i].OtherAddresses();
    if (others.size() == 1) {
      macProblem = QStringLiteral("This MAC address also answered from %1: an address change names the MAC, so it "
                                  "would reach both devices.")
                       .arg(JoinedAddresses(others));
    } else if (others.size() > 1) {
      macProblem = QStringLiteral("This MAC address also answered from %1: an address change names the MAC, so it "
                                  "would reach all of them.")
                       .arg(JoinedAddresses(others));
    }

    const auto join = [&](QStringList lines) {
      if (!answered.isEmpty()) lines << answered;
      return lines.join(u'\n');
    };
    // Every cell gets the plain note first; the address cell and, if needed, the MAC cell are then
    // set again with their problems. In the other order this loop would overwrite them.
    for (int c = 0; c < grid.ColCount(); ++c) grid.SetNote(c, r, answered);
    grid.SetNote(col::kAddress, r, join(addressProblems), !addressProblems.isEmpty());
    if (!macProblem.isEmpty()) grid.SetNote(col::kMac, r, join({macProblem}), true);
  }
  return heard;
}

}  // namespace dorix
