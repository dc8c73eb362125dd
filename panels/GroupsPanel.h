// The scene tree of the groups panel: every item indented by its place in
// the hierarchy, with visibility and freeze switches, an expand arrow, the
// type icon and the name. Selection, re-parenting and renaming go out as
// bus lines; the display keeps only its scroll and the current gesture.
#pragma once
#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"
#include "panels/EditControls.h"

class CEditItem;
class CSceneTree;

class CSGroupDisplay : public CSPanel, public CSMouseMessageGenerator, public EditText {
 public:
  enum ClickState { kShow = 0, kHide, kFreeze, kUnfreeze, kSelect, kPressed, kScrollBar };
  static constexpr int kScrollStep = 14;

  ~CSGroupDisplay() override;
  CSSize GetSizeRequest() override { return {-1, -1}; }
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  void Paint() override;

  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
  void OnRightDragStart() override;
  void Wheel(float notches, POINT point) override;

  // EditText: renaming the selected item.
  std::string GetText() override;
  void SetText(const std::string& text) override;

  CEditItem* ItemAt(POINT point);
  // Changes the item's flags for states 0 to 3; true for those states.
  bool ApplyClickState(CEditItem* item);
  void SnapScroll();

  CEditItem* dropTarget = nullptr;
  CEditItem* pressedItem = nullptr;
  CEditItem* selectedAtPress = nullptr;
  bool dragging = false;
  int32_t scroll = 0;
  int32_t clickState = kPressed;
  // The current stroke over the switches has stored its undo record.
  bool strokeSaved = false;

 private:
  void DrawNode(CSceneTree& node, int depth, float& y, bool underSelected, const RECT& r, float rowBottom);
};
