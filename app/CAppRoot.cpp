#include "app/CAppRoot.h"

#include "app/AppServices.h"
#include "app/CInputManager.h"
#include "app/CModalMgr.h"
#include "app/CScene.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "panels/AppCommands.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/CShadowMap.h"
#include "render/CViewRedrawMask.h"
#include "render/SCamera.h"

namespace {
CAppRoot* g_root = nullptr;

// Until the GUI workspace draws the views, the frame shows the scene through
// the main camera over the whole back buffer.
void DrawMainCameraView() {
  CEditor* editor = GetEditor();
  if (!editor || !g_pDevice) return;
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  if (width == 0 || height == 0) return;
  SCamera& camera = editor->layoutCameras.empty() ? editor->defaultCameras[0] : editor->layoutCameras[0];
  camera.SetViewportFractions(0, 1, 0, 1);
  camera.UpdateForAspect(static_cast<float>(width), static_cast<float>(height));
  camera.Apply();
  g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF444444u, 1.0f, 0);
  CCameraView view(camera);
  editor->DrawSceneItems(view);
  editor->FlushOverlays();
}
}  // namespace

CAppRoot* GetAppRoot() { return g_root; }

void RegisterAllItemClasses() {
  static const bool once = [] {
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    CEditQuad::RegisterItemClasses();
    CEditDyna::RegisterItemClass();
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
  // The GUI front end is made here once it exists.
}

CAppRoot::~CAppRoot() {
  g_root = nullptr;
  m_commands.reset();
  m_modal.reset();
  // The scene goes before the editor: deleting items may still ask the editor.
  m_scene.reset();
  m_editor.reset();
  ReleaseEffect();
  m_effects.reset();
}

void CAppRoot::Init() {
  // The tool table is loaded first here once the tool manager exists.
  GetInputManager().InitMouse();  // without it the program runs without the relative mouse
  CGUIRectManager::Register();
  m_undo.Register();
  // The paint box and the manipulator register here.
  m_scene->Register();
  m_editor->Initialise();
  m_effects->Load();
  m_commands->BuildCommandTable();
  // The GUI workspace is made here once it exists.
}

void CAppRoot::FrameMove() {
  m_editor->BeginFrame();
  // The tool manager's tool-change check runs here once it exists.
  m_scene->AutosaveTick();
}

void CAppRoot::Render() {
  if (!g_pDevice) return;
  if (SUCCEEDED(g_pDevice->BeginScene())) {
    EndFrame();
    if (!GetFrontEnd()) DrawMainCameraView();
    g_pDevice->EndScene();
  }
  GetViewRedrawMask().Clear();
}

void CAppRoot::OnDeviceLost() {
  if (ID3DXEffect* effect = GetEffect()) effect->OnLostDevice();
  if (CShadowMap* shadow = GetShadowMap()) shadow->ReleaseResources();
}

HRESULT CAppRoot::OnDeviceReset() {
  if (ID3DXEffect* effect = GetEffect()) effect->OnResetDevice();
  if (CShadowMap* shadow = GetShadowMap()) {
    const HRESULT hr = shadow->CreateResources();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
