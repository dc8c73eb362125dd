/*
 * Gives the app tests scratch folders, whole-file reading and writing, a read-back of the drawn
 * pixels, and a fixture that runs the real application. The process-wide services outlive a single
 * test, so the fixture resets them both before the application starts and after each test. Once
 * started, the application is driven from outside: by router command lines, by window size changes
 * followed by one idle step, or by SDL events handed to the main frame. Tests then judge the
 * outcome from files or from the back buffer.
 */
#include "AppTestSupport.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CVorlaApp.h"
#include "render/CD3DApplication.h"
#include "app/CPlayback.h"
#include "app/CSMessageRouter.h"
#include "gui/CGuiManager.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/Window.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"

TempFolder::TempFolder() {
  // The process id keeps parallel test programs apart and the counter keeps folders within one
  // program apart. A folder left under a reused id is emptied first.
  static std::atomic<int> counter{0};
  m_path = std::filesystem::temp_directory_path() /
           ("vorla_app_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(m_path);
  std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps the bytes exact for comparisons. A file that cannot be opened reads as an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string WithoutThumbnail(const std::string& file) {
  auto u32 = [&file](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  if (file.size() < 16) return file;
  // The word at byte 12 is the offset of a chunk, whose size at its byte 8 counts from the chunk's
  // own start. With offset 16 and size 100, bytes 0 to 15 and those from 116 on are kept. Another
  // chunk id there returns the file unchanged.
  const uint32_t childOffset = u32(12);
  if (childOffset + 16 > file.size() || u32(childOffset) != 0x66660001u) return file;
  return file.substr(0, childOffset) + file.substr(childOffset + u32(childOffset + 8));
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void ResetProcessState() {
  GetReplayState() = SReplayState();
  CPlayback& playback = GetPlayback();
  playback.paused = false;
  playback.speed = 1.0f;
  playback.Show(false);
  GetAppLoopState() = SAppLoopState();
  CFileDialog::ClearQueuedAnswers();
  ClearQueuedMessageBoxAnswers();
  // No folder switching and no remembered paths carry over between tests.
  static const std::filesystem::path startFolder = std::filesystem::current_path();
  std::error_code ec;
  // The start folder is captured on the first call only, so that call must come before anything
  // changes the current folder.
  std::filesystem::current_path(startFolder, ec);
  SetInstallFolder("");
  SetUserDataFolder("");
  for (int slot = 0; slot < CRecentPaths::kSlots; ++slot) CRecentPaths::SetPath(slot, "");
}

std::vector<DWORD> ReadBackBuffer(UINT& width, UINT& height) {
  std::vector<DWORD> out;
  IDirect3DSurface9* back = nullptr;
  if (!g_pDevice || FAILED(g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return out;
  D3DSURFACE_DESC d;
  back->GetDesc(&d);
  width = d.Width;
  height = d.Height;
  // From here on a failed copy returns a full-sized picture of zeros, not an empty one.
  out.assign(static_cast<size_t>(d.Width) * d.Height, 0);
  IDirect3DSurface9* sys = nullptr;
  // GetRenderTargetData copies only into a system memory surface of the same size and format.
  if (SUCCEEDED(g_pDevice->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &sys, nullptr))) {
    if (SUCCEEDED(g_pDevice->GetRenderTargetData(back, sys))) {
      D3DLOCKED_RECT lr;
      if (SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        // Pitch is in bytes and may exceed four times the width, so each row is found by Pitch and
        // only then indexed in pixels.
        for (UINT y = 0; y < d.Height; ++y)
          for (UINT x = 0; x < d.Width; ++x)
            out[y * d.Width + x] = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
        sys->UnlockRect();
      }
    }
    sys->Release();
  }
  // GetBackBuffer added a reference; keeping it would make a later device reset fail.
  back->Release();
  return out;
}

void RunningAppTest::SetUp() {
  ResetProcessState();
  // Must precede InitInstance, so that the application starts with the scratch home already in
  // place.
  setenv("HOME", home.Root().c_str(), 1);
  ASSERT_TRUE(app.InitInstance());
  // The window opens over the screen's work area; the fixtures' pictures
  // are laid out for one size, whatever the screen.
  SDL_SetWindowSize(static_cast<SDL_Window*>(app.GetMainFrame()->GetWindow()), CMainFrame::kDefaultWidth,
                    CMainFrame::kDefaultHeight);
  app.StartOnFirstPaint();
  ASSERT_NE(g_pDevice, nullptr) << "no device on the offscreen driver";
  ASSERT_NE(GetGuiManager(), nullptr);
}

void RunningAppTest::TearDown() { ResetProcessState(); }

void RunningAppTest::CreateFromScriptedProfile(const std::string& kind) {
  CSMessageRouter* router = GetMessageRouter();
  // The points lie in the z = 0 plane, with the free direction along z, and run from y = -3 up to
  // y = 3. The stroke is closed by CleanUp before the item is created.
  router->Execute("!?ScratchCurve:Drawing:Prepare");
  router->Execute("!?ScratchCurve:SetFreeDir:0,0,1");
  for (const char* p : {"0,-3,0", "2,-1.5,0", "2.5,0,0", "2,1.5,0", "0.2,3,0"})
    router->Execute(std::string("!?ScratchCurve:AddPoint:") + p);
  router->Execute("!?ScratchCurve:Drawing:CleanUp");
  router->Execute("!Misc:Create:" + kind);
}

void RunningAppTest::ResizeWindow(int width, int height) {
  // The flags make the call ignore the zero position and the null window order, so only the size
  // changes.
  SetWindowPos(app.deviceWindow, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  GetAppLoopState().pendingDeviceCheck = 10;
  app.active = TRUE;
  AppService::RequestFrame("test");
  app.IdleStep();
  UINT w = 0, h = 0;
  GetBackBufferSize(w, h);
  ASSERT_EQ(static_cast<int>(w), width);
  ASSERT_EQ(static_cast<int>(h), height);
}

void RunningAppTest::PressChord(std::initializer_list<SDL_Scancode> modifiers, SDL_Scancode key) {
  const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(app.GetMainFrame()->GetWindow()));
  auto push = [window](SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Only the scancode is filled in; the key symbol and modifier mask stay zero, so a chord is
    // recognisable only by the order of its events.
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  };
  // For Ctrl and Z the queue holds Ctrl down, Z down, Z up, Ctrl up.
  for (SDL_Scancode m : modifiers) push(m, true);
  push(key, true);
  push(key, false);
  for (SDL_Scancode m : modifiers) push(m, false);
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000) << "Ctrl is already up when the window reads the key";
  SDL_Event e{};
  while (SDL_PollEvent(&e)) app.GetMainFrame()->HandleEvent(e);
}
