/*
 * Ties the panel's radio buttons to the shared inflate settings: the current mode lives there
 * alone, so choosing one button deselects the others without any messages between them.
 */
#include "procedural/CSInflateRadioControl.h"

#include "gui/GuiDraw.h"
#include "platform/mfc/CFileDialog.h"
#include "procedural/ImageInflation.h"
#include "procedural/InflateSettings.h"

bool CSInflateRadioControl::IsCurrent() const { return GetInflateSettings().inflationMode == value; }

void CSInflateRadioControl::OnClick() { GetInflateSettings().inflationMode = value; }

void CSInflateRadioControl::Paint() {
  if (IsHidden()) return;
  const RECT r = GetScreenRect();
  GuiDraw::SkinCell((float)r.left, (float)r.top - 3.0f, 16, 16, IsCurrent() ? 2 : 1, 13, false);
}

void PickInflateImage() {
  InflateSettings& settings = GetInflateSettings();
  CFileDialog dialog(TRUE, nullptr, settings.imagePath.c_str(), OFN_FILEMUSTEXIST, "BMP (*.bmp) |*.bmp||");
  // Cancelling keeps the previous path; the inflation itself is not started here.
  if (dialog.DoModal() == IDOK) settings.imagePath = dialog.GetPathName().str();
}

int RunImageInflationFromPanel() { return RunImageInflation(); }
