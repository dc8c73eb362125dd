/*
 * Measures a one-line text, works out a screen rectangle beside a stored client point and shows
 * the popup window there. Show stores the point and paints at once, then refuses further calls
 * until Hide; text set in between appears at the next OnPaint.
 */
#include "gui/CToolTip2.h"

#include "platform/win32/Window.h"

bool CToolTip2::Create(HWND owner) {
  m_owner = owner;
  m_shown = 0;
  return owner != nullptr;
}

void CToolTip2::SetText(const std::string& text) {
  m_text = text;
  const size_t end = m_text.find_last_not_of(" \t\r\n\v\f");
  m_text.erase(end == std::string::npos ? 0 : end + 1);
}

bool CToolTip2::Show(POINT point) {
  if (m_text.empty() || m_shown) return false;
  m_position = point;
  // Set before OnPaint, which returns at once while the tip counts as hidden.
  m_shown = 1;
  OnPaint();
  return true;
}

void CToolTip2::Hide() {
  if (!m_shown) return;
  m_window.Hide();
  m_shown = 0;
}

RECT ToolTip2WindowRect(POINT point, int width, int height, POINT ownerOrigin, int clientWidth) {
  // Both sides of the test are client coordinates: the owner may sit
  // anywhere on the screen.
  const bool opensLeft = clientWidth < point.x + width + 13;
  // With a client width of 200, a point at x 150 and a box 60 wide, 150 + 60 + 13 = 223 passes the
  // edge, so the box starts 63 pixels left of the point.
  const LONG screenLeft = point.x + ownerOrigin.x;
  const LONG left = opensLeft ? screenLeft - width - 3 : screenLeft + 13;
  const LONG top = point.y + ownerOrigin.y + 1;
  return RECT{left, top, left + width, top + height};
}

void CToolTip2::OnPaint() {
  if (!m_shown) return;
  int textWidth = 0, textHeight = 0;
  m_window.MeasureText(m_text, kFontHeight, textWidth, textHeight);
  const int width = textWidth + 7, height = textHeight + 2;
  POINT origin{0, 0};
  RECT client{0, 0, 0, 0};
  if (m_owner) {
    ClientToScreen(m_owner, &origin);
    GetClientRect(m_owner, &client);
  }
  const RECT r = ToolTip2WindowRect(m_position, width, height, origin, client.right - client.left);
  m_window.ShowAt(r.left, r.top, width, height, m_text, 3, 1);
}
