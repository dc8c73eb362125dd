#include "platform/mfc/CDialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

std::map<UINT, SDialogTemplate>& Templates() {
  static std::map<UINT, SDialogTemplate> templates;
  return templates;
}

// Thrown by CDataExchange::Fail, caught by UpdateData.
struct SDataExchangeFailed {};

// A whole decimal integer that fits 32 bits, white space around allowed.
bool ParseInt(const std::string& text, int& out) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  if (a == b) return false;
  const std::string s = text.substr(a, b - a);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size() || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

struct SGtkDialog {
  CDialog* dialog = nullptr;
  std::map<int, GtkWidget*> edits;
  std::map<int, GtkWidget*> sliders;
};

void CopyFromWidgets(SGtkDialog& g) {
  for (const auto& [id, w] : g.edits) g.dialog->SetDlgItemText(id, gtk_entry_get_text(GTK_ENTRY(w)));
  for (const auto& [id, w] : g.sliders)
    g.dialog->SetSliderPos(id, static_cast<int>(gtk_range_get_value(GTK_RANGE(w)) + 0.5));
}

void CopyToWidgets(SGtkDialog& g) {
  for (const auto& [id, w] : g.edits) gtk_entry_set_text(GTK_ENTRY(w), g.dialog->GetDlgItemText(id).GetString());
  for (const auto& [id, w] : g.sliders) {
    int lo = 0, hi = 100;
    g.dialog->GetSliderRange(id, lo, hi);
    gtk_range_set_range(GTK_RANGE(w), lo, std::max(hi, lo + 1));
    gtk_range_set_value(GTK_RANGE(w), g.dialog->GetSliderPos(id));
  }
}

}  // namespace

void RegisterDialogTemplate(UINT id, const SDialogTemplate& dialogTemplate) { Templates()[id] = dialogTemplate; }

const SDialogTemplate* FindDialogTemplate(UINT id) {
  const auto found = Templates().find(id);
  return found == Templates().end() ? nullptr : &found->second;
}

void CDataExchange::Fail() { throw SDataExchangeFailed{}; }

CDialog::CDialog(UINT templateId, void*) : m_nIDTemplate(templateId) {}

CDialog::~CDialog() = default;

const std::string& CDialog::GetCaption() const {
  static const std::string none;
  const SDialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
  return t ? t->caption : none;
}

CString CDialog::GetDlgItemText(int id) const {
  const auto found = m_text.find(id);
  return CString(found == m_text.end() ? "" : found->second.c_str());
}

void CDialog::SetSliderRange(int id, int minimum, int maximum) {
  m_range[id] = {minimum, maximum};
  SetSliderPos(id, GetSliderPos(id));
}

void CDialog::GetSliderRange(int id, int& minimum, int& maximum) const {
  const auto found = m_range.find(id);
  minimum = found == m_range.end() ? 0 : found->second.first;
  maximum = found == m_range.end() ? 100 : found->second.second;
}

// A slider keeps its position inside its range, as the common control does.
void CDialog::SetSliderPos(int id, int position) {
  int lo = 0, hi = 100;
  GetSliderRange(id, lo, hi);
  m_position[id] = std::clamp(position, lo, std::max(lo, hi));
}

int CDialog::GetSliderPos(int id) const {
  const auto found = m_position.find(id);
  return found == m_position.end() ? 0 : found->second;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const SDataExchangeFailed&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  m_result = result;
  m_ended = true;
}

INT_PTR CDialog::DoModal() {
  const SDialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
  if (!t) return -1;
  m_ended = false;
  m_result = IDCANCEL;
  OnInitDialog();
  if (IsNonInteractive() || !RunGtk(*t)) {
    // The default button (OK unless the template names another).
    int def = IDOK;
    for (const SDialogControl& c : t->controls)
      if (c.kind == SDialogControl::DefPushButton) def = c.id;
    if (def == IDOK) OnOK();
    if (!m_ended) OnCancel();
  }
  return m_result;
}

bool CDialog::RunGtk(const SDialogTemplate& t) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* dlg = gtk_dialog_new_with_buttons(t.caption.c_str(), nullptr, GTK_DIALOG_MODAL, nullptr, nullptr);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dlg));
  // Dialog units become pixels at twice their size; the template's layout
  // places every control.
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, t.width * 2, t.height * 2);
  gtk_container_add(GTK_CONTAINER(area), fixed);
  SGtkDialog g;
  g.dialog = this;
  for (const SDialogControl& c : t.controls) {
    GtkWidget* w = nullptr;
    switch (c.kind) {
      case SDialogControl::Static:
        w = gtk_label_new(c.text.c_str());
        gtk_label_set_xalign(GTK_LABEL(w), 0);
        break;
      case SDialogControl::GroupBox:
        w = gtk_frame_new(c.text.c_str());
        break;
      case SDialogControl::Edit:
        w = gtk_entry_new();
        g.edits[c.id] = w;
        break;
      case SDialogControl::Slider:
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), TRUE);
        gtk_scale_set_digits(GTK_SCALE(w), 0);
        g.sliders[c.id] = w;
        break;
      case SDialogControl::PushButton:
      case SDialogControl::DefPushButton:
        w = gtk_dialog_add_button(GTK_DIALOG(dlg), c.text.c_str(), c.id);
        if (c.kind == SDialogControl::DefPushButton) gtk_dialog_set_default_response(GTK_DIALOG(dlg), c.id);
        continue;  // buttons live in the dialog's own row
    }
    gtk_widget_set_size_request(w, c.width * 2, c.height * 2);
    gtk_fixed_put(GTK_FIXED(fixed), w, c.x * 2, c.y * 2);
  }
  CopyToWidgets(g);
  gtk_widget_show_all(dlg);
  while (!m_ended) {
    const int response = gtk_dialog_run(GTK_DIALOG(dlg));
    CopyFromWidgets(g);
    if (response == IDOK) OnOK();
    else OnCancel();
    // A failed check keeps the dialog open with what the user typed.
    if (!m_ended) CopyToWidgets(g);
  }
  gtk_widget_destroy(dlg);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  pDX->PrepareEditCtrl(id);
  CDialog* d = pDX->m_pDlgWnd;
  if (!pDX->m_bSaveAndValidate) {
    d->SetDlgItemText(id, std::to_string(value).c_str());
    return;
  }
  int parsed = 0;
  if (!ParseInt(d->GetDlgItemText(id).str(), parsed)) {
    AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  value = parsed;
}

void DDX_Slider(CDataExchange* pDX, int id, int& value) {
  pDX->PrepareCtrl(id);
  CDialog* d = pDX->m_pDlgWnd;
  if (pDX->m_bSaveAndValidate) value = d->GetSliderPos(id);
  else d->SetSliderPos(id, value);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum) {
  if (!pDX->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  const std::string text =
      "Please enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  pDX->Fail();
}
