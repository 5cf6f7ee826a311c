// "Events": what the window's watch said happened while the window is open (the last 10,000),
// with the time, the event, the MAC, the site's label and the address; found by a text, exported
// as CSV, and told to the desktop as they come when the user asks. It stays open beside the
// window and follows the watch.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>

#include "platform/Dialogs.h"
#include "watch/EventLog.h"

namespace Ui {
class EventsDialog;
}

namespace dorix {

// The log as a table, following it as it grows at its end and loses its oldest at its start.
class EventsModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit EventsModel(const EventLog& log, QObject* parent = nullptr);
  // The log took events at its end and lost `dropped` of its oldest.
  void Followed(std::size_t dropped);
  const WatchEvent& EventAt(int row) const { return log_.Events()[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const EventLog& log_;
  int rows_ = 0;
};

struct EventsContext {
  const EventLog& log;
  Dialogs& dialogs;
  // Runs a command of the dialog as the window runs its handlers (after a watch's search under
  // way, inside the error guard).
  std::function<void(const std::function<void()>&)> guarded;
  // Whether the desktop has a notification area, whether the window notifies now, and the
  // user's choice.
  bool notificationsAvailable = false;
  bool notifying = false;
  std::function<void(bool)> setNotifying;
};

class EventsDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit EventsDialog(EventsContext context, QWidget* parent = nullptr);
  ~EventsDialog() override;

  // The log took the events of a search (see EventsModel::Followed).
  void Followed(std::size_t dropped);
  // The events as listed now (filtered, in the list's order).
  std::vector<const WatchEvent*> ShownEvents() const;

 private:
  void ExportClick();
  void ShowCount();

  std::unique_ptr<Ui::EventsDialog> ui_;
  EventsContext c_;
  EventsModel model_;
  QSortFilterProxyModel filtered_;
};

}  // namespace dorix
