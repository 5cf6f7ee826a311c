// The network map on screen: one /24 as 16 × 16 cells, each kind in its colour with its letter,
// a legend beside it, and a line saying what the cell under the pointer (or, without one, the cell
// with the keyboard focus) holds. The grid is an item view over the map's cells, so a screen
// reader reads it as the table it is: 16 rows of 16 cells, each named by what it holds.
//
// Keys: the arrow keys move the focus cell, Home and End to a row's ends, Page Up and Page Down
// to the /24 before and after in a larger network; Enter on a free cell, or a click on one, chooses
// it (freeAddressChosen).
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <optional>
#include <vector>

#include "commissioning/NetworkMap.h"

class QLabel;
class QTableView;
class QToolButton;

namespace dorix {

// The cells of the /24 shown, as 16 rows of 16. Every cell says what it holds as its accessible
// text and its tooltip; its letter is its display text.
// The side of a cell in the plan dialogs, where the rows below the map need the room.
inline constexpr int kDialogMapCellPixels = 20;
// The smallest they are drawn, on a screen too small for the dialogs: their letters still fit.
inline constexpr int kLeastMapCellPixels = 14;

class NetworkMapModel final : public QAbstractTableModel {
 public:
  static constexpr int kKindRole = Qt::UserRole + 1;     // the cell's CellKind, as an int
  static constexpr int kAddressRole = Qt::UserRole + 2;  // its address, as a number

  void SetPage(MapPage page);
  const MapPage& Page() const { return page_; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kMapSide; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kMapSide; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  MapPage page_;
};

class NetworkMapView final : public QWidget {
  Q_OBJECT
 public:
  explicit NetworkMapView(QWidget* parent = nullptr);

  // Shows the map: at the same /24 and focus cell when it is of the same network as before (the
  // plan changed), else at its home /24 with the focus on the first free cell.
  void SetMap(NetworkMap map);
  const NetworkMap& Map() const { return map_; }

  int Block() const { return block_; }
  void ShowBlock(int block);
  // Shows the address's /24 with the focus on it; false when the network does not hold it.
  bool ShowAddress(Ipv4Address address);

  const MapPage& Page() const { return model_.Page(); }
  // The cell with the keyboard focus; nothing before there is one.
  std::optional<MapCell> FocusCell() const;
  // What the status line says.
  QString StatusText() const;
  // The controls that take the keyboard focus, in their Tab order: the buttons that turn the /24,
  // then the grid.
  std::vector<QWidget*> Controls() const;
  // The side of a cell on screen, 24 pixels unless set.
  void SetCellPixels(int pixels);

 signals:
  // A free cell was clicked, or chosen with Enter: the plan may start at its address.
  void freeAddressChosen(Ipv4Address address);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPage();
  void ShowStatus(const QModelIndex& hovered);
  void Choose(const QModelIndex& index);

  NetworkMap map_;
  bool shown_ = false;  // SetMap has given a map
  int block_ = 0;
  NetworkMapModel model_;
  QLabel* caption_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QTableView* grid_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace dorix
