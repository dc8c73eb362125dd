/*
 * Keeps the program's commands in a table by identifier, fills it from code and data files, and
 * runs commands from key presses. BuildCommandTable sets the order: built-in commands and tool
 * controls come first, then the menu files, whose entries reuse controls already registered, and
 * last the CSV, which changes only controls that exist by then. Problems in a data file are
 * collected in a DataFileReport and shown together, while loading goes on. The undo helpers act by
 * sending text commands to the message router.
 */
#include "panels/AppCommands.h"

#include <cstring>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "foundation/CsvReader.h"
#include "foundation/TextFileReader.h"
#include "gui/IconNames.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/Keys.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"
#include "tools/CToolManager.h"

namespace {
AppCommands* g_commands = nullptr;

constexpr char kPoundSign = static_cast<char>(163);

// The state as the key's own message saw it: a quick Ctrl+Z whose Ctrl is
// up again before a slow frame reads the Z is still Ctrl+Z.
bool ModifierHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Modifiers must match exactly: a control bound to plain S does not answer Ctrl+S, nor the other
// way round.
bool MatchesKey(const AppControl& control, int32_t key) {
  return control.shortcutKey == key && (control.shortcutCtrl == 1) == ModifierHeld(VK_CONTROL) &&
         (control.shortcutShift == 1) == ModifierHeld(VK_SHIFT);
}

void SendLine(const std::string& line) {
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute(line);
}
}  // namespace

AppCommands* GetAppCommands() { return g_commands; }

void SaveSelectionUndo(const std::string& name) {
  CScene* scene = GetScene();
  if (scene && scene->GetSelectedItem()) SendLine("!UndoManager:SaveSelection:" + name);
}

void SaveGroupEditUndo(const std::string& name) {
  CScene* scene = GetScene();
  if (scene && scene->GetSelectedItem()) SendLine("!UndoManager:SaveGroupEdit:" + name);
}

// Recognises the two standard savers by address and sends their OnChange commands instead; other
// functions run at once. A wrapper around one of the savers would not be recognised and would save
// directly.
void HoldUndoBeforeCommand(PreExecuteFn preExecute, const std::string& name) {
  CScene* scene = GetScene();
  const bool selected = scene && scene->GetSelectedItem();
  if (preExecute == SaveSelectionUndo) {
    if (selected) SendLine("!UndoManager:SaveSelectionOnChange:" + name);
  } else if (preExecute == SaveGroupEditUndo) {
    if (selected) SendLine("!UndoManager:SaveGroupEditOnChange:" + name);
  } else if (preExecute) {
    preExecute(name);
  }
}

void SettleHeldUndo() {
  CUndoManager* undo = GetUndoManager();
  if (undo && undo->HasHeld()) SendLine("!UndoManager:SettleHeld:");
}

// Saves once for the whole selection, at the first item on another layer, and not at all when
// nothing would move. Layers count from 0 but are named from 1: layer 2 gives "Move to Layer 3".
void SaveLayerMoveUndo(int layer) {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->selection.Items())
    if (item->GetLayer() != layer) {
      SaveSelectionUndo("Move to Layer " + std::to_string(layer + 1));
      return;
    }
}

// Looks only at entries without a control. If several of the four kinds occur, the last one wins;
// without one the result is empty.
std::string AppMenu::GetPanelKind() const {
  std::string kind;
  for (const Entry& e : entries) {
    if (!e.control && (e.label == "activity" || e.label == "action" || e.label == "top" || e.label == "dialog"))
      kind = e.label;
  }
  return kind;
}

void DataFileReport::Add(int line, const std::string& what) {
  m_problems.push_back(m_fileName + ", line " + std::to_string(line) + ": " + what);
}

