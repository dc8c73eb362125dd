// The horizontal value slider: a framed track with a fill up to a knob, the
// control's caption at the left and the value at the right. A left drag
// sets the value from the mouse; a right click opens the text entry.
// Concrete sliders say where the value lives and which bus line applies it.
#pragma once
#include <functional>
#include <string>

#include "panels/CSBaseButtonControl.h"

class CSSliderControl : public CSBaseButtonControl {
 public:
  CSSize GetSizeRequest() override { return {-1, 1}; }
  void Paint() override;
  // The screen rectangle only: no hidden or enabled test.
  bool HitTest(POINT point) override { return RectContains(GetScreenRect(), point); }

  // Track position 0..1 to a fraction of the range, and back.
  virtual float ValueFromTrack(float t) { return t; }
  virtual float TrackFromValue(float fraction) { return fraction; }
  virtual float GetValue() { return 0.5f; }
  virtual void SetValue(float value) {}
  // The final value when a drag ends.
  virtual void CommitValue(float value) {}
  virtual float GetMin() { return 0.0f; }
  virtual float GetMax() { return 1.0f; }
  virtual bool Unasked() { return false; }
  virtual void DrawTrack();
  virtual void DrawFill(const RECT& screen, POINT knob);
  virtual void DrawKnob(POINT knob);
  // The number shown and typed, and its inverse.
  virtual float GetDisplayValue() { return GetValue(); }
  virtual float ValueFromDisplay(float number) { return number; }
  // Sliders that count (colour channels, percentages, primitives) show
  // whole numbers at every size.
  virtual bool ShowsWholeNumbers() { return false; }
  // What the slider names at its left: the bound control's caption.
  virtual std::string GetSliderCaption();

  // A press starts a new edit: the drag that follows is one undo step.
  void OnLeftDragStart() override {
    itemsSaved = false;
    OnLeftDrag();
  }
  void OnLeftDrag() override { SetValue(ValueUnderMouse()); }
  void OnLeftDragEnd() override { CommitValue(ValueUnderMouse()); }
  void OnRightDragEnd() override { EditValueAsText(); }

  // min + ValueFromTrack(t) x (max - min), t not clamped.
  float ValueUnderMouse();
  // Track position of the current value; 0 for an empty range.
  float KnobTrack();
  POINT KnobPosition();
  // The value text: whole numbers from 10 up, else three significant digits.
  static std::string FormatDisplayValue(float d);
  // The text this slider shows for its current value.
  std::string GetValueText();
  // The width at which the caption and the value both show whole.
  int GetWholeLabelWidth();
  // Right-click edit: the text-entry dialog asks for a number and sets it.
  void EditValueAsText();
  // For sliders over values of the selected items: before the first value
  // of a drag or a typed value that differs from the current one, the
  // selected items are saved for undo under the slider's caption.
  void SaveItemsBeforeChange(float value);

  bool itemsSaved = false;
};

// The two-dimensional slider: a framed field with a knob at (x, y).
struct CSPair {
  float x = 0, y = 0;
};

class CS2DSliderControl : public CSBaseButtonControl {
 public:
  CSSize GetSizeRequest() override { return {-1, 2}; }
  void Paint() override;

  virtual CSPair GetValue2() { return {0.5f, 0.5f}; }
  virtual void SetValue2(CSPair value) {}
  virtual void CommitValue2(CSPair value) { SetValue2(value); }
  virtual CSPair GetMin2() { return {0, 0}; }
  virtual CSPair GetMax2() { return {1, 1}; }
  virtual bool Unasked() { return false; }
  virtual void DrawTrack();
  virtual void DrawKnob(POINT knob);

  void OnLeftDragStart() override;
  void OnLeftDrag() override { SetValue2(PairUnderMouse()); }
  void OnLeftDragEnd() override;

  CSPair PairUnderMouse();
};
