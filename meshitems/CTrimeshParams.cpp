/*
 * Runs a modal dialog that edits mesh settings held in public members. The constructor registers
 * the control table, DoDataExchange moves values between controls and members, and OnCommand
 * routes clicks and edits to handlers through a table. The file path handlers write their members
 * while the dialog is still open, so OnInitDialog takes a snapshot first and OnCancel puts it
 * back. A browse button only fills its edit; the change notification that follows does the rest.
 */
#include "meshitems/CTrimeshParams.h"

#include <string>

#include "app/CTextureLibrary.h"
#include "platform/mfc/CFileDialog.h"

namespace {

using K = DialogControlKind;

// The numeric ids here must equal the IDC_ constants in the class, which the exchange and the
// handlers use: 1031, for example, is IDC_NAME. Changing one side alone disconnects the control.
const DialogTemplate kMeshProperties = {
    "Mesh Properties",
    278,
    279,
    "MS Sans Serif",
    8,
    {
        {K::Label, IDC_STATIC, "Name", 34, 11, 20, 11},
        {K::Edit, 1031, nullptr, 69, 10, 150, 12},
        {K::Label, IDC_STATIC, "Resolution:", 22, 42, 42, 8},
        {K::Edit, 1013, nullptr, 68, 41, 59, 12},
        {K::GroupBox, IDC_STATIC, "Surface Material and Lighting", 7, 64, 266, 77},
        {K::Button, 1030, "Base Light...", 12, 76, 51, 11},
        {K::Edit, 1018, nullptr, 69, 76, 199, 12},
        {K::Button, 1025, "Highlight...", 12, 89, 51, 11},
        {K::Edit, 1019, nullptr, 69, 89, 199, 12},
        {K::Button, 1027, "Detail Map...", 12, 102, 51, 11},
        {K::Edit, 1021, nullptr, 69, 102, 199, 12},
        {K::CheckBox, 1035, "Fog?", 13, 123, 30, 11},
        {K::CheckBox, 1036, "Glow?", 49, 123, 40, 11},
        {K::CheckBox, 1037, "Double Sided?", 90, 123, 64, 11},
        {K::Button, 1026, "Image Map...", 12, 147, 51, 11},
        {K::Edit, 1020, nullptr, 69, 146, 199, 12},
        {K::Button, 1038, "Bump Map...", 12, 161, 51, 11},
        {K::Edit, 1023, nullptr, 69, 160, 199, 12},
        {K::GroupBox, IDC_STATIC, "3D Vorla Detail Map", 7, 182, 266, 73},
        {K::CheckBox, 1032, "Enable Vorla Detail Map", 11, 192, 94, 11},
        {K::Button, 1028, "Vorla Map...", 12, 209, 51, 11},
        {K::Edit, 1022, nullptr, 69, 208, 199, 12},
        {K::Label, 1033, "Displacement Distance", 11, 229, 76, 10},
        {K::Edit, 1017, nullptr, 88, 227, 37, 12},
        {K::Label, 1034, "Smoothing Strength", 165, 229, 63, 10},
        {K::Edit, 1014, nullptr, 231, 227, 37, 12},
        {K::CheckBox, 1029, "Inflate?", 12, 241, 40, 11},
        {K::DefaultButton, IDOK, "OK", 160, 258, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 218, 258, 50, 14},
    },
};

// Longest text accepted, in characters; it limits the mesh name as well as the file paths.
constexpr int kMaxPath = 512;

}  // namespace

// The table is registered by address under IDD, so it has to outlive the dialog; as a namespace
// constant it does.
CTrimeshParams::CTrimeshParams(CWnd* parent) : CDialog(IDD, parent) {
  RegisterDialogTemplate(IDD, &kMeshProperties);
}

