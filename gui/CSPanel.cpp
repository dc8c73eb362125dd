/*
 * Keeps the tree of GUI panels and walks it for layout, painting and point searches. Layout goes
 * from parent to child and leaves its result in rect, which is relative to the parent;
 * GetScreenRect adds the offsets up to the root. Searches try the children before the panel
 * itself, and painting goes the other way round, so what is drawn on top is also found first. A
 * parent owns its children and deletes them with itself.
 */
#include "gui/CSPanel.h"

#include <algorithm>

#include "gui/CGuiFrontEnd.h"
#include "gui/CSMessageGenerator.h"
#include "gui/GuiDraw.h"
#include "panels/AppControl.h"
#include "render/CEditor.h"

// The floor of 8 keeps sizes derived from the button above zero even with a tiny icon size.
float GetButtonSize() { return std::max(8.0f, GuiDraw::IconSize()); }
float GetLargeButtonSize() { return std::max(8.0f, 2.0f * GuiDraw::IconSize()); }
int GetRowHeight() {
  return static_cast<int>(std::max(GetButtonSize(), static_cast<float>(GuiDraw::GetTextHeight())));
}

bool FrameRedrawsGui() {
  // Without an editor there is no frame to economise on.
  CEditor* editor = GetEditor();
  return !editor || (editor->frameRepaintMask & 4) != 0;
}

namespace {
// Null means nothing is hidden. The flag is read through this pointer at each query, so its owner
// must reset the pointer before the flag goes away.
const uint8_t* g_hideAll = nullptr;
}

void SetGuiHideAllSource(const uint8_t* flag) { g_hideAll = flag; }
bool IsGuiHidingAll() { return g_hideAll && *g_hideAll; }

CSPanel::CSPanel() = default;

CSPanel::~CSPanel() {
  // The control under the mouse is only compared, but must not outlive its panel.
  if (CGuiWorkspace* workspace = GetGuiWorkspace())
    if (workspace->hoverControl == this) workspace->hoverControl = nullptr;
  DeleteChildren();
}

// Icon 15 stands in when there is no control, and a negative index becomes 0.
int CSPanel::GetIconIndex() {
  if (!control) return 15;
  return std::max(0, static_cast<int>(control->iconIndex));
}

int CSPanel::GetNaturalExtent(int) { return static_cast<int>(GetLargeButtonSize()); }

// With a button of 24, a request of 2 by 0 in an area of 200 by 100 gives 48 by 100. The rectangle
// moves back to the origin, so a parent must place the child after its Layout, not before.
void CSPanel::SetSize(CSSize request, CSSize available) {
  const int u = static_cast<int>(GetButtonSize());
  const int w = request.w > 0 ? request.w * u : available.w;
  const int h = request.h > 0 ? request.h * u : available.h;
  rect = {0, 0, w, h};
  OnRectChanged();
}

void CSPanel::Layout(CSSize available) {
  SetSize(GetSizeRequest(), available);
  // Each child is offered the size it already has, not a share of this panel.
  for (CSPanel* child : children) child->Layout(RectSize(child->GetRect()));
}

RECT CSPanel::GetScreenRect() {
  if (!parent) return rect;
  const RECT p = parent->GetScreenRect();
  // A child at 10 in a parent at 100 on the screen comes out at 110. The root's rectangle already
  // is in screen coordinates.
  return {rect.left + p.left, rect.top + p.top, rect.right + p.left, rect.bottom + p.top};
}

// A panel can be hidden by its own style bit, by its control, or by the global flag, which counts
// only for panels that opt in.
bool CSPanel::IsHidden() {
  if (style & kHiddenStyle) return true;
  if (control && control->IsHidden()) return true;
  return IsGuiHidingAll() && HidesWithPanels();
}

bool CSPanel::HitTest(POINT point) {
  if (IsHidden()) return false;
  // A disabled control makes its panel miss the point, so the search can go on to what lies behind
  // it.
  if (control && !control->IsEnabled()) return false;
  return RectContains(GetScreenRect(), point);
}

namespace {
// Whether the searches for a point go on into a child. A child lies within
// its parent: what hangs over the edge is not drawn there and must not take
// the point from the panel the person sees. The handles and caption buttons
// a panel places on its edges, and the popup a button opens, stand where
// they are drawn.
bool MayReachChild(CSPanel* parent, CSPanel* child, POINT point) {
  return child->IsDetached() || child->IsOpenPopup() || RectContains(parent->GetScreenRect(), point);
}
}  // namespace

