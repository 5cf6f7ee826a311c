/*
 * Runs a device search from the Refresh click to the filled table. IPRefreshClick checks a typed
 * address, then SearchDORIX clears the old results and has RunPasses call Send for each usable
 * local address. Send broadcasts, asks one host or sweeps a range. Answers gather in the store
 * meanwhile and are read after the last pass. The Scanning flag carries STOP to the sweep.
 */
#include "discovery/SearchRun.h"

#include "discovery/DeviceTable.h"
#include "discovery/Passes.h"
#include "platform/Convert.h"
#include "protocol/Messages.h"

namespace dorix {

// Cuts one part off the front per round, and whatever follows the third dot is the last part.
// "1.2.3.4.5" therefore leaves "4.5", which is no whole number and raises the error.
bool SearchAddressValid(const QString& text) {
  QString rest = text;
  for (int part = 0; part < 3; ++part) {
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) return false;
    const int value = StrToInt(rest.left(dot));
    if (value < 0 || value > 255) return false;
    rest = rest.mid(dot + 1);
    // "1.2.3." ends here as invalid instead of passing an empty text to the conversion.
    if (rest.isEmpty()) return false;
  }
  const int last = StrToInt(rest);
  return last >= 0 && last <= 255;
}

void SearchRun::SearchDORIX() {
  StringGrid& grid = c_.view.Grid();
  // The cells are blanked before the row count shrinks, because row 1 survives that and would keep
  // its old texts.
  for (int row = 1; row <= grid.RowCount() - 2; ++row) {
    for (int col = 0; col < grid.ColCount(); ++col) grid.SetCells(col, row, QString());
  }
  grid.SetRowCount(2);

  for (const Field f : {Field::IP1, Field::IP2, Field::IP3, Field::IP4, Field::Mask1, Field::Mask2, Field::Mask3,
                        Field::Mask4, Field::GW1, Field::GW2, Field::GW3, Field::GW4}) {
    c_.view.SetText(f, QStringLiteral("0"));
  }
  c_.view.SetText(Field::MacS, QString());
  c_.state.SelectedMac.clear();

  const auto request = SearchRequest();
  // The endpoint may still be open from window creation, bound to every local address: it is
  // closed first, so that the reset below meets no append and each pass binds its own address.
  c_.endpoint.SetActive(false);
  c_.store.ResetReplies();

  RunPasses(c_.state.LocalIPs, c_.endpoint, c_.waits, kSearchWaitMs, [&] { Send(request); });
  c_.view.SetPosition(0);
  c_.store.ReadRecords([&](std::span<const std::uint8_t> records) { WriteIP(grid, records); });
}

void SearchRun::Send(std::span<const std::uint8_t> request) {
  // The mode is read at each pass; the Search box cannot change during a run.
  if (!c_.view.SpecificAddressChecked()) {
    c_.endpoint.Broadcast(request, wire::DiscoveryPort);
    return;
  }
  const QString address = c_.view.Text(Field::Edit1);
  if (address.endsWith(QLatin1String(".0"))) {
    Sweep(address.chopped(1), request);
  } else {
    c_.endpoint.Send(address.toStdString(), wire::DiscoveryPort, request);
  }
}

void SearchRun::Sweep(const QString& base, std::span<const std::uint8_t> request) {
  c_.view.SetPosition(0);
  // At 100 ms per host, a full sweep waits 25.5 seconds in each pass.
  for (int host = 1; host <= 255; ++host) {
    c_.view.SetPosition(c_.view.Position() + 1);
    c_.endpoint.Send((base + QString::number(host)).toStdString(), wire::DiscoveryPort, request);
    // STOP can be clicked only here.
    c_.waits.ProcessMessages();
    c_.waits.Sleep(kSweepHostWaitMs);
    if (!c_.state.Scanning) break;
  }
}

void SearchRun::IPRefreshClick() {
  if (c_.view.SpecificAddressChecked()) {
    c_.view.SetSearching(true);
    c_.state.Scanning = true;
    bool valid = false;
    try {
      valid = SearchAddressValid(c_.view.Text(Field::Edit1));
    } catch (...) {
      // The window already shows a running search here, so that is undone before the error travels
      // on.
      RestoreNormalState();
      throw;
    }
    if (!valid) {
      c_.dialogs.ShowMessage(QStringLiteral("IP Address input Fail!"));
      c_.view.SetText(Field::Edit1, QString());
      RestoreNormalState();
      return;
    }
  }
  try {
    SearchDORIX();
  } catch (...) {
    RestoreNormalState();
    throw;
  }
  RestoreNormalState();
}

void SearchRun::RestoreNormalState() {
  c_.view.SetSearching(false);
  c_.state.Scanning = false;
}

}  // namespace dorix
