/*
 * Writes straight through the pointer, then requests a redraw and a frame; a null pointer does
 * nothing.
 */
#include "gui/CSDebugSlider.h"

#include "app/AppServices.h"
#include "gui/CGUIRectManager.h"

void CSDebugSlider::SetValue(float v) {
  if (!value) return;
  *value = v;
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("CSDebugSlider");
}
