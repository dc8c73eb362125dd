/*
 * Runs dialogs from registered templates. The text, check state and slider position of each
 * control live in m_controls, and GTK widgets mirror them only while a window exists. DoModal
 * builds that state and then either shows a window or lets a queued driver or the default button
 * act on it, so OnInitDialog, OnCommand and the data exchange serve both ways. UpdateData moves
 * values in one direction per call, and a field that fails throws CUserException, which leaves the
 * dialog open. m_quiet is raised while code changes a widget, so that the signal handlers ignore
 * the change.
 */
#include "platform/mfc/CDialog.h"

#include <gtk/gtk.h>

#include "platform/win32/GtkModal.h"
#include "platform/win32/GtkStart.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

std::map<UINT, const DialogTemplate*>& Templates() {
  // Built at first use, so a registration made during static initialisation finds a live map
  // whatever the order of the source files.
  static std::map<UINT, const DialogTemplate*> templates;
  return templates;
}

std::deque<std::function<void(CDialog&)>>& Drivers() {
  static std::deque<std::function<void(CDialog&)>> drivers;
  return drivers;
}

// MFC writes floats with FLT_DIG significant digits.
std::string FloatText(float value) {
  char buffer[64];
  // Six significant digits hide the noise of the conversion to double: 0.1f shows as 0.1, not as
  // 0.100000001.
  std::snprintf(buffer, sizeof buffer, "%.*g", FLT_DIG, double(value));
  return buffer;
}

// Replaces the first occurrence of each marker. The search for %2 also covers the text put in for
// %1, which works because the callers pass numbers there.
std::string Replace(std::string text, const std::string& first, const std::string& second) {
  const size_t a = text.find("%1");
  if (a != std::string::npos) text.replace(a, 2, first);
  const size_t b = text.find("%2");
  if (b != std::string::npos) text.replace(b, 2, second);
  return text;
}

// Never returns, because Fail throws: the code after a failed field in DoDataExchange does not
// run. The message comes first, so the focus moves once it has been dismissed.
void ShowFailure(CDataExchange* dx, const std::string& message) {
  AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Digits between optional blanks, at most one sign before them (a minus
// only where negatives are allowed).
bool ParseInteger(const std::string& text, long long minimum, long long maximum, long long& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // A minus is consumed only if the range reaches below zero. For an unsigned field "-1" therefore
  // stops at the sign, has no digits and is refused.
  if (i < text.size() && (text[i] == '+' || (text[i] == '-' && minimum < 0))) negative = text[i++] == '-';
  const size_t start = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v never exceeds ten times this limit plus nine and cannot
    // overflow 64 bits, however long the text is.
    if (v > 0xFFFFFFFFll) return false;  // beyond every range asked for
    ++i;
  }
  if (i == start) return false;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return false;
  if (negative) v = -v;
  if (v < minimum || v > maximum) return false;
  // Written on success alone: a refused text leaves the caller's variable as it was.
  value = v;
  return true;
}

bool ParseUnsigned(const std::string& text, UINT& value) {
  long long v = 0;
  if (!ParseInteger(text, 0, 0xFFFFFFFFll, v)) return false;
  value = UINT(v);
  return true;
}

bool ParseInt(const std::string& text, int& value) {
  long long v = 0;
  if (!ParseInteger(text, INT32_MIN, INT32_MAX, v)) return false;
  value = int(v);
  return true;
}

bool ParseFloat(const std::string& text, float& value) {
  const char* begin = text.c_str();
  while (IsBlank(*begin)) ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  errno = 0;
  // strtod follows the decimal sign of the current C locale, as the printf in FloatText does, so a
  // number shown in a field can be read back.
  const double d = std::strtod(begin, &end);
  if (end == begin) return false;
  while (IsBlank(*end)) ++end;
  // Leftover text such as the x in "1.5x" is refused. The range is tested on the double, since
  // 1e39 fits there but not in a float.
  if (*end || errno == ERANGE || d > FLT_MAX || d < -FLT_MAX) return false;
  value = float(d);
  return true;
}

// Dialog units to pixels: GTK's controls are taller than the template's,
// so rows get more room than the Windows font's 13/8.
int PixelsX(int units) { return units * 2; }
// Multiplies before dividing to keep the fraction as long as possible: 14 units give 126 / 4 = 31
// pixels, while 9 / 4 taken first would give 28.
int PixelsY(int units) { return units * 9 / 4; }

}  // namespace

