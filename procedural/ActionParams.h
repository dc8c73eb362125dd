// Typed parameters of the procedural actions: the definitions an action
// declares (name, type name, default) and the values one action item stores.
// A value the item does not store falls back to its action's default.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/CChunker.h"
#include "platform/d3dx9/d3dx9math.h"

enum ParamKind : uint32_t { kParamBool = 1, kParamInt = 2, kParamFloat = 3, kParamMatrix = 4 };

// A kind and sixteen words of storage: a Bool uses the first byte, an Int or
// a Float the first word, a Matrix all sixteen, row by row.
struct ParamValue {
  uint32_t kind = kParamBool;
  uint32_t words[16] = {};

  static ParamValue Bool(bool v);
  static ParamValue Int(int32_t v);
  static ParamValue Float(float v);
  static ParamValue Matrix(const D3DXMATRIX& m);

  // The storage read as each type, whatever kind it holds (reinterpreted,
  // never converted).
  bool AsBool() const { return (words[0] & 0xFF) != 0; }
  int32_t AsInt() const { return static_cast<int32_t>(words[0]); }
  float AsFloat() const;
  D3DXMATRIX AsMatrix() const;
  void SetBool(bool v);
  void SetInt(int32_t v) { words[0] = static_cast<uint32_t>(v); }
  void SetFloat(float v);
  void SetMatrix(const D3DXMATRIX& m);
};

// What a parameter is, as the command controls see it: its name first.
struct ParamRecord {
  std::string name;
  std::string typeName;
};

class ParamDef : public ParamRecord {
 public:
  // Registers the parameter's "PARAM_" control when the name has none yet.
  ParamDef(const std::string& name, const std::string& typeName);
  // The same with an explicit default in place of the type's.
  ParamDef(const std::string& name, const std::string& typeName, const ParamValue& value);
  ParamValue defaultValue;
};
using ParamDefs = std::vector<ParamDef>;

ParamValue ParamTypeDefault(const std::string& typeName);
// A value as a bus argument ("1"/"0", a whole number, a float that reads back
// exactly, or sixteen floats row by row split by ','), and back.
std::string FormatParamValue(const ParamValue& value);
ParamValue ParseParamValue(uint32_t kind, const std::string& text);
// The generic control kind of a type's "PARAM_" control; empty for none.
std::string ParamControlKind(const std::string& typeName);
// 1 "MatrixOrig", 0 "Matrix", -1 otherwise.
int MatrixParamGizmoMode(const ParamDef& def);
// 3 for either matrix type, -1 otherwise.
int MatrixParamAxisCount(const ParamDef& def);
const ParamDef* FindParamDef(const ParamDefs* defs, const std::string& name);

// The values one action item stores, ordered by byte-wise name comparison.
// Saved as chunk 0x3D01000E.
class ParamSet : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D01000E;
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  const ParamValue* Find(const std::string& name) const;
  // Overwrites the value words of a stored name (keeping its kind), or
  // inserts the value with its kind.
  void Set(const std::string& name, const ParamValue& value);
  // get: copies the stored matrix out (true), else the definition's default
  // when there is one (false). Set: stores it (kind Matrix when new).
  bool ExchangeMatrix(const ParamDefs* defs, const std::string& name, D3DXMATRIX& matrix, bool get);
  void Clear() { values.clear(); }
  size_t Count() const { return values.size(); }

  std::map<std::string, ParamValue> values;
};
