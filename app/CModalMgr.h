// Modal text entry: one GUI element at a time captures the typed keys to
// edit a short text (an object or file name).
#pragma once
#include <string>

#include "platform/win32/win32.h"

// What an element that edits a text offers the entry.
class IModalTextOwner {
 public:
  virtual ~IModalTextOwner() = default;
  virtual void CommitText(const std::string& text) = 0;
  virtual std::string GetText() = 0;
  // The text an entry starts from: what is shown, unless the element shows
  // more than the value it edits.
  virtual std::string GetEditText() { return GetText(); }
};

class CModalMgr {
 public:
  // The first manager made is the published one.
  CModalMgr();
  ~CModalMgr();
  CModalMgr(const CModalMgr&) = delete;
  CModalMgr& operator=(const CModalMgr&) = delete;

  void BeginTextEntry(IModalTextOwner* owner);
  void ReleaseOwner(IModalTextOwner* element);
  // An owner that goes away ends its entry; nothing is committed.
  void ForgetOwner(IModalTextOwner* owner) {
    if (m_owner == owner) m_owner = nullptr;
  }
  bool IsCapturingKey(UINT key) const;
  // True when the key was consumed.
  bool OnKeyDown(UINT key);
  // Shift state of the GUI input router, used by OnKeyDown.
  bool ShiftDown() const;

  IModalTextOwner* GetOwner() const { return m_owner; }
  const std::string& GetText() const { return m_text; }
  bool IsFresh() const { return m_fresh; }

 private:
  void Redraw();

  IModalTextOwner* m_owner = nullptr;
  std::string m_text;
  bool m_fresh = false;
};

CModalMgr* GetModalMgr();

// The character a key gives in typed text, or 0 for keys that give none
// (function keys, editing and navigation keys, modifiers).
char VirtualKeyToChar(UINT key, bool shift);
