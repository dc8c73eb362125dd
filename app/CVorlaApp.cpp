#include "app/CVorlaApp.h"
#include "meshitems/CEditPure.h"
#include "procedural/CEditAction.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>


#include "app/AppServices.h"
#include "app/AutosaveFiles.h"
#include "app/CAppRoot.h"
#include "app/CInputManager.h"
#include "app/CMainFrame.h"
#include "app/CPlayback.h"
#include "app/StartupTimes.h"
#include "app/CScene.h"
#include "app/CTextureLibrary.h"
#include "app/SceneServices.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "exchange/CMisc.h"
#include "platform/shell/DesktopOpen.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/TerminationSignals.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "render/CViewRedrawMask.h"

namespace {
CVorlaApp* g_app = nullptr;

// The longest wait while a native window beside the main one is shown.
constexpr int kToolkitPumpMs = 50;

// The autosave is looked at on this timer too: a person may work for long
// without anything asking for a frame.
constexpr UINT_PTR kAutosaveTimerId = 0x4153;
constexpr UINT kAutosaveCheckMs = 1000;

std::string LowerExtension(const std::string& path) {
  std::string ext = path.size() <= 4 ? path : path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
}  // namespace

SAppLoopState& GetAppLoopState() {
  static SAppLoopState state;
  return state;
}

CVorlaApp* GetVorlaApp() { return g_app; }

CVorlaApp::CVorlaApp() {
  windowTitle = kAppName;
  g_app = this;
  m_root = std::make_unique<CAppRoot>();
  m_misc = std::make_unique<CMisc>();
  GetAppLoopState().frameRequested = true;
}

CVorlaApp::~CVorlaApp() {
  ExitInstance();
  if (g_app == this) g_app = nullptr;
}

bool CVorlaApp::InitInstance() {
  m_frame = std::make_unique<CMainFrame>();
  if (!m_frame->Create(kAppName)) {
    std::fprintf(stderr, "%s: no window could be made: %s\n", kAppName, SDL_GetError());
    return false;
  }
  MarkStartupStep("window made");
  // The device starts on the view's first paint.
  return true;
}

void CVorlaApp::StartOnFirstPaint() {
  if (!m_frame) return;
  // Once only, however it is reached: a second start would hide the shown
  // window and make the device again.
  m_frame->View().firstPaintPending = false;
  deviceWindow = m_frame->GetWindow();
  focusWindow = deviceWindow;
  m_frame->Show(false);
  useDepthBuffer = TRUE;
  // The selection outline marks the selected items' pixels in the stencil.
  minStencilBits = 1;
  if (FAILED(CreateHost(nullptr))) {
    // The host has said why; without a device there is nothing to run.
    m_exitCode = EXIT_FAILURE;
    m_quit = true;
    return;
  }
  GetClientRect(deviceWindow, &clientRect);
  m_frame->SetTimer(kAutosaveTimerId, kAutosaveCheckMs, [](UINT_PTR) {
    if (CScene* scene = GetScene()) scene->AutosaveTick();
  });
  OpenCommandLine();
  MarkStartupStep("command line opened");
  // The first frame is drawn before the window is shown and before any
  // input is read: a click made the moment the window appears lands on
  // the panels it shows.
  if (!m_quit) DrawFrame();
}

void CVorlaApp::OpenCommandLine() {
  CScene* scene = GetScene();
  if (!scene) return;
  std::string problem;
  bool opened = false;
  if (m_args.size() == 1 && !m_args[0].empty() && m_args[0][0] != '-') {
    const std::string& path = m_args[0];
    const std::string ext = LowerExtension(path);
    if (ext != ".vrl" && ext != ".txt") {
      problem = "\"" + path + "\" is neither a model file (.vrl) nor a command script (.txt).";
    } else if (!FileExists(path)) {
      problem = "The file \"" + path + "\" cannot be opened.";
    } else if (m_misc && m_misc->OpenFileByExtension(path)) {
      opened = true;
      // Save proposes the file that was opened.
      if (ext == ".vrl") scene->SetModelPath(path);
    } else if (ext == ".vrl") {
      problem = "\"" + path + "\" is not a Vorla 3D model file, or it is damaged.";
    } else {
      opened = true;  // the router has said why the script cannot be replayed
    }
  } else if (!m_args.empty()) {
    std::string words;
    for (const std::string& a : m_args) words += (words.empty() ? "" : " ") + a;
    problem = "Unknown command-line arguments: " + words +
              "\nVorla 3D opens one model file (.vrl) or command script (.txt).";
  }
  if (!opened) {
    scene->RemoveAllItems(false);
    scene->SelectOnly(nullptr);
  }
  if (!problem.empty()) AfxMessageBox((problem + "\nStarting with an empty scene.").c_str(), MB_OK | MB_ICONEXCLAMATION);
  ReportNewerAutosave();
  RequestFrame("CommandLine");
}

void CVorlaApp::ReportNewerAutosave() {
  std::string all;
  for (const std::string& note : NewerAutosaveNotes()) {
    std::fprintf(stderr, "%s: %s\n", kAppName, note.c_str());
    all += (all.empty() ? "" : " ") + note;
  }
  if (!all.empty()) AppService::SetStatusNote(all);
}

// ---- device hooks ----

HRESULT CVorlaApp::OnDeviceCreated() {
  if (m_initialised) {
    // A device made again after a failed reset: the effect is new, and the
    // textures come back from what the old device held.
    if (CEffectManager* effects = GetEffectManager()) effects->Load();
    if (m_root) m_root->OnDeviceRecreated();
    return S_OK;
  }
  MarkStartupStep("device made");
  if (m_misc) m_misc->InitEnvironment();
  MarkStartupStep("user data ready");
  if (m_root) m_root->Init();
  m_initialised = true;
  return S_OK;
}

HRESULT CVorlaApp::OnDeviceRestored() {
  if (device) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  }
  return m_root ? m_root->OnDeviceReset() : S_OK;
}

