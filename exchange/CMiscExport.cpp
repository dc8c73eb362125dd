// Model export: the dialog, OBJ with its material file, 3DS, MDX, DirectX
// ".x" and the sculpt-map pictures.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CTextureLibrary.h"
#include "app/SceneServices.h"
#include "exchange/CChunk3ds.h"
#include "exchange/CMisc.h"
#include "exchange/ModelExport.h"
#include "exchange/ObjWriter.h"
#include "exchange/SuperClayling.h"
#include "foundation/StringUtil.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/CTriMesh.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"
#include "render/RasterMap.h"
#include "tools/CImagePaintBox.h"

namespace {

// As large as the plain sculpt maps, so the same readers take both.
constexpr int kFilledClaylingSize = 128;

void Tell(const std::string& text) { AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION); }

std::string CannotCreate(const std::string& path) { return "The file \"" + path + "\" could not be created."; }

// With selectedOnly off each item passes; with it on, the item or its group must be selected.
bool ExportsItem(CScene& scene, CEditItem* item) {
  return !scene.selectedOnly || item->IsSelected() || item->IsInSelectedGroup();
}

void SaveModifiedTextures(const std::string& path) {
  if (CImagePaintBox* box = GetPaintBox()) box->SaveModifiedTextures(path);
}

// Both kinds of slash separate folders, so "a\b/c.obj" gives "c.obj". A path that ends in a slash
// gives an empty name.
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Gathers the candidates first and applies the selection rule afterwards, so selectedOnly counts
// for both kinds of gathering. The 3DS export asks for hidden items too, while MDX and X take only
// what the visible iteration yields. Without a scene the list is empty.
std::vector<ExportCopy> CollectExportCopies(bool hiddenToo) {
  std::vector<ExportCopy> copies;
  CScene* scene = GetScene();
  if (!scene) return copies;
  std::vector<CEditItem*> items;
  if (hiddenToo) {
    items.assign(scene->items.begin(), scene->items.end());
  } else {
    scene->BeginIteration();
    while (CEditItem* item = scene->NextVisibleItem()) items.push_back(item);
  }
  for (CEditItem* item : items) {
    if (ExportsItem(*scene, item)) AppendExportCopies(item, copies);
  }
  return copies;
}

// A symmetrical item gives two entries with equal counts, the plain one directly before the
// mirrored one. An item of 8 vertices and 12 triangles thus adds 16 vertices and 24 triangles to a
// merged mesh.
void AppendExportCopies(CEditItem* item, std::vector<ExportCopy>& copies) {
  const int32_t t = item->GetTriangleCount(), v = item->GetVertexCount();
  copies.push_back({item, false, t, v});
  if (item->TestFlag(kItemSymmetrical)) copies.push_back({item, true, t, v});
}

// The caller provides room for copy.vertices vertices and three indices per triangle. base is the
// place of the copy's first vertex in the caller's joined array, or 0 for a mesh of its own. A
// copy without vertices leaves both arrays untouched.
void FillExportCopy(const ExportCopy& copy, uint32_t* indices, MeshRenderVertex* vertices, uint32_t base) {
  if (copy.vertices < 1) return;
  // Gives defined values to vertices that the item may not fill.
  std::fill(vertices, vertices + copy.vertices, MeshRenderVertex{});
  copy.item->FillRenderMesh(copy.item, indices, vertices, int(base), copy.mirrored ? 1 : 0,
                            copy.item->GetColourArgb());
  // The file formats hold numbers only: what is not a finite one becomes 0.
  auto finite = [](float& f) {
    if (!std::isfinite(f)) f = 0;
  };
  for (int32_t i = 0; i < copy.vertices; ++i) {
    MeshRenderVertex& v = vertices[i];
    for (float* f : {&v.pos.x, &v.pos.y, &v.pos.z, &v.normal.x, &v.normal.y, &v.normal.z, &v.u, &v.v}) finite(*f);
  }
  if (!copy.mirrored) return;
  for (int32_t i = 0; i < copy.vertices; ++i) {
    // The mirror plane is x = 0: a point at (2, 5, 1) goes to (-2, 5, 1), and its normal is
    // reflected in the same way so that it still fits the surface.
    vertices[i].pos.x = -vertices[i].pos.x;
    vertices[i].normal.x = -vertices[i].normal.x;
  }
  // Mirroring turns the facing; reversing the corners turns it back.
  for (int32_t t = 0; t < copy.triangles; ++t) std::swap(indices[3 * t + 1], indices[3 * t + 2]);
}

