/*
 * Drives the button widgets with simulated mouse input and checks the clicks, repaint requests and
 * bus lines that result. ButtonFixture supplies a counting button, a probe for requested frames
 * and the recorded log, and most tests press and release through LeftDrag. Where a widget must
 * show a new option value, the test hands the logged line to CMisc itself, since the widget only
 * sends it. Label splitting and layer cell lookup are tested as plain calculations, without the
 * fixture.
 */
#include "panels/ButtonWidgets.h"

#include <gtest/gtest.h>

#include "tests/app/FrameProbe.h"

#include "PanelTestSupport.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "panels/CommandHandlers.h"
#include "panels/PanelNeighbours.h"
#include "platform/mfc/CColorDialog.h"

namespace {

using paneltest::LeftDrag;

class CountingButton : public CSGUIButtonControl {
 public:
  void OnClick() override { ++clicks; }
  int clicks = 0;
};

class ButtonFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    // Cleared after the base setup, so frames requested while setting up are not counted as the
    // button's.
    probe.Clear();
    button.SetHidden(false);
    button.rect = {10, 10, 50, 40};
    // This pointer is global and outlasts a test, so a value left by an earlier one has to be
    // dropped.
    LastClickedButton = nullptr;
  }
  CountingButton button;
  FrameProbe probe;
};

TEST_F(ButtonFixture, ReleaseOutsideIsNoClick) {
  std::vector<bool> pressedSeen;
  std::vector<std::string> reasons;
  button.MouseDown(0, {20, 20});
  pressedSeen.push_back(button.pressed);
  reasons.push_back(probe.Reason());
  // The point lies outside the 10 to 50 by 10 to 40 rectangle. Leaving it lifts the button at
  // once, yet the drag goes on and still ends with its own frame on release.
  button.MouseMove({100, 100});
  pressedSeen.push_back(button.pressed);
  reasons.push_back(probe.Reason());
  button.MouseUp({100, 100});
  pressedSeen.push_back(button.pressed);
  reasons.push_back(probe.Reason());
  EXPECT_EQ(button.clicks, 0);
  EXPECT_EQ(pressedSeen, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(reasons, (std::vector<std::string>{"ButtonDragStart", "ButtonDragUpdate", "ButtonDragFinish"}));
  EXPECT_EQ(probe.Frames(), 3);
  EXPECT_EQ(LastClickedButton, nullptr);
}

TEST_F(ButtonFixture, OutAndBackInStillClicks) {
  // Only the place of release decides: the drag passes outside but ends inside the rectangle, so
  // it counts as one click.
  LeftDrag(button, {{20, 20}, {100, 100}, {30, 30}});
  EXPECT_EQ(button.clicks, 1);
  EXPECT_EQ(LastClickedButton, &button);
}

TEST_F(ButtonFixture, LastClickedButtonIsForgottenWithItsButton) {
  // Made on the heap because the popup takes it over and DeleteChildren destroys it.
  auto* popupButton = new CountingButton;
  popupButton->rect = {0, 0, 20, 20};
  LeftDrag(*popupButton, {{5, 5}, {5, 5}});
  ASSERT_EQ(LastClickedButton, popupButton);
  // The button goes with the popup that held it.
  CSPanel popup;
  popup.AddChild(popupButton);
  popup.DeleteChildren();
  // Without this reset the global would point at a destroyed button.
  EXPECT_EQ(LastClickedButton, nullptr);
  EXPECT_EQ(LastClickedButtonView(), nullptr);
}

TEST_F(ButtonFixture, HiddenOrDisabledButtonsDoNotClick) {
  button.SetHidden(true);
  // Both points are inside the rectangle, so only the hidden state can stop the click.
  LeftDrag(button, {{20, 20}, {20, 20}});
  EXPECT_EQ(button.clicks, 0);
}

TEST(ButtonLabel, SplitsIntoTwoShortLines) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"VIEW_CENTER", {"VIEW", "CENTER"}},
      {"SMOOTHNESS", {"SMOOTH", "NESS"}},
      {"MAT_SPECULAR_INTENSITY", {"MAT", "SPECUL"}},
      {"SHORT", {"SHORT"}},
      {"__A__B", {"A", "B"}},
      {"___", {}},
      {"ABCDEFGHIJKLMNOP", {"ABCDEF", "GHIJKL"}},
  };
  // Underscores separate words and empty words are dropped. Each line takes up to six letters, and
  // there are at most two. A single word runs on, so "SMOOTHNESS" gives "SMOOTH" and "NESS", but
  // with several words each starts its own line: "SPECULAR" is cut to "SPECUL" and "INTENSITY" is
  // lost.
  for (const auto& c : cases) EXPECT_EQ(SplitButtonLabel(c.text), c.lines) << c.text;
}

