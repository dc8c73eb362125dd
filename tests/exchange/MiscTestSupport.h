// A scene with its router, undo manager and "Misc" object, and a small item,
// shared by the "Misc" tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppServices.h"
#include "tests/app/FrameProbe.h"
#include "app/CEditItem.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "gui/CGuiFrontEnd.h"
#include "render/CViewRedrawMask.h"
#include "tests/app/PlainTestItem.h"

// A GUI whose view layout has a navigating view, to see commands clear it.
struct NavigatingViewProbe {
  CGUIRectManager rects;
  CGuiFrontEnd frontEnd;
  NavigatingViewProbe() { frontEnd.CreateWorkspace(); }
  void Navigate() { GetViewLayout()->navigatingView = GetViewLayout()->GetView(0); }
  int Cleared() { return GetViewLayout()->navigatingView == nullptr ? 1 : 0; }
};

class PlainItem : public PlainTestItem {
 public:
  explicit PlainItem(int value = 0) : value(value) {}
  CEditItem* Clone() override {
    auto* copy = new PlainItem(value);
    copy->CopyBaseFrom(*this);
    copy->subSelection = subSelection;
    return copy;
  }
  void Rebuild(CEditItem*, bool full) override {
    ++rebuilds;
    if (full) ++fullRebuilds;
    needsRebuild = 0;
  }
  bool HasSubSelection() override { return subSelection; }

  int value;
  int rebuilds = 0;
  int fullRebuilds = 0;
  bool subSelection = false;
};

class MiscFixture : public ::testing::Test {
 protected:
  MiscFixture() {


    GetViewRedrawMask().Clear();
    scene.Register();
    undo.Register();
    // The misc registered itself when it was made.
  }
  ~MiscFixture() override {
    scene.DeleteAllItems();


  }

  // Appends an item with the id and parent; the scene owns it. The tree is
  // not rebuilt: the tests say when.
  template <class T = PlainItem>
  T* Add(int32_t id, int32_t parent = -1, const std::string& name = "") {
    T* item = new T();
    item->group.SetId(id);
    item->group.SetParentId(parent);
    item->properties.name = name.empty() ? "Item" + std::to_string(id) : name;
    scene.AppendItem(item);
    return item;
  }
  CEditItem* ById(int32_t id) const { return scene.FindItemById(id); }
  // Ids of the tree in walk order, with depth marks: "1 >2 >>3".
  std::string TreeText() {
    std::string text;
    WalkSceneTree([&](CEditItem* item, int depth) {
      if (!text.empty()) text += ' ';
      text += std::string(static_cast<size_t>(depth), '>') + std::to_string(item->GetId());
      return true;
    });
    return text;
  }
  void Send(const std::string& line) { router.Execute(line); }

  CSMessageRouter router;
  CUndoManager undo;
  CScene scene;
  CMisc misc;
  // What the lines asked of the idle loop and the GUI's redraw word.
  FrameProbe probe;
};