void DataFileReport::Show() const {
  if (m_problems.empty()) return;
  std::string text = m_problems.front();
  // Quotes the first problem and counts the others, so a badly damaged file brings up one box:
  // four problems show one and "and 3 more".
  if (m_problems.size() > 1) text += "\n(and " + std::to_string(m_problems.size() - 1) + " more problems in this file)";
  text += "\nThe rest of the file was loaded.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

AppCommands::AppCommands() { g_commands = this; }

AppCommands::~AppCommands() {
  // A newer instance may have taken the global pointer; it is cleared only if it still names this
  // one.
  if (g_commands == this) g_commands = nullptr;
  for (auto& [id, control] : m_map) delete control;
  m_map.clear();
  m_replaced.clear();
}

// The table takes ownership, and the destructor deletes every control in it, so a control may be
// registered under one identifier only.
void AppCommands::Register(const std::string& id, AppControl* control, PreExecuteFn preExecute) {
  control->preExecute = preExecute;
  control->id = id;
  AppControl*& slot = m_map[id];
  // Menus can still point to a replaced control, so it is set aside until destruction instead of
  // being deleted here. Registering the same control again must not put it there, as it stays in
  // the table.
  if (slot && slot != control) m_replaced.emplace_back(slot);
  slot = control;
}

AppControl* AppCommands::RegisterPlain(const std::string& id) {
  auto* control = new AppControl;
  Register(id, control, nullptr);
  return control;
}

AppControl* AppCommands::Find(const std::string& id) const {
  auto it = m_map.find(id);
  return it == m_map.end() ? nullptr : it->second;
}

bool AppCommands::HandleKey(int32_t key) {
  // 0 is what VirtualKeyOfShortcutChar gives for characters without a key, so it must not match a
  // control.
  if (key == 0) return false;
  for (auto& [id, control] : m_map) {
    if (!MatchesKey(*control, key)) continue;
    control->Execute();
    AppService::RequestFrame("OnKeyUp");
    // Only the first match in table order runs. Leaving at once also means the loop does not go on
    // over a table the command may have changed.
    return true;
  }
  return false;
}

bool AppCommands::HasShortcut(int32_t key) const {
  if (key == 0) return false;
  for (const auto& [id, control] : m_map)
    if (MatchesKey(*control, key)) return true;
  return false;
}

void AppCommands::BuildCommandTable() {
  RegisterBuiltinCommands();
  if (CToolManager* tools = GetToolManager()) {
    tools->CreateToolControls();
    tools->Init();
  }
  LoadGuiDefinitions();
  LoadCommandCsv();
}

// --- shortcuts ---

int32_t VirtualKeyOfShortcutChar(char c) {
  // Virtual key codes of capital letters, digits and space equal their character codes. In the
  // switch below, both characters of a key give the same code, and the shifted one does not ask
  // for Shift.
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return static_cast<unsigned char>(c);
  switch (c) {
    case ';': case ':': return VK_OEM_1;
    case '=': case '+': return VK_OEM_PLUS;
    case ',': case '<': return VK_OEM_COMMA;
    case '-': case '_': return VK_OEM_MINUS;
    case '.': case '>': return VK_OEM_PERIOD;
    case '/': case '?': return VK_OEM_2;
    case '`': case '~': return VK_OEM_3;
    case '[': case '{': return VK_OEM_4;
    case '\\': case '|': return VK_OEM_5;
    case ']': case '}': return VK_OEM_6;
    case '\'': case '"': return VK_OEM_7;
    default: return 0;  // lower-case letters and other bytes name no key
  }
}

// Keeps the text even when it matches no form. A modifier combines with a single character only:
// "Ctrl+F5" fits none of the forms and binds no key.
void SetShortcut(AppControl& control, const std::string& text) {
  control.shortcutText = text;
  const size_t n = text.size();
  auto bind = [&](char c) {
    // A character that names no key leaves the earlier binding untouched.
    if (const int32_t key = VirtualKeyOfShortcutChar(c)) control.shortcutKey = key;
  };
  if (n == 1) {
    bind(text[0]);
    return;
  }
  if (n == 2 && text[0] == 'F' && text[1] >= '1' && text[1] <= '9') {
    // '1' is 49, so F1 gives 112, which is VK_F1.
    control.shortcutKey = text[1] + 63;
    return;
  }
  if (n == 3 && text[0] == 'F' && text[1] == '1' && text[2] >= '0' && text[2] <= '9') {
    // '0' is 48, so F10 gives 121, which is VK_F10; F19 gives 130.
    control.shortcutKey = text[2] + 73;
    return;
  }
  static const struct {
    const char* name;
    int32_t key;
  } kNamed[] = {{"TAB", VK_TAB}, {"SPACE", 32}, {"PageUp", 33}, {"PageDown", 34}, {"Delete", VK_DELETE}};
  for (const auto& named : kNamed) {
    if (text == named.name) {
      control.shortcutKey = named.key;
      return;
    }
  }
  if (n == 6 && text.compare(0, 4, "Ctrl") == 0) {
    control.shortcutCtrl = 1;
    bind(text[5]);
  } else if (n == 7 && text.compare(0, 5, "Shift") == 0) {
    control.shortcutShift = 1;
    bind(text[6]);
  } else if (n == 12 && text.compare(0, 11, "Ctrl+Shift+") == 0) {
    control.shortcutCtrl = 1;
    control.shortcutShift = 1;
    bind(text[11]);
  }
}

// --- "AppCmds.csv" ---

void AppCommands::LoadCommandCsv() {
  DataFileReport report("AppCmds.csv");
  // The file is opened by bare name, so the current folder must be the install folder; afterwards
  // it is set to the user data folder on both paths.
  ChangeToInstallFolder();
  if (FILE* file = NativeFOpen("AppCmds.csv", "rb")) {
    ReadCommandCsv(file, report);
    std::fclose(file);
  } else {
    report.Add(0, "the file could not be opened; commands show their identifiers");
  }
  ChangeToUserDataFolder();
  report.Show();
}

void AppCommands::ReadCommandCsv(FILE* file, DataFileReport& report) {
  int row = 0, column = 0;
  for (;;) {
    std::string text;
    const int result = ReadCsvField(file, text);
    // The cell is handed on before the end-of-file test, so a last row without a line break still
    // counts. A cell with nothing stored goes on as null, which keeps the column numbers right.
    OnCsvCell(column, row, (result & CSV_FIELD_STORED) ? &text : nullptr, report);
    if (result & CSV_END_OF_FILE) break;
    if (result & CSV_END_OF_ROW) {
      ++row;
      column = 0;
    } else {
      ++column;
    }
  }
}

void AppCommands::OnCsvCell(int column, int row, const std::string* text, DataFileReport& report) {
  // Row 0 holds the headings, and columns from the seventh on are ignored.
  if (row == 0 || column >= 6) return;
  const int line = row + 1;
  if (column == 0) {
    m_csvRowSkipped = false;
    if (!text) {
      // An empty identifier goes on with the control of the row before.
      if (!csvCurrent) m_csvRowSkipped = true;
      return;
    }
    // The control stays current for later rows. After an unknown identifier it is null, so
    // following rows with an empty identifier are skipped too, without another report.
    csvCurrent = Find(*text);
    if (!csvCurrent) {
      m_csvRowSkipped = true;
      report.Add(line, "no command has the identifier \"" + text->substr(0, 64) + "\"; the row is skipped");
    }
    return;
  }
  if (!text || m_csvRowSkipped || !csvCurrent) return;
  if (text->size() > kMaxCellLength) {
    report.Add(line, "a cell is longer than " + std::to_string(kMaxCellLength) + " characters and is ignored");
    return;
  }
  AppControl& c = *csvCurrent;
  switch (column) {
    case 1: c.name = *text; break;
    case 2:
      c.iconIndex = FindIconByName(text->c_str());
      if (c.iconIndex == -1) report.Add(line, "there is no icon named \"" + text->substr(0, 64) + "\"");
      // Negative results other than -1 are stored as -1 as well, but not reported.
      if (c.iconIndex < 0) c.iconIndex = -1;
      break;
    case 3: SetShortcut(c, *text); break;
    case 4: c.tip = *text; break;
    case 5: c.genericControl = *text; break;
  }
}

// --- GUI definition files ---

void AppCommands::BeginGuiDefinitions() {
  RegisterPlain("-");
  m_openMenus.clear();
  m_openLines.clear();
  m_skipping = false;
}

void AppCommands::LoadGuiDefinitions() {
  BeginGuiDefinitions();
  ChangeToInstallFolder();
  // The order matters: a line naming a menu finds it only if the menu is already registered.
  // Otherwise BuildMenus adds a plain control, and defining the menu later replaces the table's
  // entry, not the one already in the parent menu.
  for (const char* fileName : {"Subs.txt", "Panels.txt", "Docks.txt", "Menus.txt"}) {
    DataFileReport report(fileName);
    std::string bytes;
    if (FILE* file = NativeFOpen(fileName, "rb")) {
      char buffer[65536];
      size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
      std::fclose(file);
      ReadGuiDefinition(bytes.data(), bytes.size(), report);
    } else {
      report.Add(0, "the file could not be opened; its menus are missing");
    }
    report.Show();
  }
  ChangeToUserDataFolder();
}

void AppCommands::ReadGuiDefinition(const char* data, size_t size, DataFileReport& report) {
  // Lines are gathered first because BuildMenus must look at the following line to tell a menu's
  // name from an ordinary entry.
  std::vector<DefLine> lines;
  // The comment character is a global; it is changed for this pass only and then put back for its
  // other users.
  const char savedComment = DefinitionCommentChar;
  DefinitionCommentChar = kPoundSign;
  TokenizeDefinitionBytes(data, size, [&](const std::string& raw, int lineNumber) {
    std::string line = TrimString(raw);
    // Text from an #ifdef to the first #endif is dropped whatever the condition says, and nesting
    // is not counted.
    if (m_skipping) {
      if (line.find("#endif") != std::string::npos) m_skipping = false;
      return;
    }
    if (line.find("#ifdef") != std::string::npos) {
      m_skipping = true;
      return;
    }
    if (line.find('#') != std::string::npos || line.empty()) return;
    if (line.size() > kMaxDefinitionLineLength) {
      report.Add(lineNumber, "the line is longer than " + std::to_string(kMaxDefinitionLineLength) +
                                 " characters and is ignored");
      return;
    }
    // A pound sign written in UTF-8 leaves its lead byte behind.
    if (static_cast<unsigned char>(line.back()) == 0xC2) {
      report.Add(lineNumber, "the file is not in the single-byte encoding (a UTF-8 pound sign)");
      line = TrimString(line.substr(0, line.size() - 1));
      if (line.empty()) return;
    }
    // Searching from the second character leaves a lone "{" whole, while "File{" becomes "File"
    // and "{", the two-line form that BuildMenus expects.
    const size_t brace = line.find('{', 1);
    if (brace != std::string::npos) {
      lines.push_back({line.substr(0, brace), lineNumber});
      lines.push_back({line.substr(brace), lineNumber});
    } else {
      lines.push_back({line, lineNumber});
    }
  });
  DefinitionCommentChar = savedComment;
  BuildMenus(lines, report);
  // A block left open would swallow the next file's menus.
  if (!m_openMenus.empty()) {
    report.Add(m_openLines.front(), "the menu \"" + m_openMenus.front()->id + "\" is not closed");
    m_openMenus.clear();
    m_openLines.clear();
  }
}

void AppCommands::BuildMenus(const std::vector<DefLine>& lines, DataFileReport& report) {
  for (size_t i = 0; i < lines.size();) {
    const std::string& text = lines[i].text;
    if (i + 1 < lines.size() && lines[i + 1].text == "{") {
      auto* menu = new AppMenu;
      Register(text, menu, nullptr);
      // The new menu joins its parent before it goes on the stack; afterwards the top of the stack
      // is the menu itself.
      if (!m_openMenus.empty()) m_openMenus.back()->AddEntry(menu);
      m_openMenus.push_back(menu);
      m_openLines.push_back(lines[i].line);
      // Steps over both the name and its brace.
      i += 2;
      continue;
    }
    if (text == "}") {
      if (m_openMenus.empty())
        report.Add(lines[i].line, "\"}\" closes no menu");
      else {
        m_openMenus.pop_back();
        m_openLines.pop_back();
      }
    } else if (m_openMenus.empty()) {
      report.Add(lines[i].line, "\"" + text + "\" stands outside every menu");
    } else if (text[0] == '<') {
      // Strips the first and last characters, so "<dialog>" gives "dialog"; a lone "<" gives an
      // empty label.
      m_openMenus.back()->AddLabel(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string());
    } else {
      AppControl* control = Find(text);
      // An unknown name gets a plain control, which the CSV, read later, can still find and fill
      // in.
      if (!control) control = RegisterPlain(text);
      m_openMenus.back()->AddEntry(control);
    }
    ++i;
  }
}