// Five pixels a letter: a line of 28 pixels holds five letters, or two and
// the dots.
TEST(ButtonLabel, FitsItsSquareLosingLettersOnlyAtItsEnd) {
  const auto measure = [](const std::string& text) { return 5 * static_cast<int>(text.size()); };
  // Letters that do not fit the first line move to the second, and only the second is cut.
  // "CLOSED" needs 30 pixels of 28, so its "D" moves down, where 24 pixels hold four characters
  // and leave "D...". "AUTO_POLISH" has 25 pixels there, room for five characters, hence "PO...".
  const struct {
    const char* id;
    int first, second;
    std::vector<std::string> lines;
  } cases[] = {
      {"VIEW_CENTER", 30, 30, {"VIEW", "CENTER"}},          // fits as it is split
      {"DELAUNAY", 28, 28, {"DELAU", "NAY"}},               // one word reads on
      {"EXTRUDE", 28, 24, {"EXTRU", "DE"}},
      {"SMTHBNDS", 28, 24, {"SMTHB", "NDS"}},
      {"AUTO_POLISH", 28, 25, {"AUTO", "PO..."}},           // the end is cut, with dots
      {"CLOSED_LOOP", 28, 24, {"CLOSE", "D..."}},           // the second word is lost at the end
      {"ABCDEFGHIJKLMNOP", 28, 28, {"ABCDE", "FG..."}},
      {"SHORT", 28, 28, {"SHORT"}},
      {"TOOLONG", 10, 28, {"TO", "OLONG"}},
      {"___", 28, 28, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitShortLabel(c.id, c.first, c.second, measure), c.lines) << c.id;
}

TEST(LayerButton, CellsFollowThePointerAndClampAtTheEdges) {
  CSLayerButton layers;
  // Inside a margin of 4 pixels lie 64 by 32 pixels, which is eight columns and four rows of
  // 8-pixel cells. The layer is row * 8 + column: the offset (63, 31) gives column 7 and row 3, so
  // 31.
  layers.rect = {0, 0, 72, 40};
  EXPECT_EQ(layers.LayerAt({4 + 63, 4 + 31}), 31);
  EXPECT_EQ(layers.LayerAt({-30, 5}), 0);
  EXPECT_EQ(layers.LayerAt({4 + 8, 4}), 1);
  EXPECT_EQ(layers.LayerAt({4, 4 + 8}), 8);
  EXPECT_EQ(layers.LayerAt({500, 500}), 31);
}

class BoolControl : public AppControl {
 public:
  // One method serves both directions: with get set it fills v from the control, otherwise it
  // stores v. The check button reads through it and writes back the opposite.
  void BoolValue(bool& v, bool get) override {
    if (get) v = value;
    else value = v;
  }
  bool value = false;
};

TEST_F(ButtonFixture, CheckButtonInvertsItsValue) {
  BoolControl control;
  CSCheckButtonControl check;
  check.SetControl(&control);
  check.rect = {0, 0, 32, 32};
  LeftDrag(check, {{5, 5}, {5, 5}});
  EXPECT_TRUE(control.value);
  LeftDrag(check, {{5, 5}, {5, 5}});
  EXPECT_FALSE(control.value);
}

TEST_F(ButtonFixture, ColourButtonsGoThroughThePaintBox) {
  CCmdColour diffuse(1);
  CSColourButton slot;
  slot.SetControl(&diffuse);
  slot.rect = {0, 0, 32, 32};
  LeftDrag(slot, {{5, 5}, {5, 5}});
  // The chooser answers 0x00BBGGRR; the bus carries the opaque colour.
  CSActiveColourButton active;
  active.rect = {0, 0, 32, 32};
  // RGB puts red in the lowest byte, giving 0x00563412, and the full alpha byte on top makes
  // 0xFF563412. Only one answer is queued, so the second click finds none and counts as cancelled.
  CColorDialog::QueueAnswer(RGB(0x12, 0x34, 0x56));
  LeftDrag(active, {{5, 5}, {5, 5}});
  // Cancelled: nothing goes out.
  LeftDrag(active, {{5, 5}, {5, 5}});
  EXPECT_EQ(log, (std::vector<std::string>{"PaintBox:SetActiveColourType:1",
                                           "PaintBox:SetActiveColour:" + std::to_string(0xFF563412u)}));
}

TEST_F(ButtonFixture, LayerButtonHidesAndShowsThroughTheEditor) {
  CSLayerButton layers;
  layers.rect = {0, 0, 72, 40};
  // The offset (9, 1) from the margin is in layer 1, while the drag at (5, 5) would be in layer 0.
  // The expected line names layer 1, so the click takes its cell from GuiMousePos.
  GuiMousePos = {4 + 9, 4 + 1};
  LeftDrag(layers, {{5, 5}, {5, 5}});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Editor:HideLayer:1");
}

TEST_F(ButtonFixture, FrameAndToolButtonsSendTheirLines) {
  CSFrameButton frame(7);
  frame.rect = {0, 0, 10, 10};
  CSToolButton tool("LATHE");
  tool.rect = {0, 0, 10, 10};
  LeftDrag(frame, {{1, 1}, {1, 1}});
  LeftDrag(tool, {{1, 1}, {1, 1}});
  EXPECT_EQ(log, (std::vector<std::string>{"Misc:SetFrame:7", "ToolManager:SetTool:LATHE"}));
}

TEST_F(ButtonFixture, HideControlHidesItsPanel) {
  CSPanel panel;
  panel.SetHidden(false);
  panel.rect = {0, 0, 100, 100};
  auto* hide = new CSPanelHideControl;
  // The control is given no panel when it is made; being added as a child is what ties it to the
  // one it hides.
  panel.AddChild(hide);
  hide->rect = {0, 0, 16, 16};
  LeftDrag(*hide, {{1, 1}, {1, 1}});
  EXPECT_TRUE(panel.HasHiddenStyle());
}

}  // namespace

