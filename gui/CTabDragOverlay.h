// While a tab is dragged out of its button: draws the drop zones and, on
// release, moves the panel to the zone under the mouse.
#pragma once
#include "gui/UIDocking.h"

class CTabDragOverlay {
 public:
  // The workspace's GUI manager answers the docking lists.
  explicit CTabDragOverlay(UI::DockHost& host);
  ~CTabDragOverlay();

  void SetDraggedPanel(CSPanel* panel) { dragged = panel; }
  CSPanel* GetDraggedPanel() const { return dragged; }
  void Draw(POINT mouse);
  // Docks or floats the dragged panel at the point; nothing without one.
  void Drop(POINT mouse);

  UI::DockHost& GetHost() { return m_host; }

  CSPanel* dragged = nullptr;

 private:
  UI::DockHost& m_host;
};

// The overlay of the current workspace; null while there is none.
CTabDragOverlay* GetTabDragOverlay();
