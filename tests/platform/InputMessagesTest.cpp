// SDL input as window messages, and the live key state.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/win32/InputMessages.h"

namespace {

// Sets only the scancode; the keycode stays 0, so a translation that relied on it would fail these
// tests.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

struct KeyCase {
  SDL_Scancode scancode;
  UINT key;
};

// Left and right Shift must both give 16 (VK_SHIFT), and both Ctrl keys 17 (VK_CONTROL). Letters
// and digits use their ASCII codes as virtual keys.
TEST(InputMessages, KeysBecomeVirtualKeysWithBothShiftAndCtrlKeysAsOne) {
  const KeyCase cases[] = {{SDL_SCANCODE_LSHIFT, 16}, {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_LCTRL, 17},
                           {SDL_SCANCODE_RCTRL, 17},  {SDL_SCANCODE_F10, 121},   {SDL_SCANCODE_F11, 122},
                           {SDL_SCANCODE_A, 'A'},     {SDL_SCANCODE_0, '0'},     {SDL_SCANCODE_TAB, 9}};
  for (const KeyCase& c : cases) {
    const std::vector<MSG> m = TranslateInputEvent(KeyEvent(SDL_KEYDOWN, c.scancode));
    ASSERT_EQ(m.size(), 1u) << c.scancode;
    EXPECT_EQ(m[0].message, WM_KEYDOWN) << "F10 and Alt are ordinary keys too";
    EXPECT_EQ(m[0].wParam, c.key);
    // The low word of lParam holds the repeat count and the high word the flags. KF_REPEAT says
    // the key was down before, KF_UP that it is being released, so a first press has neither and a
    // release has both.
    EXPECT_EQ(LOWORD(m[0].lParam), 1) << "repeat count";
    EXPECT_EQ(HIWORD(m[0].lParam) & (KF_REPEAT | KF_UP), 0);
  }
  const std::vector<MSG> repeat = TranslateInputEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, true));
  EXPECT_EQ(HIWORD(repeat[0].lParam) & KF_REPEAT, KF_REPEAT) << "an auto-repeat was down before";
  const std::vector<MSG> up = TranslateInputEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_A));
  EXPECT_EQ(up[0].message, WM_KEYUP);
  EXPECT_EQ(HIWORD(up[0].lParam) & (KF_REPEAT | KF_UP), KF_REPEAT | KF_UP);
}

TEST(InputMessages, ButtonsAndMovesCarryTheirFlagsAndSignedPoints) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // Each coordinate travels in 16 bits of lParam: -15 is stored as 0xFFF1, and the GET_ macros
  // extend the sign again. Reading it with LOWORD would give 65521.
  e.motion.x = -15;
  e.motion.y = -300;  // above the window while a button is held
  e.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
  std::vector<MSG> m = TranslateInputEvent(e);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
  // Masked to the buttons, because wParam can also carry Shift and Ctrl flags, and this test does
  // not set up the key state.
  EXPECT_EQ(m[0].wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), DWORD(MK_LBUTTON | MK_MBUTTON));
  EXPECT_EQ(GET_X_LPARAM(m[0].lParam), -15);
  EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), e.motion.y);

  const struct {
    Uint8 button;
    Uint32 type;
    UINT message;
    int index;
  } buttons[] = {{SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN, WM_LBUTTONDOWN, 0},
                 {SDL_BUTTON_RIGHT, SDL_MOUSEBUTTONUP, WM_RBUTTONUP, 1},
                 {SDL_BUTTON_MIDDLE, SDL_MOUSEBUTTONDOWN, WM_MBUTTONDOWN, 2}};
  for (const auto& b : buttons) {
    SDL_Event be{};
    be.type = b.type;
    be.button.button = b.button;
    be.button.x = 5;
    be.button.y = -2;
    m = TranslateInputEvent(be);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, b.message);
    bool down = false;
    // Goes the opposite way, from message to button index (0 left, 1 right, 2 middle), with press
    // or release returned through the second argument.
    EXPECT_EQ(MouseButtonOfMessage(m[0].message, down), b.index);
    EXPECT_EQ(down, b.type == SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), -2);
  }
  SDL_Event x1{};
  x1.type = SDL_MOUSEBUTTONDOWN;
  x1.button.button = SDL_BUTTON_X1;
  EXPECT_TRUE(TranslateInputEvent(x1).empty()) << "only the three buttons";
}

