// Lathe of several profiles arranged around an axis; the cross-section is
// made of quarter ellipses between neighbouring profiles.
#pragma once
#include <vector>

#include "curves/CGridPointFactory.h"

class CPolyLine;

class CEllipseLatheFactory : public CGridPointFactory {
 public:
  CEllipseLatheFactory(const std::vector<CPolyLine>& profiles, float bevel);

  void ComputePoint(CVec3* position, CVec2* uv) override;
  void BeginRow(CVec3* centre) override;
  // Spreads the columns over the sectors between profiles; cols becomes
  // the sum of the sector counts.
  void SetGridSize(int cols, int rows) override;
  float GetLength() override { return longest; }

  int ProfileCount() const { return count; }
  float ProfileAngle(int i) const { return angle[static_cast<size_t>(i)]; }
  // Profile index of the k-th profile in angle order.
  int OrderAt(int k) const { return order[static_cast<size_t>(k)]; }
  // Columns of the sector that starts at the profile (by profile index).
  int SectorColumns(int profile) const { return columns[static_cast<size_t>(profile)]; }
  const CVec3& GetAxis() const { return axis; }

 protected:
  // The angle setup and order without the length/bevel setup; for the
  // half-turn variant.
  CEllipseLatheFactory(const std::vector<CPolyLine>& profiles);
  void Setup();
  // Moves to the next column, and to the next sector at a sector's end.
  void AdvanceColumn(bool limitSector) {
    ++columnInSector;
    if (columnInSector >= columns[static_cast<size_t>(order[static_cast<size_t>(sector)])]) {
      columnInSector = 0;
      if (limitSector) {
        if (sector < count - 1) ++sector;
      } else {
        sector = (sector + 1) % count;
      }
    }
  }

  // The half-turn variant's sector index runs on past the last profile.
  bool sectorsRunOn = false;

  const std::vector<CPolyLine>& profiles;
  int count = 0;
  std::vector<float> lengths;
  std::vector<float> angle;
  std::vector<int> columns;
  std::vector<CVec3> start;
  std::vector<CVec3> dir;
  std::vector<CVec3> rowPoint;
  std::vector<int> order;
  float longest = 0;
  CVec3 axis{0, 0, 0};
  CVec3 rowCentre{0, 0, 0};
  int sector = 0;
  int columnInSector = 0;
  int currentProfile = 0;
  CVec3 sectorA{0, 0, 0};
  CVec3 sectorB{0, 0, 0};
};
