// The triangle mesh as an OBJ object (z negated) and as a 3DS file (y and z
// swapped, centimetres); both reverse the winding to match.
#include <memory>

#include "exchange/CChunk3ds.h"
#include "foundation/StringUtil.h"
#include "meshitems/CTriMesh.h"
#include "platform/mfc/CStdioFile.h"
#include "platform/win32/MessageBox.h"

namespace {

// Shared by all meshes for the whole run and never reset. It advances once for each object that
// passes the checks in Write3dsObject, so a refused mesh uses up no number.
int32_t g_3dsObjectCounter = 0;

// The face-flags word: all three edges visible.
constexpr uint16_t k3dsFaceFlags = 0x0007;

}  // namespace

int32_t CTriMesh::Get3dsObjectCounter() { return g_3dsObjectCounter; }

// OBJ indices start at 1 and run on through the whole file, so the caller starts both bases at 1
// and passes the same variables for each object. An empty mesh writes nothing and leaves them
// alone.
void CTriMesh::WriteObj(CStdioFile& file, int32_t& vertexBase, int32_t& uvBase, const std::string& name) const {
  if (vertexCount < 1) return;
  file.WriteString(("o " + (name.empty() ? std::string("NoName") : name) + "\n").c_str());
  for (int32_t i = 0; i < vertexCount; ++i) {
    const TriMeshVertex& v = vertices[i];
    file.WriteString(("v " + FloatToString(v.x, 5) + " " + FloatToString(v.y, 5) + " " + FloatToString(-v.z, 5) +
                      "\n")
                         .c_str());
  }
  for (int32_t i = 0; i < vertexCount; ++i) {
    const TriMeshVertex& v = vertices[i];
    file.WriteString(("vt " + FloatToString(v.u, 3) + " " + FloatToString(1 - v.v, 3) + "\n").c_str());
  }
  // With both bases at 1, corner 0 is written as 1/1. After a mesh of 4 vertices the bases are 5,
  // and corner 0 of the next object is 5/5.
  auto corner = [&](int32_t k) { return IntToString(k + vertexBase) + "/" + IntToString(k + uvBase); };
  for (int32_t t = 0; t < triangleCount; ++t) {
    const TriMeshTriangle& tri = triangles[t];
    // Negating z mirrors the mesh, so the corners go out as c, b, a to keep the faces pointing
    // outward.
    file.WriteString(("f " + corner(tri.c) + " " + corner(tri.b) + " " + corner(tri.a) + "\n").c_str());
  }
  vertexBase += vertexCount;
  uvBase += vertexCount;
}

std::string CTriMesh::Check3dsLimits() const {
  // Counts and face indices are 16-bit: a bigger mesh would come out with
  // faces pointing at the wrong vertices.
  if (vertexCount > k3dsMaxCount)
    return "The mesh has " + IntToString(vertexCount) + " vertices; a 3DS object holds at most " +
           IntToString(k3dsMaxCount) + ". Nothing was written.";
  if (triangleCount > k3dsMaxCount)
    return "The mesh has " + IntToString(triangleCount) + " triangles; a 3DS object holds at most " +
           IntToString(k3dsMaxCount) + ". Nothing was written.";
  return std::string();
}

bool CTriMesh::Write3ds(const char* path, const std::string& name) const {
  // Checked before the file is opened, because modeCreate would empty an existing file even if the
  // mesh were then refused.
  const std::string refusal = Check3dsLimits();
  if (!refusal.empty()) {
    AfxMessageBox(refusal.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  Write3dsScene(file, [&] { Write3dsObject(file, false, name); });
  file.Close();
  return true;
}

// Chunks nest, and a 3DS chunk's length covers its children, so inner chunks are closed before the
// ones around them.
bool CTriMesh::Write3dsObject(CFile& file, bool mirrored, const std::string& name, Units3ds units) const {
  if (vertexCount < 1 || !Check3dsLimits().empty()) return false;
  std::string objectName = (name.empty() ? std::string("NoName") : name) + IntToString(g_3dsObjectCounter++);
  if (objectName.size() > 10) objectName.resize(10);

  CChunk3ds object(file, 0x4000);
  // The extra byte is the terminating zero that ends the name in the file.
  file.Write(objectName.c_str(), UINT(objectName.size() + 1));
  CChunk3ds mesh(file, 0x4100);
  {
    CChunk3ds list(file, 0x4110);
    Write3dsU16(file, uint16_t(vertexCount));
    const bool centimetres = units == Units3ds::Centimetres;
    // The lift is added after scaling and to the height alone: y = -1.5 becomes -150 + 150 = 0.
    const float scale = centimetres ? 100.0f : 1.0f, lift = centimetres ? 150.0f : 0.0f;
    for (int32_t i = 0; i < vertexCount; ++i) {
      const TriMeshVertex& v = vertices[i];
      Write3dsF32(file, mirrored ? -scale * v.x : scale * v.x);
      Write3dsF32(file, scale * v.z);
      Write3dsF32(file, scale * v.y + lift);
    }
    list.Close();
  }
  {
    CChunk3ds mapping(file, 0x4140);
    Write3dsU16(file, uint16_t(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
      Write3dsF32(file, vertices[i].u);
      Write3dsF32(file, 1 - vertices[i].v);
    }
    mapping.Close();
  }
  {
    CChunk3ds faces(file, 0x4120);
    Write3dsU16(file, uint16_t(triangleCount));
    for (int32_t t = 0; t < triangleCount; ++t) {
      const TriMeshTriangle& tri = triangles[t];
      // Swapping y and z is already a reflection, which reverses the winding. Mirroring x adds a
      // second one that cancels it, so a mirrored mesh keeps the order a, b, c.
      const int32_t order[3] = {mirrored ? tri.a : tri.c, tri.b, mirrored ? tri.c : tri.a};
      for (int32_t k : order) Write3dsU16(file, uint16_t(k));
      Write3dsU16(file, k3dsFaceFlags);
    }
    // The smoothing groups are a child of the face chunk, so they are written before it closes.
    // One mask per triangle, with the same bit set in all, puts the whole mesh in one group.
    CChunk3ds smoothing(file, 0x4150);
    for (int32_t t = 0; t < triangleCount; ++t) Write3dsU32(file, 1);
    smoothing.Close();
    faces.Close();
  }
  mesh.Close();
  object.Close();
  return true;
}
