// Base of every clickable widget bound to a command control: a panel with a
// drag tracker that is its own mouse handler, the pressed flag, the click
// (press and release over the active button) and the standard button face.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"

// A panel whose content scrolls under the mouse wheel; the buttons inside
// it hand the wheel on to it.
class CWheelScroller {
 public:
  virtual ~CWheelScroller() = default;
  virtual void WheelScroll(float notches) = 0;
};

class CSBaseButtonControl : public CSPanel, public CSMouseMessageGenerator {
 public:
  // To the nearest panel around it that scrolls.
  void Wheel(float notches, POINT point) override;
  // The last clicked button is forgotten when it goes.
  ~CSBaseButtonControl() override;

  int GetMinExtent(int axis) override { return static_cast<int>(GetLargeButtonSize()); }
  int GetNaturalExtent(int axis) override;
  void DrawBackground() override;
  // A caption at (x, y); over a view it keeps a dark rim.
  void DrawCaption(int x, int y, const std::string& text);
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  virtual int GetIconColour() { return 25; }
  virtual void OnClick() {}
  virtual void Unused() {}

  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;

  // The press step alone (pressed, redraw, wake), for subclasses that add to it.
  void PressStep();

  bool pressed = false;
};

// Changes nothing; the base of the plain button classes.
class CSGUIButtonControl : public CSBaseButtonControl {};

// The button whose click ran last; null at start and after it is deleted.
extern CSBaseButtonControl* LastClickedButton;

// The tool tip of a widget no command names: where the panel tree finds the
// widget under the point without a text of its own, `own` is the text.
bool ToolTipOr(CSPanel* widget, POINT point, std::string& text, const std::string& own);

// The abbreviated label of a button without an icon: at most two lines of
// at most six characters.
std::vector<std::string> SplitButtonLabel(const std::string& text);
// That label as it fits a square whose first line is `firstWidth` and whose
// second is `secondWidth` wide: letters the first line cannot hold go on at
// the start of the second, and a label cut short ends in "...".
std::vector<std::string> FitShortLabel(const std::string& id, int firstWidth, int secondWidth,
                                       const std::function<int(const std::string&)>& measure);
// That label drawn in a button's square, for a control without an icon.
class AppControl;
void DrawShortLabel(const RECT& rect, AppControl* control);
