// MFC's common file dialog over GTK 3's file chooser. Without a display, or
// with VORLA_NONINTERACTIVE=1, DoModal answers IDCANCEL unless an answer was
// queued with QueueAnswer (used by tests and the command line).
#pragma once
#include <string>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/win32.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_EXPLORER 0x00080000u

class CFileDialog {
 public:
  // `filter` is MFC's "Name |pattern;pattern|Name |pattern||" text.
  explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       void* parent = nullptr);

  // IDOK with a chosen path, else IDCANCEL.
  INT_PTR DoModal();

  CString GetPathName() const { return CString(m_path); }
  // The name after the last folder separator.
  CString GetFileName() const;
  // The extension without its dot, empty when there is none.
  CString GetFileExt() const;

  // The next DoModal of any file dialog answers IDOK with this path without
  // showing anything; answers are used in the order they were queued.
  static void QueueAnswer(const std::string& path);
  static void ClearQueuedAnswers();

  struct Filter {
    std::string name;
    std::vector<std::string> patterns;
  };
  // The filter text split into names and ';'-separated patterns.
  static std::vector<Filter> ParseFilter(const char* filter);
  // `path` with ".ext" added when its file name has no extension.
  static std::string WithDefaultExt(const std::string& path, const std::string& ext);
  // A pattern that matches names in any case ("*.vrl" takes "A.VRL").
  static std::string CaseFreePattern(const std::string& pattern);
  // The extension a pattern names ("*.obj" gives "obj"), empty for wildcards.
  static std::string PatternExtension(const std::string& pattern);
  // `name` with its extension replaced by (or given) `ext`.
  static std::string WithExtension(const std::string& name, const std::string& ext);

  BOOL m_bOpenFileDialog;
  DWORD m_flags;

 private:
  std::string m_defaultExt;
  std::string m_initialName;
  std::string m_filter;
  std::string m_path;

  bool RunGtk();
};
