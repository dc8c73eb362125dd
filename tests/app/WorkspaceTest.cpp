// The workspace the running program shows when it opens, and the GUI
// manager's commands on it, through the application object, its frame's
// mouse path and the "GUIManager" bus lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiFrontEnd.h"
#include "platform/win32/MessageBox.h"
#include "gui/CGuiManager.h"
#include "gui/GuiDraw.h"
#include "gui/UIDocking.h"
#include "panels/AppCommands.h"
#include "panels/AppPanels.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "platform/d3d9/D3D9Device.h"
#include "platform/win32/InputMessages.h"
#include "render/CD3DApplication.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WorkspaceFixture.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/ToolTable.h"
#include "tests/gui/FindPanel.h"

namespace {

CSPanel* FindControlWidget(CSPanel* root, const std::string& id) {
  if (!root) return nullptr;
  if (root->GetControl() && root->GetControl()->id == id && !root->AsDockablePanel()) return root;
  for (CSPanel* child : root->children)
    if (CSPanel* found = FindControlWidget(child, id)) return found;
  return nullptr;
}

class Workspace : public WorkspaceFixture {};

TEST_F(Workspace, TheToolboxFillsTheLeftSideBarWithItsButtons) {
  UI::Sidebar* left = Left();
  ASSERT_NE(left, nullptr);
  ASSERT_EQ(left->docks.size(), 1u);
  CSPanel* toolbox = Named("PANEL_TOOLBOX_A");
  ASSERT_NE(toolbox, nullptr);
  EXPECT_EQ(left->docks[0]->activeTab, toolbox);
  EXPECT_EQ(toolbox->GetCaption(), "Toolbox");
  EXPECT_FALSE(toolbox->IsHidden());
  // The top panel shares the toolbox's dock, behind it.
  ASSERT_NE(FindMenuPanel("top"), nullptr);
  EXPECT_EQ(FindMenuPanel("top")->placement.currentDock, left->docks[0]);
  EXPECT_TRUE(FindMenuPanel("top")->IsHidden());
  // Every tool of "Toolbox.txt" has a button; the lathe's lies in the side bar,
  // left of the views.
  CSPanel* lathe = FindControlWidget(toolbox, "CREATE_LATHE");
  ASSERT_NE(lathe, nullptr);
  const RECT r = lathe->GetScreenRect(), bar = left->GetScreenRect();
  EXPECT_GE(r.left, bar.left);
  EXPECT_LE(r.right, bar.right);
  EXPECT_GT(r.right - r.left, 8);
  EXPECT_LE(r.right, manager->viewArea.left);
  UINT w = 0, h = 0;
  GetBackBufferSize(w, h);
  EXPECT_LE(r.bottom, static_cast<LONG>(h));
  std::printf("lathe button at (%ld,%ld)-(%ld,%ld) in a %ux%u window\n", static_cast<long>(r.left),
              static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom), w, h);
  // The toolbox is drawn: the lathe button holds an icon of several colours,
  // not one flat fill.
  UINT bw = 0, bh = 0;
  const std::vector<DWORD> px = ReadBackBuffer(bw, bh);
  ASSERT_EQ(bw, w);
  std::set<DWORD> colours;
  for (LONG y = r.top + 4; y < r.bottom - 4; ++y)
    for (LONG x = r.left + 4; x < r.right - 4; ++x) colours.insert(px[y * bw + x] & 0xFFFFFF);
  EXPECT_GT(colours.size(), 8u) << "an icon is drawn on the lathe button";
  EXPECT_NE(FindControlWidget(toolbox, "SELECT"), nullptr);
  EXPECT_NE(FindControlWidget(toolbox, "PAINT"), nullptr);
}

