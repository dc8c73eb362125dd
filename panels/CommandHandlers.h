// The kinds of command control the built-in table is made of: bus messages
// (with the mesh conversions some need first), option and property toggles,
// panel keys, view layouts and kinds, colour slots, captures, web pages and
// the value controls of the transform panel.
#pragma once
#include <functional>
#include <string>

#include "panels/AppControl.h"

class CMsgHandler : public AppControl {
 public:
  explicit CMsgHandler(std::string message) : message(std::move(message)) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI*) override {}
  std::string message;
};

// Enabled while something is selected.
class CObjMsg : public CMsgHandler {
 public:
  using CMsgHandler::CMsgHandler;
  void UpdateCommandUI(CCmdUI* ui) override;
};

// Enabled while the selected item has a current curve.
class CCurveMsg : public CMsgHandler {
 public:
  using CMsgHandler::CMsgHandler;
  void UpdateCommandUI(CCmdUI* ui) override;
};

// Turns the selected item into an adaptive mesh first.
class CDynaMsg : public CObjMsg {
 public:
  using CObjMsg::CObjMsg;
  void Execute() override;
};

// Turns the selected item into a quad mesh first.
class CQuadMsg : public CObjMsg {
 public:
  using CObjMsg::CObjMsg;
  void Execute() override;
};

// Turns the selected item into a mesh first unless it is one of either kind.
class CPureMsg : public CObjMsg {
 public:
  using CObjMsg::CObjMsg;
  void Execute() override;
};

// Works on the quad form and gives an adaptive mesh back as one.
class CQuadDynaMsg : public CObjMsg {
 public:
  using CObjMsg::CObjMsg;
  void Execute() override;
};

// A merge that makes a new item deletes the items it was made from.
class CObjDeleteMsg : public CObjMsg {
 public:
  using CObjMsg::CObjMsg;
  void Execute() override;
};

// Calls a function of an application object; the update reports its check.
class CCmd : public AppControl {
 public:
  CCmd(std::function<void()> onExecute, std::function<void(CCmdUI*)> onUpdate = nullptr)
      : onExecute(std::move(onExecute)), onUpdate(std::move(onUpdate)) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  // A command whose update reports a check mark is an on/off toggle: its
  // check button runs it and shows the mark the update reports.
  bool IsChecked() override;
  bool IsCheckable() override { return onUpdate != nullptr; }
  std::function<void()> onExecute;
  std::function<void(CCmdUI*)> onUpdate;
};

class CCmdOption : public AppControl {
 public:
  explicit CCmdOption(int32_t option) : option(option) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  bool IsChecked() override;
  bool IsCheckable() override { return true; }
  int32_t option;
};

class CCmdOptionRadio : public AppControl {
 public:
  CCmdOptionRadio(int32_t option, uint8_t value) : option(option), value(value) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  bool IsChecked() override;
  bool IsCheckable() override { return true; }
  int32_t option;
  uint8_t value;
};

// A per-object property toggle (hidden, glow, fog ...), by its menu command id.
class CCmdProperty : public AppControl {
 public:
  explicit CCmdProperty(int32_t commandId) : commandId(commandId) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  bool IsEnabled() override;
  bool IsChecked() override;
  bool IsCheckable() override { return true; }
  int32_t commandId;
};

// Presses one of the GUI's hot keys (F1 to F8 show panels, Tab hides them).
class CCmdKey : public AppControl {
 public:
  CCmdKey(int32_t key, uint8_t showsCheck) : key(key), showsCheck(showsCheck) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  int32_t key;
  uint8_t showsCheck;
};

// Shows or hides one panel of the GUI manager's panel table, given by its
// index or by the id of the control the panel is bound to.
class CCmdPanel : public AppControl {
 public:
  CCmdPanel(int32_t panel, uint8_t showsCheck) : panel(panel), showsCheck(showsCheck) {}
  CCmdPanel(std::string panelName, uint8_t showsCheck) : panel(-1), showsCheck(showsCheck), panelName(std::move(panelName)) {}
  // Shows the panel when it is hidden, else hides it.
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  // Checked while the panel is shown.
  bool IsChecked() override;
  bool IsCheckable() override { return showsCheck == 1; }
  // The table index, -1 while no panel of that name is in the table.
  int32_t PanelIndex() const;
  int32_t panel;
  uint8_t showsCheck;
  std::string panelName;
};

