// What the concrete sliders share: the clamp before sending and the bus.
#pragma once
#include <string>

class CEditItem;

// max(lo, v), but hi when that exceeds hi.
float ClampSliderValue(float v, float lo, float hi);
// Runs one bus line (nothing without a router).
void SendSliderLine(const std::string& line);
// The first selected scene item, or none.
CEditItem* SliderSelectedItem();
// Cube track: max(t, 0)^3 and its inverse.
float CubeTrack(float t);
float CubeRootTrack(float f);
