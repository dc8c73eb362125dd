// The main frame and its child view: one SDL window is both the frame and
// the device window. The child view hands every key and mouse message to
// the GUI input router; the frame handles focus, sizing, the cursor and
// dropped files.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Window.h"

union SDL_Event;

class CChildView {
 public:
  // One-shot timers of the GUI.
  enum TimerKind { kHoverTimer = 0, kRepeatTimer = 1 };
  static constexpr UINT kTimerIdBase = 123;
  static constexpr UINT kHoverPeriodMs = 250;
  static constexpr UINT kRepeatPeriodMs = 150;

  CChildView();
  ~CChildView();

  void OnPaint();
  void OnTimer(UINT_PTR id);
  void StartTimer(int kind);
  void StopTimer(int kind);
  bool IsTimerRunning(int kind) const { return kind >= 0 && kind < 2 && m_timerRunning[kind]; }

  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  void OnMouseButton(int button, bool down, DWORD flags, POINT point);
  void OnMouseMove(DWORD flags, POINT point);
  // Units of 120 a notch (fine wheels send less); the point in screen coordinates.
  void OnMouseWheel(DWORD flags, int delta, POINT point);
  // Ends a drag whose release will not arrive.
  void OnKillFocus();

  bool firstPaintPending = true;
  DWORD lastMouseFlags = 0;
  POINT lastMousePoint{0, 0};

 private:
  bool m_timerRunning[2] = {false, false};
};

class CMainFrame {
 public:
  // The window's size while the screen's work area is unknown.
  static constexpr int kDefaultWidth = 1152;
  static constexpr int kDefaultHeight = 842;

  CMainFrame();
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Makes the window (hidden until the first frame is drawn); false when
  // the system gives none.
  bool Create(const char* title);
  HWND GetWindow() const { return m_window; }
  CChildView& View() { return m_view; }

  // One SDL event as the messages of the frame and the view.
  void HandleEvent(const SDL_Event& event);
  // One input message of the view's window.
  void OnInputMessage(const MSG& message);
  void OnSetFocus();
  void OnSize();
  void OnDropFiles(const std::vector<std::string>& files);
  void Show(bool show);
  bool IsMinimised() const;

  // Window timers (id, period); each tick calls the callback until killed.
  UINT_PTR SetTimer(UINT_PTR id, UINT periodMs, std::function<void(UINT_PTR)> callback);
  void KillTimer(UINT_PTR id);
  // Fires the due timers; true when any fired.
  bool FireTimers();
  // Milliseconds until the next timer is due, -1 without timers.
  int MillisecondsToNextTimer() const;
  // The clock the timers read, in milliseconds (SDL's tick count unless a
  // test steps its own); null restores SDL's.
  static void SetTimerClock(uint64_t (*clock)());

 private:
  struct STimer {
    UINT periodMs;
    uint64_t due;
    std::function<void(UINT_PTR)> callback;
  };

  HWND m_window = nullptr;
  CChildView m_view;
  std::map<UINT_PTR, STimer> m_timers;
  std::vector<std::string> m_drops;
  bool m_dropping = false;
};

// The program-wide child view, none before it is made.
CChildView* GetChildView();
// Borderless over the work area of the window's monitor, or back to the framed window.
void SetMainWindowFullscreen(bool on);
bool IsMainWindowFullscreen();
// The work area of the monitor nearest to the window.
void GetMonitorWorkArea(HWND window, int& width, int& height);
// The text shown for a drop of these files.
std::string DropMessage(const std::vector<std::string>& files, bool& isError);
