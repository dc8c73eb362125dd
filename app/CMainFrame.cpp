/*
 * Connects SDL to the program. HandleEvent deals with window and drop events itself and has input
 * translated into Windows-style messages, which OnInputMessage passes to the child view and the
 * view passes to the GUI. Timers are entries in the frame's table and run only when FireTimers is
 * called, not from a thread or an SDL timer. The app, the GUI and the view are reached through
 * lookups that can give null before start-up or after shutdown, hence the tests around the calls.
 */
#include "app/CMainFrame.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "app/AppServices.h"
#include "app/CInputManager.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/GtkModal.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/MessageBox.h"

namespace {

CChildView* g_childView = nullptr;
CMainFrame* g_mainFrame = nullptr;
bool g_fullscreen = false;
constexpr size_t kMaxDropPath = 260;

// A window handle of this platform layer is the SDL window itself, so a cast is the whole
// conversion.
SDL_Window* Sdl(HWND h) { return static_cast<SDL_Window*>(h); }

LRESULT FrameProc(HWND, UINT message, WPARAM, LPARAM) {
  // Messages the host sends to its device window: a fatal host error asks to close.
  if (message == WM_CLOSE)
    if (CVorlaApp* app = GetVorlaApp()) app->RequestClose();
  return 0;
}

void OnDisplayLost() {
  // True marks the loss of the display; LostUnderDialog and HandleEvent pass false for the window
  // alone.
  if (CVorlaApp* app = GetVorlaApp()) app->OnMainWindowLost(true);
}

// What the main window does while a dialog is open over it.
void EndDragForDialog() {
  // A relative-mouse drag and a held button end as a release would.
  GetInputManager().OnFocus();
  // OnFocus acts only on a captured drag; this releases the buttons that the GUI still counts as
  // held.
  if (g_childView) g_childView->OnKillFocus();
}

void RepaintUnderDialog() {
  // The last frame again: nothing is drawn anew while a dialog waits.
  CVorlaApp* app = GetVorlaApp();
  if (app && app->device && !GetAppLoopState().windowNotYetShown) app->device->Present(nullptr, nullptr, nullptr, nullptr);
}

// An open menu or list and the tool tip belong to the moment before the
// dialog: the window shows itself without them while the dialog is up.
// The window is drawn again only when something of that moment was showing:
// a redraw costs time, and keys typed ahead of the dialog wait meanwhile.
void ClearForDialog() {
  bool cleared = false;
  if (CGuiManager* manager = GetGuiManager()) cleared |= manager->CloseOpenList();
  if (CPopupSet* popups = GetPopupSet()) {
    // Asked before CloseAll, which would leave nothing to count.
    cleared |= !popups->Panels().empty();
    popups->CloseAll();
  }
  if (g_childView) g_childView->StopTimer(CChildView::kHoverTimer);
  if (CGuiFrontEnd* frontEnd = GetGuiFrontEnd()) {
    cleared |= !frontEnd->GetToolTipText().empty();
    frontEnd->ClearToolTip();
  }
  if (CVorlaApp* app = GetVorlaApp(); app && cleared) app->RedrawBeforeDialog();
}

void LostUnderDialog() {
  if (CVorlaApp* app = GetVorlaApp()) app->OnMainWindowLost(false);
}


}  // namespace

CChildView* GetChildView() { return g_childView; }

// ---- child view ----

CChildView::CChildView() { g_childView = this; }

CChildView::~CChildView() {
  // A view made later has taken the pointer over and must keep it.
  if (g_childView == this) g_childView = nullptr;
}

void CChildView::OnPaint() {
  if (firstPaintPending) {
    // Cleared before the start-up call, so a paint arriving during it cannot start the program
    // twice.
    firstPaintPending = false;
    if (CVorlaApp* app = GetVorlaApp()) app->StartOnFirstPaint();
    AppService::RequestRedraw(7);
  }
  AppService::RequestFrame("OnPaint");
}

void CChildView::OnTimer(UINT_PTR id) {
  if (id == kTimerIdBase + kHoverTimer) {
    // Has to come before the update: stopping the hover timer also clears the tool tip, and would
    // wipe the new one.
    StopTimer(kHoverTimer);
    if (CGuiFrontEnd* frontEnd = GetGuiFrontEnd()) frontEnd->UpdateToolTip(lastMousePoint);
  } else if (id == kTimerIdBase + kRepeatTimer) {
    // Stopped first, so that a handler of the repeated move can start the timer again without
    // having it undone here.
    StopTimer(kRepeatTimer);
    if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnMouseMove(lastMouseFlags, lastMousePoint);
  }
}

