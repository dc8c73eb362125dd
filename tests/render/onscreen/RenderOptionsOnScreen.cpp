// "Render Options" shown through GTK on a virtual X display (xvfb-run): its
// sliders are scales that show the members, a drag moves the position the
// dialog reads back, and a sample count that fails its check keeps the
// dialog open.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "render/CRenderDialog.h"
#include "OnScreenDialog.h"

namespace {

using R = CRenderDialog;

class RenderOptionsOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VORLA_NONINTERACTIVE");
    CDialog::ClearQueuedDrivers();
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

}  // namespace

TEST_F(RenderOptionsOnScreen, ScalesShowTheMembersAndDragsAreTaken) {
  CRenderDialog dialog;
  dialog.ambientOcclusion = 40;
  dialog.bakedLighting = 75;
  const INT_PTR result = RunOnScreen(dialog, [](CRenderDialog& d) {
    GtkWidget* ao = Widget(d, R::kAmbientOcclusionSlider);
    GtkWidget* baked = Widget(d, R::kBakedLightingSlider);
    ASSERT_TRUE(GTK_IS_SCALE(ao));
    ASSERT_TRUE(GTK_IS_SCALE(baked));
    GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(ao));
    EXPECT_EQ(gtk_adjustment_get_lower(range), 0.0);
    EXPECT_EQ(gtk_adjustment_get_upper(range), 100.0);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(ao)), 40.0);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(baked)), 75.0);

    gtk_range_set_value(GTK_RANGE(ao), 62.4);  // a drag lands on whole steps
    EXPECT_EQ(d.GetSliderPos(R::kAmbientOcclusionSlider), 62);
    // The dialog moving a slider moves its scale.
    d.SetSliderPos(R::kBakedLightingSlider, 10);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(baked)), 10.0);
    gtk_button_clicked(GTK_BUTTON(Widget(d, IDOK)));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.ambientOcclusion, 62);
  EXPECT_EQ(dialog.bakedLighting, 10);
  EXPECT_FLOAT_EQ(dialog.ambientOcclusionFactor, 0.62f);
  EXPECT_FLOAT_EQ(dialog.bakedLightingFactor, 0.1f);
}

TEST_F(RenderOptionsOnScreen, AFailedSampleCountKeepsTheDialogOpen) {
  CRenderDialog dialog;
  const INT_PTR result = RunOnScreen(dialog, [](CRenderDialog& d) {
    GtkWidget* samples = Widget(d, R::kMaxSamplesEdit);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(samples)), "64");
    gtk_entry_set_text(GTK_ENTRY(samples), "100001");
    // The message box answers itself on standard error in place of a user.
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    testing::internal::CaptureStderr();
    gtk_button_clicked(GTK_BUTTON(Widget(d, IDOK)));
    const std::string told = testing::internal::GetCapturedStderr();
    unsetenv("VORLA_NONINTERACTIVE");
    EXPECT_NE(told.find("between 0 and 100000"), std::string::npos) << told;
    EXPECT_EQ(d.m_nModalResult, -1);  // still running
    EXPECT_TRUE(gtk_widget_is_focus(samples));
    gtk_entry_set_text(GTK_ENTRY(samples), "256");
    gtk_button_clicked(GTK_BUTTON(Widget(d, IDOK)));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.maxSamples, 256);
}
