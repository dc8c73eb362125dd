// One panel of each kind drawn through the GUI drawing the program starts:
// an application panel with its rows, the groups panel's tree, a free menu
// panel, the toolbar and the status strip. The picture is saved as
// panels.png; the checks read back that each panel drew inside its place.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "app/AppServices.h"
#include "app/CScene.h"
#include "gui/DrawnLog.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "panels/ButtonWidgets.h"
#include "panels/AppCommands.h"
#include "panels/AppPanels.h"
#include "panels/MenuPanels.h"
#include "panels/PanelNeighbours.h"
#include "tools/CToolManager.h"
#include "render/CRecentPaths.h"

namespace {

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

class PanelsDraw : public guitest::GuiDrawTest {};

TEST_F(PanelsDraw, EachKindDrawsInItsPlace) {
  if (!dev) GTEST_SKIP();
  SetInstallFolder(VORLA_GENERATED_DATA_DIR);
  AppCommands commands;
  commands.BuildCommandTable();
  std::unique_ptr<CSPanel> lighting(CreateDefaultPanel("PANEL_LIGHTING", 0));
  std::unique_ptr<CSPanel> groups(CreateDefaultPanel("PANEL_GROUPS", 0));
  std::unique_ptr<CSPanel> status(CreateDefaultPanel("PANEL_STATUS", 0));
  std::unique_ptr<CSPanel> toolbar(CreateDefaultPanel("PANEL_TOOLBAR", 0));
  auto menu = std::make_unique<CSMenuPanel>(false);
  menu->SetControl(commands.Find("FILE_MENU"));
  menu->Rebuild();
  ASSERT_TRUE(lighting && groups && status && toolbar);
  struct Place {
    CSPanel* panel;
    RECT r;
  } places[] = {{lighting.get(), {0, 0, 160, 150}},
                {groups.get(), {170, 0, 330, 150}},
                {menu.get(), {340, 0, 510, 150}},
                {toolbar.get(), {0, 155, 400, 175}},
                {status.get(), {0, 176, 512, 192}}};
  for (Place& p : places) {
    auto* d = p.panel->AsDockablePanel();
    p.panel->SetHidden(false);
    p.panel->rect = p.r;
    p.panel->Layout(RectSize(p.r));
    p.panel->rect = p.r;
    d->floatingRect = p.r;
  }
  Clear(0xFF000000);
  BeginDraw();
  for (Place& p : places) p.panel->Paint();
  EndDraw();
  const guitest::Pixels px = Read();
  guitest::SavePng(px, "panels.png");
  for (const Place& p : places) {
    int drawn = 0;
    for (int y = p.r.top; y < p.r.bottom; y += 2)
      for (int x = p.r.left; x < p.r.right; x += 2) drawn += Rgb(px.At(x, y)) != 0;
    const int total = ((p.r.bottom - p.r.top) / 2) * ((p.r.right - p.r.left) / 2);
    EXPECT_GT(drawn, total / 2) << "panel at " << p.r.left << "," << p.r.top;
  }
  // The tree's own dark fill inside the groups panel.
  bool treeFill = false;
  for (int y = 40; y < 140 && !treeFill; ++y)
    for (int x = 200; x < 300 && !treeFill; ++x) treeFill = Rgb(px.At(x, y)) == 0x071011;
  EXPECT_TRUE(treeFill);
  // Between the panels nothing was drawn.
  EXPECT_EQ(Rgb(px.At(165, 80)), 0u);
}

// The right text of the status strip is measured with the style that draws
// it: right-aligned, its last ink lies just inside the strip's right margin.
TEST_F(PanelsDraw, StatusRightTextEndsAtTheMargin) {
  if (!dev) GTEST_SKIP();
  // The hint of the current tool: the right text is the bracketed key list.
  CToolManager tools;
  CSStatusPanel status;
  status.SetHidden(false);
  const RECT r{0, 100, 512, 124};
  status.rect = r;
  status.floatingRect = r;
  Clear(0xFF000000);
  BeginDraw();
  status.Paint();
  EndDraw();
  const guitest::Pixels px = Read();
  const int margin = r.right - 56;
  // The strip's own fill, sampled left of the text.
  const DWORD fill = Rgb(px.At(30, 112));
  int lastInk = -1;
  for (int x = r.left + 60; x < r.right - 8; ++x)
    for (int y = r.top + 5; y < r.bottom - 5; ++y)
      if (!d3dtest::Near(Rgb(px.At(x, y)), fill, 24)) lastInk = std::max(lastInk, x);
  EXPECT_LE(lastInk, margin);
  EXPECT_GE(lastInk, margin - 4);
}

// A note of the program's own (where an autosave lies) is drawn in the
// strip in place of the tool's hint, inside the strip.
TEST_F(PanelsDraw, TheStatusStripShowsTheProgramsNote) {
  if (!dev) GTEST_SKIP();
  CSStatusPanel status;
  status.SetHidden(false);
  const RECT r{0, 100, 512, 124};
  status.rect = r;
  status.floatingRect = r;
  // Ink of the text room (between the strip's left and right margins) and
  // of the right margin, against the strip's own fill.
  auto ink = [&](int& textInk, int& marginInk) {
    Clear(0xFF000000);
    BeginDraw();
    status.Paint();
    EndDraw();
    const guitest::Pixels px = Read();
    const DWORD fill = Rgb(px.At(30, 112));
    textInk = marginInk = 0;
    for (int x = r.left + 39; x < r.right; ++x)
      for (int y = r.top + 5; y < r.bottom - 5; ++y)
        if (!d3dtest::Near(Rgb(px.At(x, y)), fill, 24)) ++(x < r.right - 56 ? textInk : marginInk);
    // Nothing below the strip.
    for (int x = r.left; x < r.right; x += 3) EXPECT_EQ(Rgb(px.At(x, r.bottom + 3)), 0u);
  };
  int text = 0, margin = 0, emptyMargin = 0;
  AppService::SetStatusNote("");
  ink(text, emptyMargin);
  EXPECT_EQ(text, 0) << "no tool, no note: no text";
  // Longer than the strip.
  AppService::SetStatusNote("Unsaved work of an earlier session is in "
                            "\"/home/someone/Documents/Vorla3D/models/of/this/week/_AutoSave.vrl\".");
  ink(text, margin);
  EXPECT_GT(text, 100) << "the note is drawn";
  EXPECT_EQ(margin, emptyMargin) << "and cut before the margin";
  AppService::SetStatusNote("");
}

// A command that changed nothing leaves its note in the strip in place of the
// tool's title; choosing another tool takes the note away again.
TEST_F(PanelsDraw, StatusNoteReplacesTheToolTitleUntilAnotherToolIsChosen) {
  if (!dev) GTEST_SKIP();
  CToolManager tools;
  tools.Update();
  CSStatusPanel status;
  status.SetHidden(false);
  const RECT r{0, 100, 512, 124};
  status.rect = r;
  status.floatingRect = r;
  auto paint = [&] {
    Clear(0xFF000000);
    BeginDraw();
    status.Paint();
    EndDraw();
    return Read();
  };
  // The left text starts at 39 pixels; compare the first 150 pixels of it.
  auto differing = [&](const guitest::Pixels& a, const guitest::Pixels& b) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = 39; x < 190; ++x) n += Rgb(a.At(x, y)) != Rgb(b.At(x, y));
    return n;
  };
  AppService::ClearStatusNote();
  const guitest::Pixels hint = paint();
  AppService::ShowStatusNote("Extract Boundary: the mesh has no open edge loop");
  const guitest::Pixels noted = paint();
  EXPECT_GT(differing(hint, noted), 40) << "the note is drawn where the title was";
  tools.SelectTool(TOOL_SELECT);
  tools.Update();
  EXPECT_EQ(AppService::CurrentStatusNote(), "");
  const guitest::Pixels after = paint();
  EXPECT_GT(differing(noted, after), 40);
}


