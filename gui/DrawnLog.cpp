/*
 * Keeps one shared log pointer, returned by reference so callers can set it.
 */
#include "gui/DrawnLog.h"

std::vector<DrawnItem>*& DrawnLog() {
  static std::vector<DrawnItem>* log = nullptr;
  return log;
}
