// The surface-mode buttons and the centre, orbit and zoom buttons that sit in
// a 3D view's header. The view buttons steer their view through the same
// "Pan", "Orbit" and "Zoom" blocks its own navigation sends.
#pragma once
#include "panels/CSBaseButtonControl.h"

class CS3DView;

class CSViewSurfButton : public CSGUIButtonControl {
 public:
  explicit CSViewSurfButton(int32_t mode) : mode(mode) {}
  void OnLeftDragStart() override;
  int32_t mode;  // 0 wires, 1 outlined, 2 smooth
};

class CSCenterButton : public CSGUIButtonControl {
 public:
  void OnLeftDragStart() override;
  void OnLeftDrag() override {}
  void OnLeftDragEnd() override {}
};

class CSOrbitButton : public CSGUIButtonControl {
 public:
  int GetIconColour() override;
  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
  // The angles at the press, sent back at the end by views that spring back.
  float orbitStartPitch = 0, orbitStartYaw = 0;
};

class CSZoomButton : public CSGUIButtonControl {
 public:
  // The smallest zoom factor one step may give: a long drag never reaches
  // zero or turns the view inside out.
  static constexpr float kMinStepFactor = 0.05f;
  int GetIconColour() override;
  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
};

CS3DView* FindOwning3DView(CSPanel* panel);
// Orthogonal, isometric and camera views spring back after an orbit drag.
bool RestoresOrbitAtEnd(const CS3DView& view);
// The zoom factor of one drag step.
float ZoomStepFactor(int dx, int dy);
