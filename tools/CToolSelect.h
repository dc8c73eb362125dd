// The selection tool (tool object "ToolSelect" of SELECT, SELECT_RECT and
// SELECT_LOOP). It selects nothing itself: a drag goes to "Scene" as bus
// text, and a hook on the scene's message hooks turns the text into the
// selection, so a recorded script replays a selection exactly. Rectangle and
// lasso are tested in the view's projection space; the lasso keeps a table
// of scan-line spans over 1024 rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "curves/CPolyLine.h"
#include "foundation/Vec.h"
#include "panels/AppControl.h"
#include "platform/d3dx9/d3dx9math.h"
#include "tools/CTool.h"

class CScene;

// Crossings of a closed polygon per grid row; the grid maps the projection
// square -1..1 onto 0..1024.
class LassoSpanTable {
 public:
  static constexpr int kRows = 1024;
  struct GridPoint {
    int32_t x, y;
  };
  void Clear() { points.clear(); }
  void AddPoint(int32_t x, int32_t y) { points.push_back({x, y}); }
  void Build();
  bool Contains(int32_t x, int32_t y) const;

  std::vector<GridPoint> points;
  std::vector<std::vector<int32_t>> rows;  // made on the first build
  int32_t firstRow = 0, endRow = 0;
  bool built = false;
};

class CSelectContext {
 public:
  virtual ~CSelectContext() = default;
  virtual bool Contains(const CVec3& world) const = 0;
  virtual void Finish() = 0;
  void SetMatrices(const D3DXMATRIX& toProjection, const D3DXMATRIX& fromProjection) {
    worldToProjection = toProjection;
    projectionToWorld = fromProjection;
  }
  // With the perspective division.
  CVec3 Project(const CVec3& world) const;
  D3DXMATRIX worldToProjection;
  D3DXMATRIX projectionToWorld;
};

class CSelectRect : public CSelectContext {
 public:
  bool Contains(const CVec3& world) const override;
  void Finish() override;
  CVec3 first{0, 0, 0}, second{0, 0, 0};
};

class CSelectLoop : public CSelectContext {
 public:
  bool Contains(const CVec3& world) const override;
  void Finish() override;
  // The grid point of a world point.
  LassoSpanTable::GridPoint GridPointOf(const CVec3& world) const;
  CPolyLine lasso;
  LassoSpanTable table;
};

class CToolSelect : public CTool {
 public:
  CToolSelect();
  void OnDragStart3D(CSView* view) override;
  void OnDrag3D(CSView* view) override;
  void OnDragEnd3D(CSView* view) override;
  void OnDragStart2D(CSView* view) override;
  void OnDrag2D(CSView* view) override;
  void OnDragEnd2D(CSView* view) override;
  void OnFrame() override;

  // The scene's messages of a selection (true: consumed).
  bool HandleSceneMessage(CScene* scene, const std::string& command, const std::string& argument);

  uint32_t selectMode = 0;
  uint32_t selectType = 0;
  CVec3 selectOrigin{0, 0, 0};
  D3DXMATRIX worldToProjection;
  D3DXMATRIX projectionToWorld;
  bool preparing = false;
  CSelectRect rect;
  CSelectLoop loop;

 private:
  void OnPoint(CScene* scene, const std::string& block, const CVec3& p);
};

// Chooses the selection shape: "!Scene:SelectType:" with its type.
class CCmdSelectType : public AppControl {
 public:
  explicit CCmdSelectType(uint32_t type) : selectType(type) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  bool IsChecked() override;
  uint32_t selectType;
};

// Made on first use, with its scene hook.
CToolSelect* GetSelectTool();
uint32_t GetSelectMode();
// More than two drag moves and a drag under way.
bool IsLassoDragging();
// For the scene's item pick: +1 adds (Ctrl), -1 takes away (Shift), 0 neither.
int GetPickModifier();
int& SelectDragMoveCount();
