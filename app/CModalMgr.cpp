/*
 * Edits a short text for the one GUI element that owns the entry. BeginTextEntry takes a copy of
 * the owner's text, OnKeyDown changes the copy, and CommitText hands it back on Return or when
 * ReleaseOwner names another element. A non-null m_owner is what marks an entry as running.
 */
#include "app/CModalMgr.h"

#include <cctype>

#include "app/AppServices.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Keys.h"

namespace {
CModalMgr* g_modalMgr = nullptr;

bool Accepted(char c) {
  // The character functions of the C library are undefined for negative values, which a plain char
  // can hold.
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '-' || c == '.' || c == '_';
}
}  // namespace

CModalMgr* GetModalMgr() { return g_modalMgr; }

CModalMgr::CModalMgr() {
  if (!g_modalMgr) g_modalMgr = this;
}

CModalMgr::~CModalMgr() {
  if (g_modalMgr == this) g_modalMgr = nullptr;
}

void CModalMgr::Redraw() {
  AppService::RequestRedraw(4);
  AppService::DrawFrame();
}

// A previous owner is replaced without a commit, so call ReleaseOwner first if its text must be
// kept.
void CModalMgr::BeginTextEntry(IModalTextOwner* owner) {
  m_owner = owner;
  m_text = owner ? owner->GetEditText() : std::string();
  Redraw();
  m_fresh = true;
}

// Passing the current owner keeps the entry open; passing null commits and ends it.
void CModalMgr::ReleaseOwner(IModalTextOwner* element) {
  if (!m_owner || element == m_owner) return;
  // Clicking elsewhere keeps what was typed.
  // The entry is over before the commit runs: what the commit shows (a
  // question, a frame drawn under it) sees the field as it now is.
  IModalTextOwner* owner = m_owner;
  m_owner = nullptr;
  owner->CommitText(m_text);
  Redraw();
}

bool CModalMgr::IsCapturingKey(UINT key) const { return m_owner && key != VK_SHIFT; }

bool CModalMgr::ShiftDown() const {
  const CSWindowsGUI* gui = GetWindowsGUI();
  return gui && gui->IsKeyDown(VK_SHIFT);
}

bool CModalMgr::OnKeyDown(UINT key) {
  if (key == VK_SHIFT) return false;
  if (!m_owner) {
    m_fresh = false;
    return false;
  }
  bool redraw = true;
  if (key == VK_BACK) {
    // Backspace as the first key clears the whole text: "Box1" becomes empty. After any other
    // consumed key it removes one character, so "Box1a" becomes "Box1".
    if (m_fresh) m_text.clear();
    else if (!m_text.empty()) m_text.pop_back();
  } else if (key == VK_RETURN) {
    IModalTextOwner* owner = m_owner;
    m_owner = nullptr;
    owner->CommitText(m_text);
  } else if (key == VK_ESCAPE) {
    m_owner = nullptr;
  } else {
    const char c = VirtualKeyToChar(key, ShiftDown());
    // Refused characters, such as a space, are still consumed but change nothing, so no redraw is
    // needed.
    if (c && Accepted(c)) m_text += c;
    else redraw = false;
  }
  m_fresh = false;
  if (redraw) Redraw();
  return true;
}

char VirtualKeyToChar(UINT key, bool shift) {
  if (key == VK_SPACE) return ' ';
  // Letter key codes equal the ASCII capitals: 65 gives 'A' with Shift and 65 - 65 + 97 = 97, 'a',
  // without.
  if (key >= 'A' && key <= 'Z') return static_cast<char>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  // The keypad types what its keys show, whatever Num Lock says.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char>('0' + (key - VK_NUMPAD0));
  switch (key) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_PLUS: return shift ? '=' : '+';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;  // function, editing, navigation and modifier keys type nothing
  }
}
