// The tool manager, bus listener "ToolManager": holds the tool the user chose
// and works out, at every moment, the current tool (the tool-table row a drag
// in a view will use) from the mouse buttons and modifier keys held, the Alt
// key, the view under the mouse and what is selected. It sets the mouse
// cursor of the current tool, makes one command control per tool, builds the
// toolbox from "Toolbox.txt", remembers the last tool of every activity,
// shows the tool's menu panels and formats the mouse hint.
//
// The views' drag dispatch asks GetCurrentTool() (or GetCurrentToolDesc())
// at a drag start and, when the row has a ToolObject, hands it the drag
// (CTool in tools/CTool.h); after the drag it executes the row's
// PostDragAction and, with CONT_TOOL, SelectTool(ContinuationTool). A
// DRAW_CURVE drag with tools 3..12 stores its tool in fallbackCreationTool.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "panels/AppControl.h"
#include "platform/win32/Cursor.h"
#include "tools/CTool.h"
#include "tools/ToolTable.h"

class AppMenu;
class CSPanel;

// The command control of one tool: executing it selects the tool.
class ToolCtrl : public AppControl {
 public:
  explicit ToolCtrl(int tool) : toolId(tool) {}
  void Execute() override;
  bool IsCurrent() override;
  bool IsSelected() override;
  int32_t GetIndex() override { return toolId; }
  int32_t toolId;
};

// What a tool resolution looks at; the live program fills it from the input
// router, the keyboard, the scene and the GUI manager.
struct ToolInputState {
  bool left = false, middle = false, right = false;
  bool shift = false, ctrl = false;
  bool alt = false;          // read from the keyboard at that moment
  bool shiftNow = false;     // Shift read from the keyboard (camera snap)
  bool overMapView = false;  // the panel under the mouse has cursor kind 5
  bool hasSelection = false, curveSelected = false, meshSelected = false;
  int32_t maxCurveCount = -1, curveCount = 0;  // of the selected item
};

class CToolManager : public CSMessageListener {
 public:
  // The first one made is the published one.
  CToolManager();
  ~CToolManager() override;
  CToolManager(const CToolManager&) = delete;
  CToolManager& operator=(const CToolManager&) = delete;

  std::string GetName() override { return "ToolManager"; }
  int OnMessage(const std::string& command, const std::string& argument) override;

  // Registers the listener, loads the cursors and the toolbox.
  void Init();
  // One ToolCtrl per row, registered under the tool's name.
  void CreateToolControls();
  // The frame step: shows the menus of a newly selected tool.
  void Update();

  int GetCurrentTool();
  CToolDesc* GetCurrentToolDesc();
  int GetSelectedTool() const { return selectedTool; }
  void SelectTool(int id);
  void SelectFallbackTool() { SelectTool(fallbackCreationTool); }
  int ResolveTool(int id, bool live);
  // The resolution over a given input state (live or not).
  int ResolveTool(int id, bool live, const ToolInputState& state);
  bool ResolvesToItself(int id) { return ResolveTool(id, false) == id; }
  // Whether a tool id names a creation tool that may become the fallback.
  static bool IsCreationTool(int id) { return id >= 3 && id <= 12; }

  void UpdateToolCursor();
  // The first row's cursor (the plain arrow), with no tracking.
  void ApplyToolCursor();

  int GetActivity();
  int LastToolOfActivity(const std::string& activity) const;

  // The toolbox file read from an open file (problems go to the report).
  void ReadToolbox(const std::string& fileName, class DataFileReport* report);
  void LoadToolbox();
  void BuildToolboxButtons(CSPanel* parent, bool gridMode);

  int32_t selectedTool = TOOL_CREATE_LATHE;
  int32_t currentTool = TOOL_CREATE_LATHE;
  std::vector<AppControl*> toolbox;
  std::map<std::string, int32_t> activityMap;
  int32_t fallbackCreationTool = TOOL_CREATE_LATHE;
  const int32_t pasteTool = TOOL_MOVE;

  // Neighbours that are set when they exist; each does nothing until then.
  // The views: snap the main camera's yaw and pitch to right angles.
  std::function<void()> snapMainCameraToRightAngles;
  // The menu panels: show a menu in the panel of that kind ("activity" ...).
  std::function<void(const std::string& menu, const std::string& kind)> showMenuInPanel;
  // The widget factory: a toolbox entry (a ToolCtrl or a menu of them) as a
  // widget of the panel, one button per entry in grid mode.
  std::function<void(CSPanel* parent, AppControl* entry, bool gridMode)> makeToolboxWidget;
  // The paint box: the name of the active texture layer.
  std::function<std::string()> activeLayerName;

 private:
  void OnToolboxLine(const std::string& line, int lineNumber, DataFileReport* report);
  void BuildToolboxMenu();
  std::vector<std::string> m_pendingNames;
  std::string m_pendingMenuName;
  int32_t m_lastFrameTool = 0;
  int32_t m_toolboxMenus = 0;
};

// None before the root object makes it.
CToolManager* GetToolManager();

// Null-safe shorthands for callers that may run without a tool manager.
int GetCurrentToolId();   // SELECT without a tool manager
int GetSelectedToolId();  // SELECT without a tool manager

// Runs GetCurrentTool; answers whether a brush cursor shows (no mouse button
// down and a cursor active for the current tool).
bool RefreshCurrentTool();
// The mouse hint of the current tool: a title and the key hints.
bool FormatMouseHint(std::string& title, std::string& hint);
bool FormatMouseHint(int tool, bool itemSelected, std::string& title, std::string& hint);
std::string GetActivityCaption(int activity);
int FirstToolOfMenu(AppMenu* menu);
// Standard resize cursors for the panel cursor kinds 2, 3 and 4.
HCURSOR GetResizeCursorWE();
HCURSOR GetResizeCursorNS();
HCURSOR GetResizeCursorNWSE();
// The hot-key step: the ToolID of the row after the selected one whose
// HotKey is the key (wrapping, the selected row itself excluded), from row 0
// when the selected row has another key; empty when no row has it.
std::string NextToolForHotKey(int key);
