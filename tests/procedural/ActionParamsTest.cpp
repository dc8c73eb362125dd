// Parameter values, their defaults by type and the parameter chunk.
#include <gtest/gtest.h>

#include <cstring>

#include "../app/ChunkBytes.h"
#include "platform/mfc/CException.h"
#include "procedural/ActionParams.h"

namespace {

Bytes Identity() {
  Bytes b;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) b.f32(r == c ? 1.0f : 0.0f);
  return b;
}

Bytes Written(ParamSet& set) {
  CMemFile file;
  set.WriteChunk(&file);
  Bytes out;
  out.b = FileBytes(file);
  return out;
}

void ReadInto(ParamSet& set, const Bytes& chunk) {
  CMemFile file;
  FillMemFile(file, chunk);
  set.ReadChunk(&file);
}

}  // namespace

// The expected default is given as the raw bits of its first word, so the comparison is exact and
// also catches a value stored under the wrong kind.
struct TypeRow {
  const char* type;
  uint32_t kind;
  uint32_t firstWord;
  const char* control;
};

TEST(ParamTypes, DefaultsAndControlKindsFollowTheTypeName) {
  // The bit patterns of the floats 0.25, 1 and 0.5.
  const uint32_t quarter = 0x3E800000, one = 0x3F800000, half = 0x3F000000;
  const TypeRow rows[] = {
      {"Bool", kParamBool, 1, ""},         {"Angle", kParamFloat, quarter, "APPSLIDER"},
      {"Length", kParamFloat, one, "APPSLIDER"}, {"Proportion", kParamFloat, half, "APPSLIDER"},
      {"Enum", kParamInt, 0, "CHOICE"},    {"Count", kParamInt, 1, "INT"},
      {"Matrix", kParamMatrix, one, "COMMAND"}, {"MatrixOrig", kParamMatrix, one, "COMMAND"},
      // Kept as the program always had it: "Int" gets the Bool default.
      {"Int", kParamBool, 1, "INT"},       {"Colour", kParamBool, 1, ""},
  };
  for (const TypeRow& row : rows) {
    SCOPED_TRACE(row.type);
    const ParamValue v = ParamTypeDefault(row.type);
    EXPECT_EQ(v.kind, row.kind);
    EXPECT_EQ(v.words[0], row.firstWord);
    EXPECT_EQ(ParamControlKind(row.type), row.control);
  }
  const ParamValue m = ParamTypeDefault("Matrix");
  // In a 4 x 4 matrix stored row by row the diagonal is at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.words[i], i % 5 == 0 ? one : 0u) << i;
}

TEST(ParamTypes, MatrixTypesGetGizmos) {
  EXPECT_EQ(MatrixParamGizmoMode(ParamDef("Location", "MatrixOrig")), 1);
  EXPECT_EQ(MatrixParamGizmoMode(ParamDef("Start", "Matrix")), 0);
  EXPECT_EQ(MatrixParamGizmoMode(ParamDef("Count", "Count")), -1);
  EXPECT_EQ(MatrixParamAxisCount(ParamDef("Start", "Matrix")), 3);
  EXPECT_EQ(MatrixParamAxisCount(ParamDef("Clamp", "Bool")), -1);
}

TEST(ParamTypes, StorageIsReinterpretedNotConverted) {
  // 0x3F800000 is the bit pattern of 1.0f. AsFloat must return these bits as they are and not
  // convert the integer.
  const ParamValue v = ParamValue::Int(0x3F800000);
  EXPECT_FLOAT_EQ(v.AsFloat(), 1.0f);
  // A Bool is the first byte alone.
  EXPECT_FALSE(ParamValue::Int(0x100).AsBool());
  EXPECT_TRUE(ParamValue::Int(2).AsBool());
}

TEST(ParamSetChunk, WritesRecordsInByteOrderOfTheirNames) {
  ParamSet set;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // The values are set out of order on purpose, because the chunk must list them sorted by name.
  // Storing a matrix needs no definitions, so null is accepted here.
  set.ExchangeMatrix(nullptr, "Transform To", identity, false);
  set.Set("SnapAng", ParamValue::Float(0.5f));
  set.Set("Clamp", ParamValue::Bool(false));
  set.Set("Count A", ParamValue::Int(-3));
  Bytes body;
  // The body starts with the word 1 and the number of records. Each record is a name, a kind and
  // the value: one byte for a Bool, four for an Int or a Float, sixteen floats for a matrix.
  body.u32(1).u32(4);
  body.str("Clamp").u32(1).u8(0);
  body.str("Count A").u32(2).u32(0xFFFFFFFD);
  body.str("SnapAng").u32(3).f32(0.5f);
  body.str("Transform To").u32(4);
  const Bytes rows = Identity();
  body.b.insert(body.b.end(), rows.b.begin(), rows.b.end());
  EXPECT_EQ(Written(set).b, Bytes::Chunk(0x3D01000E, 1, body).b);
}