// Replaces each unsuitable character by one underscore, so the length stays the same: "arm/left:1"
// becomes "arm_left_1" and ".." becomes "__". An empty name stays empty.
std::string SafeFileNamePart(const std::string& name) {
  std::string out;
  // Read as unsigned, because a signed char above 127 would be negative and fall under the c < 32
  // test. Bytes of UTF-8 letters therefore pass unchanged.
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      out += '_';
    else
      out += char(c);
  }
  // A name of dots alone would name a folder.
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) out.assign(out.size(), '_');
  return out;
}

// The extension is given without its dot: "Model.OBJ" matches "obj".
bool HasExtensionNoCase(const std::string& path, const std::string& extension) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: "v1.obj/model" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = path.substr(dot + 1);
  // The sizes must be compared first, since std::equal with three iterators would otherwise read
  // past the end of a shorter extension.
  return ext.size() == extension.size() &&
         std::equal(ext.begin(), ext.end(), extension.begin(),
                    [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

void CMisc::ExportModel() {
  // The scene's own name, with the extension of the type chosen first.
  const std::string proposal = CFileDialog::WithExtension(CRecentPaths::GetPath(0), "obj");
  CFileDialog dialog(FALSE, "OBJ", proposal.c_str(), 6, "OBJ (*.obj) |*.obj|DirectX (*.x) |*.x|All Files (*.*) |*.*||");
  if (dialog.DoModal() != IDOK) return;
  const std::string path(dialog.GetPathName());
  // The format follows the extension of the returned path, not the filter chosen in the dialog.
  // 3DS and MDX have no filter of their own and are reached by typing the extension.
  if (HasExtensionNoCase(path, "3ds"))
    Write3ds(path);
  else if (HasExtensionNoCase(path, "x"))
    WriteX(path);
  else if (HasExtensionNoCase(path, "mdx"))
    WriteMdx(path);
  else if (HasExtensionNoCase(path, "obj"))
    WriteObjMtl(path);
  else
    Tell("\"" + FileNamePart(path) + "\" was not written: the extension must be obj, 3ds, mdx or x.");
}

// Returns true only after both renames. The streams are closed before the temporaries are removed
// or renamed, and each failure is told to the user, except for an absent scene.
bool CMisc::WriteObjMtl(const std::string& path) {
  CScene* scene = GetScene();
  if (!scene) return false;
  // Both files are written under temporary names and take their places only
  // when both are complete, so a failure leaves any earlier export as it was.
  const std::string mtlPath = ObjMaterialPath(path);
  const std::string objTemp = path + ".part", mtlTemp = mtlPath + ".part";
  auto discard = [&] {
    std::remove(objTemp.c_str());
    std::remove(mtlTemp.c_str());
  };
  ObjExportState state;
  state.obj = std::fopen(objTemp.c_str(), "w");
  if (!state.obj) {
    Tell(CannotCreate(path));
    return false;
  }
  std::vector<char> buffer(1 << 20);
  // setvbuf has to come before any output on the stream. The buffer belongs to this function and
  // must outlive the stream, so each return below comes after fclose.
  setvbuf(state.obj, buffer.data(), _IOFBF, buffer.size());
  SaveModifiedTextures(path);
  if (!WriteObjHeader(state, path, mtlTemp)) {
    // Without its material file the OBJ would name one that is not there.
    std::fclose(state.obj);
    // Also removes a material file that was begun but not finished; removing one that does not
    // exist does no harm.
    discard();
    Tell("The material file beside \"" + path + "\" could not be created; nothing was written.");
    return false;
  }
  // OBJ counts vertices, texture coordinates and normals from 1 across the whole file, so the
  // three bases are shared by all items through state. A vertexBase still at 1 after the loop is
  // the sign that no mesh was written.
  state.vertexBase = state.uvBase = state.normalBase = 1;
  for (CEditItem* item : std::vector<CEditItem*>(scene->items.begin(), scene->items.end()))
    if (ExportsItem(*scene, item)) item->WriteExportMesh(state);
  // Buffered data may fail only when it reaches the disk, so the flush comes before the error flag
  // is read.
  const bool mtlOk = std::fflush(state.mtl) == 0 && !std::ferror(state.mtl);
  const bool objOk = std::fflush(state.obj) == 0 && !std::ferror(state.obj);
  // The single & is needed: && would skip closing the OBJ stream when closing the material stream
  // fails.
  const bool closed = (std::fclose(state.mtl) == 0) & (std::fclose(state.obj) == 0);
  if (!mtlOk || !objOk || !closed) {
    discard();
    Tell("Writing \"" + path + "\" failed; nothing was written.");
    return false;
  }
  if (state.vertexBase == 1) {
    // A file of its material-file line alone is no model; an earlier export
    // of the name stays as it was.
    discard();
    Tell("There is no mesh to export; \"" + FileNamePart(path) + "\" was not written.");
    return false;
  }
  // The material file is moved first, so a new OBJ does not appear before the file it names.
  if (std::rename(mtlTemp.c_str(), mtlPath.c_str()) != 0) {
    discard();
    Tell("The material file beside \"" + path + "\" could not be created; nothing was written.");
    return false;
  }
  if (std::rename(objTemp.c_str(), path.c_str()) != 0) {
    discard();
    Tell(CannotCreate(path));
    return false;
  }
  return true;
}

namespace {

// One export copy as a triangle mesh in the item's own winding (the object
// writer mirrors by itself); triangles that name no vertex are left out.
std::unique_ptr<CTriMesh> TriMeshOfCopy(const ExportCopy& copy) {
  auto mesh = std::make_unique<CTriMesh>();
  // The result is an empty mesh and not null, because Write3ds reads its vertexCount without a
  // test.
  if (copy.vertices < 1 || copy.triangles < 1) return mesh;
  std::vector<uint32_t> indices(size_t(copy.triangles) * 3);
  std::vector<MeshRenderVertex> render(size_t(copy.vertices));
  // The mirrored flag is replaced by false here and reaches Write3dsObject later. Applying it in
  // both places would reflect the mesh back to where it started.
  FillExportCopy(ExportCopy{copy.item, false, copy.triangles, copy.vertices}, indices.data(), render.data(), 0);
  mesh->Allocate(copy.vertices, copy.triangles);
  for (int32_t i = 0; i < copy.vertices; ++i) {
    TriMeshVertex& v = mesh->vertices[i];
    const MeshRenderVertex& r = render[size_t(i)];
    v.x = r.pos.x, v.y = r.pos.y, v.z = r.pos.z;
    v.nx = r.normal.x, v.ny = r.normal.y, v.nz = r.normal.z;
    v.u = r.u, v.v = r.v;
  }
  mesh->vertexCount = copy.vertices;
  // kept advances only for accepted triangles, so the stored ones lie without gaps. If the second
  // of three triangles is dropped, the third goes to slot 1 and the count becomes 2.
  int32_t kept = 0;
  for (int32_t t = 0; t < copy.triangles; ++t) {
    const uint32_t* c = &indices[size_t(t) * 3];
    if (c[0] >= uint32_t(copy.vertices) || c[1] >= uint32_t(copy.vertices) || c[2] >= uint32_t(copy.vertices))
      continue;
    mesh->triangles[kept++] = TriMeshTriangle{int32_t(c[0]), int32_t(c[1]), int32_t(c[2])};
  }
  mesh->triangleCount = kept;
  return mesh;
}

// A mesh too large for one 3DS object (16-bit counts and indices) as pieces
// that each fit: triangles in their order, a new piece whenever the next
// triangle would take the piece past either limit. A vertex on the seam
// between two pieces is in both.
std::vector<std::unique_ptr<CTriMesh>> SplitFor3ds(std::unique_ptr<CTriMesh> whole) {
  std::vector<std::unique_ptr<CTriMesh>> pieces;
  // An empty result means the mesh is within the limits; it is then handed on unchanged as the
  // only piece.
  if (whole->Check3dsLimits().empty()) {
    pieces.push_back(std::move(whole));
    return pieces;
  }
  constexpr int32_t kMax = CTriMesh::k3dsMaxCount;
  // The piece-local index of each vertex of the whole, valid while its
  // stamp is the current piece's number.
  std::vector<int32_t> local(size_t(whole->vertexCount)), stamp(size_t(whole->vertexCount), -1);
  std::vector<int32_t> members;
  std::vector<TriMeshTriangle> corners;
  // Turns the collected vertices and triangles into a piece. Pushing it raises pieces.size(),
  // which is the current piece's number, so all earlier stamps become stale without being cleared.
  // With nothing collected it does nothing, so the last call adds no empty piece.
  auto finish = [&] {
    if (corners.empty()) return;
    auto piece = std::make_unique<CTriMesh>();
    piece->Allocate(int32_t(members.size()), int32_t(corners.size()));
    for (size_t i = 0; i < members.size(); ++i) piece->vertices[int32_t(i)] = whole->vertices[members[i]];
    for (size_t t = 0; t < corners.size(); ++t) piece->triangles[int32_t(t)] = corners[t];
    piece->vertexCount = int32_t(members.size());
    piece->triangleCount = int32_t(corners.size());
    pieces.push_back(std::move(piece));
    members.clear();
    corners.clear();
  };
  for (int32_t t = 0; t < whole->triangleCount; ++t) {
    const TriMeshTriangle& tri = whole->triangles[t];
    const int32_t c[3] = {tri.a, tri.b, tri.c};
    const int32_t number = int32_t(pieces.size());
    // Counts the distinct vertices the triangle would add. For corners (7, 7, 9), none of them in
    // the piece yet, the second 7 is not counted again and added is 2.
    int32_t added = 0;
    for (int k = 0; k < 3; ++k)
      if (stamp[size_t(c[k])] != number && (k == 0 || c[k] != c[0]) && (k < 2 || c[2] != c[1])) ++added;
    // Tested before the triangle is stored, so no piece passes the limit. With kMax - 1 members
    // and two new vertices, the piece is closed and the triangle opens the next one.
    if (int32_t(members.size()) + added > kMax || int32_t(corners.size()) >= kMax) finish();
    // Read again because finish may have just closed a piece. Corners that were members of the old
    // piece then fail the stamp test and are added to the new one.
    const int32_t current = int32_t(pieces.size());
    int32_t mapped[3];
    // Local numbers follow first use. Triangles (10, 11, 12) and (12, 11, 13) in a fresh piece
    // give the members 10, 11, 12, 13 and the corners (0, 1, 2) and (2, 1, 3).
    for (int k = 0; k < 3; ++k) {
      const size_t v = size_t(c[k]);
      if (stamp[v] != current) {
        stamp[v] = current;
        local[v] = int32_t(members.size());
        members.push_back(c[k]);
      }
      mapped[k] = local[v];
    }
    corners.push_back(TriMeshTriangle{mapped[0], mapped[1], mapped[2]});
  }
  finish();
  return pieces;
}

}  // namespace

bool CMisc::Write3ds(const std::string& path) {
  CScene* scene = GetScene();
  if (!scene) return false;
  // Each copy becomes one triangle-mesh object, or several where its counts
  // pass the format's 16-bit limit.
  std::vector<ExportCopy> copies = CollectExportCopies(true);
  // Runs parallel to copies: meshes[i] holds the pieces of copies[i], and the writing loop below
  // relies on that.
  std::vector<std::vector<std::unique_ptr<CTriMesh>>> meshes;
  std::string split;
  bool anything = false;
  for (const ExportCopy& copy : copies) {
    std::unique_ptr<CTriMesh> whole = TriMeshOfCopy(copy);
    const int32_t vertices = whole->vertexCount;
    anything = anything || vertices >= 1;
    // The vertex count was read above because the mesh is moved away here.
    meshes.push_back(SplitFor3ds(std::move(whole)));
    // The mirrored copy has the same counts, so naming the plain one is enough and a symmetrical
    // item is listed once.
    if (meshes.back().size() > 1 && !copy.mirrored)
      split += "\n\"" + copy.item->properties.name + "\" (" + IntToString(vertices) + " vertices) as " +
               IntToString(int32_t(meshes.back().size())) + " objects";
  }
  if (!anything) {
    // The header chunks alone are no model; an earlier export of the name
    // stays as it was.
    Tell("There is no mesh to export; \"" + FileNamePart(path) + "\" was not written.");
    return false;
  }
  CFile file;
  // modeCreate empties an existing file, so all meshes are built and the empty case is settled
  // before it.
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) {
    Tell(CannotCreate(path));
    return false;
  }
  // CFile reports failed writes by exceptions, so this one block covers the chunks, the objects
  // and the closing.
  try {
    Write3dsScene(file, [&] {
      for (size_t i = 0; i < copies.size(); ++i) {
        // Written with the plain copy only, so that a symmetrical item has these chunks once
        // although it gives two sets of objects.
        if (!copies[i].mirrored) copies[i].item->Write3dsChunks(&file);
        // The scene's units, as the other exports keep them.
        for (const auto& piece : meshes[i])
          piece->Write3dsObject(file, copies[i].mirrored, copies[i].item->properties.name, CTriMesh::Units3ds::Model);
      }
    });
    file.Close();
  } catch (...) {
    Tell("Writing \"" + path + "\" failed; the file is incomplete.");
    return false;
  }
  if (!split.empty())
    AfxMessageBox(("A 3DS object holds at most " + IntToString(CTriMesh::k3dsMaxCount) +
                   " vertices and triangles; \"" + FileNamePart(path) + "\" holds" + split + ".")
                      .c_str(),
                  MB_OK | MB_ICONINFORMATION);
  return true;
}

namespace {

// Puts the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}
void PutF32(std::vector<unsigned char>& out, float f) {
  uint32_t bits;
  // Copying the bytes is the defined way to read a float's bits; 1.0 gives 0x3F800000, stored as
  // 00 00 80 3F.
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}
// Takes exactly eight characters and no terminating zero, so a tag must not be shorter than that.
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 8); }

}  // namespace