HRESULT CVorlaApp::OnDeviceInvalidated() {
  if (m_root) m_root->OnDeviceLost();
  return S_OK;
}

HRESULT CVorlaApp::OnDeviceDeleted() {
  if (m_root) m_root->OnDeviceDeleted();
  // Buffers made on the old device mean nothing to a new one: each mesh
  // item refills its own on the next frame.
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items)
      if (CEditPure* mesh = dynamic_cast<CEditPure*>(item->GetMeshItem())) mesh->ReleaseRenderBuffers();
  return S_OK;
}

HRESULT CVorlaApp::OnRender() {
  if (m_root) m_root->Render();
  return S_OK;
}

// ---- frame services ----

void CVorlaApp::RequestFrame(const char* reason) { GetAppLoopState().RequestFrame(reason); }

void CVorlaApp::RequestIdleFrame() {
  m_idleFrameRequested = true;
  GetAppLoopState().moreIdleWanted = true;
}

void CVorlaApp::DrawFrame() {
  GetAppLoopState().frameRequested = false;
  ++m_framesDrawn;
  RenderFrame();
  if (CGUIRectManager* rects = GetGUIRectManager()) rects->ClearRedraw();
  SAppLoopState& loop = GetAppLoopState();
  if (loop.windowNotYetShown && device && m_frame) {
    m_frame->Show(true);
    loop.windowNotYetShown = false;
    // A hidden window keeps nothing of what was presented to it: the frame
    // just drawn goes to the window again, now that it is on screen.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    MarkStartupStep("window shown with its first frame");
  }
}

void CVorlaApp::RenderFrame() {
  m_rendering = true;
  if (m_root) m_root->FrameMove();
  if (CEditor* editor = GetEditor()) editor->frameRepaintMask = 7;
  if (device) RenderAndPresent();
  m_rendering = false;
  if (m_framesDrawn == 1) MarkStartupStep("first frame presented");
}

void CVorlaApp::RedrawBeforeDialog() {
  // Not from inside a frame (a box the drawing itself shows), and not
  // before the window has shown its first frame.
  if (m_rendering || !device || !m_root || GetAppLoopState().windowNotYetShown) return;
  m_rendering = true;
  AppService::RequestRedraw(7);
  if (CEditor* editor = GetEditor()) editor->frameRepaintMask = 7;
  RenderAndPresent();
  if (CGUIRectManager* rects = GetGUIRectManager()) rects->ClearRedraw();
  m_rendering = false;
}

