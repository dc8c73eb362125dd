#include "render/CRenderDialog.h"

namespace {

void RegisterTemplate() {
  static const bool registered = [] {
    SDialogTemplate t;
    t.caption = "Render Options";
    t.width = 186;
    t.height = 130;
    using C = SDialogControl;
    t.controls = {
        {C::GroupBox, -1, "Shade Params", 7, 7, 172, 62},
        {C::Static, -1, "Ambient Occlusion", 14, 20, 70, 10},
        {C::Slider, CRenderDialog::kAmbientOcclusionSlider, "", 86, 18, 88, 14},
        {C::Static, -1, "Baked Lighting", 14, 44, 70, 10},
        {C::Slider, CRenderDialog::kBakedLightingSlider, "", 86, 42, 88, 14},
        {C::GroupBox, -1, "Multi-Sampling", 7, 74, 172, 30},
        {C::Static, -1, "Max # Samples", 14, 88, 70, 10},
        {C::Edit, CRenderDialog::kMaxSamplesEdit, "", 86, 86, 50, 12},
        {C::DefPushButton, IDOK, "OK", 70, 110, 50, 14},
        {C::PushButton, IDCANCEL, "Cancel", 129, 110, 50, 14},
    };
    RegisterDialogTemplate(CRenderDialog::kTemplateId, t);
    return true;
  }();
  (void)registered;
}

}  // namespace

CRenderDialog::CRenderDialog() : CDialog(kTemplateId) { RegisterTemplate(); }

BOOL CRenderDialog::OnInitDialog() {
  SetSliderRange(kAmbientOcclusionSlider, 0, 100);
  SetSliderRange(kBakedLightingSlider, 0, 100);
  return CDialog::OnInitDialog();
}

void CRenderDialog::DoDataExchange(CDataExchange* pDX) {
  DDX_Slider(pDX, kAmbientOcclusionSlider, ambientOcclusion);
  DDX_Slider(pDX, kBakedLightingSlider, bakedLighting);
  DDX_Text(pDX, kMaxSamplesEdit, maxSamples);
  DDV_MinMaxInt(pDX, maxSamples, 0, kMaxSamplesLimit);
  if (pDX->m_bSaveAndValidate) {
    ambientOcclusionFactor = static_cast<float>(ambientOcclusion) * 0.01f;
    bakedLightingFactor = static_cast<float>(bakedLighting) * 0.01f;
  }
}
