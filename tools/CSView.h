// The viewports of the view area. A view is a panel that covers a fraction of
// the view area, the mouse receiver of the presses aimed at it and a bus
// listener reached as "?View:" + its name. Mouse input never moves a camera
// directly: the view turns drags into bus lines and executes them when they
// come back, so every navigation and every stroke is recorded and replayed.
// The view layout makes 23 of them, one per view kind (CreateViewOfKind).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "foundation/Vec.h"
#include "gui/CSContainer.h"
#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"
#include "render/CEditor.h"
#include "render/SCamera.h"

class CS3DView;
class CSMap2DView;

// Lazy drawing: a point that trails the mouse on a rope, and the samples a
// stroke takes from it.
struct CStrokeStabiliser {
  int32_t lastSent[2] = {-1, -1};
  int32_t stabilised[2] = {-1, -1};
  float current[2] = {0, 0};
  float anchor[2] = {0, 0};
  float ropeLength = 32.0f;

  void Reset(POINT p);
  void Update(POINT p);
  // The stabilised point when it lies 7 or more pixels from the last one
  // taken on some axis; it then becomes the last one taken.
  bool Accept(POINT& sample);
};

// A corner of a view's header: buttons stacked in a row or a column.
class CSLazyContainer : public CSContainer {
 public:
  CSLazyContainer() { orientation = 1; }
  int32_t axisFlag = 1;
};

class CSView : public CSPanel, public CSMouseMessageGenerator, public CSMessageListener {
 public:
  static constexpr int kFirstMapKind = 15;
  static constexpr int kKindCount = 23;

  CSView();
  ~CSView() override = default;

  // Panel side.
  void Layout(CSSize available) override;
  void Paint() override;
  // The fractions applied to the GUI manager's view area.
  RECT GetScreenRect() override;
  // One pixel smaller on every side while the layout draws view borders.
  RECT GetRect() override;
  CSPanel* FindPanelAt(POINT point) override;
  // Only the header's buttons have tips: the view itself says nothing.
  bool GetToolTip(POINT point, std::string& text) override;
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

  virtual void UpdateFrustum() {}
  virtual void UpdateCamera() = 0;
  virtual void Draw() = 0;
  virtual std::string GetTitle() { return GetCaption(); }
  virtual bool IsPerspectiveView() { return false; }
  virtual bool ShowsActiveLayer() { return false; }
  virtual bool Is3DView() { return false; }
  // Stores the kind and puts the camera or layer back to its default.
  virtual void SetViewType(int kind) { viewKind = kind; }
  virtual CSMap2DView* AsMap2DView() { return nullptr; }
  virtual CVec3 GetViewDirection() { return CVec3(0, 0, 1); }
  virtual float GetOutlineScale() { return 0.2f; }
  virtual float GetQuarterViewSize() { return 1.0f; }

  void SetFractions(float left, float top, float right, float bottom) {
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
  }
  // Only this view repaints while the user navigates or paints in it.
  void MakeNavigatingView();
  // The point the handler holds now (drag or hover).
  POINT MousePoint() const { return dragCurrent; }
  POINT DragStartPoint() const { return dragStart; }

  float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  int32_t dragTool = -1;
  int32_t viewKind = 0;
  CSLazyContainer* headerTopLeft = nullptr;
  CSLazyContainer* headerTopRight = nullptr;
  CSLazyContainer* headerBottomLeft = nullptr;
  CSLazyContainer* headerBottomRight = nullptr;
  CVec3 gridLastDir{0, 0, 0};
  float gridFade = 0;
  CStrokeStabiliser stabiliser;

 protected:
  void DrawStabiliserOverlay();
};

// Plane colours and the axis a view looks along most: z, x or y (y counts
// three quarters), with its name.
struct SNearestAxis {
  DWORD planeColours[3];  // the planes facing z, x and y
  CVec3 axis;
  const char* name;
};
SNearestAxis UpdateNearestAxisView(const CVec3& direction, float fade);
// The nearest axis of the view drawn last (read by curve drawing on the grid).
CVec3& SharedNearestAxis();
DWORD PackColourARGB(float r, float g, float b, float a);

class CS3DView : public CSView, public IEditorView {
 public:
  CS3DView();

  int GetCursorKind() override { return 6; }
  bool Is3DView() override { return true; }
  CS3DView* Get3DView() override { return this; }
  int OnMessage(const std::string& command, const std::string& argument) override;

  // Mouse handler.
  void OnDragStart() override;
  void OnDrag() override;
  void OnDragEnd() override;
  void Wheel(float notches, POINT point) override;
  void Hover(POINT point) override;
  void KeyDown(int key, POINT point) override;
  void Idle() override;
  void KeyUp(int key, POINT point) override;
  bool GetToolTip(POINT point, std::string& text) override;

