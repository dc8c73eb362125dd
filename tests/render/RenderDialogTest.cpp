// The "Render Options" dialog: its defaults, the exchange between members
// and controls, the checks of what the user typed, and the answer it gives
// without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/CRenderDialog.h"

namespace {

class RenderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { CDialog::ClearQueuedDrivers(); }
  void TearDown() override { CDialog::ClearQueuedDrivers(); }
};

TEST_F(RenderDialogTest, DefaultsAndTemplate) {
  CRenderDialog d;
  EXPECT_EQ(d.ambientOcclusion, 100);
  EXPECT_EQ(d.bakedLighting, 0);
  EXPECT_EQ(d.maxSamples, 64);
  const int32_t words[5] = {0, 0, 1, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.reserved[i], words[i]);
  EXPECT_EQ(CRenderDialog::kTemplateId, 188u);
  const DialogTemplate* t = FindDialogTemplate(188);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->caption, "Render Options");
  std::vector<std::string> groups;
  for (const DialogControlTemplate& c : t->controls)
    if (c.kind == DialogControlKind::GroupBox) groups.push_back(c.text);
  EXPECT_EQ(groups, (std::vector<std::string>{"Shade Params", "Multi-Sampling"}));

  // The dialog opens on that template: its two sliders over 0..100.
  CDialog::QueueDriver([](CDialog& dialog) {
    for (int id : {CRenderDialog::kAmbientOcclusionSlider, CRenderDialog::kBakedLightingSlider}) {
      ASSERT_NE(dialog.GetDlgItem(id), nullptr) << id;
      int lo = -1, hi = -1;
      dialog.GetSliderRange(id, lo, hi);
      EXPECT_EQ(lo, 0) << id;
      EXPECT_EQ(hi, 100) << id;
    }
    dialog.UserClicks(IDCANCEL);
  });
  EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST_F(RenderDialogTest, ControlsShowTheMembersAndReadBack) {
  CRenderDialog d;
  d.ambientOcclusion = 40;
  d.bakedLighting = 75;
  d.maxSamples = 512;
  CDialog::QueueDriver([](CDialog& dialog) {
    EXPECT_EQ(dialog.GetSliderPos(CRenderDialog::kAmbientOcclusionSlider), 40);
    EXPECT_EQ(dialog.GetSliderPos(CRenderDialog::kBakedLightingSlider), 75);
    EXPECT_EQ(std::string(dialog.GetDlgItemText(CRenderDialog::kMaxSamplesEdit)), "512");

    dialog.SetSliderPos(CRenderDialog::kAmbientOcclusionSlider, 25);
    dialog.SetSliderPos(CRenderDialog::kBakedLightingSlider, 250);  // the slider stops at 100
    EXPECT_EQ(dialog.GetSliderPos(CRenderDialog::kBakedLightingSlider), 100);
    dialog.UserTypes(CRenderDialog::kMaxSamplesEdit, " 1000 ");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    dialog.UserClicks(IDOK);
  });
  ASSERT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.ambientOcclusion, 25);
  EXPECT_EQ(d.bakedLighting, 100);
  EXPECT_EQ(d.maxSamples, 1000);
  EXPECT_FLOAT_EQ(d.ambientOcclusionFactor, 0.25f);
  EXPECT_FLOAT_EQ(d.bakedLightingFactor, 1.0f);
}

TEST_F(RenderDialogTest, SampleCountIsCheckedBeforeItIsTaken) {
  struct Case {
    const char* text;
    bool ok;
    int32_t samples;
    const char* message;  // what the user is told when the check fails
  };
  const Case cases[] = {
      {"0", true, 0, ""},
      {"100000", true, 100000, ""},
      {"+7", true, 7, ""},
      {"100001", false, 64, "Please enter an integer between 0 and 100000."},
      {"-1", false, 64, "Please enter an integer between 0 and 100000."},
      {"12abc", false, 64, "Please enter an integer."},
      {"", false, 64, "Please enter an integer."},
      {"- 5", false, 64, "Please enter an integer."},
      {"99999999999", false, 64, "Please enter an integer."},
      {"2147483648", false, 64, "Please enter an integer."},  // beyond an int
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
    CRenderDialog d;
    CDialog::QueueDriver([&](CDialog& dialog) {
      dialog.UserTypes(CRenderDialog::kMaxSamplesEdit, c.text);
      dialog.UserClicks(IDOK);
    });
    testing::internal::CaptureStderr();
    const INT_PTR result = d.DoModal();
    const std::string err = testing::internal::GetCapturedStderr();
    // A failed check keeps the dialog open; the driver leaving it cancels it.
    EXPECT_EQ(result, c.ok ? IDOK : IDCANCEL);
    if (c.ok) {
      EXPECT_EQ(d.maxSamples, c.samples);
      EXPECT_TRUE(err.empty()) << err;
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
}

// Without a display the dialog presses OK: the members come back as they
// went in, and members that fail the checks cancel it.
TEST_F(RenderDialogTest, WithoutADisplayTheDefaultButtonAnswers) {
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