// The same calls run in both directions: members to controls when the dialog opens, controls to
// members on OK. Each DDV check must directly follow the DDX call for its field, because a failed
// check returns the focus to the control exchanged last. A failure also ends the exchange there,
// with earlier members already written.
void CTrimeshParams::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_BROWSE_BASE_LIGHT, m_BaseLightButton);
  DDX_Control(dx, IDC_BROWSE_VORLA_MAP, m_VorlaMapButton);
  DDX_Control(dx, IDC_BROWSE_DETAIL_MAP, m_DetailMapButton);
  DDX_Control(dx, IDC_BROWSE_HIGHLIGHT, m_HighlightButton);
  DDX_Control(dx, IDC_BROWSE_IMAGE_MAP, m_ImageMapButton);
  DDX_Text(dx, IDC_RESOLUTION, m_Resolution);
  DDV_MinMaxUInt(dx, m_Resolution, 4, 1024);
  DDX_Text(dx, IDC_DISPLACEMENT, m_Displacement);
  DDV_MinMaxFloat(dx, m_Displacement, -10.f, 10.f);
  DDX_Text(dx, IDC_SMOOTHING, m_Smoothing);
  DDV_MinMaxFloat(dx, m_Smoothing, -1.f, 1.f);
  DDX_Text(dx, IDC_NAME, m_Name);
  DDV_MaxChars(dx, m_Name, kMaxPath);
  DDX_Text(dx, IDC_IMAGE_MAP, m_ImageMap);
  DDV_MaxChars(dx, m_ImageMap, kMaxPath);
  DDX_Text(dx, IDC_HIGHLIGHT, m_Highlight);
  DDV_MaxChars(dx, m_Highlight, kMaxPath);
  DDX_Text(dx, IDC_DETAIL_MAP, m_DetailMap);
  DDV_MaxChars(dx, m_DetailMap, kMaxPath);
  DDX_Text(dx, IDC_VORLA_MAP, m_VorlaMap);
  DDV_MaxChars(dx, m_VorlaMap, kMaxPath);
  DDX_Text(dx, IDC_BASE_LIGHT, m_BaseLight);
  DDV_MaxChars(dx, m_BaseLight, kMaxPath);
  DDX_Check(dx, IDC_INFLATE, m_Inflate);
  DDX_Check(dx, IDC_ENABLE_VORLA_MAP, m_EnableVorlaMap);
  DDX_Check(dx, IDC_FOG, m_Fog);
  DDX_Check(dx, IDC_GLOW, m_Glow);
  DDX_Check(dx, IDC_DOUBLE_SIDED, m_DoubleSided);
  DDX_Text(dx, IDC_BUMP_MAP, m_BumpMap);
  DDV_MaxChars(dx, m_BumpMap, kMaxPath);
  // Comes after the check box exchange because it reads the control: on opening, the box must
  // already show m_EnableVorlaMap before the group is enabled or greyed.
  OnEnableVorlaDetailMap();
}

BOOL CTrimeshParams::OnInitDialog() {
  // Taken before the base call, which fills the edits from the members. Filling an edit can raise
  // a change notification whose handler rewrites the member, and the snapshot must hold the
  // caller's own values.
  m_Opened = Take();
  return CDialog::OnInitDialog();
}

// Also undoes a failed OK, where the exchange may have stored some fields before a later one was
// rejected.
void CTrimeshParams::OnCancel() {
  // The change handlers write members while the dialog is open.
  Put(m_Opened);
  CDialog::OnCancel();
}

// Finds the handler by control id and notification code together. The first match consumes the
// command; everything else, OK and Cancel included, goes on to the base class.
BOOL CTrimeshParams::OnCommand(int id, int notifyCode) {
  struct Entry {
    int id;
    int code;
    void (CTrimeshParams::*handler)();
  };
  static const Entry kMessageMap[] = {
      {IDC_BROWSE_BASE_LIGHT, BN_CLICKED, &CTrimeshParams::OnBrowseBaseLight},
      {IDC_BROWSE_HIGHLIGHT, BN_CLICKED, &CTrimeshParams::OnBrowseHighlight},
      {IDC_BROWSE_DETAIL_MAP, BN_CLICKED, &CTrimeshParams::OnBrowseDetailMap},
      {IDC_BROWSE_IMAGE_MAP, BN_CLICKED, &CTrimeshParams::OnBrowseImageMap},
      {IDC_BROWSE_BUMP_MAP, BN_CLICKED, &CTrimeshParams::OnBrowseBumpMap},
      {IDC_BROWSE_VORLA_MAP, BN_CLICKED, &CTrimeshParams::OnBrowseVorlaMap},
      {IDC_BASE_LIGHT, EN_CHANGE, &CTrimeshParams::OnChangeBaseLight},
      {IDC_HIGHLIGHT, EN_CHANGE, &CTrimeshParams::OnChangeHighlight},
      {IDC_DETAIL_MAP, EN_CHANGE, &CTrimeshParams::OnChangeDetailMap},
      {IDC_IMAGE_MAP, EN_CHANGE, &CTrimeshParams::OnChangeImageMap},
      {IDC_BUMP_MAP, EN_CHANGE, &CTrimeshParams::OnChangeBumpMap},
      {IDC_VORLA_MAP, EN_CHANGE, &CTrimeshParams::OnChangeVorlaMap},
      {IDC_ENABLE_VORLA_MAP, BN_CLICKED, &CTrimeshParams::OnEnableVorlaDetailMap},
  };
  for (const Entry& e : kMessageMap) {
    if (e.id != id || e.code != notifyCode) continue;
    (this->*e.handler)();
    return TRUE;
  }
  return CDialog::OnCommand(id, notifyCode);
}

