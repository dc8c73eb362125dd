// Typed text of the modal entry, the key map, and the relative mouse's
// polling with its jump damping.
#include <gtest/gtest.h>

#include <deque>

#include "tests/app/FrameProbe.h"
#include "app/CInputManager.h"
#include "app/CModalMgr.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Keys.h"

namespace {

// ---- key map ----

struct KeyCase {
  UINT key;
  bool shift;
  // Zero means that the key types no character.
  char expected;
};

class KeyMapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMapTest, KeyGivesItsCharacterOrNone) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(VirtualKeyToChar(c.key, c.shift), c.expected) << "key " << c.key << (c.shift ? " with Shift" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMapTest,
    ::testing::Values(KeyCase{'A', false, 'a'}, KeyCase{'A', true, 'A'}, KeyCase{'Z', false, 'z'},
                      KeyCase{'1', true, '1'}, KeyCase{VK_SPACE, false, ' '},
                      // The keypad types its digits and signs, not letters.
                      KeyCase{VK_NUMPAD0, false, '0'}, KeyCase{VK_NUMPAD0 + 1, false, '1'},
                      KeyCase{VK_NUMPAD9, true, '9'}, KeyCase{VK_MULTIPLY, false, '*'}, KeyCase{VK_ADD, false, '+'},
                      KeyCase{VK_SEPARATOR, false, 0}, KeyCase{VK_SUBTRACT, false, '-'},
                      KeyCase{VK_DECIMAL, false, '.'}, KeyCase{VK_DIVIDE, false, '/'},
                      // Function, editing and navigation keys type nothing.
                      KeyCase{VK_F1, false, 0}, KeyCase{VK_F1 + 10, true, 0}, KeyCase{VK_F12, false, 0},
                      KeyCase{VK_INSERT, false, 0}, KeyCase{VK_DELETE, false, 0}, KeyCase{VK_SLEEP, false, 0},
                      KeyCase{VK_HOME, false, 0}, KeyCase{VK_LEFT, false, 0}, KeyCase{VK_LWIN, false, 0},
                      KeyCase{VK_TAB, false, 0}, KeyCase{0xE5, false, 0},
                      // The punctuation keys of a US layout.
                      KeyCase{VK_OEM_PLUS, false, '+'}, KeyCase{VK_OEM_PLUS, true, '='},
                      KeyCase{VK_OEM_MINUS, false, '-'}, KeyCase{VK_OEM_MINUS, true, '_'},
                      KeyCase{VK_OEM_PERIOD, false, '.'}, KeyCase{VK_OEM_PERIOD, true, '>'},
                      KeyCase{VK_OEM_COMMA, true, '<'}, KeyCase{VK_OEM_1, false, ';'}, KeyCase{VK_OEM_1, true, ':'},
                      KeyCase{VK_OEM_2, false, '/'}, KeyCase{VK_OEM_3, false, '`'}, KeyCase{VK_OEM_4, false, '['},
                      KeyCase{VK_OEM_5, false, '\\'}, KeyCase{VK_OEM_5, true, '|'}, KeyCase{VK_OEM_6, true, '}'},
                      KeyCase{VK_OEM_7, false, '\''}, KeyCase{VK_OEM_7, true, '"'}));

// ---- modal text entry ----

class NameField : public IModalTextOwner {
 public:
  explicit NameField(std::string t) : text(std::move(t)) {}
  // Counts the calls, so a test can tell a commit from text that was merely left unchanged.
  void CommitText(const std::string& t) override {
    text = t;
    ++commits;
  }
  std::string GetText() override { return text; }
  std::string text;
  int commits = 0;
};

class ModalEntryTest : public ::testing::Test {
 protected:
  // Takes virtual key codes, not characters: 'A' types "a" unless Shift is down. Each key must be
  // consumed, so Shift itself cannot go through here; tests set it in the key table.
  void Type(std::initializer_list<UINT> keys) {
    for (UINT k : keys) EXPECT_TRUE(modal.OnKeyDown(k)) << "key " << k;
  }

  // The entry reads Shift from the input router's key table.
  CSWindowsGUI gui;
  // Refers into gui, so it must stay declared after it. Writing 1 holds Shift down until the test
  // writes 0.
  uint8_t& shift = gui.keys[VK_SHIFT];
  CModalMgr modal;
  NameField field{"Lathe"};
  NameField other{"Other"};
  FrameProbe probe;
};

