// SDL input as the window messages Windows sends for it, translated in one
// place: key messages with virtual-key codes and the key flags of lParam,
// button and move messages with the MK_ flags and signed client points, and
// the wheel in units of WHEEL_DELTA with the fractions of fine wheels kept.
// Beside it, two key-state tables: one follows the keyboard and the buttons
// as SDL takes their events in, whoever handles them later
// (GetAsyncKeyState); the other as each event is translated for handling
// (GetKeyState).
#pragma once
#include <vector>

#include "platform/win32/Keys.h"
#include "platform/win32/Window.h"

union SDL_Event;

#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MOUSEWHEEL 0x020Au
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_TIMER 0x0113u
#define WHEEL_DELTA 120

// Bits of a key message's lParam: the previous key state and the transition.
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// Client points travel as two signed 16-bit halves.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define GET_WHEEL_DELTA_WPARAM(wp) ((SHORT)HIWORD(wp))

// The messages of one SDL event for the window it happened in (none for
// events that Windows would not send as input). Key messages carry the
// repeat count 1, the previous-state bit on auto-repeat and on every key up;
// the wheel message carries its point in screen coordinates.
std::vector<MSG> TranslateInputEvent(const SDL_Event& event);

// Which mouse button a button message names: 0 left, 1 right, 2 middle; -1
// for other messages. `down` tells a press from a release.
int MouseButtonOfMessage(UINT message, bool& down);

// The live key state: bit 0x8000 while the key or button is held. Codes
// outside 1..255 answer 0. Left and right Shift, Ctrl and Alt each count
// for 16, 17 and 18 too.
SHORT GetAsyncKeyState(int virtualKey);
// The key state as of the input event handled last: what a key or mouse
// message's own moment saw, even when the key has been let go since.
SHORT GetKeyState(int virtualKey);
// Starts following SDL's input as it arrives (idempotent); the main window
// calls it when it is made.
void TrackAsyncKeyState();
// Forgets every held key and button, in both tables (for tests).
void ResetAsyncKeyState();