// Keeps the pointer and no copy, so the template must outlive its use by dialogs. Registering an
// id again replaces the earlier template.
void RegisterDialogTemplate(UINT id, const DialogTemplate* dialogTemplate) { Templates()[id] = dialogTemplate; }

const DialogTemplate* FindDialogTemplate(UINT id) {
  const auto found = Templates().find(id);
  return found == Templates().end() ? nullptr : found->second;
}

// ---- controls

BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_pOwner) return FALSE;
  // The control is looked up by id at each call, so a wrapper bound by DDX_Control holds no
  // pointer into m_controls that a rebuild could leave dangling.
  CDialog::Control* c = m_pOwner->Find(m_nID);
  if (!c) return FALSE;
  // Read before the change, because the result tells whether the control was disabled until now.
  const bool wasDisabled = !c->enabled;
  m_pOwner->SetControlEnabled(*c, enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  const CDialog::Control* c = m_pOwner ? m_pOwner->Find(m_nID) : nullptr;
  return c && c->enabled;
}

void CWnd::SetWindowText(const char* text) {
  if (m_pOwner) m_pOwner->SetDlgItemText(m_nID, text);
}

void CWnd::GetWindowText(CString& text) const {
  if (m_pOwner) m_pOwner->GetDlgItemText(m_nID, text);
}

// ---- data exchange

void CDataExchange::PrepareCtrl(int id) {
  // The DDV checks are given no control id and rely on this one, so each must directly follow the
  // DDX call of its field.
  m_idLastControl = id;
  m_bEditLastControl = FALSE;
}

void CDataExchange::PrepareEditCtrl(int id) {
  PrepareCtrl(id);
  m_bEditLastControl = TRUE;
}

void CDataExchange::Fail() {
  // As on Windows: the failing field gets the focus, an edit's text selected.
  CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl);
  // A dialog run without a window has no widget to focus; the exception alone then reports the
  // failure.
  if (control && control->m_hWnd) {
    gtk_widget_grab_focus(GTK_WIDGET(control->m_hWnd));
    if (m_bEditLastControl) gtk_editable_select_region(GTK_EDITABLE(control->m_hWnd), 0, -1);
  }
  throw CUserException();
}

// Does the same in both directions. The widget stays with the dialog's own entry, and the bound
// member reaches it through owner and id.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  dx->PrepareCtrl(id);
  control.m_pOwner = dx->m_pDlgWnd;
  control.m_nID = id;
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    // A text that differs from the present one also raises EN_CHANGE, so OnCommand can run while
    // later fields are not loaded yet.
    dx->m_pDlgWnd->SetDlgItemText(id, std::to_string(value).c_str());
    return;
  }
  if (!ParseUnsigned(dx->m_pDlgWnd->GetDlgItemText(id).str(), value))
    ShowFailure(dx, "Please enter a positive integer.");
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemText(id, std::to_string(value).c_str());
    return;
  }
  if (!ParseInt(dx->m_pDlgWnd->GetDlgItemText(id).str(), value)) ShowFailure(dx, "Please enter an integer.");
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemText(id, FloatText(value).c_str());
    return;
  }
  if (!ParseFloat(dx->m_pDlgWnd->GetDlgItemText(id).str(), value)) ShowFailure(dx, "Please enter a number.");
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate)
    dx->m_pDlgWnd->SetDlgItemText(id, value);
  else
    dx->m_pDlgWnd->GetDlgItemText(id, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = int(dx->m_pDlgWnd->IsDlgButtonChecked(id));
  else
    dx->m_pDlgWnd->CheckDlgButton(id, value ? BST_CHECKED : BST_UNCHECKED);
}

// The value is the position within the group, not an id: with buttons 100 to 102 and 101 checked
// it is 1. Saving gives -1 if none is checked, and loading -1 clears them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  const std::vector<int> ids = dx->m_pDlgWnd->RadioGroupIds(id);
  if (dx->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < ids.size(); ++i)
      if (dx->m_pDlgWnd->IsDlgButtonChecked(ids[i])) value = static_cast<int>(i);
    return;
  }
  for (size_t i = 0; i < ids.size(); ++i)
    dx->m_pDlgWnd->CheckDlgButton(ids[i], static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
}

