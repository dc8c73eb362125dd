// The meshes that the binary and DirectX exports write: every visible item of
// the scene (only the selected ones and their group members when the export
// asks for the selection), once more mirrored in x when it is symmetrical.
// "Join" builds its mesh from the same copies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/MeshRecords.h"

class CEditItem;

struct ExportCopy {
  CEditItem* item = nullptr;
  bool mirrored = false;
  int32_t triangles = 0;
  int32_t vertices = 0;
};

// The copies in scene order; `hiddenToo` walks every item instead of the
// visible ones.
std::vector<ExportCopy> CollectExportCopies(bool hiddenToo);
// The item's copy, and its mirrored copy when it is symmetrical.
void AppendExportCopies(CEditItem* item, std::vector<ExportCopy>& copies);
// Fills one copy's triangles (3 indices each, offset by `base`) and render
// vertices; the mirrored copy has x negated and its corners reversed.
void FillExportCopy(const ExportCopy& copy, uint32_t* indices, MeshRenderVertex* vertices, uint32_t base);

// The triangles of the copies in one vertex array and one index array, with
// the copy each triangle came from.
struct MergedMesh {
  std::vector<MeshRenderVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<uint32_t> copyOfTriangle;
};
MergedMesh MergeCopies(const std::vector<ExportCopy>& copies);

// An item name made safe as a part of a file name: no folder separators,
// no "..", no control characters; empty stays empty.
std::string SafeFileNamePart(const std::string& name);
// True when the path ends in the extension (given without the dot), in any case.
bool HasExtensionNoCase(const std::string& path, const std::string& extension);
