/*
 * Registers the dialog's layout from an in-memory template and exchanges its two integers with the
 * edit boxes through DoDataExchange.
 */
#include "procedural/CMetaMergeDialog.h"

namespace {

using K = DialogControlKind;
using D = CMetaMergeDialog;

const DialogTemplate kMetaMergeDialog = {
    "Meta-Merge",
    186,
    78,
    "MS Shell Dlg",
    8,
    {
        {K::Label, IDC_STATIC, "# Divisions        (1 - 8)", 7, 9, 100, 8},
        {K::Edit, D::IDC_DIVISIONS, nullptr, 112, 7, 60, 12},
        {K::Label, IDC_STATIC, "Target # Faces (1-120,000)", 7, 29, 100, 8},
        {K::Edit, D::IDC_TARGET_FACES, nullptr, 112, 27, 60, 12},
        {K::DefaultButton, IDOK, "OK", 68, 54, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 122, 54, 50, 14},
    },
};

}  // namespace

CMetaMergeDialog::CMetaMergeDialog(CWnd* parent) : CDialog(IDD, parent) {
  // The base class receives just the id, so the template has to be registered under it before the
  // dialog is shown.
  RegisterDialogTemplate(IDD, &kMetaMergeDialog);
}

void CMetaMergeDialog::DoDataExchange(CDataExchange* dx) {
  // Through copies: a refused entry leaves both values as they were.
  int d = divisions, t = targetFaces;
  DDX_Text(dx, IDC_DIVISIONS, d);
  DDV_MinMaxInt(dx, d, 1, 12);
  DDX_Text(dx, IDC_TARGET_FACES, t);
  DDV_MinMaxInt(dx, t, 6, 124000);
  // When the controls are being filled instead, the copies are simply dropped.
  if (dx->m_bSaveAndValidate) divisions = d, targetFaces = t;
}
