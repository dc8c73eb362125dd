// What the GUI drew while a log is open: each text with the box its letters
// cover, and each icon with its square, in screen pixels. Checks of what a
// person can read on the panels look at it; drawing goes on as usual.
#pragma once
#include <string>
#include <vector>

struct DrawnItem {
  std::string text;  // empty for an icon
  int icon = -1;     // -1 for a text
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The open log, or null (the usual case: nothing is noted).
std::vector<DrawnItem>*& DrawnLog();
