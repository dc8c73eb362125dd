// The node of the drawn GUI's panel tree: widgets, containers, dockable
// panels, docks, side bars and views all derive from it. Painting runs from
// the last child to the first and every search from the first to the last,
// so the first child is drawn on top and hit first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

class AppControl;
class CSContainer;
class CSDockablePanel;
class CSMessageGenerator;
class CSView;

// 0 is x (width), 1 is y (height).
inline int OtherAxis(int axis) { return axis == 0 ? 1 : 0; }

// A size or a point in pixels, indexable by axis.
struct CSSize {
  int32_t w = 0, h = 0;
  int32_t& operator[](int axis) { return axis == 0 ? w : h; }
  int32_t operator[](int axis) const { return axis == 0 ? w : h; }
  bool operator==(const CSSize&) const = default;
};

inline CSSize RectSize(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }
// Left and top inclusive, right and bottom exclusive.
inline bool RectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// GUI units: they follow the GUI icon size.
float GetButtonSize();       // max(8, icon size)
float GetLargeButtonSize();  // max(8, 2 x icon size)
int GetRowHeight();          // max(button size, text line height), truncated

// Bit 4 of the current frame's repaint mask: the GUI is being redrawn.
bool FrameRedrawsGui();

class CSPanel {
 public:
  static constexpr DWORD kHiddenStyle = 0x10;

  CSPanel();
  // Deletes every child, first to last.
  virtual ~CSPanel();
  CSPanel(const CSPanel&) = delete;
  CSPanel& operator=(const CSPanel&) = delete;

  virtual int GetIconIndex();
  virtual void OnRectChanged() {}
  virtual int GetMinExtent(int axis) { return 8; }
  virtual int GetNaturalExtent(int axis);
  virtual void Layout(CSSize available);
  // A detached child is laid out but not placed by a stacking parent.
  virtual bool IsDetached() { return false; }
  // In GUI units; 0 or less takes the available extent.
  virtual CSSize GetSizeRequest() { return {2, 2}; }
  virtual bool IsGreedy() { return false; }
  virtual void Paint();
  virtual void DrawBackground();
  virtual void DrawDragOverlay() {}
  // The overlay a plain click left open closes with nothing picked.
  virtual void CloseDragOverlay() {}
  virtual RECT GetScreenRect();
  virtual RECT GetRect() { return GetScreenRect(); }
  virtual bool GetToolTip(POINT point, std::string& text);
  virtual CSPanel* FindPanelAt(POINT point);
  virtual bool HitTestIfActive(POINT point) { return IsActive() && HitTest(point); }
  virtual bool HitTest(POINT point);
  virtual bool IsActive() { return !IsHidden(); }
  virtual int GetViewType() { return 0; }
  virtual bool IsHidden();
  virtual bool GetMouseHandler(CSMessageGenerator*& receiver) {
    receiver = nullptr;
    return false;
  }
  // 0 leaves the cursor alone, 1 pointer, 2 west-east, 3 north-south,
  // 4 diagonal resize, 5 map views, 6 3D views.
  virtual int GetCursorKind() { return 1; }
  virtual void MakeFloating() {}
  virtual bool IsOpenPopup() { return false; }
  virtual bool IsPopup() { return false; }
  virtual CSDockablePanel* AsDockablePanel() { return nullptr; }
  virtual bool HidesWithPanels() { return false; }
  virtual CSContainer* AsContainer() { return nullptr; }

  // The tree.
  void AddChild(CSPanel* child);
  // Removes every occurrence of the child; the child is not deleted.
  void RemoveChild(CSPanel* child);
  void DeleteChildren();
  CSPanel* GetChild(int index) const { return children[index]; }
  int GetChildCount() const { return static_cast<int>(children.size()); }
  CSPanel* GetParent() const { return parent; }
  void SetControl(AppControl* c) { control = c; }
  AppControl* GetControl() const { return control; }

  // rect = (0, 0, w, h) from the request in GUI units or the available size.
  void SetSize(CSSize request, CSSize available);
  // The widget of a registered command appended as the last child; nothing
  // for an identifier nobody registered. Both answer the new child or null.
  CSPanel* AddControl(const std::string& id);
  CSPanel* AddControlWidget(AppControl* control);
  void PaintChildren();
  bool FindMouseHandlerAt(POINT point, CSMessageGenerator*& receiver);
  // The control's display name, or "Panel" without a control.
  virtual std::string GetCaption();

  // Style bit 0x10.
  void SetHidden(bool hidden) { style = hidden ? (style | kHiddenStyle) : (style & ~kHiddenStyle); }
  bool HasHiddenStyle() const { return (style & kHiddenStyle) != 0; }

  CSPanel* parent = nullptr;
  std::vector<CSPanel*> children;  // owned
  DWORD style = 0;
  RECT rect{0, 0, 16, 16};         // relative to the parent's screen rectangle
  AppControl* control = nullptr;   // not owned
  DWORD anchor = 0;                // corner bits 1 left, 2 right, 4 top, 8 bottom
};

// An empty gap half a button wide.
class CSSpacer : public CSPanel {
 public:
  void Layout(CSSize available) override;
  void Paint() override {}
};

// One line of text in skin colour 8, no background.
class CSStaticTextPanel : public CSPanel {
 public:
  explicit CSStaticTextPanel(std::string t = {}) : text(std::move(t)) {}
  void Paint() override;
  std::string text;
};

// The first panel from this one up whose mouse receiver is a view.
CSView* FindParentView(CSPanel* panel);

// Icon drawing shared by buttons and panels.
void DrawPanelIcon(const RECT& rect, int icon, bool highlighted);
void DrawPanelControlIcon(CSPanel* panel);
void DrawPanelHighlight(const RECT& rect);

// The GUI manager's hide-all flag, read by every panel that hides with the
// panels. The manager points this at its own flag while it lives.
void SetGuiHideAllSource(const uint8_t* flag);
bool IsGuiHidingAll();
