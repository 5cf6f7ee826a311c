// The main window's controls, as the search run and the address change see them. The window
// implements this; tests put a plain object in its place.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/StringGrid.h"

namespace dorix {

// The window's text fields, by what they hold. The address, mask and gateway are four fields
// each, one octet per field, first to last.
enum class Field {
  IP1, IP2, IP3, IP4,
  Mask1, Mask2, Mask3, Mask4,
  GW1, GW2, GW3, GW4,
  Mac, SoftwareIp, SoftwarePort, TerminalId,
  SweepAddress,
};

class FormView {
 public:
  virtual ~FormView() = default;
  virtual StringGrid& Grid() = 0;
  virtual QString Text(Field field) const = 0;
  virtual void SetText(Field field, const QString& text) = 0;
  // RadioButton2, "Specific IP Address".
  virtual bool SpecificAddressChecked() const = 0;
  // ProgressBar1.
  virtual int Position() const = 0;
  virtual void SetPosition(int position) = 0;
  // Searching: Exit, Alter, the table and the Search box disabled, STOP in Refresh's place.
  virtual void SetSearching(bool searching) = 0;
  // The memo: its first, empty line and then these.
  virtual void ShowReport(const QStringList& lines) = 0;
};

}  // namespace dorix
