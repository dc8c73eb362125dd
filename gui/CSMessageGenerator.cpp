/*
 * Makes the input router forget a receiver that is being destroyed.
 */
#include "gui/CSMessageGenerator.h"

#include "gui/CSWindowsGUI.h"

CSMessageGenerator::~CSMessageGenerator() {
  // The router is itself skipped here, as is a missing router.
  if (CSWindowsGUI* router = GetWindowsGUI(); router && router != this) router->ForgetReceiver(this);
}