// A toggle without an icon in a cell of a grid, as the brush and object
// panels show them: on and off differ by a contrast a person sees at a
// glance, and its short name reads in order, cut only at its end with
// "...", inside the cell.
TEST_F(PanelsDraw, ATogglesShortNameShowsItsStatePlainlyAndIsCutOnlyAtTheEnd) {
  if (!dev) GTEST_SKIP();
  class Toggle : public AppControl {
   public:
    bool IsCheckable() override { return true; }
    bool IsChecked() override { return on; }
    bool on = false;
  };
  // The relative luminance of the colour that fills most of the cell
  // inside its outline: what the letters stand on.
  auto luminance = [](const guitest::Pixels& px, const RECT& r) {
    std::map<DWORD, int> count;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) ++count[Rgb(px.At(x, y))];
    if (count.empty()) return -1.0;
    const auto most = std::max_element(count.begin(), count.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return guitest::Luminance(most->first);
  };
  const int side = static_cast<int>(GetLargeButtonSize());
  for (const char* id : {"AUTO_POLISH", "AUTO_DIVIDE", "DELAUNAY", "EXTRUDE", "SMTHBNDS", "CLOSED_LOOP",
                         "MIRROR_SCULPT_BRUSHES", "X"}) {
    SCOPED_TRACE(id);
    Toggle control;
    control.id = id;
    CSCheckButtonControl cell;
    cell.SetControl(&control);
    cell.SetHidden(false);
    const RECT r{40, 40, 40 + side, 40 + side};
    cell.rect = r;
    double lum[2] = {};
    for (const bool on : {false, true}) {
      control.on = on;
      std::vector<DrawnItem> log;
      Clear(0xFF535353);  // the panels' own grey
      BeginDraw();
      DrawnLog() = &log;
      cell.Paint();
      DrawnLog() = nullptr;
      EndDraw();
      const guitest::Pixels px = Read();
      lum[on] = luminance(px, r);
      std::string shown;
      for (const DrawnItem& d : log) {
        if (d.icon >= 0 || d.left > d.right) continue;
        shown += d.text;
        EXPECT_TRUE(d.left >= r.left && d.right <= r.right + 1 && d.top >= r.top && d.bottom <= r.bottom + 1)
            << "\"" << d.text << "\" beyond its cell";
      }
      std::string whole;
      for (const std::string& line : SplitButtonLabel(id)) whole += line;
      if (shown.size() > 3 && shown.compare(shown.size() - 3, 3, "...") == 0) {
        const std::string start = shown.substr(0, shown.size() - 3);
        EXPECT_FALSE(start.empty()) << "nothing of the name is left";
        EXPECT_EQ(whole.rfind(start, 0), 0u) << "\"" << shown << "\" is not the start of " << whole;
      } else {
        EXPECT_EQ(shown, whole) << "letters lost inside the name";
      }
    }
    ASSERT_GE(lum[0], 0);
    ASSERT_GE(lum[1], 0);
    EXPECT_GE((std::max(lum[0], lum[1]) + 0.05) / (std::min(lum[0], lum[1]) + 0.05), 3.0)
        << "off " << lum[0] << ", on " << lum[1];
    // The letters read on both.
    EXPECT_GE((guitest::Luminance(Rgb(GuiDraw::GetSkinColour(8))) + 0.05) / (std::max(lum[0], lum[1]) + 0.05), 3.0);
  }
}

}  // namespace