void CChildView::StartTimer(int kind) {
  if (kind != kHoverTimer && kind != kRepeatTimer) return;
  // Starting again counts the period from now, and for the hover timer it also takes down the tip
  // on show.
  StopTimer(kind);
  const UINT_PTR id = kTimerIdBase + kind;
  const UINT period = kind == kHoverTimer ? kHoverPeriodMs : kRepeatPeriodMs;
  // The callback holds a plain pointer to this view, so a running timer must not outlive it.
  if (g_mainFrame) g_mainFrame->SetTimer(id, period, [this](UINT_PTR tick) { OnTimer(tick); });
  m_timerRunning[kind] = true;
}

void CChildView::StopTimer(int kind) {
  // The kind is also the index into m_timerRunning, so other values must not get past here.
  if (kind != kHoverTimer && kind != kRepeatTimer) return;
  if (m_timerRunning[kind]) {
    if (g_mainFrame) g_mainFrame->KillTimer(kTimerIdBase + kind);
    m_timerRunning[kind] = false;
  }
  // Done even when the timer was not running, because a tip stays up after the timer that showed
  // it has stopped.
  if (kind == kHoverTimer)
    if (CGuiFrontEnd* frontEnd = GetGuiFrontEnd()) frontEnd->ClearToolTip();
}

void CChildView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnKeyDown(key, repeat, flags);
}

void CChildView::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnKeyUp(key, repeat, flags);
}

void CChildView::OnMouseButton(int button, bool down, DWORD flags, POINT point) {
  lastMouseFlags = flags;
  CSWindowsGUI* gui = GetWindowsGUI();
  if (!gui) return;
  if (down) gui->OnMouseDown(button, point);
  else gui->OnMouseUp(button, point);
}

void CChildView::OnMouseMove(DWORD flags, POINT point) {
  lastMouseFlags = flags;
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnMouseMove(flags, point);
  // Stored after the call, so during the GUI's handling this still holds the previous point.
  lastMousePoint = point;
}

void CChildView::OnMouseWheel(DWORD flags, int delta, POINT point) {
  lastMouseFlags = flags;
  // High-resolution wheels send fractions of a notch; they add up.
  const float notches = static_cast<float>(delta) / WHEEL_DELTA;
  // A delta of 30 adds 0.25, WHEEL_DELTA being 120. The GUI gets the share of this event, not the
  // total.
  GetInputManager().wheelTotal += notches;
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnMouseWheel(notches, point);
}

void CChildView::OnKillFocus() {
  // The release may never arrive once the focus has gone: a held button
  // ends its drag where the mouse was last seen.
  CSWindowsGUI* gui = GetWindowsGUI();
  if (!gui) return;
  for (int button = 0; button < 3; ++button) {
    const UINT key = button == 0 ? VK_LBUTTON : button == 1 ? VK_RBUTTON : VK_MBUTTON;
    // Only buttons the GUI believes are down get a release, so losing the focus without a drag
    // sends nothing.
    if (gui->IsKeyDown(key)) gui->OnMouseUp(button, lastMousePoint);
  }
}

// ---- main frame ----

CMainFrame::CMainFrame() { g_mainFrame = this; }

CMainFrame::~CMainFrame() {
  // The dialog code lets go of the window before it is destroyed, and only if this frame is still
  // the registered owner.
  if (m_window && DialogOwnerWindow() == m_window) {
    SetDialogOwnerWindow(nullptr);
    SetDialogOwnerHooks(SDialogOwnerHooks{});
  }
  if (m_window) DestroyWindow(m_window);
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

bool CMainFrame::Create(const char* title) {
  // The close box is asked about once, as a window close; SDL's own quit
  // stays for the signals.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Terminate requests are the program's own (they ask before closing).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  m_window = CreateWindowWithProc(title, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, kDefaultWidth,
                                  kDefaultHeight, FrameProc);
  // Nothing has been registered yet, so a failed creation leaves no hooks behind.
  if (!m_window) return false;
  SDL_SetWindowPosition(Sdl(m_window), 0, 0);
  // The window opens maximised; without a window manager to maximise it,
  // it takes the work area itself.
  int width = 0, height = 0;
  GetMonitorWorkArea(m_window, width, height);
  if (width > 0 && height > 0) SDL_SetWindowSize(Sdl(m_window), width, height);
  SDL_SetWindowMinimumSize(Sdl(m_window), 100, 100);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SetInputMainWindow(m_window);
  SetDialogOwnerWindow(m_window);
  // The hooks are matched by position and share one signature, so a changed order would compile
  // without complaint.
  SetDialogOwnerHooks(SDialogOwnerHooks{EndDragForDialog, RepaintUnderDialog, LostUnderDialog, ClearForDialog});
  WatchForLostWindows(OnDisplayLost);
  TrackAsyncKeyState();
  return true;
}

