/*
 * Takes chosen journal entries back in one pass: a fresh broadcast search, an undo plan made from
 * what it found, the user's answers, then the same run that applies an ordinary plan. Each early
 * return comes before anything is sent and leaves sent false; text stays empty where the user said
 * No or the dialogs have already given the reason.
 */
#include "session/UndoInWindow.h"

#include "commissioning/AddressHolders.h"
#include "search/Search.h"
#include "session/PlanInWindow.h"
#include "session/SearchRun.h"

namespace dorix {
namespace {

// "00 0E 0C 05 00 01 (Door 1)".
QString Named(const UndoRow& r) {
  const QString mac = QString::fromLatin1(r.entry.Mac().Text());
  return r.entry.change.label.isEmpty() ? mac : QStringLiteral("%1 (%2)").arg(mac, r.entry.change.label);
}

// Lists rows that cannot be sent too, so the user sees why a device is left out.
QString RowsText(const UndoPlan& undo) {
  QStringList lines;
  for (const UndoRow& r : undo.rows) lines << QStringLiteral("%1: %2").arg(Named(r), r.why);
  return lines.join(u'\n');
}

}  // namespace

UndoOutcome UndoInWindow(const FormContext& c, const std::vector<const JournalEntry*>& chosen,
                         const PlanRunHooks& hooks) {
  UndoOutcome out;
  if (chosen.empty()) return out;
  const SearchResult found = Search(c.Engine(), SearchQuery::Broadcast());
  SearchRun(c).ShowTroubles(found.Troubles());
  const std::vector<AddressHolder> holders =
      AddressHolders(c.state.inventory.report, found.devices, c.adapters.Neighbours());
  const UndoPlan undo = PlanUndo(chosen, found.devices, holders, c.probe, kDefaultRestartWaitSeconds);
  // One sendable row is enough to go on; the others stay in the list with their reasons.
  const bool any = std::any_of(undo.rows.begin(), undo.rows.end(), [](const UndoRow& r) { return r.Sendable(); });
  if (!any) {
    out.text = QStringLiteral("Nothing can be undone:\n") + RowsText(undo);
    return out;
  }
  const QString devices =
      undo.rows.size() == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(undo.rows.size());
  if (!c.dialogs.Ask(
          QStringLiteral("Undo the changes to %1? Each is sent the settings it had before, and checked.\n\n%2")
              .arg(devices, RowsText(undo)))) {
    return out;
  }
  std::set<MacAddress> confirmed;
  // A No only leaves that device out of confirmed; the remaining ones are still asked about.
  for (const std::size_t i : undo.ToConfirm()) {
    const UndoRow& r = undo.rows[i];
    if (c.dialogs.Ask(QStringLiteral("%1 was changed since entry %2 (%3). Undo it all the same?")
                          .arg(Named(r), r.newest.id, r.why))) {
      confirmed.insert(r.entry.Mac());
    }
  }
  const AddressPlan plan = UndoAddressPlan(undo, confirmed);
  // Nothing may be left to send once the confirmations are in, for example when the only device
  // was declined.
  if (!plan.CanApply()) {
    out.text = QStringLiteral("Nothing was sent:\n") + RowsText(undo);
    return out;
  }
  const QStringList doubts = plan.Doubts();
  if (!doubts.isEmpty() && !c.dialogs.Ask(doubts.join(u'\n') + QStringLiteral("\n\nSend all the same?"))) return out;
  const PlanResult result = ApplyPlanInWindow(c, plan, hooks, SentBy::Undo, UndoneEntries(undo));
  // Not recorded: nothing was sent, and the window's boxes have said why.
  if (!result.notRecorded.isEmpty()) return out;
  out.sent = true;
  QStringList lines;
  for (std::size_t i = 0; i < undo.rows.size(); ++i) {
    // Verdicts and plan rows are read by the index of the undo row, so the three lists must keep
    // the same order and length. A row without a verdict was not sent and shows its notPlanned
    // reason.
    const auto& v = result.verdicts[i];
    lines << QStringLiteral("%1: %2").arg(Named(undo.rows[i]), v ? v->Text() : plan.rows[i].notPlanned);
  }
  out.text = QStringLiteral("Undone: %1.\n%2").arg(result.Summary(), lines.join(u'\n'));
  return out;
}

}  // namespace dorix
