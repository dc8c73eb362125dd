// Helpers shared by the polygon mesh item tests: items built from point and
// face lists, and a scene with the bus, the undo manager and "Misc".
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "../curves/CurveTestUtil.h"  // EXPECT_VEC3_NEAR
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"

// One face: three or four point indices; UV indices equal the point indices.
using FaceList = std::vector<std::vector<int32_t>>;

// Fills the mesh with the points, one UV point per point (u, v = x, y) and
// the faces, then rebuilds the item.
void FillQuad(CEditQuad& item, const std::vector<CVec3>& points, const FaceList& faces);
CEditQuad* NewQuad(const std::vector<CVec3>& points, const FaceList& faces);
// A square sheet in the plane z of half size h, wound counter-clockwise
// seen from +z.
CEditQuad* NewSheet(float z, float h);

class QuadSceneFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Appends the item with a fresh id (the scene owns it).
  template <class T>
  T* Add(T* item) {
    item->group.id = scene.NextItemId();
    scene.AppendItem(item);
    return item;
  }
  std::vector<CEditQuad*> QuadItems();

  CSMessageRouter router;
  CScene scene;
  CUndoManager undo;
  CMisc misc;
  BYTE* options = misc.OptionBytes();
};
