// Calls of the application object, the GUI's redraw word and the "Misc"
// object that the lower folders make: each goes to its owner when there is
// one and does nothing while there is none (a program or test without the
// application object still records its frame requests in the loop state).
#pragma once

#include <string>

#include "platform/win32/win32.h"


namespace AppService {
void DrawFrame();
void RequestFrame(const char* reason);
void RequestRedraw(DWORD mask);
// The idle handler is called again even while no message arrives.
void WantMoreIdle();
void RequestIdleFrame();
// The application object's idle step (nothing without one).
void IdleStep();
// A window timer on the view that hosts the device (id, period in ms); the
// id the window gives, 0 without a main window. Each tick calls
// CMisc::OptionTimerProc with the id.
UINT_PTR SetViewTimer(UINT_PTR id, UINT period);
void KillViewTimer(UINT_PTR id);
// The view layout's navigating view becomes none: every view may repaint.
void ClearNavigatingView();
// Direct calls of the "Misc" object (nothing while there is none).
void RebuildSceneTree();
// A short note for the person: the status strip shows it in place of the
// tool's hint until the next key or mouse press, for ten seconds at most,
// and it goes to standard error.
void ShowStatusNote(const std::string& text);
// The passing note still shown, empty when there is none.
std::string CurrentStatusNote();
// The next key or press ends the passing note.
void ClearStatusNote();
bool MiscOption(int option);
void SetMiscOption(int option, bool on);
// A line the status bar shows in place of the tool's hint, until another
// line replaces it; empty gives the hint back.
void SetStatusNote(const std::string& text);
const std::string& StatusNote();
}  // namespace AppService
