// "Inflate Image": the picture to inflate and how its mesh is built. One
// object lives for the whole run and is also the settings record that the
// inflation and the height meshing read; the next showing starts from the
// last accepted values.
#pragma once
#include "platform/mfc/CDialog.h"
#include "procedural/InflateSettings.h"

class CDialogInflate : public CDialog, public InflateSettings {
 public:
  enum { IDD = 190 };
  enum : int {
    IDC_IMAGE_PATH = 1020,
    IDC_IMAGE_BUTTON = 1026,
    IDC_QUAD_SIZE = 1052,
    IDC_MESH_SCALE_XY = 1053,
    IDC_QUALITY = 1054,
    IDC_MIRROR = 1056,
    IDC_PURE_QUAD = 1057,
    IDC_CLAMP = 1058,
    IDC_CLAMP_HEIGHT = 1059,
    IDC_MESH_SCALE_Z = 1060,
    IDC_SMOOTH = 1061,
    IDC_RELIEF = 1064,
    IDC_AUTO = 1065,
  };

  explicit CDialogInflate(CWnd* parent = nullptr);
  ~CDialogInflate() override;
  BOOL OnCommand(int id, int notifyCode) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

 private:
  void OnImage();
};

// The program's one inflate dialog.
CDialogInflate& GetInflateDialog();
