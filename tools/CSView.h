// The viewports of the view area: a panel that covers a fraction of the view
// area, the mouse receiver of the presses aimed at it and a bus listener
// reached as "?View:" + its name. The view layout makes 23 of them, one per
// view kind. This is the common base with what the layout, the router and
// the GUI manager ask of a view; drawing, navigation and the tool dispatch
// of the kinds come with the views' own code.
#pragma once
#include <cstdint>
#include <string>

#include "app/CSMessageListener.h"
#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"
#include "render/SCamera.h"

class CS3DView;
class CSMap2DView;

class CSView : public CSPanel, public CSMouseMessageGenerator, public CSMessageListener {
 public:
  static constexpr int kFirstMapKind = 15;
  static constexpr int kKindCount = 23;

  CSView() = default;
  ~CSView() override = default;

  // The fractions applied to the GUI manager's view area.
  RECT GetScreenRect() override;
  // One pixel smaller on every side while the layout draws view borders.
  RECT GetRect() override;
  bool HitTest(POINT point) override;
  bool IsActive() override { return true; }
  int GetViewType() override { return viewKind; }
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  CSView* GetView() override { return this; }

  // Bus side: views are reached by name only through "?View:".
  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return std::string(); }

  virtual std::string GetTitle() { return GetCaption(); }
  virtual bool Is3DView() { return false; }
  // Stores the kind and puts the camera or layer back to its default.
  virtual void SetViewType(int kind) { viewKind = kind; }
  virtual CSMap2DView* AsMap2DView() { return nullptr; }

  void SetFractions(float left, float top, float right, float bottom) {
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
  }

  float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  int32_t viewKind = 0;
};

class CS3DView : public CSView {
 public:
  CS3DView();
  // The scene through the view's camera over the view's rectangle.
  void Paint() override;
  int GetCursorKind() override { return 6; }
  bool Is3DView() override { return true; }
  CS3DView* Get3DView() override { return this; }
  // The camera becomes the default camera of the kind.
  void SetViewType(int kind) override;

  SCamera camera;
};

class CSMap2DView : public CSView {
 public:
  // Layer 11 until the kind sets the view's own.
  CSMap2DView() : textureLayer(11) {}
  int GetCursorKind() override { return 5; }
  CSMap2DView* AsMap2DView() override { return this; }
  // Each kind 15 to 22 shows its own material texture layer.
  void SetViewType(int kind) override;

  int32_t textureLayer;
};
