// The editor: the bus listener "Editor" (layers, backdrop display, render
// mode), the visible-layer mask, the transform panel's values, the default
// camera of every view kind and the cameras of the layout, the editor's part
// of every frame, and the passes that draw the scene items of a 3D view.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "foundation/Vec.h"
#include "render/SCamera.h"

class CEditItem;
class CScene;
class CTargetLock;

// What the passes ask of the 3D view they draw.
class IEditorView {
 public:
  virtual ~IEditorView() = default;
  virtual SCamera& Camera() = 0;
  virtual bool IsPerspective() const = 0;
  // Normalised target minus eye.
  virtual CVec3 GetViewDirection() const = 0;
  // World length of 84 pixels at the viewport centre.
  virtual float GetWorldScale() const = 0;
  // Depth (and optionally colour) of the view's rectangle.
  virtual void ClearViewDepth(float depth, bool colourToo) = 0;
  virtual void DrawGrid() {}
};

// A view over a camera alone (views without a panel: captures, benches).
class CCameraView : public IEditorView {
 public:
  explicit CCameraView(SCamera& camera) : m_camera(camera) {}
  SCamera& Camera() override { return m_camera; }
  bool IsPerspective() const override { return m_camera.viewKind == 0 || m_camera.viewKind == 1; }
  CVec3 GetViewDirection() const override;
  float GetWorldScale() const override;
  void ClearViewDepth(float depth, bool colourToo) override;

 private:
  SCamera& m_camera;
};

class CEditor : public CSMessageListener {
 public:
  static constexpr int kViewKinds = 23;

  CEditor();
  ~CEditor() override;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "Editor"; }

  void Initialise();
  bool IsLayerVisible(unsigned layer) const { return (visibleLayers >> (layer % 32)) & 1u; }
  bool IsItemVisible(CEditItem* item) const;
  void SetLayerVisible(unsigned layer, bool shown);
  void ToggleOverlayBackdrop();
  void ToggleOpaqueBackdrop();
  bool IsOverlayBackdropOn() const { return overlayBackdrop != 0; }
  bool IsOpaqueBackdropOn() const { return opaqueBackdrop != 0; }
  void SetRenderMode(int mode);
  int GetRenderMode() const { return m_renderMode; }
  void ResetViews();
  void SetViewLayout(int layout);
  void ResetCameras();
  void BeginFrame();
  void DrawSceneItems(IEditorView& view);
  void FlushOverlays();
  void DrawBrushMaskPass(CEditItem* item);
  // On, the selection outline always comes from the item passes (the
  // read-back tests and the bench compare both ways).
  static bool& OutlineByItemPasses();
  // The camera of the main view: the layout's first view, else the default
  // perspective camera.
  SCamera& MainCamera() { return layoutCameras.empty() ? defaultCameras[0] : layoutCameras[0]; }

  float translation[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};
  int32_t translationUnits = 0;
  int32_t rotationUnits = 0;
  int32_t rotationCentre = 0;
  int32_t frameRepaintMask = 0;
  int32_t viewLayout = 0;
  std::vector<SCamera> layoutCameras;
  uint32_t visibleLayers = 0xFFFFFFFFu;
  uint8_t overlayBackdrop = 0;
  uint8_t opaqueBackdrop = 0;
  SCamera defaultCameras[kViewKinds];
  // Mouse position in client pixels and the view kind under it.
  POINT mouse{0, 0};
  int32_t hoveredViewKind = 0;

 private:
  bool CanOutlineFromMarks(CScene* scene, bool wireframe, bool wireFaces) const;
  void DrawOutlineFromMarks(CScene* scene);

  int m_renderMode = 0;
  // Made with the editor and deleted with it.
  CTargetLock* m_targetLock = nullptr;
};

CEditor* GetEditor();
// A 3D view's own drawing over its camera, for views that have no panel yet
// (the frame before the GUI workspace exists, captures): the camera, the
// view's effect constants, the editor's passes and the guide batches.
void DrawCameraView(SCamera& camera);
// The effect constants every 3D view sets before its items draw: the eye,
// and the depth display's bias and divisor while that display is on.
void SetViewEffectConstants(const SCamera& camera);
// Eye, look-at point and up vector of the main view's camera; false (and
// nothing written) when there is no editor or its camera is not placed.
bool GetMainCamera(float* eye, float* lookAt, float* up);
bool IsPosingOn();
bool IsPoseBonesOnly();
// The next idle step rebuilds the selected item; the idle step takes the flag.
void RequestSelectedItemRebuild();
bool TakeSelectedItemRebuildRequest();
// Colour factor of the item drawing: 0.5 while the faces under wires are dimmed.
float GetWireDimming();
bool IsWirePass();
// Set by the scene drawing around the wire overlay of each item.
void SetWirePass(bool on);
