/*
 * Answers the panels' questions about the paint box, the custom brush and the selected action item
 * by asking those owners afresh on each call; nothing is cached here. The paint box and the action
 * item are reached through pointers that may be null, and each function that uses them tests for
 * that and falls back to 0, empty, null or false. Action rows go the other way: an adapter turns
 * the row builder's calls into widgets of the given panel.
 */
#include "panels/PanelNeighbours.h"

#include "gui/CSPanel.h"
#include "procedural/Action.h"
#include "procedural/ActionPanel.h"
#include "procedural/CEditAction.h"
#include "tools/CImagePaintBox.h"
#include "tools/CustomBrush.h"

namespace PanelNeighbours {

int ActiveColourType() {
  CImagePaintBox* box = GetPaintBox();
  return box ? static_cast<int>(box->colourType) : 0;
}

// 0 also reads as fully transparent black, so it does not prove that the paint box is absent.
DWORD ColourOfType(int type) {
  CImagePaintBox* box = GetPaintBox();
  return box ? box->GetColourOfType(type) : 0;
}

// A null name becomes empty text, since a std::string must not be built from a null pointer.
std::string TextureLayerName(int layer) {
  const char* name = CImagePaintBox::GetTextureLayerName(layer);
  return name ? name : "";
}

int ActiveTextureLayer() {
  CImagePaintBox* box = GetPaintBox();
  return box ? static_cast<int>(box->activeLayer) : 0;
}

std::string ActiveTextureFileName() {
  CImagePaintBox* box = GetPaintBox();
  return box ? box->GetActiveTextureFileName() : std::string();
}

// Without a paint box it returns before writing, so the caller's struct keeps what it held.
bool CurrentBrush(SBrush& out) {
  CImagePaintBox* box = GetPaintBox();
  if (!box) return false;
  const BrushRecord& b = box->CurrentBrush();
  const char* name = CImagePaintBox::GetBrushKindName(box->GetBrushKind());
  out.kindName = name ? name : "";
  out.intensity = b.intensity, out.size = b.size, out.shape = b.shape, out.pinch = b.pinch;
  out.limitIntensity = box->brushLimits.intensity;
  out.limitSize = box->brushLimits.size;
  out.limitPinch = box->brushLimits.pinch;
  return true;
}

int BrushTextureIndex() { return static_cast<int>(GetCustomBrush().textureSlot); }

void RebuildBrushMaps(int imageId, int slot) { GetCustomBrush().RebuildMaps(imageId, slot); }

const void* SelectedAction() {
  CEditAction* item = GetSelectedActionItem();
  return item ? item->GetAction() : nullptr;
}

bool SelectedActionIsProxy() {
  CEditAction* item = GetSelectedActionItem();
  return item && item->GetAction() && item->GetAction()->IsProxy();
}

namespace {
// The action rows go into the panel's own widgets.
struct PanelActionRows : ActionPanelRows {
  explicit PanelActionRows(CSPanel* p) : panel(p) {}
  void AddControl(const std::string& id) override { last = panel->AddControl(id); }
  // When the last AddControl made no widget, last is null and nothing is hidden, so an earlier row
  // is not hidden by mistake.
  void HideLastChild() override {
    if (last) last->SetHidden(true);
  }
  CSPanel* panel;
  CSPanel* last = nullptr;
};
}  // namespace

// The leading :: picks the global builder of the same name, which fills the rows adapter; the
// adapter lives only for this call.
void BuildActionPanelRows(CSPanel* panel) {
  PanelActionRows rows(panel);
  ::BuildActionPanelRows(rows);
}

}  // namespace PanelNeighbours
