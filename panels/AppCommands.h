// The command registry: every control of the main window under its
// identifier, the shortcut keys, and the files that describe and arrange the
// controls ("AppCmds.csv" and the four GUI definition files).
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panels/AppControl.h"

using PreExecuteFn = void (*)(const std::string& name);

// A menu of the definition files: an ordered list of controls and labels.
class AppMenu : public AppControl {
 public:
  struct Entry {
    AppControl* control = nullptr;  // not owned; none for a label
    std::string label;
  };
  AppMenu* AsMenu() override { return this; }
  void AddEntry(AppControl* control) { entries.push_back({control, std::string()}); }
  void AddLabel(const std::string& label) { entries.push_back({nullptr, label}); }
  // "activity", "action", "top" or "dialog": the last label that is one of
  // these; empty when none is.
  std::string GetPanelKind() const;

  std::vector<Entry> entries;
};

// Problems found in a data file, shown to the user as one message that names
// the file and the line of the first.
class DataFileReport {
 public:
  explicit DataFileReport(std::string fileName) : m_fileName(std::move(fileName)) {}
  void Add(int line, const std::string& what);
  bool Empty() const { return m_problems.empty(); }
  const std::vector<std::string>& Problems() const { return m_problems; }
  // One message box for all problems; nothing when there were none.
  void Show() const;

 private:
  std::string m_fileName;
  std::vector<std::string> m_problems;
};

class AppCommands {
 public:
  static constexpr size_t kMaxCellLength = 1024;
  static constexpr size_t kMaxDefinitionLineLength = 256;

  AppCommands();
  ~AppCommands();
  AppCommands(const AppCommands&) = delete;
  AppCommands& operator=(const AppCommands&) = delete;

  // Takes ownership. A control registered before under the same identifier
  // is no longer found, but it lives on until the registry goes, since menus
  // built earlier may still hold it.
  void Register(const std::string& id, AppControl* control, PreExecuteFn preExecute);
  AppControl* RegisterPlain(const std::string& id);
  AppControl* Find(const std::string& id) const;
  AppControl* FindControlByText(const char* id) const { return id ? Find(id) : nullptr; }
  bool Contains(const std::string& id) const { return m_map.count(id) != 0; }
  const std::map<std::string, AppControl*>& Controls() const { return m_map; }

  // Runs the control whose shortcut is this key with the modifiers held now;
  // true when one ran. Key 0 (no shortcut) runs nothing.
  bool HandleKey(int32_t key);
  bool HasShortcut(int32_t key) const;

  // The built-in controls, the definition files and the descriptions file,
  // in that order. The files are read from the installation folder.
  void BuildCommandTable();
  // Registers the built-in controls only.
  void RegisterBuiltinCommands();

  // "AppCmds.csv": names, icons, shortcuts, tips and widget kinds.
  void LoadCommandCsv();
  // Reads an open descriptions file; problems go to the report.
  void ReadCommandCsv(FILE* file, DataFileReport& report);
  void OnCsvCell(int column, int row, const std::string* text, DataFileReport& report);

  // "Subs.txt", "Panels.txt", "Docks.txt", "Menus.txt" in that order.
  void LoadGuiDefinitions();
  // The definition lines of one file's bytes, turned into menus. Open menus
  // and a skipped "#ifdef" block carry over from one file to the next.
  void ReadGuiDefinition(const char* data, size_t size, DataFileReport& report);
  void BeginGuiDefinitions();

  AppControl* csvCurrent = nullptr;

 private:
  struct DefLine {
    std::string text;
    int line;
  };
  void BuildMenus(const std::vector<DefLine>& lines, DataFileReport& report);

  std::map<std::string, AppControl*> m_map;
  // Controls replaced by a later registration.
  std::vector<std::unique_ptr<AppControl>> m_replaced;
  std::vector<AppMenu*> m_openMenus;
  std::vector<int> m_openLines;
  bool m_skipping = false;
  bool m_csvRowSkipped = false;
};

AppCommands* GetAppCommands();

// The virtual-key code a character stands for in a shortcut text: letters
// and digits are their own codes, punctuation has its own keys; 0 for none.
int32_t VirtualKeyOfShortcutChar(char c);
// Applies a shortcut text to a control (its text, key and modifier flags).
void SetShortcut(AppControl& control, const std::string& text);

// Undo records taken before a command runs, under the command's name.
void SaveSelectionUndo(const std::string& name);
void SaveGroupEditUndo(const std::string& name);
// Before a command: the record of its pre-execute step, held until the
// command has run; after it, SettleHeldUndo makes that a step when the
// command changed what the record holds (see CUndoManager::SettleHeld).
void HoldUndoBeforeCommand(PreExecuteFn preExecute, const std::string& name);
void SettleHeldUndo();
// Before the selected items move to a layer: one undo step, unless every
// one of them is on that layer already.
void SaveLayerMoveUndo(int layer);
