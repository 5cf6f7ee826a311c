#include "discovery/SearchRun.h"

#include "discovery/DeviceTable.h"
#include "discovery/Passes.h"
#include "platform/Convert.h"
#include "protocol/Messages.h"

namespace dorix {

bool SearchAddressValid(const QString& text) {
  QString rest = text;
  for (int part = 0; part < 3; ++part) {
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) return false;
    const int value = StrToInt(rest.left(dot));
    if (value < 0 || value > 255) return false;
    rest = rest.mid(dot + 1);
    if (rest.isEmpty()) return false;
  }
  const int last = StrToInt(rest);
  return last >= 0 && last <= 255;
}

void SearchRun::SearchDORIX() {
  StringGrid& grid = view_.Grid();
  for (int row = 1; row <= grid.RowCount() - 2; ++row) {
    for (int col = 0; col < grid.ColCount(); ++col) grid.SetCells(col, row, QString());
  }
  grid.SetRowCount(2);

  for (const Field f : {Field::IP1, Field::IP2, Field::IP3, Field::IP4, Field::Mask1, Field::Mask2, Field::Mask3,
                        Field::Mask4, Field::GW1, Field::GW2, Field::GW3, Field::GW4}) {
    view_.SetText(f, QStringLiteral("0"));
  }
  view_.SetText(Field::MacS, QString());
  state_.SelectedMac.clear();

  const auto request = SearchRequest();
  // The endpoint may still be open from window creation, bound to every local address: it is
  // closed first, so that the reset below meets no append and each pass binds its own address.
  endpoint_.SetActive(false);
  store_.ResetReplies();

  RunPasses(state_.LocalIPs, endpoint_, waits_, kSearchWaitMs, [&] { Send(request); });
  view_.SetPosition(0);
  store_.ReadRecords([&](std::span<const std::uint8_t> records) { WriteIP(grid, records); });
}

void SearchRun::Send(std::span<const std::uint8_t> request) {
  // The mode is read at each pass; the Search box cannot change during a run.
  if (!view_.SpecificAddressChecked()) {
    endpoint_.Broadcast(request, wire::DiscoveryPort);
    return;
  }
  const QString address = view_.Text(Field::Edit1);
  if (address.endsWith(QLatin1String(".0"))) {
    Sweep(address.chopped(1), request);
  } else {
    endpoint_.Send(address.toStdString(), wire::DiscoveryPort, request);
  }
}

void SearchRun::Sweep(const QString& base, std::span<const std::uint8_t> request) {
  view_.SetPosition(0);
  for (int host = 1; host <= 255; ++host) {
    view_.SetPosition(view_.Position() + 1);
    endpoint_.Send((base + QString::number(host)).toStdString(), wire::DiscoveryPort, request);
    // STOP can be clicked only here.
    waits_.ProcessMessages();
    waits_.Sleep(kSweepHostWaitMs);
    if (!state_.Scanning) break;
  }
}

void SearchRun::IPRefreshClick() {
  if (view_.SpecificAddressChecked()) {
    view_.SetSearching(true);
    state_.Scanning = true;
    bool valid = false;
    try {
      valid = SearchAddressValid(view_.Text(Field::Edit1));
    } catch (...) {
      RestoreNormalState();
      throw;
    }
    if (!valid) {
      dialogs_.ShowMessage(QStringLiteral("IP Address input Fail!"));
      view_.SetText(Field::Edit1, QString());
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
  view_.SetSearching(false);
  state_.Scanning = false;
}

}  // namespace dorix
