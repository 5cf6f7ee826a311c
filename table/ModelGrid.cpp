/*
 * Resizes the model, then clamps the current row again, since it may be gone.
 */
#include "table/ModelGrid.h"

#include <algorithm>

namespace dorix {

void ModelGrid::SetRowCount(int rows) {
  model_.SetGridRows(rows);
  SetRow(row_);
}

void ModelGrid::SetRow(int row) {
  const int rows = model_.GridRows();
  // With headings alone both bounds are 0.
  row_ = std::clamp(row, std::min(1, rows - 1), rows - 1);
}

}  // namespace dorix