TEST_F(ModalEntryTest, TypingAppendsToTheTextAndEnterCommitsIt) {
  modal.BeginTextEntry(&field);
  EXPECT_EQ(modal.GetText(), "Lathe");
  Type({'A', VK_OEM_MINUS, VK_NUMPAD0 + 2});
  // Shift stays down from here on: the letter becomes a capital and the minus key gives an
  // underscore, while the digit stays a digit.
  shift = 1;
  Type({'B', '1', VK_OEM_MINUS});
  EXPECT_EQ(modal.GetText(), "Lathea-2B1_");
  // Until Enter the typed text lives in the modal entry alone, and the owner has not been told of
  // it.
  EXPECT_EQ(field.commits, 0);
  Type({VK_RETURN});
  EXPECT_EQ(field.text, "Lathea-2B1_");
  EXPECT_EQ(field.commits, 1);
  EXPECT_EQ(modal.GetOwner(), nullptr);
  EXPECT_FALSE(modal.OnKeyDown('C')) << "no owner, nothing consumed";
}

TEST_F(ModalEntryTest, KeysThatTypeNothingAreSwallowedWithoutChangingTheText) {
  modal.BeginTextEntry(&field);
  // Forgets any redraw that opening the entry asked for, so that only the keys below are measured.
  probe.Clear();
  // Some of these do have a character in the key map, such as space, slash and the keypad's
  // asterisk. The entry refuses them all the same, yet still reports them as consumed, which Type
  // checks.
  Type({VK_F1, VK_F1 + 5, VK_F1 + 10, VK_INSERT, VK_DELETE, VK_SLEEP, VK_SPACE, VK_OEM_2, VK_MULTIPLY, VK_HOME});
  EXPECT_EQ(modal.GetText(), "Lathe");
  EXPECT_EQ(probe.Redraw() & kRedrawGui, 0u) << "a swallowed key changes nothing on screen";
  Type({'A'});
  EXPECT_EQ(probe.Redraw() & kRedrawGui, DWORD(kRedrawGui)) << "a typed one shows";
}

TEST_F(ModalEntryTest, TheFirstBackspaceClearsAndLaterOnesRemoveOneCharacter) {
  modal.BeginTextEntry(&field);
  EXPECT_TRUE(modal.IsFresh());
  // The entry is still fresh, so one Backspace removes all of "Lathe".
  Type({VK_BACK});
  EXPECT_EQ(modal.GetText(), "");
  // Backspace on an empty text is consumed and does nothing.
  Type({VK_BACK});
  EXPECT_EQ(modal.GetText(), "");
  // The entry is no longer fresh, so Backspace takes only the "y" from "xy".
  Type({'X', 'Y', VK_BACK});
  EXPECT_EQ(modal.GetText(), "x");
}

TEST_F(ModalEntryTest, EscapeLeavesTheOwnersTextAlone) {
  modal.BeginTextEntry(&field);
  // The typed "q" is thrown away with the entry, as the owner's text is written only on a commit.
  Type({'Q', VK_ESCAPE});
  EXPECT_EQ(field.text, "Lathe");
  EXPECT_EQ(field.commits, 0);
  EXPECT_EQ(modal.GetOwner(), nullptr);
}

TEST_F(ModalEntryTest, ShiftIsNeverCapturedAndAClickElsewhereCommits) {
  modal.BeginTextEntry(&field);
  EXPECT_FALSE(modal.IsCapturingKey(VK_SHIFT));
  // Shift is reported as not consumed even during an entry, unlike the other keys that type
  // nothing.
  EXPECT_FALSE(modal.OnKeyDown(VK_SHIFT));
  EXPECT_TRUE(modal.IsCapturingKey('A'));
  Type({'K'});
  modal.ReleaseOwner(&field);
  EXPECT_EQ(modal.GetOwner(), &field) << "a click on the owner keeps the entry";
  // The argument is what was clicked, not what gets the text: the commit goes to the current
  // owner, field.
  modal.ReleaseOwner(&other);
  EXPECT_EQ(field.text, "Lathek");
  EXPECT_EQ(modal.GetOwner(), nullptr);
  EXPECT_EQ(other.commits, 0);
}

// ---- relative mouse ----

