/*
 * Lays out the render options dialog and moves its values between the controls and the members.
 * The control ids tie the template to the slider ranges and to the data exchange.
 */
#include "render/CRenderDialog.h"

namespace {

using K = DialogControlKind;

const DialogTemplate kRenderOptions = {
    "Render Options",
    186,
    130,
    "MS Sans Serif",
    8,
    {
        {K::GroupBox, IDC_STATIC, "Shade Params", 7, 7, 172, 62},
        {K::Label, IDC_STATIC, "Ambient Occlusion", 14, 20, 70, 10},
        {K::Slider, CRenderDialog::kAmbientOcclusionSlider, nullptr, 86, 18, 88, 14},
        {K::Label, IDC_STATIC, "Baked Lighting", 14, 44, 70, 10},
        {K::Slider, CRenderDialog::kBakedLightingSlider, nullptr, 86, 42, 88, 14},
        {K::GroupBox, IDC_STATIC, "Multi-Sampling", 7, 74, 172, 30},
        {K::Label, IDC_STATIC, "Max # Samples", 14, 88, 70, 10},
        {K::Edit, CRenderDialog::kMaxSamplesEdit, nullptr, 86, 86, 50, 12},
        {K::DefaultButton, IDOK, "OK", 70, 110, 50, 14},
        {K::Button, IDCANCEL, "Cancel", 129, 110, 50, 14},
    },
};

}  // namespace

CRenderDialog::CRenderDialog(CWnd* parent) : CDialog(kTemplateId, parent) {
  // The template has static storage, so the pointer stays valid for as long as the program runs.
  RegisterDialogTemplate(kTemplateId, &kRenderOptions);
}

BOOL CRenderDialog::OnInitDialog() {
  // The ranges are set before the base call, which in MFC loads the member values into the
  // controls.
  SetSliderRange(kAmbientOcclusionSlider, 0, 100);
  SetSliderRange(kBakedLightingSlider, 0, 100);
  return CDialog::OnInitDialog();
}

void CRenderDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Slider(dx, kAmbientOcclusionSlider, ambientOcclusion);
  DDX_Slider(dx, kBakedLightingSlider, bakedLighting);
  DDX_Text(dx, kMaxSamplesEdit, maxSamples);
  DDV_MinMaxInt(dx, maxSamples, 0, kMaxSamplesLimit);
  // The factors are derived only when the controls are read back: a slider at 75 gives 0.75.
  if (dx->m_bSaveAndValidate) {
    ambientOcclusionFactor = static_cast<float>(ambientOcclusion) * 0.01f;
    bakedLightingFactor = static_cast<float>(bakedLighting) * 0.01f;
  }
}