UINT_PTR CVorlaApp::SetViewTimer(UINT_PTR id, UINT period) {
  if (!m_frame) return 0;
  return m_frame->SetTimer(id, period, [](UINT_PTR tick) { CMisc::OptionTimerProc(tick); });
}

void CVorlaApp::KillViewTimer(UINT_PTR id) {
  if (m_frame) m_frame->KillTimer(id);
}

void CVorlaApp::GetClientScale(float& x, float& y) {
  RECT r{};
  if (deviceWindow) GetClientRect(deviceWindow, &r);
  x = y = 1.0f;
}

// ---- idle loop ----

void CVorlaApp::CheckDevice() {
  SAppLoopState& loop = GetAppLoopState();
  if (device && device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) loop.pendingDeviceCheck = 2;
  if (loop.pendingDeviceCheck == 0) return;
  if (windowed && active && device) {
    const RECT old = clientRect;
    GetWindowRect(deviceWindow, &windowBounds);
    GetClientRect(deviceWindow, &clientRect);
    const bool resized = old.right - old.left != clientRect.right - clientRect.left ||
                         old.bottom - old.top != clientRect.bottom - clientRect.top;
    if (resized || loop.pendingDeviceCheck == 2) {
      ready = FALSE;
      presentParams.BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, clientRect.right - clientRect.left));
      presentParams.BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, clientRect.bottom - clientRect.top));
      // The GUI font releases and restores its device objects around the
      // reset once the GUI toolkit is there.
      if (FAILED(ResetEnvironment())) HandleResetFailure();
      GetViewRedrawMask().MarkAllViews();
      RenderFrame();
      ready = TRUE;
    }
  }
  loop.pendingDeviceCheck = 0;
}

bool CVorlaApp::IdleStep() {
  SAppLoopState& loop = GetAppLoopState();
  ++loop.idlePasses;
  CheckDevice();
  if (GetReplayState().replaying) {
    CSMessageRouter* router = GetMessageRouter();
    loop.moreIdleWanted = router && router->PlaybackStep();
    // The last lines of a script may have drawn nothing: show where it ended.
    if (!GetReplayState().replaying) RequestFrame("ReplayEnd");
    return loop.moreIdleWanted;
  }
  loop.moreIdleWanted = false;
  if (m_frame && m_frame->IsMinimised()) return false;
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnIdle();
  if (loop.frameRequested) {
    DrawFrame();
    if (TakeSelectedItemRebuildRequest()) {
      RequestSelectedItemRebuild();  // stays set for the next pass
      loop.moreIdleWanted = true;
    }
    if (m_idleFrameRequested) loop.moreIdleWanted = true;
  } else if (TakeSelectedItemRebuildRequest()) {
    AppService::RequestRedraw(2);
    if (m_misc) m_misc->RebuildCurrentItem();
    if (CScene* scene = GetScene()) RebuildActionsUsing(scene->GetSelectedItem());
    DrawFrame();
    if (m_idleFrameRequested) loop.moreIdleWanted = true;
  } else if (m_idleFrameRequested) {
    m_idleFrameRequested = false;
    AppService::RequestRedraw(1);
    DrawFrame();
  }
  GetInputManager().PollMouse();
  return loop.moreIdleWanted;
}

void CVorlaApp::HandleResetFailure() {
  if (SUCCEEDED(RecreateDeviceAfterFailedReset())) return;
  const std::string saved = EmergencySave();
  std::string text = "The Direct3D device could not be reset, nor made again.\n";
  text += saved.empty() ? std::string("The scene could not be saved.") : "The scene was saved to \"" + saved + "\".";
  text += "\n\nVorla 3D will now close.";
  MessageBox(nullptr, text.c_str(), kAppName, MB_OK | MB_ICONERROR);
  EndProcess(-1);
}

HRESULT CVorlaApp::RecreateDeviceAfterFailedReset() {
  OnDeviceInvalidated();
  OnDeviceDeleted();
  if (device) {
    device->Release();
    device = nullptr;
    g_pDevice = nullptr;
  }
  const HRESULT hr = CreateEnvironment(false);
  if (SUCCEEDED(hr)) ready = TRUE;
  return hr;
}

