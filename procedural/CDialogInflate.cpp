/*
 * Runs the dialog that collects the settings for inflating an image and makes them reachable for
 * the rest of the program. The dialog is itself a settings record: constructing it publishes that
 * record, and destroying it withdraws it. Values travel between controls and record in
 * DoDataExchange, in both directions, and reach the record only when the whole exchange has
 * succeeded. Choosing a picture changes just the text of the path control.
 */
#include "procedural/CDialogInflate.h"

#include "foundation/HeightRelaxation.h"
#include "platform/mfc/CFileDialog.h"

namespace {

using K = DialogControlKind;
using D = CDialogInflate;

// Relief opens the radio group and Auto must directly follow it, since DDX_Radio numbers the
// buttons by their order here.
const DialogTemplate kInflateDialog = {
    "Inflate Image",
    270,
    218,
    "MS Shell Dlg",
    8,
    {
        {K::Button, D::IDC_IMAGE_BUTTON, "Image...", 7, 7, 50, 14},
        {K::Edit, D::IDC_IMAGE_PATH, nullptr, 62, 8, 201, 12},
        {K::Label, IDC_STATIC, "Quad Size (Pixels)", 7, 30, 90, 8},
        {K::Edit, D::IDC_QUAD_SIZE, nullptr, 100, 28, 40, 12},
        {K::Label, IDC_STATIC, "Mesh Scale (X,Y)", 7, 46, 90, 8},
        {K::Edit, D::IDC_MESH_SCALE_XY, nullptr, 100, 44, 40, 12},
        {K::Label, IDC_STATIC, "MeshScale (Z)", 7, 62, 90, 8},
        {K::Edit, D::IDC_MESH_SCALE_Z, nullptr, 100, 60, 40, 12},
        {K::Label, IDC_STATIC, "Quality (Steps)", 7, 78, 90, 8},
        {K::Edit, D::IDC_QUALITY, nullptr, 100, 76, 40, 12},
        {K::Label, IDC_STATIC, "100-1000 should work for most images", 146, 78, 120, 8},
        {K::CheckBox, D::IDC_SMOOTH, "Smooth - creates a rounded surface", 7, 94, 200, 10},
        {K::CheckBox, D::IDC_MIRROR, "Mirror To Make Back Faces", 7, 108, 200, 10},
        {K::CheckBox, D::IDC_PURE_QUAD, "Pure Quad Mesh", 7, 122, 200, 10},
        {K::CheckBox, D::IDC_CLAMP, "Clamp Height", 7, 136, 80, 10},
        {K::Label, IDC_STATIC, "Clamp Height (Pixels)", 100, 137, 80, 8},
        {K::Edit, D::IDC_CLAMP_HEIGHT, nullptr, 184, 135, 40, 12},
        {K::GroupBox, IDC_STATIC, "Inflation Mode", 7, 152, 256, 40},
        {K::RadioGroup, D::IDC_RELIEF, "Relief - Create heightmap using intensity", 13, 163, 240, 10},
        {K::Radio, D::IDC_AUTO, "Auto - Create 3D model from selected/white area of image", 13, 177, 246, 10},
        {K::DefaultButton, IDOK, "OK", 159, 197, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 213, 197, 50, 14},
    },
};

InflateSettings* g_published = nullptr;

}  // namespace

// Readers get the built-in defaults while no record is published, so the reference is valid either
// way, but it should not be kept across a publish.
InflateSettings& GetInflateSettings() {
  static InflateSettings defaults;
  return g_published ? *g_published : defaults;
}

void PublishInflateSettings(InflateSettings* settings) { g_published = settings; }

CDialogInflate::CDialogInflate(CWnd* parent) : CDialog(IDD, parent) {
  RegisterDialogTemplate(IDD, &kInflateDialog);
  PublishInflateSettings(this);
}

CDialogInflate::~CDialogInflate() {
  // Withdraws the record only if it is still this one; a record published later by another object
  // stays in force.
  if (&GetInflateSettings() == this) PublishInflateSettings(nullptr);
  FreeImageScratchBuffers();
}

// The first call constructs the dialog and so publishes its settings; until then
// GetInflateSettings answers with the defaults.
CDialogInflate& GetInflateDialog() {
  // Lives to the end of the process: the job's filters may still hold their
  // shared buffers while other static objects go.
  static CDialogInflate* dialog = new CDialogInflate();
  return *dialog;
}

void CDialogInflate::DoDataExchange(CDataExchange* dx) {
  // Exchanged through a copy: a refused entry leaves every setting as it was.
  InflateSettings v = *this;
  CString path(v.imagePath.c_str());
  DDX_Text(dx, IDC_IMAGE_PATH, path);
  DDX_Text(dx, IDC_QUAD_SIZE, v.quadSize);
  // The quad size divides the picture into cells and the search steps.
  if (dx->m_bSaveAndValidate && !(v.quadSize > 0)) {
    AfxMessageBox("The quad size must be greater than 0.", MB_OK | MB_ICONEXCLAMATION);
    // Fail leaves the exchange by an exception, so the copy back at the end is not reached.
    dx->Fail();
  }
  DDX_Text(dx, IDC_MESH_SCALE_XY, v.meshScaleXY);
  DDX_Text(dx, IDC_MESH_SCALE_Z, v.meshScaleZ);
  DDX_Text(dx, IDC_QUALITY, v.quality);
  if (dx->m_bSaveAndValidate && !(v.quality >= 0)) {
    AfxMessageBox("The quality must be 0 or more.", MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  DDX_Check(dx, IDC_SMOOTH, v.smooth);
  DDX_Check(dx, IDC_MIRROR, v.mirror);
  DDX_Check(dx, IDC_PURE_QUAD, v.pureQuad);
  DDX_Check(dx, IDC_CLAMP, v.clamp);
  DDX_Text(dx, IDC_CLAMP_HEIGHT, v.clampHeight);
  // The value is the zero-based place in the group: 0 for Relief, 1 for Auto.
  DDX_Radio(dx, IDC_RELIEF, v.inflationMode);
  if (dx->m_bSaveAndValidate) {
    v.imagePath = path.str();
    // The cast limits the assignment to the settings part, leaving the window part of the object
    // alone.
    static_cast<InflateSettings&>(*this) = v;
  }
}

BOOL CDialogInflate::OnInitDialog() { return CDialog::OnInitDialog(); }

BOOL CDialogInflate::OnCommand(int id, int notifyCode) {
  if (id == IDC_IMAGE_BUTTON && notifyCode == BN_CLICKED) {
    OnImage();
    return TRUE;
  }
  return CDialog::OnCommand(id, notifyCode);
}

void CDialogInflate::OnImage() {
  const CString current = GetDlgItemText(IDC_IMAGE_PATH);
  CFileDialog dialog(TRUE, nullptr, current, OFN_FILEMUSTEXIST, "BMP (*.bmp) |*.bmp||");
  // Only the control changes here; the stored path follows when the dialog is accepted, so Cancel
  // drops the choice.
  if (dialog.DoModal() == IDOK) SetDlgItemText(IDC_IMAGE_PATH, dialog.GetPathName());
}
