// The small modal box in which the user types an exact value: one line of
// text (at most 256 characters), OK and Cancel.
#pragma once
#include "platform/mfc/CDialog.h"

class CEditTextDialog : public CDialog {
 public:
  enum { IDD = 181 };
  static constexpr int kEditId = 1039;
  static constexpr int kPromptId = 1040;
  static constexpr int kMaxChars = 256;

  explicit CEditTextDialog(CWnd* parent = nullptr);

  // Written by the caller before DoModal, read back after IDOK.
  CString text;
  // The line above the field: what is being edited.
  CString prompt;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
};