TEST(ParamSetChunk, LongNamesTakeTheWidePrefix) {
  ParamSet set;
  const std::string name(300, 'n');
  set.Set(name, ParamValue::Bool(true));
  Bytes body;
  // A length of 300 does not fit in one byte, so the byte 0xFF comes first and the length follows
  // in 16 bits.
  body.u32(1).u32(1).u8(0xFF).u16(300);
  for (char c : name) body.u8(static_cast<uint8_t>(c));
  body.u32(1).u8(1);
  EXPECT_EQ(Written(set).b, Bytes::Chunk(0x3D01000E, 1, body).b);
}

TEST(ParamSetChunk, ReadsEveryKindAndLaterRecordsReplaceEarlierOnes) {
  Bytes body;
  // The first word is 7 here and not the 1 that is written, and the records are read all the same.
  body.u32(7).u32(4);
  body.str("Soft").u32(1).u8(5);
  body.str("Length").u32(2).u32(0x40000000);  // an Int whose bits are 2.0f
  body.str("Soft").u32(1).u8(0);
  body.str("Odd").u32(9).u32(42);
  ParamSet set;
  set.Set("Stale", ParamValue::Bool(true));
  ReadInto(set, Bytes::Chunk(0x3D01000E, 1, body));
  // Four records leave three values, since the second "Soft" replaces the first. The value from
  // before the read is gone, and the unknown kind 9 is kept with its one word.
  ASSERT_EQ(set.Count(), 3u);
  EXPECT_FALSE(set.Find("Stale"));
  EXPECT_FALSE(set.Find("Soft")->AsBool());
  EXPECT_EQ(set.Find("Length")->kind, kParamInt);
  EXPECT_FLOAT_EQ(set.Find("Length")->AsFloat(), 2.0f);
  EXPECT_EQ(set.Find("Odd")->kind, 9u);
  EXPECT_EQ(set.Find("Odd")->AsInt(), 42);
}

TEST(ParamSetChunk, ANonPositiveCountReadsNothingMore) {
  // 0x80000000 is negative as a signed number and counts as no records, like 0. The old values are
  // still dropped, and the word after the count is left unread.
  for (uint32_t count : {0u, 0x80000000u}) {
    ParamSet set;
    set.Set("Stale", ParamValue::Bool(true));
    Bytes body;
    body.u32(1).u32(count).u32(0xDEADBEEF);
    ReadInto(set, Bytes::Chunk(0x3D01000E, 1, body));
    EXPECT_EQ(set.Count(), 0u);
  }
}

TEST(ParamSetChunk, RecordsBeyondTheBodyAreRefused) {
  Bytes cut;
  cut.u32(1).u32(2).str("Soft").u32(1).u8(1);  // the second record is missing
  Bytes huge;
  huge.u32(1).u32(0x7FFFFFFF);
  Bytes badName;
  // 0xFF leads to a 16-bit length, and 0xFFFF there leads on to a 32-bit one. The name claims
  // almost 2 GB that the body does not have.
  badName.u32(1).u32(1).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFF0);
  for (const Bytes* body : {&cut, &huge, &badName}) {
    ParamSet set;
    EXPECT_THROW(ReadInto(set, Bytes::Chunk(0x3D01000E, 1, *body)), CArchiveException);
  }
}

TEST(ParamSetExchange, MatrixFallsBackToTheDefinition) {
  ParamDefs defs;
  D3DXMATRIX start;
  D3DXMatrixTranslation(&start, 1, 2, 3);
  defs.emplace_back("Start", "Matrix", ParamValue::Matrix(start));
  ParamSet set;
  D3DXMATRIX out;
  D3DXMatrixIdentity(&out);
  // False says that nothing is stored under the name. The matrix is filled all the same, from the
  // definition: y = 2 comes from start.
  EXPECT_FALSE(set.ExchangeMatrix(&defs, "Start", out, true));
  EXPECT_FLOAT_EQ(out._42, 2.0f);
  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, 5, 0, 0);
  EXPECT_TRUE(set.ExchangeMatrix(&defs, "Start", moved, false));
  EXPECT_TRUE(set.ExchangeMatrix(&defs, "Start", out, true));
  EXPECT_FLOAT_EQ(out._41, 5.0f);
  EXPECT_EQ(set.Find("Start")->kind, kParamMatrix);
}

TEST(ParamSetExchange, SettingAStoredNameKeepsItsKind) {
  ParamSet set;
  set.Set("Count", ParamValue::Int(3));
  set.Set("Count", ParamValue::Float(1.0f));
  // The second Set replaces the bits but not the kind, so the 1.0f reads back as the integer
  // 0x3F800000 and not as 1.
  EXPECT_EQ(set.Find("Count")->kind, kParamInt);
  EXPECT_EQ(set.Find("Count")->AsInt(), 0x3F800000);
}
