// A native tool-tip window: one line of text next to a point of its owner
// window, in the system's tool-tip colours, shown without taking the focus.
// The drawn GUI has its own tip (the front end's); this one serves any
// window that wants a native tip.
#pragma once
#include <string>

#include "platform/win32/ToolkitWindows.h"
#include "platform/win32/win32.h"

class CToolTip2 {
 public:
  static constexpr int kFontHeight = 15;

  CToolTip2() = default;
  // Created hidden, for the owner's client area.
  bool Create(HWND owner);
  // Trailing white space is cut off.
  void SetText(const std::string& text);
  // False when the text is empty or the tip is already shown.
  bool Show(POINT point);
  void Hide();
  // Places and paints the tip for the stored point.
  void OnPaint();

  const std::string& GetText() const { return m_text; }
  bool IsShown() const { return m_shown != 0; }
  const TipPopupWindow& Window() const { return m_window; }

 private:
  std::string m_text;
  HWND m_owner = nullptr;
  int32_t m_shown = 0;
  POINT m_position{0, 0};
  TipPopupWindow m_window;
};

// The tip window's screen rectangle for a box of `width` x `height` at the
// client point of an owner whose client area starts at `ownerOrigin` on the
// screen and is `clientWidth` wide: 13 pixels right of the point, or to its
// left when it would come within 13 pixels of the owner's right edge.
RECT ToolTip2WindowRect(POINT point, int width, int height, POINT ownerOrigin, int clientWidth);