// Loading clamps to the control's current range, so the range has to be set first: 300 loaded into
// a range of 0 to 100 is saved as 100.
void DDX_Slider(CDataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = dx->m_pDlgWnd->GetSliderPos(id);
  else
    dx->m_pDlgWnd->SetSliderPos(id, value);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  // Loading is never checked, so a member may start out of range; the bounds themselves are
  // allowed.
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  ShowFailure(dx, Replace("Please enter an integer between %1 and %2.", std::to_string(minimum),
                          std::to_string(maximum)));
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum) {
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  ShowFailure(dx, Replace("Please enter an integer between %1 and %2.", std::to_string(minimum),
                          std::to_string(maximum)));
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minimum, float maximum) {
  // Phrased as what is accepted, so that NaN, for which both comparisons are false, is reported as
  // a failure.
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  ShowFailure(dx, Replace("Please enter a number between %1 and %2.", FloatText(minimum), FloatText(maximum)));
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
  if (!dx->m_bSaveAndValidate) {
    // When loading, the limit is given to the control so that typing stops there; the length check
    // below belongs to saving.
    if (CDialog::Control* c = dx->m_pDlgWnd->Find(dx->m_idLastControl)) dx->m_pDlgWnd->SetControlLimit(*c, count);
    return;
  }
  if (value.GetLength() > count)
    ShowFailure(dx, Replace("Please enter no more than %1 characters.", std::to_string(count), ""));
}

// ---- the dialog

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {
  m_pOwner = this;
  m_nID = 0;
}

CDialog::~CDialog() = default;

// Each driver serves one DoModal, in the order queued, and stands in for the user even where a
// display exists.
void CDialog::QueueDriver(std::function<void(CDialog&)> driver) { Drivers().push_back(std::move(driver)); }

void CDialog::ClearQueuedDrivers() { Drivers().clear(); }

CDialog::Control* CDialog::Find(int id) {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : &found->second;
}

const CDialog::Control* CDialog::Find(int id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : &found->second;
}

void CDialog::BuildControls(const DialogTemplate& t) {
  // Each run starts afresh, so control state from an earlier run is gone. GTK's signal data and
  // the wrappers from GetDlgItem point into this map, so it must not be rebuilt while a window is
  // open.
  m_controls.clear();
  int radioGroup = 0;
  for (const DialogControlTemplate& def : t.controls) {
    // A RadioGroup entry opens a group named by its own id, and the Radio entries after it join
    // until the next one opens: 100, 101 and 102 all get group 100. Controls of other kinds in
    // between do not end the group.
    if (def.kind == DialogControlKind::RadioGroup) radioGroup = def.id;
    if (def.id == IDC_STATIC) continue;  // not addressable
    Control& c = m_controls[def.id];
    c.def = def;
    if (def.kind == DialogControlKind::RadioGroup || def.kind == DialogControlKind::Radio) c.group = radioGroup;
    // An edit starts empty even if its template has a text; its contents come from the data
    // exchange.
    c.text = def.kind == DialogControlKind::Edit ? "" : (def.text ? def.text : "");
    c.handle.m_pOwner = this;
    c.handle.m_nID = def.id;
  }
}

CWnd* CDialog::GetDlgItem(int id) {
  Control* c = Find(id);
  return c ? &c->handle : nullptr;
}

void CDialog::SetControlText(Control& c, const std::string& text, bool notify) {
  // Equal text stops here without a notification, which also ends the recursion when an EN_CHANGE
  // handler sets the text that is already there.
  if (c.text == text) return;
  c.text = text;
  if (c.handle.m_hWnd && c.def.kind == DialogControlKind::Edit) {
    // Setting the entry emits "changed". With m_quiet raised OnEditChanged ignores it, and the one
    // notification comes from the end of this method. It is a counter, so nested changes do not
    // lower it too early.
    ++m_quiet;
    GtkEntry* entry = GTK_ENTRY(c.handle.m_hWnd);
    // The cursor position is carried over, so a handler that rewrites the field during typing does
    // not throw the user to another place.
    const gint position = gtk_editable_get_position(GTK_EDITABLE(entry));
    gtk_entry_set_text(entry, text.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), position);
    --m_quiet;
  } else if (c.handle.m_hWnd && GTK_IS_BUTTON(c.handle.m_hWnd)) {
    gtk_button_set_label(GTK_BUTTON(c.handle.m_hWnd), text.c_str());
  } else if (c.handle.m_hWnd && GTK_IS_LABEL(c.handle.m_hWnd)) {
    gtk_label_set_text(GTK_LABEL(c.handle.m_hWnd), text.c_str());
  }
  if (notify && c.def.kind == DialogControlKind::Edit) OnCommand(c.def.id, EN_CHANGE);
}

