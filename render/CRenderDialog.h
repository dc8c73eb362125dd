// "Render Options": the shading and multi-sampling settings of a render.
#pragma once
#include <cstdint>

#include "platform/mfc/CDialog.h"

// Holds the dialog's values before and after it is shown; the defaults agree, 100 percent with
// factor 1.0 and 0 percent with 0.0.
class CRenderDialog : public CDialog {
 public:
  static constexpr UINT kTemplateId = 188;
  static constexpr int kAmbientOcclusionSlider = 1068;
  static constexpr int kBakedLightingSlider = 1069;
  static constexpr int kMaxSamplesEdit = 1047;
  static constexpr int kMaxSamplesLimit = 100000;

  explicit CRenderDialog(CWnd* parent = nullptr);

  int32_t ambientOcclusion = 100;  // percent
  int32_t bakedLighting = 0;       // percent
  int32_t maxSamples = 64;
  // Refreshed only when the dialog saves, so code that sets the percentages itself must set both
  // factors too.
  float ambientOcclusionFactor = 1.0f;
  float bakedLightingFactor = 0.0f;
  int32_t reserved[5] = {0, 0, 1, 1, 0};

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
};
