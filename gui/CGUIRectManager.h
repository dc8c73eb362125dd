// The "GUIManager" bus listener and the keeper of the GUI's redraw
// bookkeeping. It is the root object's first base, so it lives as long as
// the application.
#pragma once
#include <cstdint>
#include <string>

#include "app/CSMessageListener.h"
#include "platform/win32/win32.h"

class CSMessageGenerator;

// What the listener hands on to the GUI front end; the front end installs
// itself with CGUIRectManager::SetFrontEnd when it is built.
class CGuiFrontEndSink {
 public:
  virtual ~CGuiFrontEndSink() = default;
  virtual void OnMessage(const std::string& command, const std::string& argument) = 0;
  virtual bool FindMouseTarget(POINT point, CSMessageGenerator*& receiver) = 0;
  // Lays out and draws the current workspace and the tool tip.
  virtual void DrawOverlay() = 0;
  // False while there is no workspace.
  virtual bool HasWorkspace() = 0;
  // The view layout's navigating view becomes none.
  virtual void ClearNavigatingView() = 0;
  // Entries of the panel table ("HidePanel" indices).
  virtual int GetPanelCount() = 0;
};

// Redraw mask bits.
enum : DWORD { kRedrawViews = 1, kRedrawScene = 2, kRedrawGui = 4, kRedrawAll = 7 };

class CGUIRectManager : public CSMessageListener {
 public:
  // The first one made is the one RequestRedraw writes to.
  CGUIRectManager();
  ~CGUIRectManager() override;

  // Out-of-range lines are dropped here and change nothing.
  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "GUIManager"; }
  void Register() { CSMessageListener::Register(); }

  bool FindMouseTarget(POINT point, CSMessageGenerator*& receiver);
  void EndFrame();
  void ClearRedraw();

  void SetFrontEnd(CGuiFrontEndSink* frontEnd) { m_frontEnd = frontEnd; }
  CGuiFrontEndSink* GetFrontEnd() const { return m_frontEnd; }

  bool strokeInProgress = false;
  bool strokeStarted = false;
  DWORD pendingRedraw = 0;

 private:
  CGuiFrontEndSink* m_frontEnd = nullptr;
};

// None before the root object exists and after it is gone.
CGUIRectManager* GetGUIRectManager();

// pendingRedraw |= mask; asks for no frame by itself.
void RequestRedraw(DWORD mask);

// Whether a "GUIManager" line lies inside the ranges its handler accepts:
// panel indices inside the panel table, view kinds 0 to 22, "Reset" only
// with "AllViews".
bool IsGuiManagerLineInRange(const std::string& command, const std::string& argument, int panelCount);

constexpr int kViewKindCount = 23;