// Joins the copies into one vertex and one index array. Both are sized in a first pass because
// FillExportCopy writes straight into them. For two copies of 8 vertices and 12 triangles, the
// second starts at vertex 8 and index 36, and its triangles are entries 12 to 23.
MergedMesh MergeCopies(const std::vector<ExportCopy>& copies) {
  MergedMesh m;
  size_t v = 0, t = 0;
  for (const ExportCopy& c : copies) v += size_t(c.vertices), t += size_t(c.triangles);
  m.vertices.resize(v);
  m.indices.resize(t * 3);
  m.copyOfTriangle.resize(t);
  size_t b = 0, offset = 0;
  for (size_t k = 0; k < copies.size(); ++k) {
    const ExportCopy& c = copies[k];
    if (c.vertices < 1) continue;
    FillExportCopy(c, &m.indices[offset * 3], &m.vertices[b], uint32_t(b));
    // Stores the position in copies, which WriteX uses as the material number. That position
    // counts copies without vertices too, so the material list must not leave them out.
    std::fill(m.copyOfTriangle.begin() + long(offset), m.copyOfTriangle.begin() + long(offset) + c.triangles,
              uint32_t(k));
    offset += size_t(c.triangles);
    b += size_t(c.vertices);
  }
  return m;
}

// Builds the whole file in memory and writes it in one go, so the sizes in the header come from
// the same arrays as the data after it.
bool CMisc::WriteMdx(const std::string& path) {
  const std::vector<ExportCopy> copies = CollectExportCopies(false);
  const MergedMesh mesh = MergeCopies(copies);
  const uint32_t V = uint32_t(mesh.vertices.size()), I = uint32_t(mesh.indices.size());
  std::vector<unsigned char> out;
  // The 48 bytes are four tags of 8 and four counts of 4. A vertex takes 36: eight floats and a
  // colour. 8 vertices and 36 indices make 48 + 288 + 144 = 480 bytes.
  out.reserve(48 + size_t(V) * 36 + size_t(I) * 4);
  PutTag(out, "[MDX002]");
  PutU32(out, V);
  PutU32(out, I);
  PutU32(out, V * 36);
  PutU32(out, I * 4);
  PutTag(out, "[VERTS.]");
  for (const MeshRenderVertex& r : mesh.vertices) {
    PutF32(out, r.pos.x), PutF32(out, r.pos.y), PutF32(out, r.pos.z);
    PutF32(out, r.normal.x), PutF32(out, r.normal.y), PutF32(out, r.normal.z);
    PutF32(out, r.u), PutF32(out, r.v);
    PutU32(out, r.colour);
  }
  PutTag(out, "[INDS..]");
  for (uint32_t i : mesh.indices) PutU32(out, i);
  PutTag(out, "[END...]");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Tell(CannotCreate(path));
    return false;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first in the test so that the file is closed after a short write as well.
  if (std::fclose(f) != 0 || !ok) {
    Tell("Writing \"" + path + "\" failed; the file is incomplete.");
    return false;
  }
  // Unlike WriteX, an export without triangles still leaves a well-formed file and counts as a
  // success; the user is only told.
  if (mesh.indices.empty()) Tell("There was no visible mesh to export: \"" + FileNamePart(path) + "\" holds no triangles.");
  return true;
}

