// The small button classes: check, colour, named, frame, layer, hide and pin
// buttons, and the tool button.
#pragma once
#include <functional>
#include <string>

#include "panels/CSBaseButtonControl.h"

class CSMessageListener;

// A widget in a menu's list (not in a grid of the menu): it takes a whole
// row, so that its caption can stand beside what it shows.
bool InMenuList(CSPanel* widget);
// Lays a widget out as one such row, as wide as the list.
void LayoutMenuListRow(CSPanel* widget, CSSize available);

class CSCheckButtonControl : public CSGUIButtonControl {
 public:
  void Paint() override;
  // Wide enough for the box, the icon and the caption in a menu.
  int GetNaturalExtent(int axis) override;
  // A row of a panel keeps its caption whole; a menu's row may shorten it.
  int GetMinExtent(int axis) override;
  // In a menu's list a row as wide as the menu; elsewhere a button.
  void Layout(CSSize available) override;
  bool IsMenuRow();
  void OnClick() override;
  // The state the button shows.
  bool ReadValue();
};

// A paint-box colour slot; a click makes it the active one.
class CSColourButton : public CSBaseButtonControl {
 public:
  // In a menu's list a row: the swatch and the slot's caption.
  void Layout(CSSize available) override;
  int GetNaturalExtent(int axis) override;
  void Paint() override;
  void OnClick() override;
};

// The active colour; a click opens the colour chooser.
class CSActiveColourButton : public CSBaseButtonControl {
 public:
  void Paint() override;
  void OnClick() override;
};

class CSNamedButtonControl : public CSGUIButtonControl {
 public:
  CSNamedButtonControl(std::string caption, std::string command, std::function<void(const std::string&)> callback)
      : caption(std::move(caption)), command(std::move(command)), callback(std::move(callback)) {}
  int GetMinExtent(int axis) override;
  int GetNaturalExtent(int axis) override { return GetMinExtent(axis); }
  void Layout(CSSize available) override;
  void Paint() override;
  void OnClick() override;

  std::string caption, command;
  std::function<void(const std::string&)> callback;
};

// One frame of the animation panel: marks the ends of clips and the frame
// shown.
class CSFrameButton : public CSGUIButtonControl {
 public:
  static constexpr int kClipEndIcon = 0;         // "CIRCLE"
  static constexpr int kCurrentFrameIcon = 495;  // "SQUARE"
  explicit CSFrameButton(int32_t frame) : frame(frame) {}
  void Paint() override;
  // The frame's number.
  bool GetToolTip(POINT point, std::string& text) override;
  void OnClick() override;
  int32_t frame;
};

// The 32 layers in 8 columns and 4 rows.
class CSLayerButton : public CSBaseButtonControl {
 public:
  // The width its place offers, each cell at least one GUI unit square, so
  // that a mouse hits every layer.
  int GetMinExtent(int axis) override;
  int GetNaturalExtent(int axis) override { return GetMinExtent(axis); }
  void Layout(CSSize available) override;
  void Paint() override;
  // The layer under the point.
  bool GetToolTip(POINT point, std::string& text) override;
  void OnClick() override;
  void OnRightDragEnd() override;
  int LayerAt(POINT point);
};

class CSPanelHideControl : public CSGUIButtonControl {
 public:
  bool IsDetached() override { return true; }
  bool GetToolTip(POINT point, std::string& text) override;
  void Paint() override;
  void OnClick() override;
};

class CSPanelPinControl : public CSGUIButtonControl {
 public:
  bool IsDetached() override { return true; }
  void Paint() override;
  void OnClick() override;
  bool pinned = false;
};

class CSToolButton : public CSGUIButtonControl {
 public:
  explicit CSToolButton(std::string toolId) : toolId(std::move(toolId)) {}
  void OnClick() override;
  std::string toolId;
};

// The bus listener of the view that holds the last clicked button ("?CurView").
CSMessageListener* LastClickedButtonView();
// A bus line through the message router.
void RunBusLine(const std::string& line);
// A new name for an item typed into a field: false, with a note on the
// status line, when it is empty or only blanks (the item keeps `oldName`).
bool AcceptItemName(const std::string& name, const std::string& oldName);