void CTrimeshParams::OnEnableVorlaDetailMap() {
  // Asks the control and not m_EnableVorlaMap, which is updated only by an exchange, so that a
  // click takes effect at once.
  const BOOL enabled = IsDlgButtonChecked(IDC_ENABLE_VORLA_MAP) == BST_CHECKED;
  for (int id : {IDC_BROWSE_VORLA_MAP, IDC_INFLATE, IDC_DISPLACEMENT, IDC_VORLA_MAP, IDC_DISPLACEMENT_LABEL,
                 IDC_SMOOTHING_LABEL})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enabled);
}

void CTrimeshParams::BrowseMapFile(int editId) {
  // The current text becomes the dialog's initial file name. If the user cancels, the edit and its
  // member stay as they are.
  const CString current = GetDlgItemText(editId);
  CFileDialog dialog(TRUE, nullptr, current, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "All Files (*.*) |*.*|JPEG (*.jpg) |*.jpg|BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|DDS (*.dds) "
                     "|*.dds||",
                     nullptr);
  if (dialog.DoModal() != IDOK) return;
  // The edit's change handler makes the path relative.
  SetDlgItemText(editId, dialog.GetPathName());
}

void CTrimeshParams::FileEditChanged(int editId, CString& member) {
  // Only this edit is read and rewritten: another field may hold a value
  // being typed that does not validate yet, and rewriting every control
  // from the members would throw away what the user typed.
  std::string path = GetDlgItemText(editId).str();
  MakePathRelativeToBase(path);
  member = path;
  // Setting the text raises another change notification and re-enters this method. Writing only
  // when the path differs ends that after the text has settled, and leaves the caret alone while a
  // relative path is being typed.
  if (GetDlgItemText(editId).str() != path) SetDlgItemText(editId, path.c_str());
}

// The values are matched by position, so this order must follow the declaration of Values. Two
// swapped fields of the same type would still compile.
CTrimeshParams::Values CTrimeshParams::Take() const {
  return Values{m_Resolution, m_Displacement, m_Smoothing, m_Name,   m_ImageMap, m_Highlight,
                m_DetailMap,  m_VorlaMap,     m_BaseLight, m_BumpMap, m_Inflate,  m_EnableVorlaMap,
                m_Fog,        m_Glow,         m_DoubleSided};
}

// Writes members only, not controls. A new setting has to be added to Values, Take and here, or
// its change would survive Cancel.
void CTrimeshParams::Put(const Values& v) {
  m_Resolution = v.resolution;
  m_Displacement = v.displacement;
  m_Smoothing = v.smoothing;
  m_Name = v.name;
  m_ImageMap = v.imageMap;
  m_Highlight = v.highlight;
  m_DetailMap = v.detailMap;
  m_VorlaMap = v.vorlaMap;
  m_BaseLight = v.baseLight;
  m_BumpMap = v.bumpMap;
  m_Inflate = v.inflate;
  m_EnableVorlaMap = v.enableVorlaMap;
  m_Fog = v.fog;
  m_Glow = v.glow;
  m_DoubleSided = v.doubleSided;
}
