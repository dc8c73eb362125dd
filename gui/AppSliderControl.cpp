/*
 * Passes reads and writes to the bound control; with none bound, reads give 0 and writes do
 * nothing.
 */
#include "gui/AppSliderControl.h"

#include "panels/AppControl.h"

float AppSliderControl::GetValue() {
  float value = 0;
  if (control) control->FloatValue(value, true);
  return value;
}

void AppSliderControl::SetValue(float value) {
  if (!control) return;
  // Runs before the write below, while the items still hold their old values.
  if (control->EditsSelectedItems()) SaveItemsBeforeChange(value);
  control->FloatValue(value, false);
  control->Execute();
}

void AppSliderControl::CommitValue(float) {
  if (control) control->Execute();
}
