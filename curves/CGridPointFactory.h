// A grid-point factory turns curves into the points of a regular surface
// grid, row by row: rows run along the guiding curve, columns around or
// across it, and every point carries (u, v) = (col / cols, row / rows).
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/Vec.h"
#include "platform/win32/win32.h"

// The two lathe build switches: set by the lathe item from its properties
// for the duration of its surface build only, clear at every other time.
void SetLatheBuildFlags(bool capEnds, bool roundedBevel);
bool LatheCapEndsFlag();
bool LatheRoundedBevelFlag();

// Sets the lathe build switches for one scope and clears them after it.
class LatheBuildScope {
 public:
  LatheBuildScope(bool capEnds, bool roundedBevel) { SetLatheBuildFlags(capEnds, roundedBevel); }
  ~LatheBuildScope() { SetLatheBuildFlags(false, false); }
  LatheBuildScope(const LatheBuildScope&) = delete;
  LatheBuildScope& operator=(const LatheBuildScope&) = delete;
};

// Row fraction of row `row` of `rows` with three rows crowded at each end and
// the rows between running from `ratio` to 1 - ratio.
float BevelRowFraction(int row, int rows, float ratio);

class CGridPointFactory {
 public:
  CGridPointFactory();
  virtual ~CGridPointFactory();

  // The point at the current column of the current row; uv may be null.
  virtual void ComputePoint(CVec3* position, CVec2* uv) = 0;
  // Prepares the current row; centre may be null.
  virtual void BeginRow(CVec3* centre) = 0;
  // Sets the interval counts and restarts the walk.
  virtual void SetGridSize(int cols, int rows);
  // Length of the guiding curve.
  virtual float GetLength() = 0;

  // False once every row was walked; else starts the next row.
  bool NextRow(CVec3* centre);
  // False once the row's last column was given; else the next point.
  bool NextPoint(CVec3* position, CVec2* uv) {
    if (currentCol > cols) return false;
    ComputePoint(position, uv);
    ++currentCol;
    return true;
  }

  void SetBevel(float bevel, float length);
  // Cells of about equal sides and about resolution^2 points. False (counts
  // untouched) when the curves or the resolution give no usable grid.
  bool ChooseGridSize(int resolution, int* outCols, int* outRows);

  // False when the curves handed to the constructor cannot give a grid
  // (missing curves, curves without points).
  bool IsUsable() const { return usable; }

  int GetCols() const { return cols; }
  int GetRows() const { return rows; }
  int GetCurrentRow() const { return currentRow; }
  int GetCurrentColumn() const { return currentCol; }
  bool HasBevelRows() const { return bevelRows != 0; }
  float GetBevel() const { return bevel; }
  float GetBevelRatio() const { return bevelRatio; }

 protected:
  // (col / cols, row / rows) of the current point.
  CVec2 GridUV() const {
    return CVec2(static_cast<float>(currentCol) / static_cast<float>(cols),
                 static_cast<float>(currentRow) / static_cast<float>(rows));
  }

  // Sines and cosines of a column's angles: the same on every row, so the
  // first row that reaches a column keeps them until the grid size changes.
  struct ColumnTrig {
    float c0, s0, c1, s1;
  };
  // The current column's entry, computed by `compute` when not kept yet.
  template <class Compute>
  const ColumnTrig& TrigOfColumn(Compute compute) {
    if (static_cast<size_t>(currentCol) < columnTrig.size()) return columnTrig[static_cast<size_t>(currentCol)];
    scratchTrig = compute();
    if (static_cast<size_t>(currentCol) == columnTrig.size()) columnTrig.push_back(scratchTrig);
    return scratchTrig;
  }

  int32_t cols = 32;
  int32_t rows = 32;
  int32_t currentCol = 0;
  int32_t nextRow = 0;
  int32_t currentRow = 0;
  BYTE bevelRows = 0;
  float bevel = 0;
  float bevelRatio = 0;
  bool usable = true;

 private:
  std::vector<ColumnTrig> columnTrig;
  ColumnTrig scratchTrig{};
};