void CVorlaApp::EndProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

std::string CVorlaApp::EmergencySave(bool useDevice) {
  CScene* scene = GetScene();
  if (!scene) return std::string();
  IDirect3DDevice9* const kept = g_pDevice;
  if (!useDevice) g_pDevice = nullptr;
  const std::string path = scene->WriteAutosaveNow();
  g_pDevice = kept;
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(NativePath(path), error);
  return error ? path : full.lexically_normal().string();
}

void CVorlaApp::OnMainWindowLost(bool displayGone) {
  const char* what = displayGone ? "The connection to the display ended" : "The main window was closed by another program";
  CScene* scene = GetScene();
  if (!m_initialised || !scene || scene->items.empty()) {
    std::fprintf(stderr, "%s: %s; the scene was empty, nothing was saved.\n", kAppName, what);
  } else {
    const std::string saved = EmergencySave(!displayGone);
    if (saved.empty())
      std::fprintf(stderr, "%s: %s; the scene could not be saved.\n", kAppName, what);
    else
      std::fprintf(stderr, "%s: %s; the scene was saved to \"%s\".\n", kAppName, what, saved.c_str());
  }
  EndProcess(EXIT_FAILURE);
}

// ---- closing ----

bool CVorlaApp::SaveAllModified() {
  CScene* scene = GetScene();
  if (!scene) return AfxMessageBox(kExitQuestion, MB_YESNOCANCEL | MB_ICONQUESTION) != IDCANCEL;
  bool notSaved = false;
  if (!scene->AskToSaveChanges(kExitQuestion, true, &notSaved)) {
    // Closing now would lose the scene; a second terminate request ends
    // the program all the same, without another question.
    if (notSaved && TerminationRequests() == m_requestsAtClose)
      AfxMessageBox("The scene was not saved, so Vorla 3D stays open.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  scene->RemoveAllItems(true);
  return true;
}

void CVorlaApp::RequestClose() {
  if (m_quit || m_asking) return;
  // Before the device and the scene exist there is nothing to save.
  if (!m_initialised) {
    m_quit = true;
    return;
  }
  m_asking = true;
  m_requestsAtClose = TerminationRequests();
  const bool mayClose = SaveAllModified();
  m_asking = false;
  if (TerminationRequests() != m_requestsAtClose) {
    // Asked again to end while the question was open: nobody is there to
    // answer it. Nothing is saved; the autosave keeps the work.
    m_requestsSeen = TerminationRequests();
    std::fprintf(stderr, "%s: ended while asking whether to save; nothing was saved.\n", kAppName);
    m_quit = true;
    return;
  }
  if (mayClose) m_quit = true;
}

void CVorlaApp::OnTerminationRequest() {
  m_requestsSeen = TerminationRequests();
  if (!m_initialised || IsNonInteractive()) {
    // Nobody to ask: end without saving anything; the autosave keeps the work.
    std::fprintf(stderr, "%s: ended by a request to end the program; nothing was saved.\n", kAppName);
    m_quit = true;
    return;
  }
  RequestClose();
}

int CVorlaApp::Run() {
  bool idle = true;
  SDL_Event e;
  while (!m_quit) {
    if (TerminationRequests() != m_requestsSeen) {
      OnTerminationRequest();
      continue;
    }
    bool got = false;
    if (m_frame && m_frame->View().firstPaintPending) {
      // Hidden windows get no expose event: the first paint starts the device.
      m_frame->View().OnPaint();
      got = true;
    }
    while (!m_quit && SDL_PollEvent(&e)) {
      if (m_frame) m_frame->HandleEvent(e);
      got = true;
    }
    // The native windows beside the main one (the "Playback Control" buttons)
    // are answered from here; their clicks are not SDL events.
    CPlayback::PumpEvents();
    if (m_quit) break;
    if (m_frame && m_frame->FireTimers()) got = true;
    if (got) idle = true;
    if (idle || GetAppLoopState().moreIdleWanted) {
      idle = OnIdle();
      continue;
    }
    int timeout = m_frame ? m_frame->MillisecondsToNextTimer() : -1;
    if (timeout < 0 || timeout > 100) timeout = 100;
    if (GetPlayback().IsVisible()) timeout = std::min(timeout, kToolkitPumpMs);
    if (SDL_WaitEventTimeout(&e, timeout)) {
      if (m_frame) m_frame->HandleEvent(e);
      idle = true;
    } else if (GetReplayState().replaying) {
      idle = true;  // a paused replay looks again now and then
    }
  }
  return m_exitCode;
}

void CVorlaApp::ExitInstance() {
  if (!m_root && !m_misc && !m_frame) return;
  m_misc.reset();
  // The device's objects that outlive the root (the shadow map's and the
  // selection outline's) are let go while the root can still reach them:
  // kept, they would keep the device until a later device's frame, whose
  // own objects its end would then take with it.
  if (device) {
    OnDeviceInvalidated();
    OnDeviceDeleted();
  }
  m_root.reset();
  GetTextureLibrary().Reset();
  DestroyEnvironment();
  m_frame.reset();
}

// ---- menu commands ----

void CVorlaApp::OnAbout() {
  MessageBox(nullptr, "Vorla 3D\n\nModelling, sculpting, texture painting and rendering.", "About Vorla 3D",
             MB_OK | MB_ICONINFORMATION);
}

void CVorlaApp::OnHelpDocs() { OpenAddressOrSay(kDocsAddress); }

void OpenAddressOrSay(const std::string& address) {
  if (OpenWithDesktop(address)) return;
  const std::string text = "No program could be started to show\n" + address +
                           "\n\nOpen it by hand in your web browser or file viewer.";
  MessageBox(nullptr, text.c_str(), CVorlaApp::kAppName, MB_OK | MB_ICONINFORMATION);
}

void CVorlaApp::OnToggleExpertGui() {
  if (!m_misc) return;
  m_misc->ToggleOption(OPT_EXPERT_GUI);
  const bool on = CMisc::Option(OPT_EXPERT_GUI);
  ViewGuiShown = on ? 0 : 1;
  AppService::RequestRedraw(on ? 7 : 4);
  RequestFrame("ExpertGUI");
}

void CVorlaApp::OnResetAndPlayback() {
  // The scene is emptied for the script: changed work is offered for saving first.
  if (CScene* scene = GetScene(); scene && !scene->AskToSaveChanges()) return;
  if (CViewLayout* layout = GetViewLayout()) layout->SetLayout(3);
  else if (CEditor* editor = GetEditor()) editor->SetViewLayout(3);
  if (CScene* scene = GetScene()) scene->RemoveAllItems(false);
  if (CSMessageRouter* router = GetMessageRouter()) router->ChoosePlaybackFile();
}

void CVorlaApp::OnCommand(UINT id) {
  switch (id) {
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_APP_EXIT: RequestClose(); break;
    case ID_HELP_DOCS: OnHelpDocs(); break;
    case ID_TOGGLE_EXPERT_GUI: OnToggleExpertGui(); break;
    case ID_RESET_AND_PLAYBACK: OnResetAndPlayback(); break;
    default: break;
  }
}

// ---- capture files ----

bool WriteTga32(const std::string& path, const BYTE* pixels, int width, int height) {
  FILE* f = NativeFOpen(path, "wb");
  if (!f) {
    std::fputs("Failed to open outputfile\n", stderr);
    return false;
  }
  const BYTE header[18] = {0, 0, 2, 0, 0, 0, 0, 32, 0, 0, 0, 0,
                           static_cast<BYTE>(width & 0xFF), static_cast<BYTE>((width >> 8) & 0xFF),
                           static_cast<BYTE>(height & 0xFF), static_cast<BYTE>((height >> 8) & 0xFF), 32, 8};
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  const size_t row = static_cast<size_t>(width > 0 ? width : 0) * 4;
  for (int y = height - 1; ok && y >= 0 && row; --y)
    ok = std::fwrite(pixels + static_cast<size_t>(y) * row, 1, row, f) == row;
  static const char kFooter[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O',
                                   'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
  ok = ok && std::fwrite(kFooter, 1, sizeof kFooter, f) == sizeof kFooter;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fputs("Failed to write outputfile\n", stderr);
  return ok;
}