namespace {

std::string XFloat(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", double(f));
  return b;
}

// Quotes and backslashes get a backslash in front, since either would otherwise disturb the quoted
// string: a"b becomes a\"b.
std::string XString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The name under which the texture of a library slot lies beside the file
// at `path`: the file is copied there when no file of its name is there yet.
// Empty when the slot names no file that can be found and put there.
std::string TextureBeside(const std::string& path, int slot, std::vector<std::string>& missing) {
  const std::string& name = GetTextureLibrary().GetName(slot);
  if (name.empty()) return std::string();
  // A name such as "Textures/wood.jpg" gets the user data folder in front, while one with a
  // leading slash or a colon is taken as complete.
  std::string source = name;
  // Library names inside the user data folder are kept relative to it.
  if (source[0] != '/' && source[0] != '\\' && source.find(':') == std::string::npos)
    source = UserDataFolder() + "/" + source;
  source = NativePath(source);
  const size_t slash = path.find_last_of("/\\");
  // The slash stays on the folder, so the file name can be appended directly. A path without one
  // gives an empty folder, meaning the current one.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::error_code error;
  const std::string beside = NativePath(folder + FileNamePart(source));
  if (!std::filesystem::is_regular_file(beside, error) &&
      !(std::filesystem::is_regular_file(source, error) &&
        std::filesystem::copy_file(source, beside, std::filesystem::copy_options::skip_existing, error))) {
    // Several copies may share a texture, so each file name is listed only once.
    const std::string shown = FileNamePart(name);
    if (std::find(missing.begin(), missing.end(), shown) == missing.end()) missing.push_back(shown);
    return std::string();
  }
  // The name is taken from the path after NativePath, so the X file refers to the file that was
  // tested or copied.
  return FileNamePart(beside);
}

}  // namespace