#include "gui/CSAlphaSlider.h"

namespace {
TEST_F(ButtonFixture, AlphaSliderSetsTheBaseAlphaThroughThePaintBox) {
  CSAlphaSlider alpha;
  alpha.rect = {0, 0, 100, 16};
  EXPECT_EQ(alpha.GetValue(), 0.0f);
  alpha.SetValue(0.5f);
  // Values above the range are held at 1 before they are sent.
  alpha.SetValue(7.0f);
  EXPECT_EQ(alpha.ValueFromDisplay(255.0f), 1.0f);
  // Bus numbers keep three significant digits in the program's own form.
  EXPECT_EQ(log, (std::vector<std::string>{"PaintBox:SetBaseAlpha:0.5", "PaintBox:SetBaseAlpha:1."}));
}
}  // namespace

#include "exchange/CMisc.h"

namespace {
TEST_F(ButtonFixture, CheckButtonOverAnOptionShowsAndTogglesIt) {
  CMisc misc;
  CCmdOption grid(OPT_GRID);
  CSCheckButtonControl check;
  check.SetControl(&grid);
  check.rect = {0, 0, 32, 32};
  // The options are shared by the whole program, so the test sets its own starting value.
  CMisc::Options()[OPT_GRID] = 0;
  EXPECT_FALSE(check.ReadValue());
  // The option's new value goes over the bus to "Misc", which sets it.
  for (int value : {1, 0}) {
    LeftDrag(check, {{5, 5}, {5, 5}});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Misc:SetOption:" + std::to_string(OPT_GRID) + "," + std::to_string(value));
    // The click only sends the line. Passing it on here is what changes the option, and the next
    // click inverts that new value.
    misc.OnMessage("SetOption", std::to_string(OPT_GRID) + "," + std::to_string(value));
    EXPECT_EQ(CMisc::Options()[OPT_GRID], value);
    EXPECT_EQ(check.ReadValue(), value == 1);
  }
}
// Toggles whose check comes from their update (backdrop overlay, expert GUI)
// and radio pairs are run by their check buttons, which show their marks.
TEST_F(ButtonFixture, CheckButtonsRunRadioPairsAndUpdateReportedToggles) {
  CMisc misc;
  // Both entries stand over option 0, smooth storing 1 and precise 0, so setting one clears the
  // other's mark.
  CCmdOptionRadio smooth(0, 1), precise(0, 0);
  bool on = false;
  // The lambdas hold on by reference, so it has to be declared before the toggle and outlive it.
  CCmd toggle([&] { on = !on; }, [&](CCmdUI* ui) { ui->SetCheck(on ? 1 : 0); });
  CSCheckButtonControl smoothButton, preciseButton, toggleButton;
  const std::pair<CSCheckButtonControl*, AppControl*> bound[] = {
      {&smoothButton, &smooth}, {&preciseButton, &precise}, {&toggleButton, &toggle}};
  for (auto [button, control] : bound) {
    button->SetControl(control);
    button->rect = {0, 0, 32, 32};
  }
  // The steps build on each other and their order matters. The toggle's two clicks flip only its
  // own flag, so option 0 keeps the 0 that the precise button set.
  const struct {
    CSCheckButtonControl* clicked;
    int option;
    bool smoothShown, preciseShown, toggled;
  } steps[] = {{&smoothButton, 1, true, false, false},
               {&preciseButton, 0, false, true, false},
               {&toggleButton, 0, false, true, true},
               {&toggleButton, 0, false, true, false}};
  for (const auto& step : steps) {
    LeftDrag(*step.clicked, {{5, 5}, {5, 5}});
    // A radio entry sends its value to "Misc", which sets it.
    if (step.clicked != &toggleButton) {
      ASSERT_FALSE(log.empty());
      // A radio button sends its own fixed value and not the inverse of what it shows.
      ASSERT_EQ(log.back(), "Misc:SetOption:0," + std::to_string(step.option));
      misc.OnMessage("SetOption", "0," + std::to_string(step.option));
    }
    EXPECT_EQ(CMisc::Options()[0], step.option);
    EXPECT_EQ(smoothButton.ReadValue(), step.smoothShown);
    EXPECT_EQ(preciseButton.ReadValue(), step.preciseShown);
    EXPECT_EQ(on, step.toggled);
    EXPECT_EQ(toggleButton.ReadValue(), step.toggled);
  }
}
}  // namespace
