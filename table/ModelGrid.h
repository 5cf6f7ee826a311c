// The string grid as the program's logic sees it, over the model a table view shows.
#pragma once

#include "table/StringGrid.h"
#include "table/StringGridModel.h"

namespace dorix {

class ModelGrid final : public StringGrid {
 public:
  explicit ModelGrid(StringGridModel& model) : model_(model) {}

  QString CellText(int col, int row) const override { return model_.Text(col, row); }
  void SetCellText(int col, int row, const QString& text) override { model_.SetText(col, row, text); }
  int RowCount() const override { return model_.GridRows(); }
  void SetRowCount(int rows) override;
  int ColCount() const override { return model_.GridColumns(); }
  int Row() const override { return row_; }
  void SetNote(int col, int row, const QString& note, bool warning = false) override {
    model_.SetNote(col, row, note, warning);
  }
  QString Note(int col, int row) const override { return model_.Note(col, row); }
  bool Warning(int col, int row) const override { return model_.Warning(col, row); }
  // The view reports its current row here; kept within the non-fixed rows.
  void SetRow(int row);

  StringGridModel& Model() { return model_; }

 private:
  StringGridModel& model_;
  int row_ = 1;
};

}  // namespace dorix