TEST_F(Workspace, AClickOnAToolboxButtonSelectsItsTool) {
  CSPanel* toolbox = Named("PANEL_TOOLBOX_A");
  CSPanel* select = FindControlWidget(toolbox, "SELECT");
  CSPanel* lathe = FindControlWidget(toolbox, "CREATE_LATHE");
  ASSERT_NE(select, nullptr);
  ASSERT_NE(lathe, nullptr);
  CToolManager* tools = GetToolManager();
  Click(Centre(select->GetScreenRect()));
  EXPECT_EQ(tools->GetSelectedTool(), TOOL_SELECT);
  Frame();
  Click(Centre(lathe->GetScreenRect()));
  EXPECT_EQ(tools->GetSelectedTool(), TOOL_CREATE_LATHE);
}

// A tool key chooses the tool it names and the frames after it keep that
// tool, whichever toolbox button was clicked before: the toolbox's choice
// is remembered for its menu, and showing the menu again must not bring it
// back over the key's.
TEST_F(Workspace, AToolKeyAfterAToolboxClickKeepsTheToolItChose) {
  Send("!Misc:Create:Sphere");
  GetAppCommands()->Find("CONVERT_TO_ADAPTIVE_SUBDIVISION_MESH")->Execute();
  FullFrame();
  ASSERT_TRUE(GetScene()->GetSelectedItem() && GetScene()->GetSelectedItem()->AsDyna());
  CSPanel* toolbox = Named("PANEL_TOOLBOX_A");
  ASSERT_NE(toolbox, nullptr);
  std::set<char> keys;
  for (int id = 0; id < kToolCount; ++id)
    if (const CToolDesc* row = GetToolRow(id); row && row->HotKey >= 'A' && row->HotKey <= 'Z') keys.insert(row->HotKey);
  ASSERT_FALSE(keys.empty());
  const RECT views = manager->viewArea;
  const POINT overView{(views.left + views.right) / 2, (views.top + views.bottom) / 2};
  CToolManager* tools = GetToolManager();
  int stepped = 0;
  for (const char* button : {"INFLATE", "CLAY", "DEFLATE", "CREATE_LATHE", "SELECT", "PAINT"}) {
    for (char key : keys) {
      SCOPED_TRACE(std::string(button) + " then " + key);
      CSPanel* widget = FindControlWidget(toolbox, button);
      ASSERT_NE(widget, nullptr) << "no toolbox button for " << button;
      auto inSight = [&] {
        const RECT r = widget->GetScreenRect();
        for (CSPanel* p = widget; p; p = p->parent) {
          const RECT box = p->GetScreenRect();
          if (p->IsHidden() || r.top < box.top || r.bottom > box.bottom) return false;
        }
        return true;
      };
      // Turned into sight with the wheel, as a person would, should the
      // tool's menu below the toolbox have left it too short.
      for (int turn = 0; turn < 40 && !inSight(); ++turn) {
        if (widget->GetScreenRect().top < toolbox->GetScreenRect().top + 24)
          Wheel(POINT{Centre(toolbox->GetScreenRect()).x, toolbox->GetScreenRect().top + 30}, 1);
        else if (!ScrollDown(toolbox))
          break;
      }
      ASSERT_TRUE(inSight()) << button << " cannot be brought into sight " << [&] { std::string o; for (CSPanel* p = widget; p; p = p->parent) { const RECT b = p->GetScreenRect(); o += std::to_string(p->IsHidden()) + ":" + std::to_string(b.top) + "-" + std::to_string(b.bottom) + " "; } return o; }();
      const POINT at = Centre(widget->GetScreenRect());
      Click(at);
      FullFrame();
      ASSERT_EQ(tools->GetSelectedTool(), FindToolByID(button));
      // The tool the key names from here; none when only this tool has it.
      const std::string chosen = NextToolForHotKey(key);
      Mouse(WM_MOUSEMOVE, 0, overView);
      Key(static_cast<UINT>(key));
      FullFrame();
      if (chosen.empty()) {
        EXPECT_EQ(tools->GetSelectedTool(), FindToolByID(button));
        continue;
      }
      EXPECT_EQ(tools->GetSelectedTool(), FindToolByID(chosen)) << "the key chose " << chosen;
      ++stepped;
    }
  }
  EXPECT_GT(stepped, 0);
}

TEST_F(Workspace, TheRightDocksShowTheirPanelsByName) {
  UI::Sidebar* right = Right();
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(right->docks.size(), 3u);
  const std::vector<std::vector<std::string>> captions = {
      {"Object", "Material", "Light", "Camera", "Texture Placement"},
      {"Colour", "Mixer"},
      {"Groups", "Layers"}};
  const char* active[] = {"Object", "Mixer", "Groups"};
  for (size_t d = 0; d < captions.size(); ++d) {
    UI::TabDock* dock = right->docks[d];
    ASSERT_EQ(dock->tabs.size(), captions[d].size()) << d;
    ASSERT_EQ(dock->tabBar->GetChildCount(), static_cast<int>(captions[d].size())) << d;
    ASSERT_NE(dock->activeTab, nullptr);
    EXPECT_EQ(dock->activeTab->GetCaption(), active[d]);
    for (size_t t = 0; t < captions[d].size(); ++t) {
      EXPECT_EQ(dock->tabs[t]->GetCaption(), captions[d][t]);
      // Each button shows at least the first word of its name.
      const RECT b = dock->tabBar->GetChild(static_cast<int>(t))->GetScreenRect();
      const std::string label = UI::FitTabLabel(captions[d][t], b.right - b.left - 6);
      EXPECT_GE(label.size(), captions[d][t].substr(0, captions[d][t].find(' ')).size()) << captions[d][t];
    }
  }
  // The colour sliders are labelled with words, not command ids.
  CSPanel* mixer = Named("PANEL_COLOUR_EXTENDED");
  for (const auto& [id, label] : std::vector<std::pair<const char*, const char*>>{
           {"SLIDER_R", "Red"}, {"SLIDER_S", "Saturation"}, {"ALPHA_SLIDER", "Opacity"}}) {
    CSPanel* slider = FindControlWidget(mixer, id);
    ASSERT_NE(slider, nullptr) << id;
    EXPECT_EQ(slider->GetCaption(), label);
  }
}

TEST_F(Workspace, TheStripsFrameTheViews) {
  UINT w = 0, h = 0;
  GetBackBufferSize(w, h);
  ASSERT_NE(manager->topMenuPanel, nullptr);
  ASSERT_NE(manager->toolbarPanel, nullptr);
  ASSERT_NE(manager->statusPanel, nullptr);
  const RECT menu = manager->topMenuPanel->GetScreenRect(), tools = manager->toolbarPanel->GetScreenRect();
  const RECT status = manager->statusPanel->GetScreenRect(), views = manager->viewArea;
  EXPECT_EQ(menu.top, 0);
  EXPECT_EQ(menu.right - menu.left, static_cast<LONG>(w)) << "the menu strip spans the window";
  EXPECT_EQ(tools.top, menu.bottom);
  EXPECT_EQ(views.top, tools.bottom);
  EXPECT_EQ(status.bottom, static_cast<LONG>(h));
  EXPECT_EQ(views.bottom, status.top);
  EXPECT_EQ(views.left, Left()->GetScreenRect().right);
  EXPECT_EQ(views.right, Right()->GetScreenRect().left);
  EXPECT_FALSE(manager->statusPanel->IsHidden());
}

// Window > Status (F8) hides the status strip: the views take its rows,
// and showing it takes them back.
TEST_F(Workspace, TheStatusKeyGivesTheStripsRowsToTheViewsAndTakesThemBack) {
  UINT w = 0, h = 0;
  GetBackBufferSize(w, h);
  ASSERT_NE(manager->statusPanel, nullptr);
  const RECT status = manager->statusPanel->GetScreenRect(), views = manager->viewArea;
  ASSERT_EQ(views.bottom, status.top);
  CMainFrame* frame = app.GetMainFrame();
  const auto f8 = [&] {
    frame->OnInputMessage(MSG{frame->GetWindow(), WM_KEYDOWN, VK_F1 + 7, 1});
    frame->OnInputMessage(MSG{frame->GetWindow(), WM_KEYUP, VK_F1 + 7, 1});
    Frame();
  };
  f8();
  ASSERT_TRUE(manager->statusPanel->IsHidden());
  EXPECT_EQ(manager->viewArea.bottom, static_cast<LONG>(h)) << "the strip's rows stay empty";
  EXPECT_EQ(manager->viewArea.top, views.top);
  f8();
  ASSERT_FALSE(manager->statusPanel->IsHidden());
  EXPECT_EQ(manager->viewArea.bottom, views.bottom);
  EXPECT_EQ(manager->statusPanel->GetScreenRect().top, status.top);
  EXPECT_EQ(manager->statusPanel->GetScreenRect().bottom, static_cast<LONG>(h));
}

// "HidePanel" takes a panel out of its dock and puts it back where it
// belongs; the tab behind it (the left side bar's top panel) comes to the
// front meanwhile.
TEST_F(Workspace, HidingAndShowingAPanelMovesItOutOfAndIntoItsDock) {
  const LONG left = manager->viewArea.left;
  Send("!GUIManager:HidePanel:0,1");
  Frame();
  ASSERT_NE(Left(), nullptr);
  EXPECT_EQ(Left()->docks[0]->activeTab, FindMenuPanel("top"));
  EXPECT_EQ(Named("PANEL_TOOLBOX_A")->AsDockablePanel()->placement.currentDock, nullptr);
  Send("!GUIManager:HidePanel:0,0");
  Frame();
  ASSERT_NE(Left(), nullptr);
  EXPECT_EQ(Left()->docks[0]->activeTab, Named("PANEL_TOOLBOX_A"));
  EXPECT_EQ(manager->viewArea.left, left);
  // A panel hidden at start appears on its own side when shown, in a dock
  // of its own below the others: it covers no panel.
  Send("!GUIManager:HidePanel:15,0");
  Frame();
  ASSERT_NE(Named("PANEL_BACKDROP")->AsDockablePanel()->placement.currentDock, nullptr);
  EXPECT_EQ(Left()->docks.back()->tabs, std::vector<CSDockablePanel*>{Named("PANEL_BACKDROP")->AsDockablePanel()});
  EXPECT_EQ(Left()->docks[0]->activeTab, Named("PANEL_TOOLBOX_A"));
  // Showing a docked tab brings it to the front of its dock.
  Send("!GUIManager:HidePanel:11,0");
  Frame();
  EXPECT_EQ(Right()->docks[2]->activeTab, Named("PANEL_LAYERS"));
  // Out of range: nothing changes.
  Send("!GUIManager:HidePanel:40,0");
  Frame();
  EXPECT_EQ(Right()->docks[2]->activeTab, Named("PANEL_LAYERS"));
}

// A panel that sits in the top strips, shown, is stacked under the toolbar
// across the views' width.
TEST_F(Workspace, AShownStripPanelStacksUnderTheToolbar) {
  const RECT before = manager->viewArea;
  CSPanel* anim = Named("PANEL_ANIM");
  ASSERT_NE(anim, nullptr);
  ASSERT_TRUE(anim->IsHidden());
  Send("!GUIManager:HidePanel:16,0");
  Frame();
  const RECT r = anim->GetScreenRect();
  EXPECT_EQ(r.top, before.top);
  EXPECT_EQ(r.left, before.left);
  EXPECT_EQ(r.right, before.right);
  EXPECT_EQ(manager->viewArea.top, r.bottom);
  EXPECT_EQ(manager->viewArea.bottom, before.bottom);
  // Its frames lie side by side along the strip.
  EXPECT_EQ(r.bottom - r.top, 2 * GetRowHeight());
  std::vector<CSPanel*> frames;
  for (CSPanel* child : anim->children)
    if (!child->IsDetached()) frames.push_back(child);
  ASSERT_EQ(frames.size(), 100u);
  const RECT first = frames.front()->GetScreenRect(), last = frames.back()->GetScreenRect();
  EXPECT_EQ(first.top, r.top);
  EXPECT_EQ(last.top, r.top);
  EXPECT_LT(first.right, last.left);
  EXPECT_LE(last.right, r.right);
  std::vector<CSPanel*> shown;
  manager->CollectPanels(shown, kCollectPanels | kCollectVisible);
  EXPECT_NE(std::find(shown.begin(), shown.end(), anim), shown.end()) << "drawn and hit-tested";
  Send("!GUIManager:HidePanel:16,1");
  Frame();
  EXPECT_EQ(manager->viewArea.top, before.top);
}

// Picking a texture to paint on shows its map in place of a side view.
TEST_F(Workspace, PickingATextureShowsItsMapBesideThePerspective) {
  Send("!GUIManager:SetViewLayout:3,0");
  Frame();
  CViewLayout* views = GetViewLayout();
  ASSERT_TRUE(views->IsShown(8));
  auto* picker = FindKind<CSMultiImageMapButton>(Named("PANEL_OBJECT_PROPERTIES"));
  ASSERT_NE(picker, nullptr);
  int mapKind = -1;
  for (int kind = 0; kind < CViewLayout::kViewCount; ++kind)
    if (CSMap2DView* map = views->GetView(kind)->AsMap2DView(); map && map->layer == picker->textureLayer) mapKind = kind;
  ASSERT_GE(mapKind, 0);
  const RECT face = picker->GetScreenRect();
  Click(POINT{face.left + 3, face.top + 3});
  Frame();
  EXPECT_TRUE(views->IsShown(mapKind));
  EXPECT_FALSE(views->IsShown(8)) << "the map took the top-left view's place";
  EXPECT_TRUE(views->IsShown(0));
  // Picked again: the map is already there.
  Click(POINT{face.left + 3, face.top + 3});
  EXPECT_TRUE(views->IsShown(mapKind));
  EXPECT_TRUE(views->IsShown(0));
  // With the single view nothing is replaced.
  Send("!GUIManager:SetViewLayout:0,0");
  Click(POINT{face.left + 3, face.top + 3});
  EXPECT_EQ(views->GetActiveCount(), 1);
  EXPECT_TRUE(views->IsShown(0));
}

// A picture loaded into a texture slot shows in that slot's picker, not only
// on the item.
TEST_F(Workspace, ALoadedPictureShowsInItsTextureSlot) {
  Send("!Misc:Create:Sphere");
  auto* picker = FindKind<CSMultiImageMapButton>(Named("PANEL_OBJECT_PROPERTIES"));
  ASSERT_NE(picker, nullptr);
  // A 4 x 4 24-bit picture of one orange colour.
  std::string bmp = {'B', 'M'};
  auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) bmp.push_back(static_cast<char>((v >> (8 * k)) & 0xFF)); };
  auto u16 = [&](uint16_t v) { for (int k = 0; k < 2; ++k) bmp.push_back(static_cast<char>((v >> (8 * k)) & 0xFF)); };
  u32(54 + 48), u32(0), u32(54), u32(40), u32(4), u32(4), u16(1), u16(24);
  for (int k = 0; k < 6; ++k) u32(0);
  for (int i = 0; i < 16; ++i) bmp += std::string{'\x20', '\x80', '\xF0'};
  const std::string picture = folder.Path("orange.bmp");
  WriteWholeFile(picture, bmp);
  Send("!PaintBox:SetActiveTexture:" + std::to_string(picker->textureLayer));
  Send("!PaintBox:LoadTexture:" + picture);
  FullFrame();
  FullFrame();
  UINT w = 0, h = 0;
  const std::vector<DWORD> px = ReadBackBuffer(w, h);
  const RECT face = picker->GetScreenRect();
  // Beneath the GUI lies the depth the views left; the picture is not tested
  // against it.
  int orange = 0, total = 0;
  for (LONG y = face.top + 2; y < face.bottom - 2; ++y)
    for (LONG x = face.left + 2; x < face.right - 2; ++x, ++total) {
      const DWORD c = px[y * w + x];
      orange += ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0x60 && ((c >> 8) & 0xFF) < 0xA0 && (c & 0xFF) < 0x50;
    }
  EXPECT_GT(orange, total / 2) << "the picker shows the picture";
}

