/*
 * Turns the tool the user chose into the tool that applies right now, and drives the cursor,
 * menus, toolbox and hints. SelectTool and the SetTool message store the choice in selectedTool;
 * GetCurrentTool resolves it afresh against held keys and the scene's selection, keeps the answer
 * in currentTool and requests a redraw when it changes. Rows of the shared tool table link the
 * parts: CreateToolControls puts a control in each row, and the toolbox reader builds its entries
 * from those controls, so they have to exist before Init runs.
 */
#include "tools/CToolManager.h"

#include "gui/CSGridContainer.h"
#include "panels/MenuPanels.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "foundation/TextFileReader.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Keys.h"
#include "panels/AppCommands.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/InputMessages.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"
#include "tools/Cursor3D.h"
#include "tools/ToolCursors.h"

namespace {
CToolManager* g_toolManager = nullptr;
HCURSOR g_lastCursor = nullptr;
// The tool RefreshCurrentTool saw last; kept apart from currentTool, which other callers of
// GetCurrentTool may already have moved on.
int32_t g_lastRefreshedTool = 0;

bool KeyHeldNow(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

const std::string& ToolTipOf(int id) {
  static const std::string none;
  const CToolDesc* row = GetToolRow(id);
  return row ? row->ToolTip : none;
}

}  // namespace

CToolManager* GetToolManager() { return g_toolManager; }

int GetCurrentToolId() { return g_toolManager ? g_toolManager->GetCurrentTool() : TOOL_SELECT; }
int GetSelectedToolId() { return g_toolManager ? g_toolManager->selectedTool : TOOL_SELECT; }

// ---- ToolCtrl ----

void ToolCtrl::Execute() {
  if (CToolManager* manager = GetToolManager()) manager->SelectTool(toolId);
  if (CGuiManager* gui = GetGuiManager()) gui->popupSet.CloseAll();
}

// Resolves the tool anew, so the answer follows held keys and the selection, and a change requests
// a redraw; IsSelected compares only the stored choice.
bool ToolCtrl::IsCurrent() { return GetToolManager() && GetToolManager()->GetCurrentTool() == toolId; }

bool ToolCtrl::IsSelected() { return GetToolManager() && GetToolManager()->selectedTool == toolId; }

// ---- the manager ----

CToolManager::CToolManager() {
  if (!g_toolManager) g_toolManager = this;
}

CToolManager::~CToolManager() {
  if (g_toolManager == this) g_toolManager = nullptr;
}

int CToolManager::OnMessage(const std::string& command, const std::string& argument) {
  if (command != "SetTool") return 0;
  AppService::RequestRedraw(4);
  const int id = FindToolByID(argument);
  if (id < 0 || id >= kToolCount) return 0;
  // Stored directly rather than through SelectTool, so this path does not touch activityMap or set
  // the cursor.
  selectedTool = id;
  if (GetToolFlags(id) & TF_DESEL_OBJ) {
    if (CSMessageRouter* router = GetMessageRouter()) {
      router->SetListener("Scene");
      router->Send("Select:None");
    }
  }
  // The answer reports an active brush cursor, not success: a valid SetTool still returns 0 while
  // a mouse button is down.
  return RefreshCurrentTool() ? 1 : 0;
}

void CToolManager::Init() {
  Register();
  LoadToolCursors(GetToolTable());
  LoadToolbox();
}

void CToolManager::CreateToolControls() {
  AppCommands* commands = GetAppCommands();
  if (!commands) return;
  CToolDesc* table = GetToolTable();
  for (int id = 0; id < kToolCount; ++id) {
    auto* control = new ToolCtrl(id);
    commands->Register(GetToolName(id), control, nullptr);
    CToolDesc& row = table[id];
    control->name = row.ToolTip;
    if (row.HotKey >= 'A' && row.HotKey <= 'Z') control->shortcutText += row.HotKey;
    control->iconIndex = row.Icon;
    row.Control = control;
  }
}

void CToolManager::Update() {
  // Compares the chosen tool, not the resolved one, so holding Ctrl or a mouse button does not
  // swap the menu panels.
  if (selectedTool == m_lastFrameTool) return;
  m_lastFrameTool = selectedTool;
  AppService::ClearStatusNote();
  if (const CToolDesc* row = GetToolRow(selectedTool)) {
    AppCommands* commands = GetAppCommands();
    auto menuOf = [&](const std::string& id) -> AppMenu* {
      AppControl* control = commands && !id.empty() ? commands->Find(id) : nullptr;
      return control ? control->AsMenu() : nullptr;
    };
    // Only shows the tool's menus: the tool itself was chosen already, by a
    // button, a key or a script line, and must stay the one chosen.
    if (AppMenu* activity = menuOf(row->ToolActivity)) ShowMenuInPanel(activity, "activity");
    if (AppMenu* action = menuOf(row->ToolAction)) ShowMenuInPanel(action, action->GetPanelKind());
  }
  AppService::RequestRedraw(7);
  AppService::ClearNavigatingView();
  AppService::RequestFrame("Redraw");
}

// Not a plain getter: it resolves selectedTool again, and a changed result is stored and requests
// a redraw. Without a workspace it answers Select and leaves currentTool as it was.
int CToolManager::GetCurrentTool() {
  if (!GetGuiWorkspace()) return TOOL_SELECT;
  const int tool = ResolveTool(selectedTool, true);
  if (tool != currentTool) {
    currentTool = tool;
    AppService::RequestRedraw(7);
    AppService::ClearNavigatingView();
    AppService::RequestFrame("GetCurrentTool");
  }
  return currentTool;
}

CToolDesc* CToolManager::GetCurrentToolDesc() { return GetToolRow(ValidToolId(GetCurrentTool())); }

void CToolManager::SelectTool(int id) {
  if (!GetToolRow(id)) return;
  selectedTool = id;
  // selectedTool has to be set first, since the cursor is found by resolving it.
  UpdateToolCursor();
  const CToolDesc* row = GetToolRow(id);
  if (!row->ToolActivity.empty()) activityMap[row->ToolActivity] = id;
}

// Gathers the state and hands it to the overload below. The scene's selection counts in both
// modes, while keys, buttons and the view under the mouse stay false unless live is set.
int CToolManager::ResolveTool(int id, bool live) {
  ToolInputState state;
  if (CScene* scene = GetScene()) {
    state.hasSelection = scene->HasSelection();
    state.curveSelected = scene->HasSelectedCurve();
    state.meshSelected = scene->SelectedItemIsMesh();
    if (CEditItem* item = scene->GetSelectedItem()) {
      state.maxCurveCount = item->GetMaxCurveCount();
      state.curveCount = item->GetCurveCount();
    }
  }
  if (live) {
    if (CSWindowsGUI* router = GetWindowsGUI()) {
      state.left = router->IsKeyDown(VK_LBUTTON);
      state.middle = router->IsKeyDown(VK_MBUTTON);
      state.right = router->IsKeyDown(VK_RBUTTON);
      state.shift = router->IsKeyDown(VK_SHIFT);
      state.ctrl = router->IsKeyDown(VK_CONTROL);
      if (GetToolFlags(id) & TF_NEED_3D) {
        bool overView = false;
        CGuiManager* gui = GetGuiManager();
        state.overMapView = gui && gui->GetCursorKindAt(router->mousePos, overView) == 5;
      }
    }
    state.alt = KeyHeldNow(VK_MENU);
    state.shiftNow = KeyHeldNow(VK_SHIFT);
  }
  return ResolveTool(id, live, state);
}

// Narrows the tool in steps: button column, replacement for what the selection lacks, modifier
// column, final check. Each step works on the result of the one before, so their order decides the
// outcome. With nothing selected, for example, a tool marked TF_NEED_OBJ turns into
// fallbackCreationTool, and a held Ctrl then takes that tool's VCtrl, not the first tool's.
int CToolManager::ResolveTool(int id, bool live, const ToolInputState& s) {
  id = ValidToolId(id);
  // Done before the row is fetched, so the button columns come from the paint row.
  if (live && (GetToolFlags(id) & TF_NEED_3D) && s.overMapView) id = TOOL_PAINT;
  const CToolDesc* row = GetToolRow(id);
  int t;
  if (!live) {
    t = row->LeftID;
  } else {
    // In live mode Alt means camera navigation and skips the later checks: middle pans, right
    // zooms, and left or no button orbits. Middle wins over right.
    if (s.alt) {
      const int nav = s.middle ? TOOL_PAN : s.right ? TOOL_ZOOM : TOOL_ORBIT;
      // Nothing here remembers the last call, so the snap runs again at each live resolution while
      // the keys stay down.
      if (s.left && s.shiftNow && snapMainCameraToRightAngles) snapMainCameraToRightAngles();
      return nav;
    }
    if (s.left && id == TOOL_ORBIT && s.shiftNow && snapMainCameraToRightAngles) snapMainCameraToRightAngles();
    // With no button down the LeftID column counts, so the current tool is the one a left drag
    // would use.
    t = s.middle ? row->MidID : s.right ? row->RightID : row->LeftID;
  }
  // A name missing from the file leaves -1 in a tool column.
  t = ValidToolId(t);
  // A selected mesh satisfies TF_NEED_OBJ but not TF_NEED_VORLA_OBJ.
  const bool objectSelected = s.hasSelection && !s.meshSelected;
  if ((GetToolFlags(t) & TF_NO_CURVE) && s.curveSelected) t = TOOL_DET_RE_CURVE;
  if ((GetToolFlags(t) & TF_NEED_OBJ) && !s.hasSelection) t = ValidToolId(fallbackCreationTool);
  if ((GetToolFlags(t) & TF_NEED_VORLA_OBJ) && !objectSelected) t = ValidToolId(fallbackCreationTool);
  if (live) {
    const CToolDesc* r = GetToolRow(t);
    if (s.ctrl && s.shift) t = r->VCtrlShift;
    else if (s.ctrl) t = r->VCtrl;
    else if (s.shift) t = r->VShift;
    t = ValidToolId(t);
  }
  // The modifier may have led to a tool with needs of its own, so the flags are tested again; an
  // unmet need now ends in Select, not in the fallback tool.
  const uint32_t f = GetToolFlags(t);
  if (((f & TF_NEED_VORLA_OBJ) && !objectSelected) || ((f & TF_NEED_OBJ) && !s.hasSelection) ||
      ((f & TF_NEED_CURVE) && !s.curveSelected) ||
      ((f & TF_NEED_CURVE_OR_MESH) && !s.curveSelected && !s.meshSelected) ||
      ((f & TF_NEED_SEL) && !s.hasSelection && !s.curveSelected) || ((f & TF_NEED_TEX) && !s.hasSelection))
    return TOOL_SELECT;
  // A new curve needs room in the item: with maxCurveCount 1 and curveCount 1 this gives Select,
  // while a maxCurveCount of -1 sets no limit.
  if (t == TOOL_DRAW_CURVE_NEW && s.hasSelection && s.maxCurveCount >= 0 && s.curveCount >= s.maxCurveCount)
    return TOOL_SELECT;
  return t;
}

void CToolManager::UpdateToolCursor() {
  const CToolDesc* row = GetToolRow(ValidToolId(GetCurrentTool()));
  HCURSOR cursor = row ? row->CursorHandle : nullptr;
  // A tool without a cursor of its own shows the arrow, never nothing.
  if (!cursor) cursor = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(cursor);
  if (cursor != g_lastCursor) {
    g_lastCursor = cursor;
    AppService::RequestRedraw(4);
    AppService::RequestFrame("SetCursor1");
  }
}

void CToolManager::ApplyToolCursor() {
  // g_lastCursor is not updated here, so a later UpdateToolCursor with the same handle as before
  // sets it without its own redraw request.
  HCURSOR cursor = GetToolTable()[TOOL_SELECT].CursorHandle;
  SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
}

int CToolManager::GetActivity() {
  CScene* scene = GetScene();
  // Order matters: an empty selection gives the scene activity even with a paint tool chosen, and
  // a paint tool wins over a selected curve.
  if (!scene || !scene->HasSelection()) return ACTIVITY_SCENE;
  const CToolDesc* row = GetToolRow(selectedTool);
  if (row && row->Activity == ACTIVITY_PAINT) return ACTIVITY_PAINT;
  if (scene->HasSelectedCurve()) return ACTIVITY_CURVE;
  return ACTIVITY_OBJECT;
}

int CToolManager::LastToolOfActivity(const std::string& activity) const {
  auto it = activityMap.find(activity);
  return it == activityMap.end() ? -1 : it->second;
}

// ---- toolbox ----

void CToolManager::BuildToolboxMenu() {
  // Turns the gathered names into one toolbox entry and empties them, so a call with nothing
  // pending adds nothing. One name gives that tool's own control and drops the group name; two or
  // more give a menu registered under the group name.
  AppCommands* commands = GetAppCommands();
  if (m_pendingNames.size() == 1) {
    const CToolDesc* row = GetToolRow(ToolIdByName(m_pendingNames[0]));
    if (row && row->Control) toolbox.push_back(row->Control);
  } else if (m_pendingNames.size() > 1 && commands) {
    auto* menu = new AppMenu();
    // Unnamed groups still need their own place in the registry.
    std::string id = m_pendingMenuName;
    if (id.empty()) id = "TOOLBOX_GROUP_" + std::to_string(++m_toolboxMenus);
    commands->Register(id, menu, nullptr);
    toolbox.push_back(menu);
    for (const std::string& name : m_pendingNames) {
      const CToolDesc* row = GetToolRow(ToolIdByName(name));
      if (row && row->Control) menu->AddEntry(row->Control);
    }
  }
  m_pendingNames.clear();
  m_pendingMenuName.clear();
}

void CToolManager::OnToolboxLine(const std::string& raw, int lineNumber, DataFileReport* report) {
  const std::string line = TrimString(raw);
  // A blank line or a star ends the group; a dash ends it and names the next one, so "- Draw"
  // starts a group named Draw. An unknown name is reported and left out, and the group goes on.
  if (line.empty() || line[0] == '*') {
    BuildToolboxMenu();
  } else if (line[0] == '-') {
    BuildToolboxMenu();
    m_pendingMenuName = TrimString(line.substr(1));
  } else if (ToolIdByName(line) < 0) {
    if (report) report->Add(lineNumber, "\"" + line + "\" is not a tool name");
  } else {
    m_pendingNames.push_back(line);
  }
}

void CToolManager::ReadToolbox(const std::string& fileName, DataFileReport* report) {
  char* text = ReadFileText(fileName);
  if (!text) {
    if (report) report->Add(1, "the file cannot be opened");
    BuildToolboxMenu();
    return;
  }
  // Every line counts here, a blank one too: it ends a group.
  std::string line;
  bool quoted = false, comment = false;
  int lineNumber = 1;
  // The closing zero counts as a line end too, so a last line without a newline is still handled
  // before the loop stops.
  for (const char* p = text;; ++p) {
    const char c = *p;
    if (c == '\n' || c == 0) {
      OnToolboxLine(line, lineNumber++, report);
      line.clear();
      comment = false;
      if (c == 0) break;
      continue;
    }
    if (c == '"') quoted = !quoted;
    // The rest of the line is dropped, so a line holding only a comment arrives empty and ends the
    // group like a blank one.
    if (c == '#' && !quoted) comment = true;
    if (!comment) line += c;
  }
  std::free(text);
  BuildToolboxMenu();
}

void CToolManager::LoadToolbox() {
  // The file name is relative, so the install folder must be current for the read; the user data
  // folder is made current before the report is shown.
  ChangeToInstallFolder();
  DataFileReport report("Toolbox.txt");
  ReadToolbox("Toolbox.txt", &report);
  ChangeToUserDataFolder();
  report.Show();
}

void CToolManager::BuildToolboxButtons(CSPanel* parent, bool gridMode) {
  if (!parent) return;
  for (AppControl* entry : toolbox) {
    AppMenu* menu = entry ? entry->AsMenu() : nullptr;
    if (gridMode) {
      // A group is one button that shows and runs its first tool.
      if (menu) {
        auto* group = new MultiTool;
        group->SetControl(menu);
        parent->AddChild(group);
      } else {
        parent->AddControlWidget(entry);
      }
      continue;
    }
    // Outside grid mode each toolbox entry gets its own container, and a menu is spread out in it,
    // one widget per entry that has a control.
    auto* cells = new CSGridContainer;
    parent->AddChild(cells);
    if (!menu) {
      cells->AddControlWidget(entry);
      continue;
    }
    for (const AppMenu::Entry& e : menu->entries)
      if (e.control) cells->AddControlWidget(e.control);
  }
}

// ---- free routines ----

bool RefreshCurrentTool() {
  CToolManager* manager = GetToolManager();
  if (!manager) return false;
  const int tool = manager->GetCurrentTool();
  if (tool != g_lastRefreshedTool && (tool == TOOL_MOVE || tool == TOOL_ROTATE || tool == TOOL_SCALE)) {
    AppService::RequestRedraw(7);
    AppService::ClearNavigatingView();
    AppService::RequestFrame("ntool");
  }
  g_lastRefreshedTool = tool;
  if (CSWindowsGUI* router = GetWindowsGUI())
    if (router->IsKeyDown(VK_LBUTTON) || router->IsKeyDown(VK_MBUTTON) || router->IsKeyDown(VK_RBUTTON))
      return false;
  return AnyCursorActive();
}

bool FormatMouseHint(int c, bool itemSelected, std::string& title, std::string& hint) {
  const CToolDesc* row = GetToolRow(c);
  // An id without a row clears both texts and still answers true.
  if (!row) {
    title.clear();
    hint.clear();
    return true;
  }
  title = row->ToolTip + " - " + row->HintText;
  hint = "[ RMB: " + ToolTipOf(row->RightID);
  if (c == TOOL_SELECT_RECT || c == TOOL_SELECT_LOOP) {
    hint += "   Ctrl: ADD to Mask   Shift: SUB from Mask";
  } else {
    hint += "   Ctrl: " + ToolTipOf(row->VCtrl);
    hint += "   Shift: " + ToolTipOf(row->VShift);
  }
  if (itemSelected) hint += "   Space: Deselect";
  hint += "]";
  return true;
}

bool FormatMouseHint(std::string& title, std::string& hint) {
  CScene* scene = GetScene();
  const bool done = FormatMouseHint(GetCurrentToolId(), scene && scene->HasSelection(), title, hint);
  // While posing no curve can be picked, so a curve tool acts as Select:
  // the hint says so rather than leaving the person to wonder.
  const int chosen = GetSelectedToolId();
  const CToolDesc* row = GetToolRow(chosen);
  if (row && chosen != GetCurrentToolId() && GetCurrentToolId() == TOOL_SELECT &&
      (GetToolFlags(chosen) & (TF_NEED_CURVE | TF_BEZIER)) && IsPosingOn())
    title = row->ToolTip + " - Posing is on: the tool selects, as curves cannot be picked while posing. "
                           "Turn Posing off to edit the curve";
  return done;
}

std::string GetActivityCaption(int activity) {
  CScene* scene = GetScene();
  CEditItem* item = scene ? scene->GetSelectedItem() : nullptr;
  switch (activity) {
    case ACTIVITY_SCENE: return "File";
    case ACTIVITY_OBJECT: return item ? item->GetTypeName() : "Object";
    case ACTIVITY_CURVE: return "Curve";
    case ACTIVITY_PAINT: {
      CToolManager* manager = GetToolManager();
      return manager && manager->activeLayerName ? manager->activeLayerName() : std::string("Paint");
    }
    default: return "Null";
  }
}

int FirstToolOfMenu(AppMenu* menu) {
  if (!menu) return -1;
  for (const AppMenu::Entry& entry : menu->entries)
    if (auto* tool = dynamic_cast<ToolCtrl*>(entry.control)) return tool->toolId;
  return -1;
}

HCURSOR GetResizeCursorWE() { return LoadCursor(nullptr, IDC_SIZEWE); }
HCURSOR GetResizeCursorNS() { return LoadCursor(nullptr, IDC_SIZENS); }
HCURSOR GetResizeCursorNWSE() { return LoadCursor(nullptr, IDC_SIZENWSE); }

std::string NextToolForHotKey(int key) {
  const CToolDesc* table = GetToolTable();
  const int selected = GetSelectedToolId();
  const bool fromSelected = selected >= 0 && selected < kToolCount && table[selected].HotKey == key;
  // The selected row itself is not chosen again.
  for (int i = 0; i < (fromSelected ? kToolCount - 1 : kToolCount); ++i) {
    const int row = fromSelected ? (selected + 1 + i) % kToolCount : i;
    if (key != 0 && table[row].HotKey == key) return table[row].ToolID;
  }
  return std::string();
}