void CMainFrame::Show(bool show) {
  if (!m_window) return;
  if (show) {
    SDL_ShowWindow(Sdl(m_window));
    SDL_MaximizeWindow(Sdl(m_window));
    SDL_RaiseWindow(Sdl(m_window));
  } else {
    SDL_HideWindow(Sdl(m_window));
  }
}

bool CMainFrame::IsMinimised() const { return m_window && IsIconic(m_window); }

// A foreground device is lost along with the focus, so a drag still marked as captured when the
// focus returns is ended as a release.
void CMainFrame::OnSetFocus() { GetInputManager().OnFocus(); }

// The device is not touched inside the event; a count is left for the application loop to act on.
void CMainFrame::OnSize() { GetAppLoopState().pendingDeviceCheck = 10; }

std::string DropMessage(const std::vector<std::string>& files, bool& isError) {
  // Only a drop of exactly one file yields its path, cut to 260 bytes; any other number is an
  // error.
  isError = files.size() != 1;
  if (isError) return "Dropping multiple files is not supported.";
  return files[0].substr(0, kMaxDropPath);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& files) {
  bool isError = false;
  const std::string text = DropMessage(files, isError);
  // The file is not opened: the drop only says what arrived.
  if (isError) MessageBox(m_window, text.c_str(), CVorlaApp::kAppName, MB_OK | MB_ICONERROR);
  else MessageBox(nullptr, text.c_str(), CVorlaApp::kAppName, MB_OK | MB_ICONINFORMATION);
}