// Merges the visible copies into one Mesh block and keeps them apart by material. Textures are
// settled before the file is opened, because the material text has to know which of them lie
// beside it.
bool CMisc::WriteX(const std::string& path) {
  const std::vector<ExportCopy> copies = CollectExportCopies(false);
  MergedMesh mesh = MergeCopies(copies);
  if (mesh.indices.empty()) {
    Tell("There is no visible mesh to export; \"" + FileNamePart(path) + "\" was not written.");
    return false;
  }
  // The file names its textures bare: painted ones are saved beside it
  // first, the others copied there.
  SaveModifiedTextures(path);
  std::vector<std::string> missing;
  // Compact: vertices that no triangle uses are dropped, the rest keep their order.
  std::vector<int32_t> remap(mesh.vertices.size(), -1);
  std::vector<MeshRenderVertex> used;
  // Indices are rewritten in place and new numbers are given at first use: 5, 2, 5 becomes 0, 1,
  // 0. An index outside the array is set to 0 instead of dropping its triangle, which keeps the
  // triangles in step with copyOfTriangle.
  for (uint32_t& i : mesh.indices) {
    if (i >= remap.size()) i = 0;
    if (remap[i] < 0) {
      remap[i] = int32_t(used.size());
      used.push_back(mesh.vertices[i]);
    }
    i = uint32_t(remap[i]);
  }
  // Materials of the copies.
  std::string materials;
  // One material for each copy, mirrored ones included, in the order that copyOfTriangle numbers
  // them. Skipping one would shift the materials of all later copies.
  for (const ExportCopy& c : copies) {
    CMaterial material;
    c.item->CopyEffectiveMaterial(material);
    const D3DXCOLOR& d = material.GetColour(0);
    const D3DXCOLOR& s = material.GetColour(1);
    // An empty result is written as an empty file name, and the export goes on.
    const std::string texture = TextureBeside(path, material.textureSlots[3], missing);
    materials += "  Material {\n   " + XFloat(d.r) + ";" + XFloat(d.g) + ";" + XFloat(d.b) + ";" + XFloat(d.a) +
                 ";;\n   " + XFloat(0.5f) + ";\n   " + XFloat(s.r) + ";" + XFloat(s.g) + ";" + XFloat(s.b) +
                 ";;\n   0.000000;0.000000;0.000000;;\n   TextureFilename {\n    \"" + XString(texture) +
                 "\";\n   }\n  }\n";
  }
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    Tell(CannotCreate(path));
    return false;
  }
  std::vector<char> buffer(1 << 20);
  setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  const size_t V = used.size(), T = mesh.indices.size() / 3;
  // The X header has fixed columns: format version 3.03, text form, 32-bit floats.
  std::fprintf(f, "xof 0303txt 0032\n\nMesh {\n %zu;\n", V);
  // List entries are parted by commas and the last one ends in a semicolon, hence the test for i +
  // 1 < V here and in the lists below.
  for (size_t i = 0; i < V; ++i)
    std::fprintf(f, " %.6f;%.6f;%.6f;%s\n", used[i].pos.x, used[i].pos.y, used[i].pos.z, i + 1 < V ? "," : ";");
  std::fprintf(f, " %zu;\n", T);
  // Used for the faces of the mesh and again for those of the normals. Both can share the indices
  // because each vertex has exactly one normal, at the same position.
  auto faces = [&] {
    for (size_t t = 0; t < T; ++t)
      std::fprintf(f, " 3;%u,%u,%u;%s\n", mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2],
                   t + 1 < T ? "," : ";");
  };
  faces();
  std::fprintf(f, "\n MeshNormals {\n %zu;\n", V);
  for (size_t i = 0; i < V; ++i)
    std::fprintf(f, " %.6f;%.6f;%.6f;%s\n", used[i].normal.x, used[i].normal.y, used[i].normal.z,
                 i + 1 < V ? "," : ";");
  std::fprintf(f, " %zu;\n", T);
  faces();
  std::fprintf(f, " }\n\n MeshTextureCoords {\n %zu;\n", V);
  for (size_t i = 0; i < V; ++i) std::fprintf(f, " %.6f;%.6f;%s\n", used[i].u, used[i].v, i + 1 < V ? "," : ";");
  // The material count is followed by the face count and one material number per triangle; the
  // materials themselves come after that list, inside the same block.
  std::fprintf(f, " }\n\n MeshMaterialList {\n  %zu;\n  %zu;\n", copies.size(), T);
  for (size_t t = 0; t < T; ++t) std::fprintf(f, "  %u%s\n", mesh.copyOfTriangle[t], t + 1 < T ? "," : ";");
  std::fputs(materials.c_str(), f);
  std::fputs(" }\n}\n", f);
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    Tell("Writing \"" + path + "\" failed; the file is incomplete.");
    return false;
  }
  // Missing textures do not make the export fail: the file is complete by now, and the result
  // stays true.
  if (!missing.empty()) {
    std::string list;
    for (const std::string& name : missing) list += "\n" + name;
    Tell("These textures could not be put beside \"" + FileNamePart(path) + "\"; it names no texture for them:" +
         list);
  }
  return true;
}

