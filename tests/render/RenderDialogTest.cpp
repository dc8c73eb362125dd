// The "Render Options" dialog: its defaults, the exchange between members
// and controls, the checks of what the user typed, and the answer it gives
// without a display.
#include <gtest/gtest.h>

#include "render/CRenderDialog.h"

namespace {

TEST(RenderDialogTest, DefaultsAndTemplate) {
  CRenderDialog d;
  EXPECT_EQ(d.ambientOcclusion, 100);
  EXPECT_EQ(d.bakedLighting, 0);
  EXPECT_EQ(d.maxSamples, 64);
  const int32_t words[5] = {0, 0, 1, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.reserved[i], words[i]);
  EXPECT_EQ(d.GetTemplateId(), 188u);
  EXPECT_EQ(d.GetCaption(), "Render Options");
  const SDialogTemplate* t = FindDialogTemplate(188);
  ASSERT_NE(t, nullptr);
  std::vector<std::string> groups;
  for (const SDialogControl& c : t->controls)
    if (c.kind == SDialogControl::GroupBox) groups.push_back(c.text);
  EXPECT_EQ(groups, (std::vector<std::string>{"Shade Params", "Multi-Sampling"}));
}

TEST(RenderDialogTest, ControlsShowTheMembersAndReadBack) {
  CRenderDialog d;
  d.ambientOcclusion = 40;
  d.bakedLighting = 75;
  d.maxSamples = 512;
  d.OnInitDialog();
  EXPECT_EQ(d.GetSliderPos(CRenderDialog::kAmbientOcclusionSlider), 40);
  EXPECT_EQ(d.GetSliderPos(CRenderDialog::kBakedLightingSlider), 75);
  EXPECT_EQ(std::string(d.GetDlgItemText(CRenderDialog::kMaxSamplesEdit)), "512");

  d.SetSliderPos(CRenderDialog::kAmbientOcclusionSlider, 25);
  d.SetSliderPos(CRenderDialog::kBakedLightingSlider, 250);  // the slider stops at 100
  d.SetDlgItemText(CRenderDialog::kMaxSamplesEdit, " 1000 ");
  ASSERT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.ambientOcclusion, 25);
  EXPECT_EQ(d.bakedLighting, 100);
  EXPECT_EQ(d.maxSamples, 1000);
  EXPECT_FLOAT_EQ(d.ambientOcclusionFactor, 0.25f);
  EXPECT_FLOAT_EQ(d.bakedLightingFactor, 1.0f);
}

TEST(RenderDialogTest, SampleCountIsCheckedBeforeItIsTaken) {
  struct Case {
    const char* text;
    bool ok;
    int32_t samples;
  };
  const Case cases[] = {
      {"0", true, 0},           {"100000", true, 100000}, {"100001", false, 64}, {"-1", false, 64},
      {"12abc", false, 64},     {"", false, 64},          {"99999999999", false, 64},
  };
  for (const Case& c : cases) {
    CRenderDialog d;
    d.OnInitDialog();
    d.SetDlgItemText(CRenderDialog::kMaxSamplesEdit, c.text);
    EXPECT_EQ(d.UpdateData(TRUE) != FALSE, c.ok) << c.text;
    if (c.ok) EXPECT_EQ(d.maxSamples, c.samples) << c.text;
  }
}

// Without a display the dialog presses OK: the members come back as they
// went in, and members that fail the checks cancel it.
TEST(RenderDialogTest, WithoutADisplayTheDefaultButtonAnswers) {
  ASSERT_TRUE(IsNonInteractive());
  CRenderDialog d;
  d.bakedLighting = 30;
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.bakedLighting, 30);
  EXPECT_FLOAT_EQ(d.bakedLightingFactor, 0.3f);
  EXPECT_FLOAT_EQ(d.ambientOcclusionFactor, 1.0f);

  CRenderDialog bad;
  bad.maxSamples = 200000;
  EXPECT_EQ(bad.DoModal(), IDCANCEL);
}

}  // namespace
