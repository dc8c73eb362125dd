// Edit fields for text, real and integer values, and the composite widgets
// built for a few command ids: the texture-slot row, the typed move and
// rotate blocks, the action rows and the panel chooser.
#pragma once
#include <optional>
#include <string>

#include "app/CModalMgr.h"
#include "gui/CSContainer.h"
#include "panels/CSBaseButtonControl.h"

class CSStaticTextPanel;

// What the modal text entry talks to.
class EditText : public IModalTextOwner {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual bool IsNumeric() { return false; }
  void CommitText(const std::string& text) override { SetText(text); }
};

class CSEditTextControl : public CSBaseButtonControl, public EditText {
 public:
  ~CSEditTextControl() override;
  int GetMinExtent(int axis) override;
  // In a menu's list a row: the caption, then the value's box.
  int GetNaturalExtent(int axis) override;
  void Layout(CSSize available) override;
  void OnClick() override;
  void Paint() override;
};

class CSStringEditControl : public CSEditTextControl {
 public:
  static constexpr size_t kMaxLength = 255;
  CSSize GetSizeRequest() override { return {-1, 1}; }
  std::string GetText() override;
  std::string GetEditText() override;
  void SetText(const std::string& text) override;
};

class CSNumberEditControl : public CSEditTextControl {
 public:
  CSSize GetSizeRequest() override { return {2, 1}; }
  std::string GetText() override;
  void SetText(const std::string& text) override;
  bool IsNumeric() override { return true; }
};

class CSIntegerEditControl : public CSNumberEditControl {
 public:
  std::string GetText() override;
  void SetText(const std::string& text) override;
};

// Numbers in fields are written and read with a decimal point whatever the
// locale. The readers take the longest number at the start (blanks
// skipped) and refuse texts without one, overlong texts and texts naming
// infinity or NaN; values beyond the type's range are clamped.
std::string FormatFieldFloat(float value);  // as "%g"
std::string FormatFieldInt(int32_t value);  // as "%d"
std::optional<float> ParseFieldFloat(const std::string& text);
std::optional<int32_t> ParseFieldInt(const std::string& text);

// One texture slot: its name, the picker, an optional related command and
// an optional object-parameter slider.
class ImageMapControl : public CSContainer {
 public:
  ImageMapControl(int textureLayer, const char* extraId, int sliderParameter);
  void Layout(CSSize available) override;

  CSStaticTextPanel* label = nullptr;
  CSPanel* picker = nullptr;
  CSPanel* extraWidget = nullptr;
  CSPanel* slider = nullptr;
};

class TranslationControl : public CSContainer {
 public:
  TranslationControl();
};

class RotationControl : public CSContainer {
 public:
  RotationControl();
};

class ActionControl : public CSContainer {
 public:
  ActionControl();
};

class AutoPanelChooser : public CSContainer {
 public:
  AutoPanelChooser();
};

// Closes the docked panel of that command id, or docks it on the right.
void TogglePanel(const std::string& id);
