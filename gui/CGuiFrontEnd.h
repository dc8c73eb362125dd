// The root of everything the program draws inside its main window: the GUI
// workspaces (one is made at start-up), the drawn tool tip, the body of the
// "GUIManager" listener and the end-of-frame drawing of the whole GUI.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"

class CSPanel;
class CTabDragOverlay;

// One complete drawn interface: its GUI manager, the tab-drag overlay and
// the control under the mouse.
class CGuiWorkspace {
 public:
  CGuiWorkspace();
  ~CGuiWorkspace();
  CGuiWorkspace(const CGuiWorkspace&) = delete;
  CGuiWorkspace& operator=(const CGuiWorkspace&) = delete;

  void Init() { manager->BuildDefaultLayout(); }
  bool FindMouseTarget(POINT point, CSMessageGenerator*& receiver);
  bool GetToolTipAt(POINT point, std::string& text);
  void UpdateHoverControl(POINT point);
  void Draw();
  // The "GUIManager" command table.
  void OnCommand(const std::string& command, const std::string& argument);
  void ReleasePanels() { manager->ReleasePanels(); }

  std::unique_ptr<CGuiManager> manager;
  std::unique_ptr<CTabDragOverlay> overlay;
  CSPanel* hoverControl = nullptr;  // not owned
};

class CGuiFrontEnd : public CGuiFrontEndSink {
 public:
  // Publishes the front end and hands the "GUIManager" listener to it.
  CGuiFrontEnd();
  ~CGuiFrontEnd() override;
  CGuiFrontEnd(const CGuiFrontEnd&) = delete;
  CGuiFrontEnd& operator=(const CGuiFrontEnd&) = delete;

  // Builds the first workspace and opens the top menu panel (once).
  void CreateWorkspace();
  CGuiWorkspace* NewWorkspace();
  void UpdateToolTip(POINT point);
  void ClearToolTip() { m_toolTipText.clear(); }
  const std::string& GetToolTipText() const { return m_toolTipText; }
  POINT GetToolTipPoint() const { return m_toolTipPoint; }
  CGuiWorkspace* GetCurrentWorkspace() const { return m_current; }

  // CGuiFrontEndSink.
  void OnMessage(const std::string& command, const std::string& argument) override;
  bool FindMouseTarget(POINT point, CSMessageGenerator*& receiver) override;
  void DrawOverlay() override;
  bool HasWorkspace() override { return m_current != nullptr; }
  void ClearNavigatingView() override;
  int GetPanelCount() override;

 private:
  void ReleaseWorkspacePanels();

  CGuiWorkspace* m_current = nullptr;
  std::vector<std::unique_ptr<CGuiWorkspace>> m_workspaces;
  std::string m_toolTipText;
  POINT m_toolTipPoint{0, 0};
};

// Where the drawn tool tip goes for a text found at a point, on a back
// buffer of that width: 18 pixels above the point (below it near the top),
// and to the left of it when the text would run off the right edge.
POINT ToolTipBoxPosition(POINT point, int boxWidth, UINT backBufferWidth);

// Null before the front end exists and after it is gone.
CGuiFrontEnd* GetGuiFrontEnd();
CGuiWorkspace* GetGuiWorkspace();
// Popups, the hover control and the cursor after an input event; true when
// no GUI cursor applies at the point, so that the caller may set its own.
bool UpdateGuiCursor(POINT point);
// A full redraw and a frame.
void RedrawAllAndWake();
