/*
 * Holds an item's properties, writes them to a chunk and reads them back, and derives names,
 * slider fractions and Direct3D blend states from them. Parameters start from ObjParamTable, whose
 * rows match the indices of params. Unique names come from the numbers that existing names carry,
 * with the scene asked first when there is one. The two copy methods differ in reach: one takes
 * all values, the other just those that shape the geometry or its texture mapping.
 */
#include "app/CObjProperties.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "platform/d3d9/d3d9.h"
#include "platform/mfc/CArchive.h"

namespace {
const int kShowDepthOption = 22;
}

// Each row is minimum, maximum, default. The angles at 3 and 4 run over a full turn, 0 to 2 pi.
SObjParam ObjParamTable[kObjParamCount] = {
    {-2.0f, 2.0f, 0.1f},  {0.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 0.25f}, {0.0f, 6.2831855f, 0.0f},
    {0.0f, 6.2831855f, 0.0f}, {0.0f, 1.0f, 0.1f}, {0.0f, 1.0f, 0.1f},  {0.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 0.0f},   {0.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 1.0f},  {0.0f, 1.0f, 1.0f},
    {-2.0f, 2.0f, 0.1f},  {1e-9f, 10.0f, 0.5f}, {1e-9f, 10.0f, 0.5f}, {0.0f, 10.0f, 0.5f},
    {0.0f, 10.0f, 0.01f}, {1e-9f, 10.0f, 0.01f}, {0.0f, 1.0f, 0.0f},  {0.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 0.75f},  {0.0f, 1.0f, 0.1f},  {0.0f, 1.0f, 1.0f},  {0.0f, 1.0f, 0.5f},
    {0.0f, 1.0f, 0.0f},   {0.0f, 1.0f, 0.5f},  {0.0f, 1.0f, 0.5f},  {-1.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f},  {-0.5f, 0.5f, 0.0f}, {0.0f, 100.0f, 1.0f}, {0.0f, 100.0f, 1.0f},
};

const char* const ObjParamNames[kObjParamCount] = {
    "Vorla Displacement", "Smooth Intensity", "Bump Intensity", "Diffuse Light Orientation",
    "Highlight Orientation", "Detail Map U Scale", "Detail Map V Scale", "Shadow Intensity",
    "Texture Base U", "Texture Base V", "Texture End U", "Texture End V",
    "Warp Displacement", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};

void ReadArchiveString(CArchive& ar, std::string& text) {
  CString s;
  ar >> s;
  text = s.str();
}

void WriteArchiveString(CArchive& ar, const std::string& text) { ar << CString(text); }

CObjProperties::CObjProperties() {
  for (int i = 0; i < kObjParamCount; ++i) params[i] = ObjParamTable[i].defaultValue;
}

// Texts, integers and floats form three groups, each led by its count. Load depends on this order,
// so a new value belongs at the end of its group.
void CObjProperties::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<WORD>(2);
  WriteArchiveString(ar, name);
  WriteArchiveString(ar, materialName);
  ar << static_cast<WORD>(4);
  ar << static_cast<int>(resolution) << static_cast<int>(spare1) << static_cast<int>(spare2)
     << static_cast<unsigned>(flags);
  ar << static_cast<WORD>(kObjParamCount);
  for (float p : params) ar << p;
  ar.Close();
}

// Every stored value is read even when it is not used, which keeps the following group aligned.
// Short groups leave the remaining members unchanged, and a resolution outside 4..256 is ignored.
void CObjProperties::Load(CFile* file) {
  CArchive ar(file, CArchive::load);
  WORD textCount = 0;
  ar >> textCount;
  for (WORD i = 0; i < textCount; ++i) {
    std::string text;
    ReadArchiveString(ar, text);
    if (i == 0) name = text;
    if (i == 1) materialName = text;
  }
  WORD intCount = 0;
  ar >> intCount;
  for (WORD i = 0; i < intCount; ++i) {
    int value = 0;
    ar >> value;
    if (i == 0 && value >= kMinResolution && value <= kMaxResolution) resolution = value;
    if (i == 1) spare1 = value;
    if (i == 2) spare2 = value;
    if (i == 3) flags = static_cast<DWORD>(value);
  }
  WORD floatCount = 0;
  ar >> floatCount;
  for (WORD i = 0; i < floatCount; ++i) {
    float value = 0;
    ar >> value;
    if (i < kObjParamCount) params[i] = value;
  }
  ar.Close();
}

// For base "Box", "Box007" gives 7, "Box000" gives 0, and "Box" or "Box7a" gives -1.
int64_t NameNumber(const std::string& base, const std::string& n) {
  if (n.size() <= base.size() || n.compare(0, base.size(), base) != 0) return -1;
  // Leading zeros do not make a number too large.
  size_t first = base.size();
  while (first + 1 < n.size() && n[first] == '0') ++first;
  // Ten digits are enough for 2147483647 and cannot overflow the 64-bit sum; the final comparison
  // rejects the ten-digit values above that limit.
  if (n.size() - first > 10) return -1;
  int64_t value = 0;
  for (size_t i = first; i < n.size(); ++i) {
    if (n[i] < '0' || n[i] > '9') return -1;
    value = value * 10 + (n[i] - '0');
  }
  return value > 0x7FFFFFFF ? -1 : value;
}

