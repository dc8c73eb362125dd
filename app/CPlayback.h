// The "Playback Control" window: pause and replay speed, read by the replay
// step and its pacing. One process-wide object; the start-up environment
// gives it its window (hidden), and the router shows it while a script
// replays. Headless, the window's changes and the state go to standard error.
#pragma once
#include <functional>
#include <string>

#include "platform/win32/ToolkitWindows.h"

class CPlayback {
 public:
  bool paused = false;
  float speed = 1.0f;

  // The four buttons of the window.
  void OnPause();
  void OnPlay();
  void OnSlow();
  void OnFast();

  // Makes the window, hidden, with the buttons "Pause", "Play", "Slow" and
  // "Fast" in one row. Once only.
  void CreateWindow();
  bool HasWindow() const { return m_window.IsCreated(); }

  void Show(bool show);
  bool IsVisible() const { return visible; }
  // Runs the button with this text as a click would; false for none.
  bool ClickButton(const std::string& text) { return m_window.Click(text); }
  // The state as "paused, speed 0.1" or "playing, speed 1".
  std::string DescribeState() const;

  // While the window is shown, the event loop calls this at least every
  // 50 ms, so that its clicks are answered even while the replay is paused.
  static void PumpEvents() { PumpToolkitWindows(); }

  // Also told of every Show (for a window kept elsewhere).
  std::function<void(bool)> showWindow;

 private:
  void ReportState() const;

  bool visible = false;
  ButtonBarWindow m_window;
};

CPlayback& GetPlayback();
