// Small native windows beside the SDL main window, over GTK 3: the modal
// progress dialog and modeless button bars. GTK runs on the user-interface
// thread only. Without a display, or with VORLA_NONINTERACTIVE=1, no window
// is made: each window prints what it would show to standard error, so that
// a headless run still tells what happens.
#pragma once
#include <functional>
#include <string>
#include <vector>

// True once GTK is up; false when headless or when GTK cannot start (then
// the windows below report on standard error).
bool ToolkitWindowsAvailable();
// Handles the pending GTK events. The application's event loop calls it on
// every pass, and must not sleep more than ~50 ms while a modeless window is
// shown, or the window's clicks wait.
void PumpToolkitWindows();

// A dialog with a caption, a status line, a bar from 0 to 100 and a Cancel
// button. The owner runs the loop: Open, then Pump and the setters until it
// is done, then Close. Clicking Cancel or the close box calls `onCancel`
// (never while the button is disabled); the dialog stays until Close.
class ProgressWindow {
 public:
  ProgressWindow() = default;
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Open(const std::string& title, std::function<void()> onCancel);
  void SetStatus(const std::string& text);
  void SetProgress(int percent);  // clamped to 0..100
  // Greys out Cancel and the close box for good.
  void DisableCancel();
  void Pump();
  void Close();

  bool IsOpen() const { return m_open; }
  bool CancelEnabled() const { return m_cancelEnabled; }

 private:
  struct Native;
  Native* m_native = nullptr;
  std::string m_title;
  std::string m_status;
  int m_percent = -1;
  bool m_open = false;
  bool m_cancelEnabled = true;
  std::function<void()> m_onCancel;
};

// A modeless window with a caption and one row of push buttons; it is
// created hidden. Closing it from its title bar only hides it.
class ButtonBarWindow {
 public:
  struct Button {
    std::string text;
    std::function<void()> clicked;
  };

  ButtonBarWindow() = default;
  ~ButtonBarWindow();
  ButtonBarWindow(const ButtonBarWindow&) = delete;
  ButtonBarWindow& operator=(const ButtonBarWindow&) = delete;

  void Create(const std::string& title, std::vector<Button> buttons);
  void Show(bool show);
  bool IsCreated() const { return m_created; }
  bool IsShown() const { return m_shown; }
  // Runs the handler of the button with this text as a click would; false
  // when there is none.
  bool Click(const std::string& text);

 private:
  struct Native;
  Native* m_native = nullptr;
  std::string m_title;
  std::vector<Button> m_buttons;
  bool m_created = false;
  bool m_shown = false;
};

// An undecorated popup of one line of text in the system's tool-tip
// colours, placed in screen pixels. It never takes the focus. Without GTK it
// keeps its placement and shows nothing.
class TipPopupWindow {
 public:
  TipPopupWindow() = default;
  ~TipPopupWindow();
  TipPopupWindow(const TipPopupWindow&) = delete;
  TipPopupWindow& operator=(const TipPopupWindow&) = delete;

  // Width and height of the text in the tip's font (`pixelHeight` high).
  void MeasureText(const std::string& text, int pixelHeight, int& width, int& height);
  // Shows the box (x, y, width, height) with the text at (textX, textY) inside.
  void ShowAt(int x, int y, int width, int height, const std::string& text, int textX, int textY);
  void Hide();
  bool IsShown() const { return m_shown; }
  int X() const { return m_x; }
  int Y() const { return m_y; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The GTK window while there is one (tests), else null.
  void* NativeWindow() const;

 private:
  struct Native;
  Native* m_native = nullptr;
  std::string m_text;
  int m_pixelHeight = 15;
  int m_textX = 0, m_textY = 0;
  int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  bool m_shown = false;
};
