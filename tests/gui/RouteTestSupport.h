// The program's GUI input side as the root object wires it: the command
// bus, the "GUIManager" listener, the GUI front end with its workspace and
// the input router, plus listeners that log the lines the hot keys send.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CModalMgr.h"
#include "app/CSMessageRouter.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSWindowsGUI.h"
#include "panels/CSDockablePanel.h"

class LogListener : public CSMessageListener {
 public:
  LogListener(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  int OnMessage(const std::string& c, const std::string& a) override {
    m_log->push_back(m_name + ":" + c + ":" + a);
    return 1;
  }
  std::string GetName() override { return m_name; }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

// A drag tracker that logs its handlers.
class LoggingReceiver : public CSMouseMessageGenerator {
 public:
  explicit LoggingReceiver(std::vector<std::string>* log, std::string name = "r") : m_log(log), m_name(name) {}
  void OnDragStart() override { Log("start", dragCurrent); }
  void OnDrag() override { Log("drag", dragCurrent); }
  void OnDragEnd() override { Log("end", dragCurrent); }
  void Hover(POINT p) override { Log("hover", p); }
  void Wheel(float n, POINT) override { m_log->push_back(m_name + " wheel " + std::to_string(n)); }
  void KeyDown(int key, POINT p) override { Log("keydown " + std::to_string(key), p); }
  void KeyUp(int key, POINT p) override { Log("keyup " + std::to_string(key), p); }
  void Idle() override { m_log->push_back(m_name + " idle"); }

 private:
  void Log(const std::string& what, POINT p) {
    m_log->push_back(m_name + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::vector<std::string>* m_log;
  std::string m_name;
};

// A floating panel over a rectangle whose mouse receiver logs.
class ReceiverPanel : public CSDockablePanel {
 public:
  ReceiverPanel(std::vector<std::string>* log, std::string name, RECT r) : receiver(log, std::move(name)) {
    floatingRect = r;
    SetHidden(false);
  }
  bool GetMouseHandler(CSMessageGenerator*& out) override {
    out = &receiver;
    return true;
  }
  LoggingReceiver receiver;
};

class RouteFixture {
 public:
  RouteFixture() {

    GuiMousePos = POINT{-1, -1};
    ViewGuiShown = 0;
    rects.Register();
    for (const char* name : {"Scene", "Misc", "ToolManager", "UndoManager", "PaintBox"}) {
      listeners.push_back(std::make_unique<LogListener>(name, &bus));
      listeners.back()->Register();
    }
    frontEnd.CreateWorkspace();
  }
  ~RouteFixture() { }

  // A floating receiver panel in front of everything.
  ReceiverPanel* AddPanel(const std::string& name, RECT r) {
    auto* p = new ReceiverPanel(&log, name, r);
    GetGuiManager()->floatingPanels.push_front(p);
    return p;
  }
  void Key(UINT key) {
    gui.OnKeyDown(key, 1, 0);
    gui.OnKeyUp(key, 1, 0xC000);
  }

  std::vector<std::string> bus;  // lines the listeners received
  std::vector<std::string> log;  // what the receivers saw
  CSMessageRouter router;
  CGUIRectManager rects;
  CModalMgr modal;
  CGuiFrontEnd frontEnd;
  CSWindowsGUI gui;
  std::vector<std::unique_ptr<LogListener>> listeners;
};