class CViewModeHandler : public AppControl {
 public:
  explicit CViewModeHandler(int32_t mode) : mode(mode) {}
  void Execute() override;
  void UpdateCommandUI(CCmdUI* ui) override;
  bool IsChecked() override;
  int32_t mode;
};

// Makes one paint-box colour slot the active one.
class CCmdColour : public AppControl {
 public:
  explicit CCmdColour(int32_t colourType) : colourType(colourType) {}
  void Execute() override;
  int32_t GetIndex() override { return colourType; }
  int32_t colourType;
};

// Names a view kind for the view picker; runs nothing.
class ViewportCtrl : public AppControl {
 public:
  explicit ViewportCtrl(int32_t viewKind) : viewKind(viewKind) {}
  int32_t GetIndex() override { return viewKind; }
  int32_t viewKind;
};

// A menu command of the application window (exit, about, help ...).
class CIDRedirectionHandler : public AppControl {
 public:
  explicit CIDRedirectionHandler(int32_t commandId) : commandId(commandId) {}
  void Execute() override;
  int32_t commandId;
};

// Opens a web page or help file with the desktop's opener.
class CURLHandler : public AppControl {
 public:
  explicit CURLHandler(std::string address) : address(std::move(address)) {}
  void Execute() override;
  std::string address;
};

class CCmdRender : public AppControl {
 public:
  CCmdRender(int32_t multiplier, uint8_t layered) : multiplier(multiplier), layered(layered) {}
  void Execute() override;
  int32_t multiplier;
  uint8_t layered;
};

class CCmdRenderIso : public AppControl {
 public:
  void Execute() override;
};

class Action;

// Applies a procedural action, by its type name, to the selected item.
class CActionCtrl : public AppControl {
 public:
  explicit CActionCtrl(std::string typeName);
  void Execute() override;
  void UpdateCommandUI(CCmdUI*) override {}
  std::string typeName;
  Action* prototype = nullptr;
};

class ChoiceCtrl : public AppControl {
 public:
  ChoiceCtrl* AsChoice() override { return this; }
  virtual int32_t GetChoiceCount() = 0;
  virtual std::string GetChoiceText(int32_t index) = 0;
};

// Index of a value of the transform panel: translation X, Y, Z and rotation
// X, Y, Z at 0 to 5; the units, rotation units and centre choices at 6 to 8.
struct EditorPref {
  int32_t prefIndex;
};

class FloatCtrl : public AppControl, public EditorPref {
 public:
  explicit FloatCtrl(int32_t index) : EditorPref{index} {}
  void FloatValue(float& value, bool get) override;
};

class PrefChoiceCtrl : public ChoiceCtrl, public EditorPref {
 public:
  PrefChoiceCtrl(int32_t choice, const char* const* texts, int32_t count)
      : EditorPref{choice}, choiceTexts(texts), choiceCount(count) {}
  void IntValue(int32_t& value, bool get) override;
  int32_t GetChoiceCount() override { return choiceCount; }
  std::string GetChoiceText(int32_t index) override;
  const char* const* choiceTexts;
  int32_t choiceCount;
};

class ObjectNameCtrl : public AppControl {
 public:
  bool EditsSelectedItems() override { return true; }
  void StringValue(std::string& value, bool get) override;
  // The selected item's own name, which an edit starts from.
  static std::string EditedName();
};

class ObjectSearchCtrl : public AppControl {
 public:
  // Its key puts the typing into the search field of the shown panels.
  void Execute() override;
  void StringValue(std::string& value, bool get) override;
};

// The search text of the object search field.
std::string& ObjectSearchText();
