// Every item's properties: its name, the name of its material, its surface
// resolution, a word of display and build flags and 32 float parameters.
#pragma once
#include <string>
#include <vector>

#include "foundation/CChunker.h"
#include "platform/d3d9/d3d9types.h"

class CArchive;
struct IDirect3DDevice9;

// Bits of the flag word.
enum ObjPropertyFlag : DWORD {
  OPF_FOG = 0x1,
  OPF_GLOW = 0x2,
  OPF_DOUBLE_SIDED = 0x4,
  OPF_SKINNED = 0x10,
  OPF_CAP_ENDS = 0x20,
  OPF_ROUNDED_BEVEL = 0x40,
  OPF_QUAD_CAP = 0x80,
  OPF_HDR_MAT = 0x100,
  OPF_FLAT_SHADED = 0x200,
  OPF_TEX_FLIP_U = 0x400,
  OPF_TEX_FLIP_V = 0x800,
  OPF_CLOSED_LOOP = 0x1000,
};
// The flag bits that an item's geometry or its texture mapping is built from.
constexpr DWORD kOpfShapeFlags = OPF_SKINNED | OPF_CAP_ENDS | OPF_ROUNDED_BEVEL | OPF_QUAD_CAP | OPF_FLAT_SHADED |
                                 OPF_TEX_FLIP_U | OPF_TEX_FLIP_V | OPF_CLOSED_LOOP;

// Range and default of one parameter; the sliders and new records use them.
struct SObjParam {
  float minimum;
  float maximum;
  float defaultValue;
};
constexpr int kObjParamCount = 32;
// Process-wide; the start-up initialiser raises three minimums to 1e-9.
extern SObjParam ObjParamTable[kObjParamCount];
// Display names of the parameters (empty where nothing names them).
extern const char* const ObjParamNames[kObjParamCount];

class CObjProperties : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x45010002;
  static constexpr int kMinResolution = 4;
  static constexpr int kMaxResolution = 256;

  CObjProperties();

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  // `base` followed by one more than the largest number that visible scene
  // items named `base` + digits carry.
  void SetUniqueName(const std::string& base);
  // Ignores an index outside 0..31.
  void SetParam(int index, float value);
  float GetParam(int index) const { return (index >= 0 && index < kObjParamCount) ? params[index] : 0.0f; }
  int32_t GetResolution() const { return resolution; }
  float GetResolutionFraction() const;
  void SetResolutionFraction(float fraction);
  // 0 opaque, 1 translucent, 2 additive.
  int GetBlendMode() const;
  // The render states for drawing the item, in the order they are set.
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> BlendStates() const;
  void SetBlendStates(IDirect3DDevice9* device) const;
  // Copies resolution, spares, flags and parameters, not the names.
  void CopyValuesFrom(const CObjProperties& other);
  // True for the parameters that an item's geometry or its texture mapping
  // is built from.
  static bool ShapesGeometry(int index) { return index == 0 || index == 1 || (index >= 12 && index <= 17) || index >= 27; }
  // Copies what the item is built from: the resolution, the shaping
  // parameters and the shaping flag bits; its look stays.
  void CopyShapeFrom(const CObjProperties& other);

  std::string name = "NULL-NAME";
  std::string materialName;
  int32_t resolution = 32;
  int32_t spare1 = 0;
  int32_t spare2 = 0;
  DWORD flags = 0;
  float params[kObjParamCount];
};

// The next number for `base` among `names`: names that are `base` followed
// only by digits count, values that do not fit 32 bits are ignored.
int32_t NextNameNumber(const std::string& base, const std::vector<std::string>& names);
// The number that `name` carries after `base` (only digits, fitting 32 bits),
// else -1; and the next number after the largest of them.
int64_t NameNumber(const std::string& base, const std::string& name);
int32_t NextNameNumberAfter(int64_t largest);

// The ArchiveString form of a text inside a chunk body.
void ReadArchiveString(CArchive& ar, std::string& text);
void WriteArchiveString(CArchive& ar, const std::string& text);
