// Writing polygon meshes as OBJ text with their material blocks in the
// companion MTL file. z is negated, v flipped and the corner order reversed,
// so a written file reads back as it was.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class CMaterial;

// One OBJ export in progress: both files, the running 1-based index bases
// and the number of material blocks written so far.
struct ObjExportState {
  FILE* obj = nullptr;
  FILE* mtl = nullptr;
  int32_t vertexBase = 1;
  int32_t uvBase = 1;
  int32_t normalBase = 1;
  int32_t materialCounter = 0;
  // Where the material file ends up; its textures are put beside it.
  std::string mtlPath;
};

// The material file of an OBJ path: its last four characters replaced by ".mtl".
std::string ObjMaterialPath(const std::string& objPath);
// Creates the material file (at `mtlWritePath` when one is given, to be
// renamed into place later) and writes both header lines. False, with
// nothing written to the OBJ file, when the material file cannot be created.
bool WriteObjHeader(ObjExportState& state, const std::string& objPath, const std::string& mtlWritePath = "");
// The "usemtl" line of the next block and the block itself.
void WriteObjMaterial(ObjExportState& state, const CMaterial& material);
// A float rounded to `digits` significant digits in the OBJ number form.
// Appends to the buffer and returns the new end.
char* AppendObjFloat(char* out, float value, int digits);