class FakeMouse : public IDirectInputDevice8 {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are fixed because the object is a member of the fixture: releasing it must not
  // delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SetDataFormat(const DIDATAFORMAT*) override { return S_OK; }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return S_OK; }
  HRESULT SetProperty(int, const DIPROPHEADER*) override { return S_OK; }
  // Hands out the scripted results in order and succeeds once they run out. A test of a lasting
  // failure must therefore queue more failures than the code under test makes attempts.
  HRESULT Acquire() override {
    ++acquires;
    return acquireResults.empty() ? S_OK : Pop(acquireResults);
  }
  HRESULT Unacquire() override {
    ++unacquires;
    return S_OK;
  }
  // On entry inOut holds the room in data, on return the number of events written. Events that do
  // not fit stay queued for the next read.
  HRESULT GetDeviceData(DWORD, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD) override {
    if (failRead) {
      // Fails one read only and leaves the queued events in place, so recovery can be tested with
      // Acquire's results alone.
      failRead = false;
      *inOut = 0;
      return DIERR_INPUTLOST;
    }
    DWORD n = 0;
    while (n < *inOut && !events.empty()) {
      data[n++] = events.front();
      events.pop_front();
    }
    *inOut = n;
    return DI_OK;
  }
  // Queues one event for each axis that moved, and none for an axis with 0. A negative step is
  // carried as the bit pattern of an unsigned value, so the reader must turn it back into a signed
  // one.
  void Move(int32_t dx, int32_t dy) {
    if (dx) events.push_back({DIMOFS_X, static_cast<DWORD>(dx), 0, 0, 0});
    if (dy) events.push_back({DIMOFS_Y, static_cast<DWORD>(dy), 0, 0, 0});
  }
  // DirectInput marks a pressed button by the high bit, 0x80, of the data.
  void Button(int b, bool down) { events.push_back({static_cast<DWORD>(DIMOFS_BUTTON0 + b), down ? 0x80u : 0u, 0, 0, 0}); }

  std::deque<DIDEVICEOBJECTDATA> events;
  std::deque<HRESULT> acquireResults;
  bool failRead = false;
  int acquires = 0, unacquires = 0;

 private:
  // The queue must not be empty; Acquire checks that before calling.
  static HRESULT Pop(std::deque<HRESULT>& q) {
    HRESULT r = q.front();
    q.pop_front();
    return r;
  }
};

class RelativeMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state is shared by the whole process, so it is reset before the test and again in
    // TearDown.
    GetRelativeMouse() = SRelativeMouse();
    // Differs from gui.mousePos on purpose of the check: a cursor started from this point would
    // miss the expected 100, 200.
    GuiMousePos = POINT{-1, -1};
    // A left drag is under way in the receiver that holds the mouse.
    gui.mousePos = POINT{100, 200};
    gui.keys[VK_LBUTTON] = 1;
    gui.capture = &receiver;
    input.AttachMouseDevice(&mouse);
    // Comes last, because the capture needs the attached device and starts its cursor at the GUI's
    // mouse point, set above.
    input.BeginRelativeMouse();
  }
  void TearDown() override {
    input.AttachMouseDevice(nullptr);
    GetRelativeMouse() = SRelativeMouse();
  }
  POINT Cursor() const { return POINT{GetRelativeMouse().cursorX, GetRelativeMouse().cursorY}; }

  // What the receiver holding the mouse is sent.
  struct Receiver : CSMessageGenerator {
    bool MouseMove(POINT p) override {
      moves.push_back(p);
      return true;
    }
    bool MouseUp(POINT p) override {
      ups.push_back(p);
      return false;
    }
    std::vector<POINT> moves, ups;
  };
  Receiver receiver;
  CSWindowsGUI gui;
  FakeMouse mouse;
  CInputManager input;
  // Short names for the receiver's lists; they must stay declared after it.
  std::vector<POINT>& moves = receiver.moves;
  std::vector<POINT>& ups = receiver.ups;
};

TEST_F(RelativeMouseTest, SmallStepsMoveTheCursorFromTheGuiPoint) {
  EXPECT_TRUE(input.IsAcquired());
  mouse.Move(3, -4);
  mouse.Move(2, 0);
  EXPECT_TRUE(input.PollMouse());
  // The three queued events give a single move with their sum: 100 + 3 + 2 = 105 and 200 - 4 =
  // 196.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(gui.keys[VK_LBUTTON], 1) << "moves carry the left button";
  EXPECT_EQ(moves[0].x, 105);
  EXPECT_EQ(moves[0].y, 196);
  EXPECT_FALSE(GetRelativeMouse().jumpSeen);
}

TEST_F(RelativeMouseTest, AJumpIsDroppedAndLaterStepsAreDampedUntilTheyFit) {
  // Each row: the step, the cursor movement it gives, the damping after it.
  struct Step {
    int32_t dx;
    int32_t moved;
    float damping;
  };
  // Damping starts at 1 and carries over from row to row, so the order matters. Each step is
  // scaled by it before being held against the limit of 32. The last row's growth is 0.2625 x 1.05
  // = 0.275625.
  const Step steps[] = {
      {40, 0, 0.5f},      // longer than 32: jump, dropped, damping halves
      {80, 0, 0.25f},     // 80 x 0.5 = 40 > 32: dropped again
      {40, 10, 0.2625f},  // 40 x 0.25 = 10 fits; damping grows by 5 %
      {4, 1, 0.275625f},  // 4 x 0.2625 truncates to 1
  };
  int32_t x = 100;
  for (const Step& s : steps) {
    mouse.Move(s.dx, 0);
    // One poll for each step, so the damping left by one step is what the next one meets.
    input.PollMouse();
    x += s.moved;
    EXPECT_EQ(Cursor().x, x) << "step " << s.dx;
    EXPECT_NEAR(GetRelativeMouse().damping, s.damping, 1e-6f) << "step " << s.dx;
  }
  // Stays set although the later steps fit again.
  EXPECT_TRUE(GetRelativeMouse().jumpSeen);
}