// The delta is preciseY times 120, so a quarter notch gives 30 although the whole-number y is 0. A
// flipped direction reverses the sign: 1 becomes -120.
TEST(InputMessages, TheWheelCountsInUnitsOf120AndKeepsFractions) {
  const struct {
    float precise;
    int y;
    Uint32 direction;
    int delta;
  } cases[] = {{1.0f, 1, SDL_MOUSEWHEEL_NORMAL, 120},
               {-2.0f, -2, SDL_MOUSEWHEEL_NORMAL, -240},
               {0.25f, 0, SDL_MOUSEWHEEL_NORMAL, 30},
               {1.0f, 1, SDL_MOUSEWHEEL_FLIPPED, -120}};
  for (const auto& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = c.precise;
    e.wheel.y = c.y;
    e.wheel.direction = c.direction;
    const std::vector<MSG> m = TranslateInputEvent(e);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m[0].wParam), c.delta);
  }
}

// The events are pushed but never polled here, so the state can only have changed while SDL was
// queueing them. Both Shift keys feed VK_SHIFT, which must stay down until the second one is
// released.
TEST(InputMessages, TheKeyStateFollowsInputAsSdlTakesItInWhateverHandlesIt) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  TrackAsyncKeyState();
  // The key state outlives a test, so it is cleared before the first press and again at the end.
  ResetAsyncKeyState();
  SDL_Event down = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  SDL_PushEvent(&down);
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "held before anyone took the event from the queue";
  SDL_Event right = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT);
  SDL_PushEvent(&right);
  SDL_Event leftUp = KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
  SDL_PushEvent(&leftUp);
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "the right Shift is still down";
  SDL_Event rightUp = KeyEvent(SDL_KEYUP, SDL_SCANCODE_RSHIFT);
  SDL_PushEvent(&rightUp);
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  // Were the state a plain count of held keys, this release would take it to -1, and the following
  // press to 0, which would read as up.
  SDL_Event stray = KeyEvent(SDL_KEYUP, SDL_SCANCODE_LCTRL);  // a release never pressed
  SDL_PushEvent(&stray);
  SDL_Event ctrl = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
  SDL_PushEvent(&ctrl);
  EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&button);
  EXPECT_TRUE(GetAsyncKeyState(VK_RBUTTON) & 0x8000);
  // 0 and 256 lie outside the virtual keys and must read as up.
  EXPECT_EQ(GetAsyncKeyState(0), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
  // Nothing took these events, so they are removed before the next test polls the queue.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  ResetAsyncKeyState();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Ctrl, a click and Ctrl's release all queued before the first is handled:
// the click's message still says Ctrl, and the handled key state moves one
// event at a time while the live one is already at the end.
TEST(InputMessages, MessagesCarryTheKeysOfTheirOwnMomentNotTheLiveOnes) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  TrackAsyncKeyState();
  ResetAsyncKeyState();
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  SDL_Event release = button;
  release.type = SDL_MOUSEBUTTONUP;
  for (SDL_Event e : {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LCTRL), button, release,
                      KeyEvent(SDL_KEYUP, SDL_SCANCODE_LCTRL)})
    SDL_PushEvent(&e);
  // The four events are queued but none is handled yet; the live state has already seen Ctrl go
  // down and up again.
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
  std::vector<MSG> messages;
  std::vector<bool> ctrlWhileHandled;
  SDL_Event e{};
  // Translating an event moves the state that GetKeyState reports, so it is sampled after each
  // translation. It must read down for the press and both button events, and up after the last
  // one.
  while (SDL_PollEvent(&e)) {
    for (const MSG& m : TranslateInputEvent(e)) messages.push_back(m);
    ctrlWhileHandled.push_back(GetKeyState(VK_CONTROL) & 0x8000);
  }
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1].message, WM_LBUTTONDOWN);
  // A button-down message includes its own button in the flags, while the button-up message no
  // longer does.
  EXPECT_EQ(messages[1].wParam, (WPARAM)(MK_LBUTTON | MK_CONTROL));
  EXPECT_EQ(messages[2].wParam, (WPARAM)MK_CONTROL) << "the button is up, Ctrl not yet";
  EXPECT_EQ(ctrlWhileHandled, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(GetKeyState(0), 0);
  EXPECT_EQ(GetKeyState(256), 0);
  ResetAsyncKeyState();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace
