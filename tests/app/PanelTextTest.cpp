// Text the running program draws in its panels: names a person typed are
// drawn as typed and leave the text state as they found it; the shape
// sliders name their parameter inside their own panel; a hidden item
// leaves no selection drawing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CScene.h"
#include "gui/CSObjectFloatVarSlider.h"
#include "gui/GuiFont.h"
#include "gui/GuiRenderer.h"
#include "gui/TextStyle.h"
#include "gui/UIDocking.h"
#include "render/CD3DApplication.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

template <class T>
void FindAll(CSPanel* panel, std::vector<T*>& out) {
  if (!panel) return;
  if (auto* t = dynamic_cast<T*>(panel)) out.push_back(t);
  for (CSPanel* c : panel->children) FindAll(c, out);
}

class PanelText : public WorkspaceFixture {
 protected:
  std::vector<DWORD> Pixels() {
    UINT w = 0, h = 0;
    std::vector<DWORD> px = ReadBackBuffer(w, h);
    width = static_cast<int>(w);
    return px;
  }
  int width = 0;
};

TEST_F(PanelText, ANameWithMarkupIsDrawnAsTypedAndLeavesNoStyleBehind) {
  CreateFromScriptedProfile("Lathe");
  CEditItem* item = GetScene()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  Send("!?SelectedObject:SetName:Bolt<b1>");
  ASSERT_EQ(item->GetDisplayName(), "Bolt<b1>");
  // More frames than the style stack has room for: each draws the name in
  // the groups panel.
  for (int i = 0; i < 20; ++i) {
    FullFrame();
    ASSERT_EQ(GetTextStyleDepth(), -1) << "frame " << i;
    ASSERT_EQ(GetTextStyleLevel(), 0) << "frame " << i;
    ASSERT_FALSE(GetGuiTextState().bold) << "frame " << i;
  }
  // As typed: the brackets and what is between them take room like letters.
  EXPECT_GT(MeasureGuiPlainText("Bolt<b1>"), MeasureGuiText("Bolt<b1>") + 10);
}

TEST_F(PanelText, ShapeSlidersNameTheirParameterInsideTheirPanel) {
  Send("!Misc:Create:Cube");
  CEditItem* item = GetScene()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  Send("!GUIManager:HidePanel:2,0");  // the object panel in front
  FullFrame();
  CSPanel* object = manager->FindTablePanel("PANEL_OBJECT_PROPERTIES");
  ASSERT_NE(object, nullptr);
  std::vector<BiasedSlider*> sliders;
  FindAll(object, sliders);
  ASSERT_FALSE(sliders.empty());
  const RECT panel = object->GetScreenRect();
  std::vector<RECT> named;
  for (BiasedSlider* s : sliders) {
    const char* name = item->GetShapeParamName(s->index);
    EXPECT_EQ(s->GetSliderCaption(), name ? name : "") << s->index;
    if (!name || s->IsHidden()) continue;
    const RECT r = s->GetScreenRect();
    EXPECT_GE(r.left, panel.left) << name;
    EXPECT_LE(r.right, panel.right) << name;
    named.push_back(r);
  }
  ASSERT_EQ(named.size(), 4u) << "Width, Height, Length and Bevel";
  // Left of the panel nothing of the sliders: the band beside them looks the
  // same once the selection is gone and the shape sliders with it.
  const std::vector<DWORD> with = Pixels();
  GetScene()->SelectOnly(nullptr);
  FullFrame();
  const std::vector<DWORD> without = Pixels();
  ASSERT_EQ(with.size(), without.size());
  int differing = 0;
  for (const RECT& r : named)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = std::max<LONG>(0, panel.left - 60); x < panel.left - 2; ++x)
        differing += with[y * width + x] != without[y * width + x];
  EXPECT_EQ(differing, 0) << "pixels drawn over the view beside the panel";
}

}  // namespace
