// Reading OBJ text into the arrays of a polygon mesh: points, UV points and
// faces, with one record per "g" or "usemtl" line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh/MeshArray.h"
#include "mesh/MeshRecords.h"

struct ObjGroupRecord {
  std::string group;
  std::string material;
  int32_t firstFace = 0;
  BYTE used = 0;
};

// Empties the arrays and fills them from the file: z negated, v flipped,
// faces wound the other way, polygons of more than four corners split into
// a quad and a fan of triangles. Negative indices count back from the last
// entry read. Returns an empty text, or the reason the file was refused
// (naming its line): then the arrays are empty and no record was added.
std::string ReadObjFile(FILE* file, MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces,
                 std::vector<ObjGroupRecord>& groups);

// Token operations over the rest of a line, which they shorten.
std::string ObjNextToken(std::string& text);
float ObjReadFloat(std::string& text);
// Vertex, texture and normal index of one face corner (0 where absent).
// False when no corner token could be taken, which ends the line.
bool ObjReadIndexTriple(std::string& text, int32_t& v, int32_t& t, int32_t& n);
