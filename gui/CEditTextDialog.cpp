#include "gui/CEditTextDialog.h"

namespace {

using K = DialogControlKind;

const DialogTemplate kEditText = {
    "Edit text",
    214,
    47,
    "MS Sans Serif",
    8,
    {
        {K::Edit, CEditTextDialog::kEditId, nullptr, 7, 7, 200, 12},
        {K::DefaultButton, IDOK, "OK", 103, 27, 50, 13},
        {K::Button, IDCANCEL, "Cancel", 155, 27, 50, 13},
    },
};

}  // namespace

CEditTextDialog::CEditTextDialog(CWnd* parent) : CDialog(IDD, parent) { RegisterDialogTemplate(IDD, &kEditText); }

void CEditTextDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kEditId, text);
  DDV_MaxChars(dx, text, kMaxChars);
}