TEST_F(RelativeMouseTest, AReleaseEndsTheCaptureWithOneMouseUpAndIgnoresWhatFollows) {
  mouse.Button(0, true);
  mouse.Move(5, 0);
  mouse.Button(0, false);
  mouse.Move(7, 7);
  // All four events arrive in one read. The poll applies the 5, meets the release and stops, so
  // the 7, 7 behind it is lost; false tells that the capture has ended.
  EXPECT_FALSE(input.PollMouse());
  EXPECT_FALSE(input.IsAcquired());
  EXPECT_EQ(mouse.unacquires, 1);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 105) << "the motion before the release counts, the motion after does not";
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].x, 105);
  EXPECT_EQ(gui.capture, nullptr) << "the drag is over";
  // With no capture left, a further poll must not send a second mouse-up.
  EXPECT_FALSE(input.PollMouse());
  EXPECT_EQ(ups.size(), 1u);
}

TEST_F(RelativeMouseTest, ALostDeviceIsAcquiredAgainUntilItAnswers) {
  mouse.failRead = true;
  mouse.acquireResults = {DIERR_INPUTLOST, DIERR_INPUTLOST, S_OK};
  // Taken as a starting point because beginning the capture in SetUp may already have acquired the
  // device.
  const int before = mouse.acquires;
  // The capture survives: the third attempt succeeds, and the poll answers true though it has no
  // motion to pass on.
  EXPECT_TRUE(input.PollMouse());
  EXPECT_EQ(mouse.acquires - before, 3);
  EXPECT_TRUE(moves.empty());
}

TEST_F(RelativeMouseTest, ADeviceThatStaysLostEndsTheCaptureInsteadOfRetryingForEver) {
  mouse.failRead = true;
  // Far more failures than attempts allowed, since the fake succeeds once its list is empty.
  mouse.acquireResults.assign(1000, DIERR_INPUTLOST);
  const int before = mouse.acquires;
  EXPECT_FALSE(input.PollMouse());
  EXPECT_EQ(mouse.acquires - before, CInputManager::kAcquireAttempts);
  EXPECT_FALSE(input.IsAcquired());
  ASSERT_EQ(ups.size(), 1u) << "the drag ends as on a release";
  EXPECT_EQ(ups[0].x, 100) << "at the point the drag had reached";
  // Nothing more is tried until a new capture starts.
  EXPECT_FALSE(input.PollMouse());
  EXPECT_EQ(mouse.acquires - before, CInputManager::kAcquireAttempts);
}

TEST_F(RelativeMouseTest, GainingTheFocusEndsACapture) {
  input.OnFocus();
  EXPECT_FALSE(input.IsAcquired());
  ASSERT_EQ(ups.size(), 1u);
  // No motion was polled, so the mouse-up comes at the starting point.
  EXPECT_EQ(ups[0].x, 100);
  input.OnFocus();
  EXPECT_EQ(ups.size(), 1u) << "nothing to end the second time";
}

TEST(InputStateTest, KeyTableTakesCodesOneTo255) {
  CInputManager input;
  input.SetKeyDown('A');
  // Codes 0 and 300 lie outside the table and are ignored; they do not replace the last key
  // either, which stays 'A' below.
  input.SetKeyDown(0);
  input.SetKeyDown(300);
  EXPECT_TRUE(input.IsKeyDown('A'));
  EXPECT_EQ(input.lastKey, static_cast<UINT>('A'));
  input.SetKeyUp('A');
  EXPECT_FALSE(input.IsKeyDown('A'));
}

TEST(InputStateTest, CountUtf8CharsCountsCodePointsAndStopsAtACutSequence) {
  EXPECT_EQ(CountUtf8Chars("abc", 3), 3);
  // C3 A9 is one two-byte character, so four bytes count as three.
  EXPECT_EQ(CountUtf8Chars("a\xC3\xA9z", 4), 3);
  // E2 opens a three-byte sequence but only two bytes are left, so counting stops after the "a".
  EXPECT_EQ(CountUtf8Chars("a\xE2\x82", 3), 1);
  EXPECT_EQ(CountUtf8Chars("", 0), 0);
}

}  // namespace
