// Helpers of the action tests: a scene with the bus, the undo manager,
// "Misc" and the command registry, and small mesh items to act on.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../curves/CurveTestUtil.h"  // EXPECT_VEC3_NEAR
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "panels/AppCommands.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"

// A quad sheet: the square of half size h in the plane z, one face.
CEditQuad* NewActionSheet(float z, float h);
// A column of quads along y from 0 to height, of width 1 in x around 0:
// rows + 1 pairs of points (x = -0.5 and 0.5).
CEditQuad* NewColumn(int rows, float height);
// A curve of the points, for drawing into an action item.
void AddCurve(CEditAction* item, const std::vector<CVec3>& points);
// The first result's mesh positions.
std::vector<CVec3> ResultPoints(CEditAction* item);

class ActionSceneFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Appends with a fresh id; the scene owns the item.
  template <class T>
  T* Add(T* item) {
    item->group.SetId(scene.NextItemId());
    scene.AppendItem(item);
    return item;
  }
  void Select(std::initializer_list<CEditItem*> items);
  // Runs the command of the registry as a button press does.
  void RunCommand(const std::string& id);
  CEditAction* SelectedAction() { return GetSelectedActionItem(); }
  std::vector<CEditAction*> ActionItems();

  CSMessageRouter router;
  CScene scene;
  CUndoManager undo;
  CMisc misc;
  std::unique_ptr<AppCommands> commands;
};
