// Hue, saturation and lightness fractions to red, green and blue fractions,
// on the 0..239 / 0..240 / 0..240 scale of the system colour dialog; each
// channel lands on a whole step of 1/255.
#pragma once

struct SRgbFraction {
  float r = 0, g = 0, b = 0;
};

SRgbFraction HslToColour(float h, float s, float l);
