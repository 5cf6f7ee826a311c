// The device table as the program's logic sees it: a grid of texts addressed by column and row,
// with row 0 and column 0 fixed (headings and row numbers).
#pragma once

#include <QString>

namespace dorix {

class StringGrid {
 public:
  virtual ~StringGrid() = default;
  // Columns and rows are counted from the grid's corner: row 0 holds the headings and column 0
  // the row numbers, so the first device is in row 1 and its row number reads "1".
  virtual QString CellText(int col, int row) const = 0;
  virtual void SetCellText(int col, int row, const QString& text) = 0;
  virtual int RowCount() const = 0;
  // Rows added at the end are empty; rows cut off lose their texts.
  virtual void SetRowCount(int rows) = 0;
  virtual int ColCount() const = 0;
  // The current row, counted like the cells (the first device row is 1).
  virtual int Row() const = 0;
  // A note on a cell: its tooltip, and what a screen reader tells of it beside its text. A
  // warning also marks the cell with the warning colour. Rows cut off lose their notes.
  virtual void SetNote(int col, int row, const QString& note, bool warning = false) = 0;
  virtual QString Note(int col, int row) const = 0;
  virtual bool Warning(int col, int row) const = 0;

  // The table always ends with one empty row, where the next device is written: besides the
  // headings, that row is the only one that is no device's. A table of two rows lists none.
  int DeviceRowCount() const { return RowCount() - 2; }
  // The device rows, 1 to DeviceRowCount(), for a range-for.
  struct RowRange {
    struct Iterator {
      int row;
      int operator*() const { return row; }
      Iterator& operator++() {
        ++row;
        return *this;
      }
      bool operator==(const Iterator&) const = default;
    };
    int first;
    int last;
    Iterator begin() const { return {first}; }
    Iterator end() const { return {last < first ? first : last + 1}; }
  };
  RowRange DeviceRows() const { return {1, DeviceRowCount()}; }
  // The row where the next device goes.
  int EmptyRow() const { return RowCount() - 1; }
};

}  // namespace dorix
