/*
 * Gives out the one shared redraw mask and marks either the secondary views or all views on it.
 */
#include "render/CViewRedrawMask.h"

#include "app/AppServices.h"

namespace {
constexpr int kOptCurveRedrawMode = 3;
}

CViewRedrawMask& GetViewRedrawMask() {
  static CViewRedrawMask mask;
  return mask;
}

void MarkCurveRedraw() {
  if (AppService::MiscOption(kOptCurveRedrawMode)) GetViewRedrawMask().MarkAllSecondary();
  else GetViewRedrawMask().MarkAllViews();
}