  // Camera and drawing.
  void UpdateCamera() override;
  void UpdateFrustum() override;
  void Draw() override;
  void SetViewType(int kind) override;
  CVec3 GetViewDirection() override;
  float GetOutlineScale() override;
  float GetQuarterViewSize() override;
  virtual bool LooksThroughBackdrop() { return false; }
  virtual bool RestoresOrbitAtEnd() { return false; }
  // Grid: called by the editor after its second pass while the grid is on.
  void DrawGrid() override;
  CVec3 NearestAxisDirection();

  // What the editor's passes ask of the view.
  SCamera& Camera() override { return camera; }
  bool IsPerspective() const override { return const_cast<CS3DView*>(this)->IsPerspectiveView(); }
  CVec3 GetViewDirection() const override { return const_cast<CS3DView*>(this)->GetViewDirection(); }
  float GetWorldScale() const override { return const_cast<CS3DView*>(this)->GetOutlineScale(); }
  void ClearViewDepth(float depth, bool colourToo) override;

  // Services for the tools.
  // Texture coordinates on the selected item along the mouse trail since
  // the last sample (trail mode: one per 6 pixels), or under the point alone.
  std::vector<CVec2> ScreenToSurfaceUV(POINT point, bool single);
  bool ScreenToWorldOnManipulator(CVec3& out);
  void BeginWorldDrag();
  CVec3 TakeWorldDelta();
  // The world point under a screen point, on the plane through the target
  // facing the eye (or the given normal), without snapping.
  bool WorldPoint(POINT point, CVec3& out, const CVec3* planeNormal = nullptr, bool noSnap = true);
  bool RayThrough(const CVec3& worldPoint, SRay& ray) const;
  // An "Orbit" line to the angles, carrying the Shift state (snap).
  void SendOrbit(float pitch, float yaw);

  SCamera camera;
  CVec3 lastWorldPoint{0, 0, 0};
  float orbitStartPitch = 0, orbitStartYaw = 0;
  uint8_t arrowOrbitActive = 0;
  int32_t backgroundTexture = -1;
  int32_t lastStrokePoint[2] = {0, 0};

 protected:
  // Each step of a drag that the built-in sequences handle.
  void DragStep();
  void DrawBackground(int pass);
};

class CSPerspective3DView : public CS3DView {
 public:
  bool IsPerspectiveView() override { return true; }
  std::string GetTitle() override;
  void SetViewType(int kind) override;
};

class CSCamera3DView : public CSPerspective3DView {
 public:
  CSCamera3DView() { viewKind = 2; }
  bool RestoresOrbitAtEnd() override { return true; }
  void UpdateCamera() override;
};

class CSBackdrop3DView : public CSPerspective3DView {
 public:
  CSBackdrop3DView() { viewKind = 3; }
  bool LooksThroughBackdrop() override { return true; }
  void UpdateCamera() override;
};

class CSOrthogonal3DView : public CS3DView {
 public:
  CSOrthogonal3DView() { viewKind = 4; }
  bool RestoresOrbitAtEnd() override { return true; }
  void SetViewType(int kind) override;
};

class CSIsometric3DView : public CS3DView {
 public:
  CSIsometric3DView() { viewKind = 10; }
  bool RestoresOrbitAtEnd() override { return true; }
  void SetViewType(int kind) override;
};

// The 2D base: a map plane that pans and zooms.
class CS2DView : public CSView {
 public:
  CS2DView() { viewKind = 16; }
  int OnMessage(const std::string& command, const std::string& argument) override;
  void OnDragStart() override;
  void OnDrag() override;
  void OnDragEnd() override;
  void Wheel(float notches, POINT point) override;
  void UpdateCamera() override {}
  void Draw() override {}
  void SetViewType(int kind) override;

  // The map point under a screen point, in the selected item's texture
  // window unless the active layer shapes the item.
  void ScreenToMapUV(float& u, float& v, POINT p);
  // Pixels per map unit and the map origin on screen.
  float Scale();
  void Origin(float& ox, float& oy);

  float centreU = 0.5f, centreV = 0.5f;
  float zoom = 1.0f;
  float lastMapPoint[2] = {0, 0};
};

class CSMap2DView : public CS2DView {
 public:
  CSMap2DView() : layer(11) {}
  int GetCursorKind() override { return 5; }
  CSMap2DView* AsMap2DView() override { return this; }
  bool ShowsActiveLayer() override;
  void SetViewType(int kind) override;
  void OnDragStart() override;
  void OnDrag() override;
  void OnDragEnd() override;
  void Draw() override;
  void GetMouseMapUV(float& u, float& v) { ScreenToMapUV(u, v, MousePoint()); }

  int32_t layer;
  int32_t textureWidth = 0;  // of the texture drawn last, for the brush circle

 private:
  // Where the paint drag's last sample went on the map, once it sent one.
  bool m_paintSampled = false;
  float m_lastPaintUV[2] = {0, 0};
};

// The main perspective view's camera snaps to the nearest right angles.
void SnapMainCameraToRightAngles();

// The view class of a kind, its kind already set.
CSView* CreateViewOfKind(int kind);
// Hands the layout's views to the captures.
void InstallCaptureViews();
