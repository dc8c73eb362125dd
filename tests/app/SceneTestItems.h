// Scene items, services and a fixture shared by the scene, item, proxy,
// group and model-file tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "tests/app/FrameProbe.h"
#include "render/CRecentPaths.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "app/ItemDrawing.h"
#include "exchange/CMisc.h"
#include "app/ItemFactory.h"
#include "app/SceneServices.h"

// A box-shaped item stored under the lathe's id so that files round-trip.
class BoxItem : public PlainTestItem {
 public:
  BoxItem() { properties.SetUniqueName("Box"); }
  DWORD ChunkId() const override { return kItemLathe; }
  CEditItem* Clone() override {
    auto* copy = new BoxItem();
    // CopyFrom knows nothing of the fields this class adds, so those a clone needs are copied one
    // by one. The others start at their defaults: a clone is not discardable and has no draw log.
    copy->CopyFrom(*this);
    copy->triangles = triangles;
    copy->vertices = vertices;
    copy->hitT = hitT;
    return copy;
  }
  void Rebuild(CEditItem*, bool) override {
    ++rebuilds;
    needsRebuild = 0;
  }
  std::string GetTypeName() override { return "Box"; }
  int GetTriangleCount() override { return triangles; }
  int GetVertexCount() override { return vertices; }
  void FillRenderMesh(CEditItem*, uint32_t* indices, MeshRenderVertex* out, int base, int, DWORD argb) override {
    // The indices run through the vertices again and again: 2 triangles, 4 vertices and base 10
    // give 10, 11, 12, 13, 10, 11. A box with triangles needs at least one vertex, or the
    // remainder divides by zero.
    for (int i = 0; i < triangles * 3; ++i) indices[i] = static_cast<uint32_t>(base + i % vertices);
    for (int i = 0; i < vertices; ++i) {
      // Each vertex gets a position of its own, (i, 2i, 3i), so a test can tell which one it is
      // looking at.
      out[i].pos.x = static_cast<float>(i);
      out[i].pos.y = 2.0f * i;
      out[i].pos.z = 3.0f * i;
      out[i].normal.x = 1;
      out[i].colour = argb;
    }
  }
  void PickMeshDistance(const SRay& ray, float& marker, float& t) override {
    // The huge distance stands for a miss. A hitT of 0 is still a hit, and lastRay changes only on
    // a hit.
    marker = t = 1e14f;
    if (hitT >= 0) {
      marker = 0.05f;
      t = hitT;
      lastRay = ray;
    }
  }
  void RenderEdges() override {
    if (drawLog) drawLog->push_back(CurrentDrawState());
  }
  // Ignores its argument, so sparing the active item is left to the scene.
  bool IsDiscardable(CEditItem*) override { return discardable; }

  int rebuilds = 0;
  int triangles = 0;
  int vertices = 0;
  float hitT = -1;
  bool discardable = false;
  SRay lastRay;
  // Not owned; while null, drawing records nothing.
  std::vector<SDrawState>* drawLog = nullptr;
};

// Stands in for the quad mesh item: keeps what a conversion gives it.
class MeshSinkItem : public PlainTestItem {
 public:
  DWORD ChunkId() const override { return kItemQuad; }
  CEditItem* Clone() override {
    auto* copy = new MeshSinkItem();
    copy->CopyFrom(*this);
    copy->positions = positions;
    return copy;
  }
  void Rebuild(CEditItem*, bool) override { ++rebuilds; }
  std::string GetTypeName() override { return "Mesh"; }
  void SetMeshData(const uint32_t*, const MeshRenderVertex* v, int count, int, bool) override {
    positions.clear();
    for (int i = 0; i < count; ++i) positions.push_back(v[i].pos);
    // With a count of 0 the vertices are not read at all.
    firstColour = count ? v[0].colour : 0;
  }
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX*) override {
    for (CVec3& p : positions) {
      D3DXVECTOR3 out;
      // Transforms as a point, so the matrix's translation counts too.
      D3DXVec3TransformCoord(&out, &p, &m);
      p = CVec3(out);
    }
  }
  std::vector<CVec3> positions;
  DWORD firstColour = 0;
  int rebuilds = 0;
};

// Gives a test its own scene and services, and registers the two test item classes for as long as
// it runs.
class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    ResetProcessState();
    RegisterItemClass(kItemLathe, [] { return new BoxItem(); });
    RegisterItemClass(kItemQuad, [] { return new MeshSinkItem(); });
    SetAutosavePending(false);
  }
  ~SceneFixture() override {
    // Done here while every service still exists: members are destroyed in reverse order, so misc
    // and probe are gone before the scene's own destructor runs.
    scene.DeleteAllItems();
    RegisterItemClass(kItemLathe, nullptr);
    RegisterItemClass(kItemQuad, nullptr);
    ResetProcessState();
  }

  // Appends a box with the id and parent; the scene owns it.
  BoxItem* AddBox(int32_t id, int32_t parent = -1, const std::string& name = "") {
    auto* box = new BoxItem();
    box->group.SetId(id);
    // The parent need not exist yet; tests also build loops this way.
    box->group.SetParentId(parent);
    if (!name.empty()) box->properties.name = name;
    scene.AppendItem(box);
    // Without the rebuild, the tree walk would miss the new box.
    misc.RebuildSceneTree();
    return box;
  }

  // Turns every option off but the given ones.
  void OnlyOptions(std::initializer_list<int> on) {
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    // The option is used as an index unchecked, so it must be below kOptionCount.
    for (int option : on) misc.OptionBytes()[option] = 1;
  }

  // Keeps the order of selection, with the active item last.
  std::vector<int32_t> SelectedIds() const {
    std::vector<int32_t> ids;
    for (CEditItem* item : scene.selection.Items()) ids.push_back(item->GetId());
    return ids;
  }
  std::vector<int32_t> ItemIds() const {
    std::vector<int32_t> ids;
    for (CEditItem* item : scene.items) ids.push_back(item->GetId());
    return ids;
  }

  CSMessageRouter router;
  CUndoManager undo;
  CScene scene;
  CMisc misc;
  FrameProbe probe;
};