CSPanel* CSPanel::FindPanelAt(POINT point) {
  if (IsHidden()) return nullptr;
  for (CSPanel* child : children)
    if (MayReachChild(this, child, point))
      if (CSPanel* found = child->FindPanelAt(point)) return found;
  // The panel's own area is tested last, because a detached child or open popup may be hit outside
  // it.
  return HitTest(point) ? this : nullptr;
}

bool CSPanel::FindMouseHandlerAt(POINT point, CSMessageGenerator*& receiver) {
  if (!IsActive()) return false;
  for (CSPanel* child : children)
    if (MayReachChild(this, child, point) && child->FindMouseHandlerAt(point, receiver)) return true;
  // A panel that is hit but has no handler returns false, and the search continues with its later
  // siblings and then its parent. This lets a click pass through a container.
  if (HitTestIfActive(point)) return GetMouseHandler(receiver);
  return false;
}

bool CSPanel::GetToolTip(POINT point, std::string& text) {
  if (IsHidden()) return false;
  for (CSPanel* child : children)
    if (MayReachChild(this, child, point) && child->GetToolTip(point, text)) return true;
  if (!HitTest(point)) return false;
  // The first panel hit ends the search even when its text is empty, so a tooltip from behind it
  // does not show through.
  text = control ? control->GetTooltipText() : std::string();
  return true;
}

void CSPanel::Paint() {
  if (IsHidden()) return;
  // An open popup is painted even in frames that do not redraw the GUI.
  if (FrameRedrawsGui() || IsOpenPopup()) {
    DrawBackground();
    PaintChildren();
  }
}

void CSPanel::DrawBackground() {
  if (IsHidden()) return;
  const RECT r = GetScreenRect();
  GuiDraw::SkinBevel(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                     static_cast<float>(r.bottom - r.top), 1, 1, 32, style);
}

void CSPanel::PaintChildren() {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!(*it)->IsHidden()) (*it)->Paint();
}

void CSPanel::AddChild(CSPanel* child) {
  // The child is not taken out of an earlier parent's list. Call RemoveChild there first, or both
  // parents will delete it.
  child->parent = this;
  children.push_back(child);
}

// Ownership goes back to the caller, who must add the child elsewhere or delete it.
void CSPanel::RemoveChild(CSPanel* child) {
  child->parent = nullptr;
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
}

void CSPanel::DeleteChildren() {
  // Take the list first: a child's destructor may look at its parent.
  std::vector<CSPanel*> old;
  old.swap(children);
  for (CSPanel* child : old) {
    // With parent cleared and the list already empty, a child's destructor cannot reach back into
    // this panel or disturb the loop.
    child->parent = nullptr;
    delete child;
  }
}

std::string CSPanel::GetCaption() { return control ? control->GetDisplayName() : "Panel"; }

void CSSpacer::Layout(CSSize) {
  // Ignores the offered size: a button of 24 gives a gap of 12 by 12.
  const int s = static_cast<int>(GetButtonSize() * 0.5f);
  rect = {0, 0, s, s};
  OnRectChanged();
}

// Does not test for hidden itself; PaintChildren skips hidden children before calling it.
void CSStaticTextPanel::Paint() {
  const RECT r = GetScreenRect();
  const float h = static_cast<float>(r.bottom - r.top);
  GuiDraw::TextPanel(text, GuiDraw::GetSkinColour(8), static_cast<float>(r.left), r.top + 0.75f * h,
                     static_cast<float>(r.right - r.left), h);
}

CSView* FindParentView(CSPanel* panel) {
  for (CSPanel* p = panel; p; p = p->parent) {
    CSMessageGenerator* receiver = nullptr;
    // A panel without a handler, or whose receiver is not a view, passes the question up to its
    // parent. Null means no view was found up to the root.
    if (p->GetMouseHandler(receiver) && receiver)
      if (CSView* view = receiver->GetView()) return view;
  }
  return nullptr;
}

void DrawPanelHighlight(const RECT& r) {
  GuiDraw::SetSkinColour(29);
  GuiDraw::Icon(495, static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                static_cast<float>(r.bottom - r.top));
}

void DrawPanelIcon(const RECT& r, int icon, bool highlighted) {
  // Drawn first so that the icon lies over the highlight.
  if (highlighted) DrawPanelHighlight(r);
  GuiDraw::SetSkinColour(25);
  GuiDraw::Icon(icon, static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                static_cast<float>(r.bottom - r.top));
}

void DrawPanelControlIcon(CSPanel* panel) {
  // A panel without a control is drawn without the highlight.
  const bool current = panel->control && panel->control->IsCurrent();
  DrawPanelIcon(panel->GetScreenRect(), panel->GetIconIndex(), current);
}
