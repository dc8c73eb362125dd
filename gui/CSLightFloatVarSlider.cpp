/*
 * Ties a control id, a range and a stored light setting together through one index. Reading goes
 * directly to the lighting settings, while writing clamps the value and sends it as a text line
 * with the index.
 */
#include "gui/CSLightFloatVarSlider.h"

#include "foundation/StringUtil.h"
#include "gui/SliderValues.h"
#include "render/SLighting.h"

namespace {

struct LightSlider {
  const char* id;
  float minimum, maximum;
};

// The row number is also the index into the lighting settings and the number in the sent line, so
// rows must not be reordered alone. There must be kCount of them, since the search reads each id.
const LightSlider kLightSliders[CSLightFloatVarSlider::kCount] = {
    {"LIGHT_AMBIENT_INTENSITY", 0, 1}, {"LIGHT_DIFFUSE_INTENSITY", 0, 1}, {"LIGHT_SPECULAR_INTENSITY", 0, 1},
    {"LIGHT_BACK_INTENSITY", 0, 1},    {"LIGHT_EXPOSURE", 0, 1},          {"LIGHT_CONTRAST", 0, 1},
    {"LIGHT_KNEE", 0, 1},              {"LIGHT_SOURCE_X", -20, 20},       {"LIGHT_SOURCE_Y", -20, 20},
    {"LIGHT_SOURCE_Z", -20, 20},       {"CAM_DISTANCE", 1, 100},          {"CAM_FOV", 0, 2},
    {"CAM_TILT", -1, 1},               {"CAM_DEPTH_NEAR", -10, 10},       {"CAM_DEPTH_FAR", -10, 10},
};

bool ValidIndex(int i) { return i >= 0 && i < CSLightFloatVarSlider::kCount; }

}  // namespace

int CSLightFloatVarSlider::IndexOfControlId(const std::string& id) {
  for (int i = 0; i < kCount; ++i)
    if (id == kLightSliders[i].id) return i;
  return -1;
}

float CSLightFloatVarSlider::GetValue() { return ValidIndex(index) ? GetLighting().settings[index] : 0.0f; }

float CSLightFloatVarSlider::GetMin() { return ValidIndex(index) ? kLightSliders[index].minimum : 0.0f; }

// An index outside the table gives the range 0 to 1 and the value 0, so nothing is read out of
// bounds.
float CSLightFloatVarSlider::GetMax() { return ValidIndex(index) ? kLightSliders[index].maximum : 1.0f; }

void CSLightFloatVarSlider::SetValue(float value) {
  // For LIGHT_SOURCE_X, index 7, a value of 25 becomes 20 before it is sent.
  const float v = ClampSliderValue(value, GetMin(), GetMax());
  SendSliderLine("!Lighting:SetF:" + IntToString(index) + "," + FloatToString(v, 3));
}
