// The device table as the program's logic sees it: a grid of texts addressed by column and row,
// with row 0 and column 0 fixed (headings and row numbers).
#pragma once

#include <QString>

namespace dorix {

class StringGrid {
 public:
  virtual ~StringGrid() = default;
  virtual QString Cells(int col, int row) const = 0;
  virtual void SetCells(int col, int row, const QString& text) = 0;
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
};

}  // namespace dorix