void CDialog::SetControlEnabled(Control& c, bool enabled) {
  c.enabled = enabled;
  if (c.handle.m_hWnd) gtk_widget_set_sensitive(GTK_WIDGET(c.handle.m_hWnd), enabled);
}

void CDialog::SetControlLimit(Control& c, int limit) {
  // Kept here as well as in the widget because UserTypes applies it without a window. Zero means
  // no limit in both places.
  c.limit = limit;
  if (c.handle.m_hWnd && c.def.kind == DialogControlKind::Edit) gtk_entry_set_max_length(GTK_ENTRY(c.handle.m_hWnd), limit);
}

void CDialog::SetDlgItemText(int id, const char* text) {
  if (Control* c = Find(id)) SetControlText(*c, text ? text : "", true);
}

int CDialog::GetDlgItemText(int id, CString& text) const {
  const Control* c = Find(id);
  text = c ? c->text : std::string();
  return text.GetLength();
}

CString CDialog::GetDlgItemText(int id) const {
  CString text;
  GetDlgItemText(id, text);
  return text;
}

UINT CDialog::IsDlgButtonChecked(int id) const {
  const Control* c = Find(id);
  return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}

std::vector<int> CDialog::RadioGroupIds(int firstId) const {
  std::vector<int> ids;
  // Walks consecutive ids, so the buttons of a group must be numbered without gaps: with 100, 101
  // and 103 the walk ends after 101.
  for (int id = firstId;; ++id) {
    const Control* c = Find(id);
    if (!c || c->group != firstId) break;
    ids.push_back(id);
  }
  return ids;
}

void CDialog::CheckDlgButton(int id, UINT check) {
  Control* c = Find(id);
  if (!c) return;
  c->checked = check != BST_UNCHECKED;
  // Checking one radio button clears the others of its group.
  if (c->checked && c->group)
    for (auto& [otherId, other] : m_controls)
      if (otherId != id && other.group == c->group) other.checked = false;
  if (c->handle.m_hWnd && GTK_IS_TOGGLE_BUTTON(c->handle.m_hWnd)) {
    // GTK itself clears the other radio widgets of the group. Their signals are ignored here,
    // which is why the loop above has already cleared the stored state.
    ++m_quiet;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->handle.m_hWnd), c->checked);
    --m_quiet;
  }
}

int CDialog::GetEditLimit(int id) const {
  const Control* c = Find(id);
  return c ? c->limit : 0;
}

void CDialog::SetSliderRange(int id, int minimum, int maximum) {
  Control* c = Find(id);
  if (!c || c->def.kind != DialogControlKind::Slider) return;
  c->rangeMin = minimum;
  // A reversed range collapses to its minimum, since std::clamp requires ordered bounds.
  c->rangeMax = std::max(minimum, maximum);
  c->position = std::clamp(c->position, c->rangeMin, c->rangeMax);
  ShowSlider(*c);
}

void CDialog::GetSliderRange(int id, int& minimum, int& maximum) const {
  const Control* c = Find(id);
  minimum = c ? c->rangeMin : 0;
  maximum = c ? c->rangeMax : 0;
}

void CDialog::SetSliderPos(int id, int position) {
  Control* c = Find(id);
  if (!c || c->def.kind != DialogControlKind::Slider) return;
  c->position = std::clamp(position, c->rangeMin, c->rangeMax);
  ShowSlider(*c);
}

int CDialog::GetSliderPos(int id) const {
  const Control* c = Find(id);
  return c ? c->position : 0;
}

