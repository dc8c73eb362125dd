// The "Playback Control" window's state: pause and replay speed, read by the
// replay step and its pacing. The window itself belongs to the application
// window code; Show records whether the router wants it visible and passes
// that on to the window once one is attached.
#pragma once
#include <functional>

class CPlayback {
 public:
  bool paused = false;
  float speed = 1.0f;

  void OnPause() { paused = true; }
  void OnPlay() { paused = false; speed = 1.0f; }
  void OnSlow() { speed = 0.1f; }
  void OnFast() { speed = 50.0f; }

  void Show(bool show) {
    visible = show;
    if (showWindow) showWindow(show);
  }
  bool IsVisible() const { return visible; }

  // Set by whoever creates the window.
  std::function<void(bool)> showWindow;

 private:
  bool visible = false;
};

CPlayback& GetPlayback();
