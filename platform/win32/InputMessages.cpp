#include "platform/win32/InputMessages.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct SKeyState {
  bool tracking = false;
  bool scanHeld[SDL_NUM_SCANCODES] = {};
  // Held sources per virtual key: two Shift keys may both be down.
  uint8_t held[256] = {};
};

// As SDL takes input in (GetAsyncKeyState).
SKeyState& State() {
  static SKeyState s;
  return s;
}

// As the program handles input, one event after the other (GetKeyState).
SKeyState& HandledState() {
  static SKeyState s;
  return s;
}

UINT ButtonKey(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
  }
}

void Press(SKeyState& s, UINT vk, bool down) {
  if (vk == 0 || vk > 255) return;
  uint8_t& n = s.held[vk];
  if (down) ++n;
  else if (n > 0) --n;
}

void Follow(SKeyState& s, const SDL_Event* e) {
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int sc = e->key.keysym.scancode;
      if (sc <= 0 || sc >= SDL_NUM_SCANCODES) break;
      const bool down = e->type == SDL_KEYDOWN;
      if (s.scanHeld[sc] == down) break;  // auto-repeat, or an up never pressed
      s.scanHeld[sc] = down;
      Press(s, VirtualKeyFromScancode(sc), down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const UINT vk = ButtonKey(e->button.button);
      if (!vk) break;
      const bool down = e->type == SDL_MOUSEBUTTONDOWN;
      // A button counts once however many presses arrive.
      if (down == (s.held[vk] != 0)) break;
      Press(s, vk, down);
      break;
    }
    default: break;
  }
}

// Runs as SDL takes each event in, before anything handles it.
int Watch(void*, SDL_Event* e) {
  Follow(State(), e);
  return 1;
}

// The modifiers and buttons a message carries are those of its own moment:
// a quick Ctrl+S whose Ctrl is let go before the program reads the S still
// comes with Ctrl.
DWORD ModifierFlags() {
  DWORD flags = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  return flags;
}

DWORD HeldButtonFlags() {
  DWORD flags = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) flags |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) flags |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) flags |= MK_MBUTTON;
  return flags;
}

HWND WindowOf(Uint32 id) { return static_cast<HWND>(SDL_GetWindowFromID(id)); }

LPARAM PointParam(int x, int y) { return MAKELPARAM((WORD)(SHORT)x, (WORD)(SHORT)y); }

}  // namespace

void TrackAsyncKeyState() {
  SKeyState& s = State();
  if (s.tracking) return;
  s.tracking = true;
  SDL_AddEventWatch(&Watch, nullptr);
}

void ResetAsyncKeyState() {
  for (SKeyState* s : {&State(), &HandledState()}) {
    std::fill(std::begin(s->scanHeld), std::end(s->scanHeld), false);
    std::fill(std::begin(s->held), std::end(s->held), 0);
  }
}

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 1 || virtualKey > 255) return 0;
  return State().held[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 1 || virtualKey > 255) return 0;
  return HandledState().held[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

int MouseButtonOfMessage(UINT message, bool& down) {
  switch (message) {
    case WM_LBUTTONDOWN: down = true; return 0;
    case WM_LBUTTONUP: down = false; return 0;
    case WM_RBUTTONDOWN: down = true; return 1;
    case WM_RBUTTONUP: down = false; return 1;
    case WM_MBUTTONDOWN: down = true; return 2;
    case WM_MBUTTONUP: down = false; return 2;
    default: down = false; return -1;
  }
}

std::vector<MSG> TranslateInputEvent(const SDL_Event& e) {
  std::vector<MSG> out;
  Follow(HandledState(), &e);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const UINT vk = VirtualKeyFromScancode(e.key.keysym.scancode);
      if (!vk) break;
      const bool down = e.type == SDL_KEYDOWN;
      // Low word: repeat count 1; high word: the scan code and the flags.
      // F10 and Alt combinations stay ordinary key messages.
      DWORD high = e.key.keysym.scancode & 0xFF;
      if (!down) high |= KF_REPEAT | KF_UP;
      else if (e.key.repeat) high |= KF_REPEAT;
      out.push_back(MSG{WindowOf(e.key.windowID), down ? WM_KEYDOWN : WM_KEYUP, vk, (LPARAM)(DWORD)MAKELONG(1, high)});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      UINT message = 0;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: break;
      }
      if (!message) break;
      out.push_back(MSG{WindowOf(e.button.windowID), message, HeldButtonFlags() | ModifierFlags(),
                        PointParam(e.button.x, e.button.y)});
      break;
    }
    case SDL_MOUSEMOTION: {
      // The buttons as the move saw them; outside the window while a button
      // is held the point runs negative or past the client size.
      DWORD flags = ModifierFlags();
      if (e.motion.state & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
      if (e.motion.state & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
      if (e.motion.state & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
      out.push_back(MSG{WindowOf(e.motion.windowID), WM_MOUSEMOVE, flags, PointParam(e.motion.x, e.motion.y)});
      break;
    }
    case SDL_MOUSEWHEEL: {
      float notches = e.wheel.preciseY;
      if (notches == 0.0f && e.wheel.y != 0) notches = static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      const long delta = std::lround(notches * WHEEL_DELTA);
      if (delta == 0) break;
      const SHORT clamped = static_cast<SHORT>(delta > 32767 ? 32767 : delta < -32768 ? -32768 : delta);
      HWND window = WindowOf(e.wheel.windowID);
      int wx = 0, wy = 0;
      if (window) SDL_GetWindowPosition(static_cast<SDL_Window*>(window), &wx, &wy);
      out.push_back(MSG{window, WM_MOUSEWHEEL, MAKEWPARAM((WORD)(HeldButtonFlags() | ModifierFlags()), (WORD)clamped),
                        PointParam(wx + e.wheel.mouseX, wy + e.wheel.mouseY)});
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        out.push_back(MSG{WindowOf(e.window.windowID), WM_SETFOCUS, 0, 0});
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        out.push_back(MSG{WindowOf(e.window.windowID), WM_KILLFOCUS, 0, 0});
      break;
    default: break;
  }
  return out;
}
