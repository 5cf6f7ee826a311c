#include "table/DeviceTable.h"

#include <QHash>

namespace dorix {

void WriteHeadings(StringGrid& grid) {
  for (int c = 1; c < col::kCount; ++c) grid.SetCellText(c, 0, QString::fromLatin1(kHeadings[c]));
}

std::array<QString, col::kCount> DeviceRowTexts(const DeviceRecord& r) {
  std::array<QString, col::kCount> t;
  for (std::size_t c = 1; c < col::kCount; ++c) t[c] = FieldText(r, kDeviceFields[c - 1].id);
  return t;
}

namespace {

// Writes the devices into rows 1 to n; with `onlyChanged`, a cell that already reads so is not
// written again (a view repaints only what changed).
void WriteDevices(StringGrid& grid, const DeviceList& devices, bool onlyChanged) {
  const auto write = [&](int c, int r, const QString& t) {
    if (!onlyChanged || grid.CellText(c, r) != t) grid.SetCellText(c, r, t);
  };
  const auto annotate = [&](int c, int r, const QString& n, bool warning = false) {
    if (!onlyChanged || grid.Note(c, r) != n || grid.Warning(c, r) != warning) grid.SetNote(c, r, n, warning);
  };
  // Column 6 and the number first, then the rest in the table's usual order.
  static constexpr int kFillOrder[] = {col::kModelName,  col::kAddress,      col::kMask,    col::kGateway,
                                       col::kSoftwareIp, col::kSoftwarePort, col::kWebPort, col::kTerminalId};
  // Notes repeat from row to row: one copy of each text is kept.
  QHash<QString, QString> notes;
  const auto interned = [&](const QString& text) {
    const auto known = notes.constFind(text);
    return known != notes.cend() ? *known : *notes.insert(text, text);
  };
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    const int r = RowOfDevice(i);
    const auto texts = DeviceRowTexts(d.record);
    write(col::kMac, r, texts[col::kMac]);
    write(col::kNumber, r, QString::number(r));
    for (const int c : kFillOrder) write(c, r, texts[c]);

    // Every cell says what the site and the last search say of the device, and where it answered.
    QStringList about = d.notes.site;
    if (!d.notes.change.isEmpty()) about << d.notes.change;
    if (!d.notes.sinceLast.isEmpty()) about << d.notes.sinceLast;
    if (!d.notes.answered.isEmpty()) about << d.notes.answered;
    const QString aboutText = interned(about.join(u'\n'));
    const auto withAnswered = [&](QStringList lines) {
      lines += about;
      return interned(lines.join(u'\n'));
    };
    for (int c = 0; c < grid.ColCount(); ++c) {
      if (c == col::kAddress || (c == col::kMac && !d.notes.macProblem.isEmpty())) continue;
      annotate(c, r, aboutText);
    }
    annotate(col::kAddress, r, withAnswered(d.notes.addressProblems), !d.notes.addressProblems.isEmpty());
    if (!d.notes.macProblem.isEmpty()) annotate(col::kMac, r, withAnswered({d.notes.macProblem}), true);
  }
}

}  // namespace

void ShowDevices(StringGrid& grid, const DeviceList& devices) {
  // Down to the headings, then room for every device and the empty last row at once.
  grid.SetRowCount(1);
  grid.SetRowCount(static_cast<int>(devices.size()) + 2);
  WriteDevices(grid, devices, false);
}

void UpdateDevices(StringGrid& grid, const DeviceList& devices) {
  // Rows go or come at the end only: the rows before keep their place in a view.
  grid.SetRowCount(static_cast<int>(devices.size()) + 2);
  WriteDevices(grid, devices, true);
  const int empty = grid.EmptyRow();
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (!grid.CellText(c, empty).isEmpty()) grid.SetCellText(c, empty, QString());
    if (!grid.Note(c, empty).isEmpty() || grid.Warning(c, empty)) grid.SetNote(c, empty, QString(), false);
  }
}

}  // namespace dorix