void CMainFrame::OnInputMessage(const MSG& m) {
  // Input of a window that is gone, or of another window, is not the view's.
  if (!m_window || m.hwnd != m_window) return;
  const POINT point{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  bool down = false;
  switch (m.message) {
    // As in Win32, the low word of lParam is the repeat count and the high word holds the key
    // flags.
    case WM_KEYDOWN: m_view.OnKeyDown(static_cast<UINT>(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam)); return;
    case WM_KEYUP: m_view.OnKeyUp(static_cast<UINT>(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam)); return;
    case WM_MOUSEMOVE: {
      // While the relative mouse is captured its own polling moves the GUI.
      if (GetInputManager().IsAcquired()) return;
      m_view.OnMouseMove(static_cast<DWORD>(m.wParam), point);
      // Comes after the move has been delivered, so the cursor is chosen from the GUI's state at
      // the new point.
      if (UpdateGuiCursor(point)) SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return;
    }
    case WM_MOUSEWHEEL:
      // The wheel is passed on even during a captured drag, since PollMouse does not read the
      // wheel.
      m_view.OnMouseWheel(GET_KEYSTATE_WPARAM(m.wParam), GET_WHEEL_DELTA_WPARAM(m.wParam), point);
      return;
    default: break;
  }
  const int button = MouseButtonOfMessage(m.message, down);
  // A negative button means the message is not about a button. During a capture PollMouse reports
  // the release itself, and passing this one on would end the drag twice.
  if (button < 0 || GetInputManager().IsAcquired()) return;
  m_view.OnMouseButton(button, down, static_cast<DWORD>(m.wParam), point);
}

void CMainFrame::HandleEvent(const SDL_Event& e) {
  CVorlaApp* app = GetVorlaApp();
  switch (e.type) {
    case SDL_QUIT:
      if (app) app->RequestClose();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (app) app->RequestClose();
          break;
        case SDL_WINDOWEVENT_EXPOSED: m_view.OnPaint(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          OnSize();
          m_view.OnPaint();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          // The flag comes back on when the window is restored or maximised.
          if (app) app->active = FALSE;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (app) app->active = TRUE;
          OnSize();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: OnSetFocus(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m_view.OnKillFocus(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      // One SDL event can turn into several messages, which are delivered in order.
      for (const MSG& m : TranslateInputEvent(e)) OnInputMessage(m);
      break;
    case SDL_SYSWMEVENT:
      if (app && IsWindowDestroyedEvent(e, m_window)) app->OnMainWindowLost(false);
      break;
    case SDL_DROPBEGIN:
      // Files are collected until the drop is complete, so that dropping three of them gives one
      // message rather than three.
      m_dropping = true;
      m_drops.clear();
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        m_drops.push_back(e.drop.file);
        // SDL 2 leaves the string to the receiver, so it is freed once the list holds its own
        // copy.
        SDL_free(e.drop.file);
      }
      // A file that arrives outside a begin and complete pair is treated as a whole drop.
      if (!m_dropping) {
        OnDropFiles(m_drops);
        m_drops.clear();
      }
      break;
    case SDL_DROPCOMPLETE:
      m_dropping = false;
      // A drop that brought no file passes without a message.
      if (!m_drops.empty()) OnDropFiles(m_drops);
      m_drops.clear();
      break;
    default: break;
  }
}

namespace {
uint64_t (*g_timerClock)() = nullptr;
uint64_t TimerNow() { return g_timerClock ? g_timerClock() : SDL_GetTicks64(); }
}  // namespace

// Null goes back to SDL's clock. Due times already stored are readings of the earlier clock, so
// switch before setting timers.
void CMainFrame::SetTimerClock(uint64_t (*clock)()) { g_timerClock = clock; }

UINT_PTR CMainFrame::SetTimer(UINT_PTR id, UINT periodMs, std::function<void(UINT_PTR)> callback) {
  // Setting an id that is already in use replaces its timer and starts the period afresh.
  m_timers[id] = STimer{periodMs, TimerNow() + periodMs, std::move(callback)};
  return id;
}

void CMainFrame::KillTimer(UINT_PTR id) { m_timers.erase(id); }

bool CMainFrame::FireTimers() {
  const uint64_t now = TimerNow();
  // The ids are gathered first because a callback may set or kill timers, which would upset a loop
  // running over the map itself.
  std::vector<UINT_PTR> due;
  for (auto& [id, timer] : m_timers)
    if (timer.due <= now) due.push_back(id);
  for (UINT_PTR id : due) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) continue;  // killed by an earlier tick
    // Counted from now, so missed periods are not made up: with a period of 100, a tick due at 100
    // but fired at 350 runs once and is next due at 450. It is set before the call so that the
    // callback's own changes to the timer stand.
    it->second.due = now + it->second.periodMs;
    // A copy, because the callback may kill its own timer, as CChildView::OnTimer does, and would
    // otherwise destroy the function while it runs.
    auto callback = it->second.callback;
    if (callback) callback(id);
  }
  return !due.empty();
}

int CMainFrame::MillisecondsToNextTimer() const {
  if (m_timers.empty()) return -1;
  const uint64_t now = TimerNow();
  uint64_t next = UINT64_MAX;
  for (const auto& entry : m_timers) next = std::min(next, entry.second.due);
  // Gives 0 for an overdue timer, 40 for one due in 40 ms and 1000 for one due in 5000. The cap
  // also keeps the value within an int, while -1 above means there is nothing to wait for.
  return next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, 1000));
}

void GetMonitorWorkArea(HWND window, int& width, int& height) {
  // The size stays zero if SDL cannot tell it, and callers then leave the window's size alone.
  width = height = 0;
  int display = window ? SDL_GetWindowDisplayIndex(Sdl(window)) : 0;
  // An unknown display falls back to the first one.
  if (display < 0) display = 0;
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(display, &r) == 0) {
    width = r.w;
    height = r.h;
  }
}

bool IsMainWindowFullscreen() { return g_fullscreen; }

void SetMainWindowFullscreen(bool on) {
  // Kept even when there is no window yet, so IsMainWindowFullscreen reports the last request
  // rather than the window's state.
  g_fullscreen = on;
  if (!g_mainFrame || !g_mainFrame->GetWindow()) return;
  HWND window = g_mainFrame->GetWindow();
  SDL_Window* w = Sdl(window);
  if (on) {
    SetWindowLong(window, GWL_STYLE, 0);
    SDL_SetWindowBordered(w, SDL_FALSE);
    int width = 0, height = 0;
    GetMonitorWorkArea(window, width, height);
    SDL_SetWindowPosition(w, 0, 0);
    // Fullscreen here is a borderless window over the work area, not a change of display mode.
    if (width > 0 && height > 0) SDL_SetWindowSize(w, width, height);
  } else {
    SetWindowLong(window, GWL_STYLE, (LONG)(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX));
  }
  // Both directions end maximised, so leaving fullscreen does not bring back an earlier smaller
  // size.
  SDL_MaximizeWindow(w);
  // The same mark that OnSize leaves, as the window's size may have changed.
  GetAppLoopState().pendingDeviceCheck = 10;
}
