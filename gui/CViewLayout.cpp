/*
 * Keeps the views in an owning table indexed by kind, and beside it a list of the shown ones that
 * only borrows from the table. SetLayout rebuilds that list from the fractions of ViewArrangement,
 * and SwitchViews then trades places within it; ShowMapView works through SwitchViews. CreateViews
 * or SetView must fill the table first, since a layout passes over empty slots. Whatever replaces
 * a view in the table must also renew the list.
 */
#include "gui/CViewLayout.h"

#include "app/AppServices.h"
#include "gui/CGUIRectManager.h"
#include "panels/AppCommands.h"
#include "panels/BuiltinCommands.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"

namespace {
constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;
}  // namespace

bool IsViewKind(int kind) { return kind >= 0 && kind < CViewLayout::kViewCount; }

// In arrangement 2, kind 0 takes the right third, kind 6 the middle and kind 4 the left.
// Arrangement 5 has nine slots, exactly kMaxActive, so a longer one needs a larger active list.
std::vector<SViewSlot> ViewArrangement(int layout) {
  const float h = 0.5f, t = kThird, u = kTwoThirds;
  switch (layout) {
    case 1: return {{0, h, 0, 1, 1}, {6, 0, 0, h, 1}};
    case 2: return {{0, u, 0, 1, 1}, {6, t, 0, u, 1}, {4, 0, 0, t, 1}};
    case 3: return {{0, h, 0, 1, h}, {8, 0, 0, h, h}, {6, h, h, 1, 1}, {4, 0, h, h, 1}};
    case 4:
      return {{0, u, 0, 1, h}, {8, t, 0, u, h}, {9, 0, 0, t, h}, {6, u, h, 1, 1}, {4, t, h, u, 1}, {7, 0, h, t, 1}};
    case 5:
      return {{0, u, 0, 1, t},  {8, t, 0, u, t},  {16, 0, 0, t, t},  {6, u, t, 1, u}, {4, t, t, u, u},
              {20, 0, t, t, u}, {22, u, u, 1, 1}, {18, t, u, u, 1}, {21, 0, u, t, 1}};
    default: return {{0, 0, 0, 1, 1}};
  }
}

CViewLayout::~CViewLayout() {
  for (CSView*& view : m_views) {
    delete view;
    view = nullptr;
  }
}

void CViewLayout::SetView(int kind, CSView* view) {
  if (!IsViewKind(kind)) {
    delete view;
    return;
  }
  // The shown list is repointed before the old view is deleted. The new view is not given the old
  // one's fractions here.
  for (int i = 0; i < m_count; ++i)
    if (m_active[i] == m_views[kind]) m_active[i] = view;
  delete m_views[kind];
  m_views[kind] = view;
}

void CViewLayout::CreateViews() {
  AppCommands* commands = GetAppCommands();
  for (int kind = 0; kind < kViewCount; ++kind) {
    CSView* view = CreateViewOfKind(kind);
    // Bound to the command of its kind, a view has that command's name: its
    // title, and the name the bus reaches it by.
    const char* id = ViewCommandId(kind);
    if (view && commands && id) view->SetControl(commands->Find(id));
    delete m_views[kind];
    m_views[kind] = view;
  }
  // Fills the active list from the new table; until this call it can still hold pointers to views
  // deleted in the loop.
  SetLayout(0);
}

void CViewLayout::SetLayout(int number) {
  RequestRedraw(kRedrawViews);
  // The number is kept as given: 7 stays 7 here although it shows arrangement 0.
  layout = number;
  m_count = 0;
  for (const SViewSlot& slot : ViewArrangement(number)) {
    CSView* view = m_views[slot.kind];
    // The area of a missing view stays uncovered; the other views keep their own fractions.
    if (!view) continue;
    view->SetFractions(slot.left, slot.top, slot.right, slot.bottom);
    m_active[m_count++] = view;
  }
}

