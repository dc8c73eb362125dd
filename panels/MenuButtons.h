// Buttons that show one current choice on their face and, while the left
// button is held, a grid or list of every choice; releasing over an entry
// picks it. A text list also opens on a plain click on its face and stays
// open: the next click picks an entry, or closes it anywhere else. Picks go
// out as bus lines or through the bound control's value.
#pragma once
#include <string>
#include <vector>

#include "panels/CSBaseButtonControl.h"

class CSView;

// The custom brush's image id, in place of a material texture layer.
constexpr int kBrushImageLayer = 4096;

class CSMultiButtonControl : public CSBaseButtonControl {
 public:
  CSMultiButtonControl(int columns, int rows, int count) : gridColumns(columns), gridRows(rows), itemCount(count) {}

  virtual CSSize GetItemSize() { return {32, 32}; }
  virtual POINT GetPopupOffset() { return {8, 8}; }
  virtual CSSize GetGridShape() { return {gridColumns, gridRows}; }
  virtual int GetItemCount() { return itemCount; }
  virtual bool OpensOnPress() { return false; }
  virtual POINT GetPopupOrigin();
  virtual void DrawItem(int index, POINT at) {}
  virtual int GetCurrentIndex() { return 0; }
  virtual void DrawFace(int current) {}
  virtual void SelectItem(int index) {}
  virtual void OnFaceClick() { SelectItem(0); }

  void Paint() override { DrawFace(GetCurrentIndex()); }
  void DrawDragOverlay() override;
  bool GetToolTip(POINT point, std::string& text) override;
  void OnClick() override;
  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
  // While a click holds the list open: the entry under the pointer lights.
  void Hover(POINT point) override;
  void CloseDragOverlay() override;

  // The item under a point, -1 for none.
  int ItemAt(POINT point);
  // The screen rectangle the open grid is drawn over, its frame included.
  virtual RECT GetListRect();
  // Whether the grid is open and drawn over the point.
  bool ListCovers(POINT point) { return isOpen && RectContains(GetListRect(), point); }

  int32_t gridColumns, gridRows, itemCount;
  bool isOpen = false;
  int32_t hoverIndex = -1;
  // The press being dragged came while a plain click held the list open.
  bool pressedWhileOpen = false;
  // The entry under the press that opened the grid (a grid moved onto the
  // screen may lie over the face), and whether the pointer has been over
  // another entry since: the release of that press picks it only then.
  int32_t pressItem = -1;
  bool leftPressItem = false;

 protected:
  // The entry a release at the point picks, -1 for none.
  int PickAt(POINT point);
  // Clamps a grid of W x H at (x, y) onto the back buffer.
  static POINT ClampToScreen(int x, int y, int W, int H);
};

class CSMultiGUIButtonControl : public CSMultiButtonControl {
 public:
  using CSMultiButtonControl::CSMultiButtonControl;
  POINT GetPopupOffset() override { return {0, 0}; }
};

// A vertical text list under the button.
class CSTextMenuControl : public CSMultiButtonControl {
 public:
  CSTextMenuControl(int count, std::string face) : CSMultiButtonControl(1, 1, 1), textItemCount(count), faceText(std::move(face)) {}
  // The face's text starts this far in and keeps off the right edge.
  static constexpr int kFaceMargin = 8;

  virtual std::string GetFaceText() { return faceText; }
  virtual std::string GetItemText(int i) { return {}; }
  virtual bool IsItemEnabled(int i) { return false; }
  virtual void ExecuteItem(int i) {}
  virtual DWORD GetListFillColour();
  virtual DWORD GetListBorderColour();
  virtual DWORD GetFaceTextColour();
  virtual DWORD GetFaceAltColour();
  virtual DWORD GetItemColour();
  virtual DWORD GetHoverItemColour();
  virtual DWORD GetDisabledItemColour();

  CSSize GetItemSize() override { return {160, 18}; }
  POINT GetPopupOffset() override;
  CSSize GetGridShape() override { return {1, GetItemCount()}; }
  int GetItemCount() override { return textItemCount; }
  bool OpensOnPress() override { return true; }
  POINT GetPopupOrigin() override;
  RECT GetListRect() override;
  void DrawItem(int index, POINT at) override;
  int GetCurrentIndex() override { return 0; }
  void DrawFace(int current) override;
  void SelectItem(int index) override;
  void OnFaceClick() override {}
  int GetNaturalExtent(int axis) override;
  void Layout(CSSize available) override;
  void DrawDragOverlay() override;

  int32_t textItemCount;
  std::string faceText;
};

// The widget of a choice control; an empty list for a control that is none.
class ChoiceControl : public CSTextMenuControl {
 public:
  ChoiceControl() : CSTextMenuControl(0, "Null") {}
  int GetCurrentIndex() override;
  std::string GetFaceText() override { return GetItemText(GetCurrentIndex()); }
  std::string GetItemText(int i) override;
  bool IsItemEnabled(int i) override { return true; }
  void ExecuteItem(int i) override;
  int GetMinExtent(int axis) override;
  // The face says what it chooses: the caption, then the current choice in
  // its box at the right.
  int GetNaturalExtent(int axis) override;
  void Layout(CSSize available) override;
  void DrawFace(int current) override;
  // The caption it shows: in a row of fields its last word, as the fields
  // beside it show theirs.
  std::string GetChoiceCaption();
  // The box of the choice: as wide as the widest choice.
  int GetValueBoxWidth();
};

