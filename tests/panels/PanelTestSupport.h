// A command registry built from the installation's own files, a router whose
// named listeners log what they receive, and mouse gestures on widgets.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CSMessageListener.h"
#include "app/CSMessageRouter.h"
#include "gui/CSMouseMessageGenerator.h"
#include "gui/GuiDraw.h"
#include "panels/AppCommands.h"

namespace paneltest {

// Logs "Listener:command:argument" for each line it is sent.
class Recorder : public CSMessageListener {
 public:
  Recorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  int OnMessage(const std::string& command, const std::string& argument) override {
    m_log->push_back(m_name + ":" + command + ":" + argument);
    return 0;
  }
  std::string GetName() override { return m_name; }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

class BusFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiDraw::IconSize() = 16.0f;
    GuiDraw::FontSize() = 14.0f;
    for (const char* name : {"Misc", "Scene", "UndoManager", "PaintBox", "GUIManager", "Editor", "ToolManager",
                             "CustomBrush"}) {
      listeners.push_back(std::make_unique<Recorder>(name, &log));
      router.AddListener(name, listeners.back().get());
    }
  }
  void TearDown() override { }

  CSMessageRouter router;
  std::vector<std::unique_ptr<Recorder>> listeners;
  std::vector<std::string> log;
};

// The registry of the program: built-in commands, the definition files and
// "AppCmds.csv" from the generated installation folder.
void BuildProgramCommands(AppCommands& commands);

// Press at a, move through the points, release at the last one.
void LeftDrag(CSMouseMessageGenerator& target, std::vector<POINT> points);

}  // namespace paneltest