void CDialog::ShowSlider(Control& c) {
  if (!c.handle.m_hWnd) return;
  // Changing the range can move the widget's value and emit a signal before the position is set.
  // Unmuted, OnSlid would overwrite c.position with that interim value, which would then be shown.
  ++m_quiet;
  // A GTK range must not be empty.
  gtk_range_set_range(GTK_RANGE(c.handle.m_hWnd), c.rangeMin, std::max(c.rangeMax, c.rangeMin + 1));
  gtk_range_set_value(GTK_RANGE(c.handle.m_hWnd), c.position);
  --m_quiet;
}

// Stands in for typing when a driver runs the dialog: a disabled control ignores it, the limit
// cuts it, and a change raises EN_CHANGE.
void CDialog::UserTypes(int id, const char* text) {
  Control* c = Find(id);
  if (!c || !c->enabled || c->def.kind != DialogControlKind::Edit) return;
  std::string typed = text ? text : "";
  if (c->limit > 0 && int(typed.size()) > c->limit) typed.resize(size_t(c->limit));
  SetControlText(*c, typed, true);
}

void CDialog::UserClicks(int id) {
  Control* c = Find(id);
  if (!c || !c->enabled) return;
  // The state changes before the command goes out, so a handler that asks for it sees the result
  // of the click.
  if (c->def.kind == DialogControlKind::CheckBox) CheckDlgButton(id, c->checked ? BST_UNCHECKED : BST_CHECKED);
  if (c->group) CheckDlgButton(id, BST_CHECKED);
  OnCommand(id, BN_CLICKED);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

// Records the result and ends the loop, but leaves the window alone: RunGtk takes it down once
// gtk_main has returned.
void CDialog::EndDialog(int result) {
  m_result = result;
  m_nModalResult = result;
  m_ended = true;
  if (m_window && gtk_main_level() > 0) gtk_main_quit();
}

BOOL CDialog::OnInitDialog() {
  // Loads the members into the controls. An override has to set slider ranges before it calls
  // this, or the positions are clamped to the old range.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed check has already shown its message and moved the focus, so staying open is all that
  // is left to do.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(int id, int notifyCode) {
  // Edit changes arrive here too; only clicks can lead to OK or Cancel.
  if (notifyCode != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

INT_PTR CDialog::DoModal() {
  CountQuestionAsked();
  const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
  // An unregistered template ends the call before any dialog state is touched.
  if (!t) return -1;
  BuildControls(*t);
  m_open = true;
  m_ended = false;
  // Cancel is the result unless EndDialog sets another.
  m_result = IDCANCEL;
  m_nModalResult = -1;
  INT_PTR result;
  const bool queued = !Drivers().empty();
  // The order matters: GTK is started only when no driver waits and asking is allowed. If it
  // cannot start, the dialog continues on the path without a window.
  if (!queued && !IsNonInteractive() && GtkInitKeepingLocale()) {
    result = RunGtk(*t);
  } else {
    OnInitDialog();
    if (queued) {
      const std::function<void(CDialog&)> driver = std::move(Drivers().front());
      // Removed before it runs, so that a dialog opened by the driver takes the next one instead
      // of this one again.
      Drivers().pop_front();
      driver(*this);
      // A driver that returns without ending the dialog counts as having cancelled it.
      if (!m_ended) OnCancel();
    } else {
      // Nobody to ask: the default button answers.
      std::fprintf(stderr, "%s dialog: no answer given, OK\n", t->caption);
      OnCommand(IDOK, BN_CLICKED);
      // OK leaves the dialog open when a value does not validate. With nobody to correct it, the
      // cancel lets DoModal return.
      if (!m_ended) {
        std::fprintf(stderr, "%s dialog: its values do not validate, cancelled\n", t->caption);
        OnCommand(IDCANCEL, BN_CLICKED);
      }
    }
    result = m_result;
  }
  m_open = false;
  // Only the widget handles are dropped; texts, checks and positions stay readable after DoModal.
  for (auto& [id, c] : m_controls) c.handle.m_hWnd = nullptr;
  return result;
}

void CDialog::OnEditChanged(void* widget, void* data) {
  auto* c = static_cast<Control*>(data);
  CDialog* dialog = c->handle.m_pOwner;
  if (dialog->m_quiet) return;
  // The entry already shows this text, so it is copied straight into the state; SetControlText
  // would write it back into the widget.
  c->text = gtk_entry_get_text(GTK_ENTRY(widget));
  dialog->OnCommand(c->def.id, EN_CHANGE);
}

void CDialog::OnToggled(void* widget, void* data) {
  auto* c = static_cast<Control*>(data);
  CDialog* dialog = c->handle.m_pOwner;
  if (dialog->m_quiet) return;
  // Changing a radio choice toggles two buttons. Both store their new state, but only the one that
  // was set goes on to report a click.
  c->checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
  // A radio button being cleared is not a click.
  if (c->group && !c->checked) return;
  dialog->OnCommand(c->def.id, BN_CLICKED);
}

void CDialog::OnSlid(void* widget, void* data) {
  auto* c = static_cast<Control*>(data);
  if (c->handle.m_pOwner->m_quiet) return;
  const long moved = std::lround(gtk_range_get_value(GTK_RANGE(widget)));
  // ShowSlider gives a single-value range one extra step, and the clamp takes it back: with a
  // range of 5 to 5, sliding to 6 still stores 5.
  c->position = std::clamp(int(moved), c->rangeMin, c->rangeMax);
}

void CDialog::OnClicked(void*, void* data) {
  auto* c = static_cast<Control*>(data);
  c->handle.m_pOwner->OnCommand(c->def.id, BN_CLICKED);
}

// Closing the window acts as Cancel. Returning TRUE keeps GTK from destroying the window while
// RunGtk still works with it.
int CDialog::OnDelete(void*, void*, void* data) {
  static_cast<CDialog*>(data)->OnCommand(IDCANCEL, BN_CLICKED);
  return TRUE;  // the dialog closes itself through EndDialog
}

INT_PTR CDialog::RunGtk(const DialogTemplate& t) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), t.caption);
  // The style sheet below is added for the whole screen, and this name in its selectors keeps it
  // from restyling other windows.
  gtk_widget_set_name(window, "vorla-dialog");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  // Template rows are tight: compact controls keep them apart.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "#vorla-dialog entry, #vorla-dialog button { min-height: 0; padding-top: 1px; padding-bottom: 1px;"
           " font-size: 9pt; }"
           "#vorla-dialog label, #vorla-dialog checkbutton, #vorla-dialog frame, #vorla-dialog scale {"
           " font-size: 9pt; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, PixelsX(t.cx), PixelsY(t.cy));
  gtk_container_add(GTK_CONTAINER(window), fixed);

  GtkWidget* defaultButton = nullptr;
  GtkWidget* lastRadio = nullptr;
  for (const DialogControlTemplate& def : t.controls) {
    GtkWidget* w = nullptr;
    // Static entries have no Control, so their widgets get a place in the layout but no handle and
    // no signals.
    Control* c = def.id == IDC_STATIC ? nullptr : Find(def.id);
    const char* text = def.text ? def.text : "";
    switch (def.kind) {
      case DialogControlKind::Label:
        w = gtk_label_new(text);
        gtk_label_set_xalign(GTK_LABEL(w), 0);
        break;
      case DialogControlKind::GroupBox:
        w = gtk_frame_new(text);
        break;
      case DialogControlKind::Edit:
        w = gtk_entry_new();
        // Enter in a field presses the window's default button, which is set after the loop.
        gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
        // Lowers the entry's own width request so that the template's width can apply.
        gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        break;
      case DialogControlKind::CheckBox:
        w = gtk_check_button_new_with_label(text);
        break;
      case DialogControlKind::RadioGroup:
        // The null group starts a new GTK group, and later Radio entries join it through
        // lastRadio, which matches the grouping of BuildControls.
        w = gtk_radio_button_new_with_label(nullptr, text);
        lastRadio = w;
        break;
      case DialogControlKind::Radio:
        w = lastRadio ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(lastRadio), text)
                      : gtk_radio_button_new_with_label(nullptr, text);
        lastRadio = w;
        break;
      case DialogControlKind::Slider:
        // This range is provisional for an addressable slider: ShowSlider replaces it with the
        // control's own below.
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), TRUE);
        gtk_scale_set_value_pos(GTK_SCALE(w), GTK_POS_RIGHT);
        gtk_scale_set_digits(GTK_SCALE(w), 0);
        break;
      case DialogControlKind::Button:
      case DialogControlKind::DefaultButton:
        w = gtk_button_new_with_label(text);
        if (def.kind == DialogControlKind::DefaultButton) defaultButton = w;
        break;
    }
    gtk_widget_set_size_request(w, PixelsX(def.cx), PixelsY(def.cy));
    gtk_fixed_put(GTK_FIXED(fixed), w, PixelsX(def.x), PixelsY(def.y));
    if (!c) continue;
    // Must come before ShowSlider, which does nothing for a control without a widget.
    c->handle.m_hWnd = w;
    if (def.kind == DialogControlKind::Edit) {
      // The initial state goes in before the signal is connected, so filling the window raises no
      // command.
      gtk_entry_set_text(GTK_ENTRY(w), c->text.c_str());
      g_signal_connect(w, "changed", G_CALLBACK(OnEditChanged), c);
    } else if (def.kind == DialogControlKind::CheckBox || def.kind == DialogControlKind::RadioGroup ||
               def.kind == DialogControlKind::Radio) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c->checked);
      g_signal_connect(w, "toggled", G_CALLBACK(OnToggled), c);
    } else if (def.kind == DialogControlKind::Slider) {
      ShowSlider(*c);
      g_signal_connect(w, "value-changed", G_CALLBACK(OnSlid), c);
    } else if (def.kind == DialogControlKind::Button || def.kind == DialogControlKind::DefaultButton) {
      g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), c);
    }
    gtk_widget_set_sensitive(w, c->enabled);
  }
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
  // Escape cancels, as the Cancel button does.
  g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer data) -> gboolean {
                     // FALSE passes other keys on to the focused control.
                     if (key->keyval != GDK_KEY_Escape) return FALSE;
                     static_cast<CDialog*>(data)->OnCommand(IDCANCEL, BN_CLICKED);
                     return TRUE;
                   }),
                   this);
  if (defaultButton) {
    // GTK expects a default widget to be marked as able to be one before the window takes it.
    gtk_widget_set_can_default(defaultButton, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), defaultButton);
  }
  m_window = window;
  // Runs once the widgets exist, so the loaded values, the text limits and the slider ranges reach
  // them.
  OnInitDialog();
  // OnInitDialog may already have ended the dialog; a loop entered now would have lost its call to
  // quit.
  if (!m_ended) {
    // A modal dialog takes the keyboard as soon as it is on screen: keys
    // typed for its fields must not reach the main window behind it, with
    // or without a window manager that hands the focus over.
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                       GdkWindow* gw = gtk_widget_get_window(w);
                       gtk_window_present_with_time(GTK_WINDOW(w), GDK_CURRENT_TIME);
                       // A window has a GdkWindow only once realised, hence the test here and
                       // before the grab.
                       if (gw) gdk_window_focus(gw, GDK_CURRENT_TIME);
                       GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w));
                       if (seat && gw)
                         gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr, nullptr, nullptr);
                       // What was typed between the click that opened it
                       // and now is the field's, not the window's behind.
                       HandTypeAheadToDialog(GTK_WINDOW(w));
                       return FALSE;
                     }),
                     nullptr);
    // Its controls show first, so that it is placed at its full size.
    gtk_widget_show_all(fixed);
    BeginModalWindow(GTK_WINDOW(window), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    // Releases the keyboard grab taken when the window was mapped, so that keys can reach other
    // windows again.
    if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window))) gdk_seat_ungrab(seat);
    gtk_widget_hide(window);
    while (gtk_events_pending()) gtk_main_iteration();
    EndModalWindow(GTK_WINDOW(window), nullptr);
  }
  // Cleared before the remaining events run, so that a late EndDialog cannot quit the loop of a
  // window further out.
  m_window = nullptr;
  // From here the dialog's methods work on the stored state alone and cannot reach the widgets
  // about to be destroyed.
  for (auto& [id, c] : m_controls) c.handle.m_hWnd = nullptr;
  // Done while the window still exists, since it tells the screen. Without the removal each run
  // would leave another provider behind.
  gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css));
  g_object_unref(css);
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
  return m_result;
}
