// A panel the user can dock as a tab into a side bar, drag out to float, and
// close. CDockPlacement records where it sits.
#pragma once
#include <cstdint>
#include <vector>

#include "app/CSMessageListener.h"
#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"
#include "panels/CSBaseButtonControl.h"

namespace UI {
class TabDock;
}
class CSDockablePanel;
class CSMenuPanel;

class CDockPlacement {
 public:
  CDockPlacement() = default;
  CDockPlacement(int32_t loc, int32_t bar, int32_t d) : location(loc), sideBar(bar), dock(d) {}

  CSDockablePanel* panel = nullptr;
  int32_t location = 0;  // 0 none, 1 left, 2 right, 4 top strip, 8 bottom strip
  int32_t sideBar = 0;
  int32_t dock = 0;
  UI::TabDock* currentDock = nullptr;  // not owned
};

class CSDockablePanel : public CSPanel, public CSMessageListener {
 public:
  CSDockablePanel();
  ~CSDockablePanel() override;

  int GetMinExtent(int axis) override;
  int GetNaturalExtent(int axis) override;
  void Layout(CSSize size) override;
  // Only in frames that redraw the GUI, or as an open popup.
  void Paint() override;
  // Without a parent, floatingRect.
  RECT GetScreenRect() override;
  bool HidesWithPanels() override { return placement.location != 0 || placement.currentDock != nullptr; }
  CSDockablePanel* AsDockablePanel() override { return this; }

  bool IsOpenPopup() override;
  void MakeFloating() override;
  // "Move", "SetPos", "Pin", "Hide" and "END" from the grip's drag.
  int OnMessage(const std::string& command, const std::string& argument) override;
  // "Panel:" and the bound command's id: the name a recorded drag of the
  // grip sends its lines to, so that a replay moves the same panel.
  std::string GetName() override;

  virtual bool HasDragHandle() { return false; }
  virtual void EnsureMinimumSize();
  virtual int GetAcceptedLocations() { return 3; }
  // The panels a dock or side bar shows, appended in hit-test order.
  virtual void AppendActiveTabs(std::vector<CSPanel*>& list, int unused) {}
  virtual CSMenuPanel* AsMenuPanel() { return nullptr; }

  // The drag grip above the close button in the top-right corner.
  void LayoutHeaderButtons();
  // Makes the grip and the close button (both hidden at first).
  void CreateHeaderButtons();
  // Stores the numbers; docks the panel as the last tab of that dock, or
  // with location 0 takes it out of its dock.
  void MoveTo(int32_t location, int32_t sideBar, int32_t dock);

  uint32_t unusedWord = 0;
  RECT floatingRect{0, 0, 0, 0};
  CSPanel* dragControl = nullptr;  // child
  CSPanel* hideControl = nullptr;  // child
  CDockPlacement placement;
};

// The panels that become tabs: their placement names themselves, and a
// docked tab is drawn by its dock.
// Taller than the room its dock gives, a tab shows the rows that fit and
// scrolls through the others by whole rows (a row taller than the room, such
// as a grid of buttons, by its own rows): with the mouse wheel over its
// buttons or with its two arrows.
namespace UI {
class TabPanel : public CSDockablePanel, public CWheelScroller {
 public:
  TabPanel();
  void DrawBackground() override;
  void Layout(CSSize size) override;
  void WheelScroll(float notches) override;
  // Moves the shown rows by `rows` (down when positive), within bounds.
  void ScrollRows(int rows);
  // Shows again the rows the last layout scrolled out of sight.
  void ShowScrolledRows();
  // Forgets them, for rows about to be deleted; back to the first row.
  void ForgetScrolledRows() {
    scrolledOut.clear();
    firstRow = 0;
  }

  int firstRow = 0;       // the first row shown
  int lastFirstRow = 0;   // the last first row that still fills the tab
  CSPanel* upArrow = nullptr;    // child, made when first needed
  CSPanel* downArrow = nullptr;  // child, made when first needed

 protected:
  // Hides the rows outside the height and moves the others up.
  void ScrollToFit(int height);

 private:
  std::vector<CSPanel*> scrolledOut;  // rows the last layout hid
};
}  // namespace UI

// The grip of a dockable panel: dragging it floats the panel and moves it
// through bus lines the panel itself receives.
class CSPanelDragControl : public CSPanel, public CSMouseMessageGenerator {
 public:
  bool IsDetached() override { return true; }
  void Paint() override;
  bool GetToolTip(POINT point, std::string& text) override;
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
};

// A last child that is a greedy container reaches down to size.h.
void FitLastGreedyChild(CSPanel* panel, CSSize size);

// Grows the GUI font and icon sizes with screens taller than 1080 lines;
// the font never drops below its default on the way.
void ScaleGuiSizesToScreen();
void ScaleGuiSizesForHeight(int screenHeight);
