/*
 * A fixed template, registered under IDD on construction, describes the box, and the data exchange
 * moves the typed line between the field and text.
 */
#include "gui/CEditTextDialog.h"

namespace {

using K = DialogControlKind;

const DialogTemplate kEditText = {
    "Edit text",
    214,
    58,
    "MS Sans Serif",
    8,
    {
        {K::Label, CEditTextDialog::kPromptId, "", 7, 7, 200, 9},
        {K::Edit, CEditTextDialog::kEditId, nullptr, 7, 18, 200, 12},
        {K::DefaultButton, IDOK, "OK", 103, 38, 50, 13},
        {K::Button, IDCANCEL, "Cancel", 155, 38, 50, 13},
    },
};

}  // namespace

CEditTextDialog::CEditTextDialog(CWnd* parent) : CDialog(IDD, parent) { RegisterDialogTemplate(IDD, &kEditText); }

void CEditTextDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kEditId, text);
  // Comes straight after DDX_Text because the check applies to the field exchanged last.
  DDV_MaxChars(dx, text, kMaxChars);
}

BOOL CEditTextDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The template leaves this label blank, so prompt is filled in at each opening.
  SetDlgItemText(kPromptId, prompt.GetString());
  return TRUE;
}
