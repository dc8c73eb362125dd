// MFC's modal dialog over GTK 3: a dialog template (the resource), the
// controls as a model the dialog code reads and writes, dialog data exchange
// with validation, and command notifications from the controls. A slider
// (the trackbar common control) is shown as a GTK scale. Without a
// display, or with VORLA_NONINTERACTIVE=1, DoModal shows nothing: it runs a
// queued driver (tests, scripts) when there is one, else presses the default
// button, and prints what it did to standard error.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/win32.h"

#define IDC_STATIC (-1)
// Notification codes of buttons and edits.
#define BN_CLICKED 0
#define EN_CHANGE 0x0300
#define BST_UNCHECKED 0
#define BST_CHECKED 1

// A RadioGroup control starts a group of radio buttons; the Radio controls
// after it (ids counting up from it) belong to that group.
enum class DialogControlKind { Label, Edit, Button, DefaultButton, CheckBox, GroupBox, Slider, RadioGroup, Radio };

// One control of a template; position and size in dialog units.
struct DialogControlTemplate {
  DialogControlKind kind;
  int id;
  const char* text;
  int x, y, cx, cy;
};

struct DialogTemplate {
  const char* caption;
  int cx, cy;
  const char* fontName;
  int fontSize;
  std::vector<DialogControlTemplate> controls;
};

// The program's dialog resources by id.
void RegisterDialogTemplate(UINT id, const DialogTemplate* dialogTemplate);
const DialogTemplate* FindDialogTemplate(UINT id);

class CDialog;

// A control of a dialog as MFC's window object reaches it.
class CWnd {
 public:
  virtual ~CWnd() = default;
  // Answers whether the control was disabled before.
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  void SetWindowText(const char* text);
  void GetWindowText(CString& text) const;
  int GetDlgCtrlID() const { return m_nID; }

  CDialog* m_pOwner = nullptr;
  int m_nID = 0;
  // The control's GTK widget while the dialog is on screen, else null.
  HWND m_hWnd = nullptr;
};

class CButton : public CWnd {};

// Thrown by a failed exchange; UpdateData catches it.
class CUserException {};

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  void PrepareCtrl(int id);
  void PrepareEditCtrl(int id);
  // Ends the exchange at the last prepared control.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CDialog* m_pDlgWnd;
  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// A slider's position.
void DDX_Slider(CDataExchange* dx, int id, int& value);
// The index of the checked button of the radio group starting at `id` (-1 none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minimum, float maximum);
// Saving: fails above `count` characters; loading: limits the edit's length.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // IDOK or IDCANCEL (whatever EndDialog was given); -1 without a template.
  virtual INT_PTR DoModal();
  // FALSE when a field failed validation (its message was shown).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void EndDialog(int result);

  // Controls while the dialog is open; null for an id the template lacks.
  CWnd* GetDlgItem(int id);
  // Setting an edit's text to something new raises its EN_CHANGE.
  void SetDlgItemText(int id, const char* text);
  int GetDlgItemText(int id, CString& text) const;
  CString GetDlgItemText(int id) const;
  UINT IsDlgButtonChecked(int id) const;
  // The buttons of the radio group that starts at `firstId`, in order.
  std::vector<int> RadioGroupIds(int firstId) const;
  void CheckDlgButton(int id, UINT check);
  int GetEditLimit(int id) const;
  // A slider's range is 0..100 until set; its position stays inside it,
  // as the common control keeps it.
  void SetSliderRange(int id, int minimum, int maximum);
  void GetSliderRange(int id, int& minimum, int& maximum) const;
  void SetSliderPos(int id, int position);
  int GetSliderPos(int id) const;
  bool IsOpen() const { return m_open; }
  // The answer EndDialog was given; -1 while the dialog runs.
  int m_nModalResult = -1;

  // What the user does, for drivers: typing replaces the edit's text and
  // raises EN_CHANGE; a click toggles a check box and raises BN_CLICKED.
  void UserTypes(int id, const char* text);
  void UserClicks(int id);

  // The next DoModal of any dialog runs this in place of a user, without
  // showing anything; drivers are used in the order they were queued. A
  // dialog the driver leaves open is cancelled.
  static void QueueDriver(std::function<void(CDialog&)> driver);
  static void ClearQueuedDrivers();

  // The command notification of a control (MFC's message map).
  virtual BOOL OnCommand(int id, int notifyCode);

 protected:
  virtual void DoDataExchange(CDataExchange* dx) {}
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  struct Control {
    DialogControlTemplate def;
    std::string text;
    bool checked = false;
    bool enabled = true;
    int limit = 0;
    int position = 0, rangeMin = 0, rangeMax = 100;  // sliders
    int group = 0;                                    // radio buttons: the group's first id
    CWnd handle;
  };
  friend class CWnd;
  friend void DDX_Control(CDataExchange*, int, CWnd&);
  friend void DDV_MaxChars(CDataExchange*, const CString&, int);

  Control* Find(int id);
  const Control* Find(int id) const;
  void BuildControls(const DialogTemplate& t);
  void SetControlText(Control& c, const std::string& text, bool notify);
  void SetControlEnabled(Control& c, bool enabled);
  void SetControlLimit(Control& c, int limit);
  void ShowSlider(Control& c);
  INT_PTR RunGtk(const DialogTemplate& t);

  std::map<int, Control> m_controls;
  bool m_open = false;
  bool m_ended = false;
  int m_result = IDCANCEL;
  int m_quiet = 0;  // widget updates under way: their signals are ours
  void* m_window = nullptr;

  static void OnEditChanged(void* widget, void* data);
  static void OnToggled(void* widget, void* data);
  static void OnClicked(void* widget, void* data);
  static void OnSlid(void* widget, void* data);
  static int OnDelete(void* widget, void* event, void* data);
};
