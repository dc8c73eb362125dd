// The root object: builds, wires and destroys the program's singletons in
// fixed orders, and runs the per-frame, render and device-loss steps that
// the application object's device hooks call.
#pragma once
#include <memory>

#include "app/CSMessageRouter.h"
#include "app/CUndoManager.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "platform/d3d9/d3d9.h"
#include "tools/CImagePaintBox.h"
#include "tools/CToolManager.h"
#include "tools/Manipulator.h"

class AppCommands;
class CEditor;
class CEffectManager;
class CGuiFrontEnd;
class CModalMgr;
class CScene;

// Its first base keeps the GUI's redraw bookkeeping and is the "GUIManager"
// listener, so both live as long as the application.
class CAppRoot : public CGUIRectManager {
 public:
  CAppRoot();
  ~CAppRoot() override;
  CAppRoot(const CAppRoot&) = delete;
  CAppRoot& operator=(const CAppRoot&) = delete;

  // Once the device exists, after the start-up environment.
  void Init();
  void FrameMove();
  void Render();
  void OnDeviceLost();
  HRESULT OnDeviceReset();
  // The device is deleted and a new one made in its place (a reset that
  // failed): every texture leaves the old device and comes back on the new.
  void OnDeviceDeleted();
  void OnDeviceRecreated();

  CSWindowsGUI& InputRouter() { return m_gui; }
  CSMessageRouter& Router() { return m_router; }
  CUndoManager& UndoManager() { return m_undo; }
  CImagePaintBox& PaintBox() { return m_paintBox; }

 private:
  // Members in construction order.
  CSWindowsGUI m_gui;
  CSMessageRouter m_router;
  CToolManager m_tools;
  CUndoManager m_undo;
  CImagePaintBox m_paintBox;
  Manipulator m_manipulator;

  // Heap objects in creation order (deleted in the destructor's own order).
  std::unique_ptr<CEffectManager> m_effects;
  std::unique_ptr<CScene> m_scene;
  std::unique_ptr<CEditor> m_editor;
  std::unique_ptr<CModalMgr> m_modal;
  // The command registry comes before the front end and goes after it.
  std::unique_ptr<AppCommands> m_commands;
  std::unique_ptr<CGuiFrontEnd> m_frontEnd;
};

// None before construction and once destruction has begun.
CAppRoot* GetAppRoot();

// Registers the item classes of every folder with the item factory (once).
void RegisterAllItemClasses();