int32_t NextNameNumberAfter(int64_t largest) {
  // Saturates rather than wrapping past the largest 32-bit number.
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(largest, 0) + 1, 0x7FFFFFFF));
}

// Starting at 0 makes the first number 1 when nothing matches. "Box2", "Box7" and "Boxer" give 8
// for base "Box"; gaps are not filled.
int32_t NextNameNumber(const std::string& base, const std::vector<std::string>& names) {
  int64_t largest = 0;
  for (const std::string& n : names) largest = std::max(largest, NameNumber(base, n));
  return NextNameNumberAfter(largest);
}

void CObjProperties::SetUniqueName(const std::string& base) {
  CScene* scene = GetScene();
  name = base + std::to_string(scene ? scene->NextNameNumber(base) : NextNameNumber(base, {}));
}

void CObjProperties::SetParam(int index, float value) {
  if (index >= 0 && index < kObjParamCount) params[index] = value;
}

// Inverse of SetResolutionFraction, up to its rounding down. Resolution 67 gives sqrt(63 / 252) =
// 0.5, and 0.5 gives 0.25 * 252 + 4 = 67 again. The square gives low resolutions more of the
// slider's travel.
float CObjProperties::GetResolutionFraction() const {
  const float r = static_cast<float>(std::max(resolution, kMinResolution) - kMinResolution);
  return static_cast<float>(std::sqrt(r / 252.0));
}

void CObjProperties::SetResolutionFraction(float fraction) {
  // Limited before the conversion: a huge or undefined fraction from a
  // script line must not reach the integer conversion.
  const float value = fraction * fraction * 252.0f + 4.0f;
  // Written as a negated "less than" so that NaN, which fails every comparison, enters this branch
  // too.
  if (!(value < static_cast<float>(kMaxResolution))) {
    resolution = std::isnan(value) ? kMinResolution : kMaxResolution;
    return;
  }
  resolution = std::clamp(static_cast<int>(value), kMinResolution, kMaxResolution);
}

// Glow wins when both flags are set, and the depth display option makes every item opaque.
int CObjProperties::GetBlendMode() const {
  if (AppService::MiscOption(kShowDepthOption)) return 0;
  if (flags & OPF_GLOW) return 2;
  if (flags & OPF_FOG) return 1;
  return 0;
}

// An opaque item's list has no entry for depth writing or alpha blending, so those keep the
// device's current values. With both fog and glow set, the low alpha reference of fog is combined
// with the additive destination blend of glow.
std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> CObjProperties::BlendStates() const {
  const bool showDepth = AppService::MiscOption(kShowDepthOption);
  const bool translucent = (flags & OPF_FOG) && !showDepth;
  const bool additive = (flags & OPF_GLOW) && !showDepth;
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
  if (translucent || additive) states.push_back({D3DRS_ZWRITEENABLE, FALSE});
  if (translucent) {
    states.push_back({D3DRS_ALPHABLENDENABLE, TRUE});
    states.push_back({D3DRS_ALPHAFUNC, D3DCMP_GREATER});
    states.push_back({D3DRS_ALPHAREF, 1});
  } else {
    states.push_back({D3DRS_ALPHAFUNC, D3DCMP_GREATER});
    // Opaque items are cut out by alpha: 128 and below is discarded, while translucent ones lose
    // just alpha 0 and 1.
    states.push_back({D3DRS_ALPHAREF, 128});
  }
  states.push_back({D3DRS_ALPHATESTENABLE, TRUE});
  if (additive) states.push_back({D3DRS_ALPHABLENDENABLE, TRUE});
  states.push_back({D3DRS_SRCBLEND, D3DBLEND_SRCALPHA});
  states.push_back({D3DRS_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA});
  return states;
}

void CObjProperties::SetBlendStates(IDirect3DDevice9* device) const {
  if (!device) return;
  for (const auto& [state, value] : BlendStates()) device->SetRenderState(state, value);
}

void CObjProperties::CopyValuesFrom(const CObjProperties& other) {
  resolution = other.resolution;
  spare1 = other.spare1;
  spare2 = other.spare2;
  flags = other.flags;
  for (int i = 0; i < kObjParamCount; ++i) SetParam(i, other.params[i]);
}

void CObjProperties::CopyShapeFrom(const CObjProperties& other) {
  resolution = other.resolution;
  // Own flags 0x21 and other flags 0x42 give 0x41: the own fog bit stays, and the cap bit gives
  // way to the other's bevel bit.
  flags = (flags & ~kOpfShapeFlags) | (other.flags & kOpfShapeFlags);
  for (int i = 0; i < kObjParamCount; ++i)
    if (ShapesGeometry(i)) SetParam(i, other.params[i]);
}