bool CViewLayout::SwitchViews(int a, int b) {
  // Kinds arrive from bus lines: a slot outside the table is never read.
  if (!IsViewKind(a) || !IsViewKind(b)) return false;
  CSView* va = m_views[a];
  CSView* vb = m_views[b];
  // This happens even when the slot of a is empty and no places are traded.
  if (vb)
    if (CSMap2DView* map = vb->AsMap2DView())
      if (CImagePaintBox* paint = GetPaintBox()) paint->SetActiveTexture(map->layer);
  // One of the two may be hidden. In arrangement 1, switching 6 and 8 gives kind 8 the left half
  // and the list entry of 6, while 6 leaves the list and keeps the old fractions of 8.
  if (va && vb && va != vb) {
    std::swap(va->x0, vb->x0);
    std::swap(va->y0, vb->y0);
    std::swap(va->x1, vb->x1);
    std::swap(va->y1, vb->y1);
    // Each entry is changed at most once: the else keeps one just set to vb from being turned back
    // to va.
    for (int i = 0; i < m_count; ++i) {
      if (m_active[i] == va) m_active[i] = vb;
      else if (m_active[i] == vb) m_active[i] = va;
    }
  }
  RequestRedraw(kRedrawViews);
  return true;
}

bool CViewLayout::IsShown(int kind) const {
  CSView* view = GetView(kind);
  // Testing the view as well keeps an empty slot from matching a null entry of the list.
  for (int i = 0; view && i < m_count; ++i)
    if (m_active[i] == view) return true;
  return false;
}

void CViewLayout::ShowMapView(int layer) {
  CSView* firstMap = nullptr;
  for (int i = 0; i < m_count; ++i)
    if (CSMap2DView* map = m_active[i] ? m_active[i]->AsMap2DView() : nullptr) {
      if (map->layer == layer) return;
      if (!firstMap) firstMap = m_active[i];
    }
  // If several views have this layer, the one of the highest slot wins. Its GetViewType is passed
  // on as a kind, so view types have to agree with table slots.
  int found = -1;
  for (int kind = 0; kind < kViewCount; ++kind)
    if (CSMap2DView* map = m_views[kind] ? m_views[kind]->AsMap2DView() : nullptr)
      if (map->layer == layer) found = m_views[kind]->GetViewType();
  if (found < 0) return;
  // The map takes the place of the map shown, else of a side view.
  if (firstMap) SwitchViews(firstMap->GetViewType(), found);
  else if (IsShown(8)) SwitchViews(8, found);
  else if (IsShown(6)) SwitchViews(6, found);
}

void CViewLayout::ResetViews() {
  for (int kind = 0; kind <= 9; ++kind)
    if (m_views[kind]) m_views[kind]->SetViewType(kind);
  RequestRedraw(kRedrawViews);
}

// Also null when slot 0 holds a view that is not a 3D one. The pointer leads into the view itself
// and ends with it.
SCamera* CViewLayout::GetMainCamera() {
  CS3DView* view = m_views[0] ? m_views[0]->Get3DView() : nullptr;
  return view ? &view->camera : nullptr;
}

int CViewLayout::IndexOfView(CSPanel* panel) const {
  if (!panel) return -1;
  for (int kind = 0; kind < kViewCount; ++kind)
    if (m_views[kind] && static_cast<CSPanel*>(m_views[kind]) == panel) return kind;
  return -1;
}

std::string CViewLayout::GetViewName(int kind) {
  CSView* view = GetView(kind);
  return view ? view->GetCaption() : std::string();
}

std::string CViewLayout::GetViewLabel(int kind) {
  CSView* view = GetView(kind);
  return view ? view->GetTitle() : std::string();
}

// Compares captions, the same text GetViewName returns, so a hidden view is not found.
CSMessageListener* CViewLayout::FindViewByName(const std::string& name) {
  for (int i = 0; i < m_count; ++i)
    if (m_active[i] && m_active[i]->GetCaption() == name) return m_active[i];
  return nullptr;
}
