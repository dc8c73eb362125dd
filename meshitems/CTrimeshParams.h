// "Mesh Properties": the settings of a textured mesh (name, resolution, the
// image files of its material and lighting, surface switches and a 3D detail
// map that displaces it). It only gathers values: the caller presets the
// members, runs it and reads them back after OK. Cancel leaves them as they
// were.
#pragma once
#include "platform/mfc/CDialog.h"

class CTrimeshParams : public CDialog {
 public:
  enum { IDD = 131 };
  // Control ids of the template.
  enum : int {
    IDC_RESOLUTION = 1013,
    IDC_SMOOTHING = 1014,
    IDC_DISPLACEMENT = 1017,
    IDC_BASE_LIGHT = 1018,
    IDC_HIGHLIGHT = 1019,
    IDC_IMAGE_MAP = 1020,
    IDC_DETAIL_MAP = 1021,
    IDC_VORLA_MAP = 1022,
    IDC_BUMP_MAP = 1023,
    IDC_BROWSE_HIGHLIGHT = 1025,
    IDC_BROWSE_IMAGE_MAP = 1026,
    IDC_BROWSE_DETAIL_MAP = 1027,
    IDC_BROWSE_VORLA_MAP = 1028,
    IDC_INFLATE = 1029,
    IDC_BROWSE_BASE_LIGHT = 1030,
    IDC_NAME = 1031,
    IDC_ENABLE_VORLA_MAP = 1032,
    IDC_DISPLACEMENT_LABEL = 1033,
    IDC_SMOOTHING_LABEL = 1034,
    IDC_FOG = 1035,
    IDC_GLOW = 1036,
    IDC_DOUBLE_SIDED = 1037,
    IDC_BROWSE_BUMP_MAP = 1038,
  };

  explicit CTrimeshParams(CWnd* parent = nullptr);

  BOOL OnCommand(int id, int notifyCode) override;

  void OnBrowseBaseLight() { BrowseMapFile(IDC_BASE_LIGHT); }
  void OnBrowseHighlight() { BrowseMapFile(IDC_HIGHLIGHT); }
  void OnBrowseDetailMap() { BrowseMapFile(IDC_DETAIL_MAP); }
  void OnBrowseImageMap() { BrowseMapFile(IDC_IMAGE_MAP); }
  void OnBrowseBumpMap() { BrowseMapFile(IDC_BUMP_MAP); }
  void OnBrowseVorlaMap() { BrowseMapFile(IDC_VORLA_MAP); }
  void OnChangeBaseLight() { FileEditChanged(IDC_BASE_LIGHT, m_BaseLight); }
  void OnChangeHighlight() { FileEditChanged(IDC_HIGHLIGHT, m_Highlight); }
  void OnChangeDetailMap() { FileEditChanged(IDC_DETAIL_MAP, m_DetailMap); }
  void OnChangeImageMap() { FileEditChanged(IDC_IMAGE_MAP, m_ImageMap); }
  void OnChangeBumpMap() { FileEditChanged(IDC_BUMP_MAP, m_BumpMap); }
  void OnChangeVorlaMap() { FileEditChanged(IDC_VORLA_MAP, m_VorlaMap); }
  // Enables the detail-map group when its check box is checked.
  void OnEnableVorlaDetailMap();
  // The open-file dialog, started at the edit's text, into the edit.
  void BrowseMapFile(int editId);

  UINT m_Resolution = 32;
  float m_Displacement = 0;
  float m_Smoothing = 0;
  CString m_Name;
  CString m_ImageMap;
  CString m_Highlight;
  CString m_DetailMap;
  CString m_VorlaMap;
  CString m_BaseLight;
  BOOL m_Inflate = FALSE;
  BOOL m_EnableVorlaMap = FALSE;
  BOOL m_Fog = FALSE;
  BOOL m_Glow = FALSE;
  BOOL m_DoubleSided = TRUE;
  CString m_BumpMap;

  CButton m_BaseLightButton;
  CButton m_VorlaMapButton;
  CButton m_DetailMapButton;
  CButton m_HighlightButton;
  CButton m_ImageMapButton;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

 private:
  struct Values {
    UINT resolution;
    float displacement, smoothing;
    CString name, imageMap, highlight, detailMap, vorlaMap, baseLight, bumpMap;
    BOOL inflate, enableVorlaMap, fog, glow, doubleSided;
  };
  Values Take() const;
  void Put(const Values& v);
  void FileEditChanged(int editId, CString& member);

  Values m_Opened{};
};
