/*
 * Checks how a tree of panels answers for its place, its size, hits, painting, tips and mouse
 * receivers, and how an attached control changes those answers. Most tests hang panels under the
 * fixture's root with Add and then ask the root about a point, so the search through the children
 * is exercised along with the panel's own answer. A child's rectangle is relative to its parent.
 * The hide-all source and the icon size are settings outside the tree that panels and size
 * functions read when asked, so changing them takes effect without rebuilding any panel.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/CSMouseMessageGenerator.h"

namespace {

class Receiver : public CSPanel, public CSMouseMessageGenerator {
 public:
  bool GetMouseHandler(CSMessageGenerator*& r) override {
    // The assignment converts the panel to its CSMessageGenerator base, whose address may differ
    // from that of the panel.
    r = this;
    return true;
  }
};

struct PanelTree : ::testing::Test {
  GuiSizes sizes;
  CSPanel root;
  // Returns the child so that it can be created and placed in one expression. The tests do not
  // delete what they add here.
  CSPanel* Add(CSPanel* parent, CSPanel* child, RECT r) {
    parent->AddChild(child);
    child->rect = r;
    return child;
  }
};

TEST_F(PanelTree, ScreenRectanglesNestAndEdgesAreHalfOpen) {
  root.rect = R(100, 50, 300, 250);
  CSPanel* a = Add(&root, new CSPanel, R(10, 20, 60, 70));
  CSPanel* b = Add(a, new CSPanel, R(5, 5, 15, 15));
  // The offsets add up along the parents: 100 + 10 + 5 = 115 and 50 + 20 + 5 = 75, with the
  // child's size of 10 by 10 kept.
  EXPECT_TRUE(SameRect(b->GetScreenRect(), R(115, 75, 125, 85)));
  struct Case {
    POINT p;
    // The pixel at 124, 84 is the last one inside; x = 125 and y = 85 already belong to the
    // neighbour.
    bool inside;
  } cases[] = {{{115, 75}, true}, {{124, 84}, true}, {{125, 80}, false}, {{120, 85}, false}, {{114, 80}, false}};
  for (const Case& c : cases) EXPECT_EQ(b->HitTest(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST_F(PanelTree, FirstChildIsFoundFirstAndPaintedLast) {
  std::vector<std::string> log;
  root.rect = R(0, 0, 100, 100);
  CSPanel* first = Add(&root, new FixedPanel(20, 8, &log, "first"), R(0, 0, 50, 50));
  Add(&root, new FixedPanel(20, 8, &log, "second"), R(0, 0, 50, 50));
  EXPECT_EQ(root.FindPanelAt({10, 10}), first);
  root.PaintChildren();
  // Painting runs in the reverse of the search order, so the panel that takes the hit is also the
  // one seen on top.
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(root.FindPanelAt({70, 70}), &root);
  EXPECT_EQ(root.FindPanelAt({170, 70}), nullptr);
}

TEST_F(PanelTree, DisabledControlPassesHitsThroughButChildrenStillAnswer) {
  TestControl disabled;
  disabled.enabled = false;
  root.rect = R(0, 0, 100, 100);
  auto* panel = new Receiver;
  Add(&root, panel, R(0, 0, 80, 80));
  panel->SetControl(&disabled);
  auto* inner = new Receiver;
  Add(panel, inner, R(0, 0, 10, 10));

  EXPECT_FALSE(panel->HitTest({40, 40}));
  EXPECT_EQ(root.FindPanelAt({40, 40}), &root);
  std::string tip = "unchanged";
  EXPECT_FALSE(panel->GetToolTip({40, 40}, tip));
  CSMessageGenerator* receiver = nullptr;
  // Receiver would hand itself out here, but the disabled control makes the hit fail first.
  EXPECT_FALSE(panel->FindMouseHandlerAt({40, 40}, receiver));
  // The child inside is searched before its disabled parent.
  EXPECT_EQ(root.FindPanelAt({5, 5}), inner);
  ASSERT_TRUE(root.FindMouseHandlerAt({5, 5}, receiver));
  // Receiver has two bases, so both sides must be pointers to the same base for the comparison.
  EXPECT_EQ(receiver, static_cast<CSMessageGenerator*>(inner));
  // Painted all the same.
  EXPECT_FALSE(panel->IsHidden());
}

TEST_F(PanelTree, HiddenSubtreeIsNeitherFoundNorTipped) {
  root.rect = R(0, 0, 100, 100);
  auto* panel = new Receiver;
  Add(&root, panel, R(0, 0, 80, 80));
  auto* inner = new Receiver;
  Add(panel, inner, R(0, 0, 10, 10));
  // Only the outer panel is hidden; the inner one drops out because the search does not enter a
  // hidden parent.
  panel->SetHidden(true);
  std::string tip;
  EXPECT_EQ(root.FindPanelAt({5, 5}), &root);
  EXPECT_TRUE(root.GetToolTip({5, 5}, tip));  // the root itself answers
  CSMessageGenerator* receiver = nullptr;
  // The root is still hit, but a plain panel offers no mouse receiver.
  EXPECT_FALSE(root.FindMouseHandlerAt({5, 5}, receiver));
  EXPECT_FALSE(panel->HitTestIfActive({5, 5}));
}

TEST_F(PanelTree, ControlDecidesIconTipCaptionAndHiding) {
  CSPanel bare;
  std::string tip = "x";
  bare.rect = R(0, 0, 10, 10);
  EXPECT_EQ(bare.GetIconIndex(), 15);
  EXPECT_EQ(bare.GetCaption(), "Panel");
  EXPECT_TRUE(bare.GetToolTip({1, 1}, tip));
  EXPECT_EQ(tip, "");

  TestControl c;
  c.id = "NEW";
  c.shortcutText = "Ctrl+N";
  bare.SetControl(&c);
  EXPECT_EQ(bare.GetIconIndex(), 0);  // -1 is raised to 0
  // With no name set, the caption falls back to the control's id.
  EXPECT_EQ(bare.GetCaption(), "NEW");
  c.name = "New scene";
  EXPECT_EQ(bare.GetCaption(), "New scene");
  ASSERT_TRUE(bare.GetToolTip({1, 1}, tip));
  EXPECT_EQ(tip, "New scene   [ Ctrl+N ]");
  c.iconIndex = 42;
  EXPECT_EQ(bare.GetIconIndex(), 42);
  c.hidden = true;
  EXPECT_TRUE(bare.IsHidden());
}

TEST_F(PanelTree, HideAllHidesOnlyPanelsThatHideWithThePanels) {
  struct Hiding : CSPanel {
    bool HidesWithPanels() override { return true; }
  } hiding;
  CSPanel plain;
  uint8_t flag = 1;
  SetGuiHideAllSource(&flag);
  EXPECT_TRUE(hiding.IsHidden());
  EXPECT_FALSE(plain.IsHidden());
  // The source is read through the pointer at each query, so the panel shows again without another
  // call.
  flag = 0;
  EXPECT_FALSE(hiding.IsHidden());
  // The flag is a local variable, so the source must be cleared before it goes out of scope.
  SetGuiHideAllSource(nullptr);
}

TEST_F(PanelTree, SetSizeTakesGuiUnitsOrTheAvailableExtentAndResetsPosition) {
  struct Req : CSPanel {
    CSSize req;
    CSSize GetSizeRequest() override { return req; }
  };
  struct Case {
    // A positive request counts units of 16 pixels, while 0 and -1 take the available extent. So
    // {0, 3} in {50, 10} gives 50 by 48, even though only 10 is available in height.
    CSSize request, available;
    RECT expected;
  } cases[] = {
      {{-1, 1}, {200, 300}, R(0, 0, 200, 16)},
      {{2, 2}, {200, 300}, R(0, 0, 32, 32)},
      {{0, 3}, {50, 10}, R(0, 0, 50, 48)},
  };
  for (const Case& c : cases) {
    Req p;
    // Starting away from the origin makes the reset of the position to 0, 0 visible.
    p.rect = R(30, 40, 50, 60);
    p.req = c.request;
    p.Layout(c.available);
    EXPECT_TRUE(SameRect(p.rect, c.expected)) << p.rect.left << "," << p.rect.top << "," << p.rect.right << ","
                                              << p.rect.bottom;
  }
}

TEST_F(PanelTree, RemoveChildTakesOutEveryEntryAndKeepsOrder) {
  auto* a = new CSPanel;
  auto* b = new CSPanel;
  auto* c = new CSPanel;
  root.AddChild(a);
  root.AddChild(b);
  root.AddChild(c);
  // The same panel is now listed twice, as a, b, c, b, and one RemoveChild has to take out both
  // entries.
  root.AddChild(b);
  root.RemoveChild(b);
  ASSERT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(root.GetChild(0), a);
  EXPECT_EQ(root.GetChild(1), c);
  EXPECT_EQ(b->GetParent(), nullptr);
  // Once removed, the panel has no parent, so the test frees it itself.
  delete b;
}

TEST_F(PanelTree, GuiUnitsFollowTheIconSize) {
  EXPECT_FLOAT_EQ(GetButtonSize(), 16);
  EXPECT_FLOAT_EQ(GetLargeButtonSize(), 32);
  // With a very small icon size both buttons come out at 8, so the large one is not always twice
  // the small one.
  GuiDraw::IconSize() = 3;
  EXPECT_FLOAT_EQ(GetButtonSize(), 8);
  EXPECT_FLOAT_EQ(GetLargeButtonSize(), 8);
  GuiDraw::IconSize() = 21;
  EXPECT_EQ(GetRowHeight(), 21);
  CSSpacer spacer;
  spacer.Layout({100, 100});
  EXPECT_TRUE(SameRect(spacer.rect, R(0, 0, 10, 10)));
}

TEST_F(PanelTree, TheParentViewIsTheFirstPanelUpWhoseReceiverIsAView) {
  // Stands for a view: its receiver answers itself as the view.
  static int viewTag;
  // The pointer is only compared and never followed, so the address of any static object will do.
  CSView* const asView = reinterpret_cast<CSView*>(&viewTag);
  struct ViewLike : Receiver {
    CSView* view = nullptr;
    CSView* GetView() override { return view; }
  };
  auto* view = new ViewLike;
  view->view = asView;
  root.AddChild(view);
  auto* header = new Receiver;  // a container in the view: no view of its own
  view->AddChild(header);
  auto* button = new CSPanel;
  header->AddChild(button);
  // The walk passes the button, which has no receiver, and the header, whose receiver has no view,
  // before it reaches the view.
  EXPECT_EQ(FindParentView(button), asView);
  // The search starts at the panel itself, not at its parent.
  EXPECT_EQ(FindParentView(view), asView);
  EXPECT_EQ(FindParentView(&root), nullptr);
}

}  // namespace
