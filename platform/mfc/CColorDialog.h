// MFC's colour dialog over GTK 3's colour chooser. Without a display, or with
// VORLA_NONINTERACTIVE=1, DoModal answers IDCANCEL unless an answer was
// queued with QueueAnswer (used by tests).
#pragma once
#include "platform/win32/MessageBox.h"
#include "platform/win32/win32.h"

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u

class CColorDialog {
 public:
  // `initial` and the answer are COLORREFs: red in the lowest byte.
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, void* parent = nullptr)
      : m_colour(initial), m_flags(flags) {}
  INT_PTR DoModal();
  COLORREF GetColor() const { return m_colour; }

  static void QueueAnswer(COLORREF colour);
  static void ClearQueuedAnswers();

 private:
  bool RunGtk();
  COLORREF m_colour;
  DWORD m_flags;
};