// The dialog menu panel of a selected action goes away with the selection.
TEST_F(Workspace, TheActionDialogIsDeletedWhenNoActionIsSelected) {
  GetMessageRouter()->Execute("!?ScratchCurve:Drawing:Prepare");
  for (const char* p : {"0,-3,0", "2,0,0", "0,3,0"}) GetMessageRouter()->Execute(std::string("!?ScratchCurve:AddPoint:") + p);
  GetMessageRouter()->Execute("!?ScratchCurve:Drawing:CleanUp");
  Send("!Misc:Create:Action");
  Frame();
  CSMenuPanel* dialog = FindMenuPanel("dialog");
  ASSERT_NE(dialog, nullptr) << "a selected action shows its panel";
  const size_t floating = manager->floatingPanels.size();
  Send("!Scene:Select:None");
  Frame();
  EXPECT_EQ(FindMenuPanel("dialog"), nullptr);
  EXPECT_EQ(manager->floatingPanels.size(), floating - 1);
}

// A question put while a menu is open and a tool tip shows (Ctrl+N over
// changed work, the File menu open): the window draws itself without the
// menu and the tip before the question shows, and neither comes back after
// it; an answer that keeps the scene keeps it.
TEST_F(Workspace, AQuestionClosesTheOpenMenuAndTheToolTipBeforeItShows) {
  CreateFromScriptedProfile("Lathe");
  const size_t items = GetScene()->items.size();
  ASSERT_GT(items, 0u);
  CSPanel* title = FindBound(manager->topMenuPanel, "FILE_MENU");
  ASSERT_NE(title, nullptr);
  Click(Centre(title->GetScreenRect()));
  FullFrame();
  ASSERT_FALSE(manager->popupSet.Empty()) << "the File menu did not open";
  CSPanel* entry = nullptr;
  for (CSPanel* popup : manager->popupSet.Panels())
    if (!entry) entry = FindBound(popup, "NEW");
  ASSERT_NE(entry, nullptr);
  // The mouse rests on "New Scene": its tip shows.
  Mouse(WM_MOUSEMOVE, 0, Centre(entry->GetScreenRect()));
  GetGuiFrontEnd()->UpdateToolTip(Centre(entry->GetScreenRect()));
  FullFrame();
  ASSERT_FALSE(GetGuiFrontEnd()->GetToolTipText().empty());
  const unsigned asked = QuestionsAsked();
  QueueMessageBoxAnswer(IDCANCEL);
  PressChord({SDL_SCANCODE_LCTRL}, SDL_SCANCODE_N);
  EXPECT_EQ(QuestionsAsked(), asked + 1) << "Ctrl+N asked nothing";
  EXPECT_TRUE(manager->popupSet.Empty()) << "the menu stayed open behind the question";
  EXPECT_TRUE(GetGuiFrontEnd()->GetToolTipText().empty()) << "the tip stayed behind the question";
  FullFrame();
  EXPECT_TRUE(manager->popupSet.Empty());
  EXPECT_EQ(GetScene()->items.size(), items) << "Cancel kept the scene";
}

}  // namespace
