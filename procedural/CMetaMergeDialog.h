// "Meta-Merge": the number of divisions and the target face count of a
// merge. The values stay in the object between showings.
#pragma once
#include "platform/mfc/CDialog.h"

class CMetaMergeDialog : public CDialog {
 public:
  enum { IDD = 189 };
  enum : int { IDC_TARGET_FACES = 1050, IDC_DIVISIONS = 1051 };
  explicit CMetaMergeDialog(CWnd* parent = nullptr);

  int divisions = 4;
  int targetFaces = 20000;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};
