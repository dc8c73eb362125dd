/*
 * Stores, looks up and converts action parameters, whose raw words are interpreted by a separate
 * kind tag. Defining a parameter fixes its default and registers its control; an item's ParamSet
 * then holds only values that were set or loaded, and lookups can fall back to the definition.
 * Save, Load and the text conversions branch on the kind, so it must agree with how the words were
 * written. Save and Load must change together, because the archive carries no field sizes.
 */
#include "procedural/ActionParams.h"

#include <cstring>

#include "app/MessageArgs.h"
#include "curves/ChunkBody.h"
#include "foundation/StringUtil.h"
#include "platform/mfc/CArchive.h"
#include "procedural/ActionControls.h"

ParamValue ParamValue::Bool(bool v) {
  ParamValue p;
  p.kind = kParamBool;
  p.SetBool(v);
  return p;
}

ParamValue ParamValue::Int(int32_t v) {
  ParamValue p;
  p.kind = kParamInt;
  p.SetInt(v);
  return p;
}

ParamValue ParamValue::Float(float v) {
  ParamValue p;
  p.kind = kParamFloat;
  p.SetFloat(v);
  return p;
}

ParamValue ParamValue::Matrix(const D3DXMATRIX& m) {
  ParamValue p;
  p.kind = kParamMatrix;
  p.SetMatrix(m);
  return p;
}

float ParamValue::AsFloat() const {
  float v;
  std::memcpy(&v, &words[0], 4);
  return v;
}

D3DXMATRIX ParamValue::AsMatrix() const {
  D3DXMATRIX m;
  std::memcpy(&m.m[0][0], words, 64);
  return m;
}

// Only the low byte changes: 0x12345600 set to true becomes 0x12345601, so AsInt on the same
// storage need not give 1.
void ParamValue::SetBool(bool v) { words[0] = (words[0] & ~0xFFu) | (v ? 1u : 0u); }

void ParamValue::SetFloat(float v) { std::memcpy(&words[0], &v, 4); }

void ParamValue::SetMatrix(const D3DXMATRIX& m) { std::memcpy(words, &m.m[0][0], 64); }

// The result also decides the kind of the definition's default, so a new type name needs a branch
// here as well as in ParamControlKind.
ParamValue ParamTypeDefault(const std::string& typeName) {
  if (typeName == "Angle") return ParamValue::Float(0.25f);
  if (typeName == "Length") return ParamValue::Float(1.0f);
  if (typeName == "Proportion") return ParamValue::Float(0.5f);
  if (typeName == "Enum") return ParamValue::Int(0);
  if (typeName == "Count") return ParamValue::Int(1);
  if (typeName == "Matrix" || typeName == "MatrixOrig") {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return ParamValue::Matrix(identity);
  }
  // "Bool", "Int" and any name nobody declared: an on switch.
  return ParamValue::Bool(true);
}

std::string ParamControlKind(const std::string& typeName) {
  if (typeName == "Angle" || typeName == "Length" || typeName == "Proportion") return "APPSLIDER";
  if (typeName == "Enum") return "CHOICE";
  if (typeName == "Count" || typeName == "Int") return "INT";
  if (typeName == "Matrix" || typeName == "MatrixOrig") return "COMMAND";
  return "";
}

// Delegates to the three-argument constructor, so the control is registered in one place.
ParamDef::ParamDef(const std::string& name, const std::string& typeName)
    : ParamDef(name, typeName, ParamTypeDefault(typeName)) {}

ParamDef::ParamDef(const std::string& name, const std::string& typeName, const ParamValue& value)
    : ParamRecord{name, typeName}, defaultValue(value) {
  RegisterParamControl(name, typeName);
}

int MatrixParamGizmoMode(const ParamDef& def) {
  if (def.typeName == "MatrixOrig") return 1;
  if (def.typeName == "Matrix") return 0;
  return -1;
}

int MatrixParamAxisCount(const ParamDef& def) {
  return def.typeName == "MatrixOrig" || def.typeName == "Matrix" ? 3 : -1;
}

// Accepts null definitions and returns the first match. The pointer refers into the vector and is
// valid only until that vector changes.
const ParamDef* FindParamDef(const ParamDefs* defs, const std::string& name) {
  if (!defs) return nullptr;
  for (const ParamDef& d : *defs)
    if (d.name == name) return &d;
  return nullptr;
}

const ParamValue* ParamSet::Find(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

void ParamSet::Set(const std::string& name, const ParamValue& value) {
  auto it = values.find(name);
  if (it == values.end()) {
    values.emplace(name, value);
    return;
  }
  // The words are copied without conversion. Setting Float(1.0f) on a stored Int makes AsInt read
  // 1065353216, and Save would write it as an Int, so callers must pass the stored kind.
  std::memcpy(it->second.words, value.words, sizeof value.words);
}

bool ParamSet::ExchangeMatrix(const ParamDefs* defs, const std::string& name, D3DXMATRIX& matrix, bool get) {
  if (!get) {
    Set(name, ParamValue::Matrix(matrix));
    return true;
  }
  if (const ParamValue* v = Find(name)) {
    matrix = v->AsMatrix();
    return true;
  }
  // With no stored value and no definition the matrix keeps what the caller put in it. False means
  // "not stored", even when the default was copied.
  if (const ParamDef* def = FindParamDef(defs, name)) matrix = def->defaultValue.AsMatrix();
  return false;
}

void ParamSet::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<unsigned>(1) << static_cast<unsigned>(values.size());
  for (const auto& [name, value] : values) {
    ar << CString(name.c_str()) << static_cast<unsigned>(value.kind);
    switch (value.kind) {
      case kParamBool: ar << static_cast<BYTE>(value.AsBool() ? 1 : 0); break;
      case kParamFloat: ar << value.AsFloat(); break;
      case kParamMatrix:
        // Matrix entries are written as raw words, so their bit patterns survive unchanged.
        for (uint32_t w : value.words) ar << static_cast<unsigned>(w);
        break;
      // Int and unrecognised kinds both take one int here, matching the default branch of Load, so
      // an unrecognised kind keeps its tag and first word.
      default: ar << static_cast<int>(value.AsInt()); break;
    }
  }
  ar.Close();
}

void ParamSet::Load(CFile* file) {
  // A count beyond the body is refused before anything is read: the
  // smallest record is a one-byte name prefix, a kind and one value byte.
  const ULONGLONG available = ChunkBodyBytesAvailable(file);
  CArchive ar(file, CArchive::load);
  unsigned format = 0;
  int count = 0;
  ar >> format >> count;
  values.clear();
  // The count is read as signed, so a stored value above 2147483647 comes out negative and gives
  // an empty set.
  if (count <= 0) {
    ar.Close();
    return;
  }
  // A body of 60 bytes allows at most 10 records. The old values are already cleared when this
  // throws.
  if (static_cast<ULONGLONG>(count) > available / 6) AfxThrowArchiveException(CArchiveException::endOfFile);
  for (int i = 0; i < count; ++i) {
    CString name;
    unsigned kind = 0;
    ar >> name >> kind;
    ParamValue value;
    value.kind = kind;
    switch (kind) {
      case kParamBool: {
        BYTE b = 0;
        ar >> b;
        value.SetBool(b != 0);
        break;
      }
      case kParamFloat: {
        float f = 0;
        ar >> f;
        value.SetFloat(f);
        break;
      }
      case kParamMatrix:
        for (uint32_t& w : value.words) {
          unsigned u = 0;
          ar >> u;
          w = u;
        }
        break;
      default: {
        int n = 0;
        ar >> n;
        value.SetInt(n);
        break;
      }
    }
    // Assignment replaces the kind as well as the words, unlike Set, so the last record wins when
    // a name repeats.
    values[std::string(name.GetString(), static_cast<size_t>(name.GetLength()))] = value;
  }
  ar.Close();
}

std::string FormatParamValue(const ParamValue& value) {
  switch (value.kind) {
    case kParamBool: return BoolToString(value.AsBool());
    case kParamInt: return IntToString(value.AsInt());
    case kParamFloat: return FloatToString(value.AsFloat(), 9);
    case kParamMatrix: {
      const D3DXMATRIX m = value.AsMatrix();
      std::string text;
      // Entry i is row i / 4, column i % 4, so i = 6 writes m[1][2]. Nine significant digits are
      // enough to tell any two 32-bit floats apart.
      for (int i = 0; i < 16; ++i) text += (i ? "," : "") + FloatToString(m.m[i / 4][i % 4], 9);
      return text;
    }
    default: return "";
  }
}

ParamValue ParseParamValue(uint32_t kind, const std::string& text) {
  switch (kind) {
    case kParamBool: return ParamValue::Bool(ParseBool(text));
    case kParamInt: return ParamValue::Int(ParseInt(text));
    case kParamFloat: return ParamValue::Float(ParseFloat(text));
    // Takes every kind other than Bool, Int and Float, including unrecognised ones. Starting from
    // identity means entries that ParseMatrix does not write are still defined.
    default: {
      D3DXMATRIX m;
      D3DXMatrixIdentity(&m);
      ParseMatrix(text, &m.m[0][0]);
      return ParamValue::Matrix(m);
    }
  }
}
