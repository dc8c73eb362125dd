// A named command binding: runs itself, says whether it is enabled, checked
// or current, and reads and writes the value it edits. Widgets are bound to
// these; the command registry owns them.
#pragma once
#include <cstdint>
#include <string>

class AppMenu;
class ChoiceCtrl;

// The host's menu-item state: commands report enabled and checked through it.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  virtual void Enable(bool on) = 0;
  virtual void SetCheck(int check) = 0;
};
struct ParamRecord;

class AppControl {
 public:
  AppControl();
  virtual ~AppControl() = default;
  virtual void Execute() {}
  virtual void UpdateCommandUI(CCmdUI* ui) {}
  virtual bool IsEnabled() { return true; }
  virtual bool IsHidden() { return false; }
  virtual bool IsChecked() { return false; }
  virtual bool IsCheckable() { return false; }
  virtual bool IsCurrent() { return false; }
  virtual bool IsSelected() { return false; }
  virtual AppMenu* AsMenu() { return nullptr; }
  virtual ChoiceCtrl* AsChoice() { return nullptr; }
  virtual ParamRecord* GetParameter() { return nullptr; }
  virtual int32_t GetIndex() { return -1; }
  virtual void SpareValueA(float& value, bool get) {}
  virtual void SpareValueB(float& value, bool get) {}
  virtual void SpareValueC(float& value, bool get) {}
  // With get set the current value is stored into the reference; otherwise
  // the value is taken from it and applied.
  virtual void FloatValue(float& value, bool get) {}
  virtual void IntValue(int32_t& value, bool get) {}
  virtual void StringValue(std::string& value, bool get) {}
  virtual void BoolValue(bool& value, bool get) {}
  // The value belongs to the selected items: the widget that sets it saves
  // them for undo first, so that each committed change is one step.
  virtual bool EditsSelectedItems() { return false; }

  // name, or id when the name is empty.
  const std::string& GetDisplayName() const { return name.empty() ? id : name; }
  // tip, else name, else id; the shortcut text appended in brackets.
  std::string GetTooltipText() const;
  // The undo record the command takes before it runs, held until the
  // returned scope ends after the command: it becomes a step only when the
  // command changed what it holds.
  struct PreExecuteScope {
    PreExecuteScope() = default;
    PreExecuteScope(const PreExecuteScope&) = delete;
    PreExecuteScope& operator=(const PreExecuteScope&) = delete;
    ~PreExecuteScope();
  };
  PreExecuteScope RunPreExecute();

  void (*preExecute)(const std::string& name) = nullptr;
  std::string id;
  std::string name;
  std::string tip;
  std::string genericControl;
  std::string shortcutText;
  uint8_t shortcutCtrl = 0;
  uint8_t shortcutShift = 0;
  int32_t shortcutKey = 0;
  int32_t iconIndex = -1;
};
