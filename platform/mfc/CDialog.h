// MFC's modal dialog with dialog data exchange, over GTK 3. What a resource
// script holds on Windows (caption, controls and their ids) is a template
// registered here under the resource id. The dialog keeps every control's
// value itself, so data exchange and validation work the same with or
// without a window. Without a display, or with VORLA_NONINTERACTIVE=1,
// DoModal shows nothing and presses the default button: OK runs OnOK as a
// click would, and when its validation fails the dialog is cancelled.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/win32.h"

struct SDialogControl {
  enum Kind { Static, GroupBox, Edit, Slider, PushButton, DefPushButton };
  Kind kind = Static;
  int id = -1;  // -1 for labels and groups nobody reads
  std::string text;
  // Place in dialog units, as the resource script gives it.
  int x = 0, y = 0, width = 0, height = 0;
};

struct SDialogTemplate {
  std::string caption;
  int width = 0, height = 0;
  std::vector<SDialogControl> controls;
};

// A later registration of the same id replaces the earlier one.
void RegisterDialogTemplate(UINT id, const SDialogTemplate& dialogTemplate);
const SDialogTemplate* FindDialogTemplate(UINT id);

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  // Remembers the control the next checks are about.
  void PrepareCtrl(int id) { m_idLastControl = id; }
  void PrepareEditCtrl(int id) { m_idLastControl = id; }
  // Ends the exchange: UpdateData answers FALSE.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CDialog* m_pDlgWnd;
  int m_idLastControl = 0;
};

class CDialog {
 public:
  explicit CDialog(UINT templateId, void* parent = nullptr);
  virtual ~CDialog();

  // IDOK or IDCANCEL as the dialog ended; -1 when the template is unknown.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  // FALSE to fill the controls from the members, TRUE to read and validate
  // them back; FALSE when a check failed (the user has been told).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Control values.
  void SetDlgItemText(int id, const char* text) { m_text[id] = text ? text : ""; }
  CString GetDlgItemText(int id) const;
  void SetSliderRange(int id, int minimum, int maximum);
  void GetSliderRange(int id, int& minimum, int& maximum) const;
  void SetSliderPos(int id, int position);
  int GetSliderPos(int id) const;

  UINT GetTemplateId() const { return m_nIDTemplate; }
  const std::string& GetCaption() const;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);

  UINT m_nIDTemplate;

 private:
  bool RunGtk(const SDialogTemplate& t);

  std::map<int, std::string> m_text;
  std::map<int, int> m_position;
  std::map<int, std::pair<int, int>> m_range;
  int m_result = IDCANCEL;
  bool m_ended = false;
};

// Data exchange between a member and a control: edit text as a decimal
// integer, a slider's position. Reading text that is no integer tells the
// user and fails.
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Slider(CDataExchange* pDX, int id, int& value);
// On reading: a value outside min..max tells the user and fails.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum);