void CMisc::ExportClaylingMaps(bool filled) {
  CFileDialog dialog(FALSE, "bmp", "clayling.bmp", 6, "BMP (*.bmp) |*.bmp|All Files (*.*) |*.*||");
  if (dialog.DoModal() != IDOK) return;
  const std::string path(dialog.GetPathName());
  // The "All Files" filter lets other names through, so the extension is tested here.
  if (!HasExtensionNoCase(path, "bmp")) {
    Tell("\"" + FileNamePart(path) + "\" was not written: sculpt maps are BMP files.");
    return;
  }
  // The option is 1 only while the maps are written and then gets its earlier value back.
  // WriteClaylingMaps itself does not set it, so a direct caller gets the mode in force.
  const BYTE previous = m_options[OPT_CLAYLING_MODE];
  m_options[OPT_CLAYLING_MODE] = 1;
  WriteClaylingMaps(path, filled);
  m_options[OPT_CLAYLING_MODE] = previous;
}

// The path serves as a stem for one file per item: "out/clay.bmp" and an item "Arm" give
// "out/clayArm.BMP". All scene items are taken, whatever the selection.
std::vector<std::string> CMisc::WriteClaylingMaps(const std::string& path, bool filled) {
  std::vector<std::string> written;
  CScene* scene = GetScene();
  if (!scene) return written;
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  // The ending is cut only when the dot lies in the file name, so "v1.2/clay" stays whole.
  const std::string base =
      (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? path : path.substr(0, dot);
  SaveModifiedTextures(base);
  // Equal names get numbers, so no map overwrites another.
  std::map<std::string, int> taken;
  for (CEditItem* item : std::vector<CEditItem*>(scene->items.begin(), scene->items.end())) {
    std::string name = SafeFileNamePart(item->properties.name);
    // Compared in lower case, because "Arm" and "arm" are one file on systems that ignore case.
    // The name itself keeps its letters.
    std::string key = name;
    for (char& c : key) c = char(std::tolower((unsigned char)c));
    int& uses = taken[key];
    // The first use gets no number. The second finds uses at 1, raises it to 2 and becomes
    // "arm_2".
    if (uses++ > 0) name += "_" + IntToString(uses);
    const std::string file = base + name + ".BMP";
    if (!filled) {
      item->WriteClaylingMap(file);
    } else {
      // Items without a polygon mesh write nothing, as for the plain maps.
      CSuperClayling& clayling = GetSuperClayling();
      if (!clayling.Fill(kFilledClaylingSize, kFilledClaylingSize, item)) continue;
      if (!clayling.Write(file)) Tell(CannotCreate(file));
    }
    written.push_back(file);
  }
  return written;
}

// The mesh where the scene shows it: posed bones and their children place
// it by the item's world matrix, so every animation frame draws its pose.
void CEditQuad::AddToOstraMap() {
  const int32_t count = m_Mesh.m_Points.GetSize();
  auto corner = [&](int32_t v) {
    // The position is transformed as a point, so the matrix's translation moves it; the normal is
    // transformed as a direction, which leaves the translation out.
    const QPoint& q = m_Mesh.m_Points[v];
    D3DXVECTOR3 p(q.pos.x, q.pos.y, q.pos.z), n(q.normal.x, q.normal.y, q.normal.z);
    D3DXVec3TransformCoord(&p, &p, &worldMatrix);
    D3DXVec3TransformNormal(&n, &n, &worldMatrix);
    return ProjectRasterVertex(SRasterVertex{p.x, p.y, p.z, 0, n.x, n.y, n.z});
  };
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    bool inside = true;
    // Tested before corner reads the points. The fourth index is tested for triangles as well, so
    // it must name an existing point there too, or the face is left out.
    for (int k = 0; k < 4; ++k) inside = inside && q.v[k] >= 0 && q.v[k] < count;
    if (!inside) continue;
    if (q.IsTriangle())
      RasterTriangle(corner(q.v[0]), corner(q.v[1]), corner(q.v[2]));
    else
      RasterQuad(corner(q.v[0]), corner(q.v[1]), corner(q.v[2]), corner(q.v[3]));
  }
}

// The raster image is shared by all items: it is cleared once, each item draws into it, and then
// it is saved. Clearing here also keeps one animation frame out of the next. Hidden and unselected
// items are drawn too.
void CMisc::ExportOstraMap(const std::string& path) {
  CScene* scene = GetScene();
  if (!scene) return;
  ClearRasterImage();
  for (CEditItem* item : std::vector<CEditItem*>(scene->items.begin(), scene->items.end())) item->AddToOstraMap();
  const std::string file = path.empty() ? DeveloperFolder() + "OstraMap.BMP" : path;
  if (!SaveRasterImage(file.c_str())) Tell(CannotCreate(file));
}

void CMisc::ExportOstraAnim() {
  const std::string stem = DeveloperFolder() + "OstraAnim";
  // Writes OstraAnim0.BMP to OstraAnim58.BMP. The frame must be set before the map is drawn, and
  // the scene is left at frame 58. A frame that cannot be saved is reported and the loop goes on.
  for (uint32_t frame = 0; frame < 59; ++frame) {
    SetAnimationFrame(frame);
    ExportOstraMap(stem + UnsignedToString(frame) + ".BMP");
  }
}
