#include "app/CAppRoot.h"
#include "render/SLighting.h"
#include "app/CTextureLibrary.h"

#include "app/AppServices.h"
#include "app/CInputManager.h"
#include "app/CModalMgr.h"
#include "app/CScene.h"
#include "app/StartupTimes.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/GuiStartup.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "procedural/CEditAction.h"
#include "panels/AppCommands.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/CSelectionOutline.h"
#include "render/CShadowMap.h"
#include "render/CViewRedrawMask.h"
#include "render/SCamera.h"
#include "procedural/Action.h"
#include "procedural/ActionPanel.h"
#include "procedural/CEditAction.h"
#include "tools/CSView.h"
#include "tools/CustomBrush.h"

namespace {
CAppRoot* g_root = nullptr;
}  // namespace

CAppRoot* GetAppRoot() { return g_root; }

void RegisterAllItemClasses() {
  static const bool once = [] {
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    CEditQuad::RegisterItemClasses();
    CEditDyna::RegisterItemClass();
    RegisterActionItemClass();
    return true;
  }();
  (void)once;
}

CAppRoot::CAppRoot() {
  g_root = this;
  RegisterAllItemClasses();
  m_effects = std::make_unique<CEffectManager>();
  m_scene = std::make_unique<CScene>();
  m_editor = std::make_unique<CEditor>();
  m_modal = std::make_unique<CModalMgr>();
  m_commands = std::make_unique<AppCommands>();
  m_frontEnd = std::make_unique<CGuiFrontEnd>();
}

CAppRoot::~CAppRoot() {
  g_root = nullptr;
  m_frontEnd.reset();
  m_commands.reset();
  ShutdownGuiDrawing();
  m_modal.reset();
  // The scene goes before the editor: deleting items may still ask the editor.
  m_scene.reset();
  m_editor.reset();
  ReleaseEffect();
  m_effects.reset();
}

void CAppRoot::Init() {
  LoadToolTable();
  GetInputManager().InitMouse();  // without it the program runs without the relative mouse
  Register();  // "GUIManager", before any panel or view could claim the name
  m_undo.Register();
  m_paintBox.Register();
  // The custom brush listens from the start, so that a script's first
  // "SetTexture" finds it.
  GetCustomBrush();
  m_manipulator.Register();
  m_commands->BuildCommandTable();
  MarkStartupStep("tools and commands read");
  // The skin, the GUI renderer and its fonts come before the first panel.
  StartGuiDrawing(g_pDevice);
  MarkStartupStep("skin, atlases and fonts loaded");
  m_frontEnd->CreateWorkspace();
  MarkStartupStep("workspace made");
  InstallCaptureViews();  // captures draw the workspace's views
  m_tools.snapMainCameraToRightAngles = SnapMainCameraToRightAngles;
  m_scene->Register();
  m_editor->Initialise();
  m_effects->Load();
  MarkStartupStep("editor and effect ready");
}

void CAppRoot::FrameMove() {
  m_editor->BeginFrame();
  m_tools.Update();
  m_scene->AutosaveTick();
}

void CAppRoot::Render() {
  if (!g_pDevice) return;
  if (SUCCEEDED(g_pDevice->BeginScene())) {
    EndFrame();
    g_pDevice->EndScene();
  }
  GetViewRedrawMask().Clear();
}

void CAppRoot::OnDeviceLost() {
  InvalidateGuiDrawing();
  if (ID3DXEffect* effect = GetEffect()) effect->OnLostDevice();
  if (CShadowMap* shadow = GetShadowMap()) shadow->ReleaseResources();
  if (CSelectionOutline* outline = FindSelectionOutline()) outline->ReleaseResources();
}

void CAppRoot::OnDeviceDeleted() {
  // The paint box reaches its texture through the library again on its next stroke.
  m_paintBox.texture = nullptr;
  GetTextureLibrary().ReleaseDeviceTextures();
  GetLighting().ReleaseEnvironmentTextures();
  ReleaseGuiDevice();
}

void CAppRoot::OnDeviceRecreated() {
  RestoreGuiDevice(g_pDevice);
  GetTextureLibrary().RestoreDeviceTextures();
  GetLighting().LoadEnvironmentTextures();
}

HRESULT CAppRoot::OnDeviceReset() {
  RestoreGuiDrawing();
  if (ID3DXEffect* effect = GetEffect()) effect->OnResetDevice();
  if (CShadowMap* shadow = GetShadowMap()) {
    const HRESULT hr = shadow->CreateResources();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