class CSMultiColourTypeButton : public CSTextMenuControl {
 public:
  CSMultiColourTypeButton() : CSTextMenuControl(5, "Null") {}
  int GetCurrentIndex() override;
  std::string GetFaceText() override { return GetItemText(GetCurrentIndex()); }
  std::string GetItemText(int i) override;
  bool IsItemEnabled(int i) override { return true; }
  void ExecuteItem(int i) override;
};

// The layer menus: 8 x 4 entries of 24 x 16 labelled 1 to 32.
class CSMultiLayerButton : public CSTextMenuControl {
 public:
  explicit CSMultiLayerButton(std::string face = {}) : CSTextMenuControl(32, std::move(face)) {}
  CSSize GetItemSize() override { return {24, 16}; }
  CSSize GetGridShape() override { return {8, 4}; }
  int GetCurrentIndex() override;
  std::string GetFaceText() override { return GetItemText(GetCurrentIndex()); }
  std::string GetItemText(int i) override { return std::to_string(i + 1); }
  bool IsItemEnabled(int i) override { return true; }
  void ExecuteItem(int i) override;
};

class CSMultiHideLayerButton : public CSMultiLayerButton {
 public:
  CSMultiHideLayerButton() : CSMultiLayerButton("Hide") {}
  std::string GetFaceText() override { return faceText; }
  bool IsItemEnabled(int i) override;
  void ExecuteItem(int i) override;
};

class CSMultiShowLayerButton : public CSMultiLayerButton {
 public:
  CSMultiShowLayerButton() : CSMultiLayerButton("Show") {}
  std::string GetFaceText() override { return faceText; }
  bool IsItemEnabled(int i) override;
  void ExecuteItem(int i) override;
};

class CSMultiSelectLayerButton : public CSMultiLayerButton {
 public:
  CSMultiSelectLayerButton() : CSMultiLayerButton("Select") {}
  std::string GetFaceText() override { return faceText; }
  bool IsItemEnabled(int i) override;
  void ExecuteItem(int i) override;
};

class CSMultiViewLayoutButton : public CSMultiGUIButtonControl {
 public:
  CSMultiViewLayoutButton() : CSMultiGUIButtonControl(3, 2, 6) {}
  int GetCurrentIndex() override;
  void DrawItem(int index, POINT at) override;
  void DrawFace(int current) override;
  void SelectItem(int index) override;
  void OnFaceClick() override { SelectItem(0); }
};

// A texture picker over the texture library for one material layer.
class CSMultiImageMapButton : public CSMultiButtonControl {
 public:
  explicit CSMultiImageMapButton(int layer) : CSMultiButtonControl(1, 1, 1), textureLayer(layer) {}
  POINT GetPopupOffset() override { return {8, 32}; }
  CSSize GetGridShape() override;
  int GetItemCount() override;
  int GetCurrentIndex() override;
  void DrawItem(int index, POINT at) override;
  void DrawFace(int current) override;
  void SelectItem(int index) override;
  void OnFaceClick() override;
  void OnRightDragEnd() override;
  // The slot it picks for, and how.
  bool GetToolTip(POINT point, std::string& text) override;

  int32_t textureLayer;
};

// The custom brush's image.
class CSMultiToolImageButton : public CSMultiImageMapButton {
 public:
  CSMultiToolImageButton() : CSMultiImageMapButton(kBrushImageLayer) {}
  int GetCurrentIndex() override;
  void SelectItem(int index) override;
  void OnFaceClick() override {}
  void OnRightDragEnd() override;
};

// A list of tools (rows of the tool table) in one column of icons; the face
// shows the bound control's icon with a drop triangle.
class CSMultiToolButton : public CSMultiButtonControl {
 public:
  explicit CSMultiToolButton(std::vector<int32_t> toolRows);
  POINT GetPopupOffset() override { return {0, 0}; }
  int GetCurrentIndex() override;
  void DrawItem(int index, POINT at) override;
  void DrawFace(int current) override;
  void SelectItem(int index) override;

  std::vector<int32_t> rows;
};

// The views of the slots first to last by name; a pick swaps the parent
// panel's view with the one picked.
class CSMultiViewTypeButton : public CSTextMenuControl {
 public:
  CSMultiViewTypeButton(int firstSlot, int lastSlot);
  int GetCurrentIndex() override;
  std::string GetFaceText() override { return GetItemText(GetCurrentIndex()); }
  std::string GetItemText(int i) override;
  bool IsItemEnabled(int i) override { return true; }
  void ExecuteItem(int i) override;
  DWORD GetFaceTextColour() override;
  DWORD GetFaceAltColour() override;

  int32_t first;
  // The parent panel's slot in the view layout; -1 when it holds none.
  int ParentSlot();
};

// The layers that hold items, as the layer grid last painted them; the
// select menu offers only those.
void RememberUsedLayers(const BYTE used[32]);

// The view-arrangement bus line: layout 0 toggles between the single view
// and the last multi-view arrangement.
void SetViewLayoutCommand(int layout, int slot);
// The view that holds the panel, or null.
CSView* FindOwningView(CSPanel* panel);
// The last multi-view arrangement (3 at start).
int& RememberedMultiViewLayout();
