/*
 * Writes meshes as OBJ text and their materials as blocks of a companion MTL file. WriteObjHeader
 * has to run before the first mesh: it opens the material file and stores the path beside which
 * MapPath puts textures. CEditQuad::WriteObj then emits one object per call, its material first,
 * then vertices, texture coordinates and faces. The calls share one ObjExportState, whose index
 * bases carry on from object to object because OBJ indices count through the whole file. Neither
 * FILE is closed here, so that stays with the caller.
 */
#include "exchange/ObjWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/CMaterial.h"
#include "app/CTextureLibrary.h"
#include "exchange/CMisc.h"
#include "exchange/ModelExport.h"
#include "foundation/StringUtil.h"
#include "meshitems/CEditQuad.h"
#include "platform/win32/FilePath.h"
#include "render/CRecentPaths.h"
#include "tools/CImagePaintBox.h"

namespace {

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // A failed size query yields the largest value, so one failure makes the sizes differ even if
  // the other call clears ec; when both fail, ec is still set.
  if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// A name beside the material file for a texture called `name`: the name
// itself unless another file of that name is already there.
std::string FreeNameBeside(const std::string& folder, const std::string& name, const std::filesystem::path& source) {
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string candidate = name;
  for (int n = 2;; ++n) {
    const std::filesystem::path there = std::filesystem::path(folder) / candidate;
    std::error_code ec;
    // An existing file is accepted only when its bytes equal the source. With an empty source
    // every existing file counts as taken, so "wood.BMP" gives way to "wood_2.BMP".
    if (!std::filesystem::exists(there, ec) || (!source.empty() && SameBytes(there, source))) return candidate;
    candidate = stem + "_" + std::to_string(n) + ext;
  }
}

// The texture of a material slot as the material file names it: a file
// beside the material file, copied there (or written from the texture when
// it has no file), named as it is on disk. Empty for the stock textures,
// which other programs do not have, and for a texture that cannot be put
// there.
std::string MapPath(const ObjExportState& state, const CMaterial& material, int layer) {
  const int slot = material.textureSlots[layer];
  CTextureLibrary& library = GetTextureLibrary();
  const std::string& name = library.GetName(slot);
  if (name.empty()) return std::string();
  if (name.find("maps/default") != std::string::npos || name.find("maps\\default") != std::string::npos ||
      name.find("maps/white.jpg") != std::string::npos || name.find("maps\\white.jpg") != std::string::npos)
    return std::string();
  std::string full = name;
  // Names that do not start with a slash count from the user data folder: "./maps/a.jpg" becomes
  // that folder plus "/maps/a.jpg".
  if (full[0] != '/') {
    if (full.rfind("./", 0) == 0 || full.rfind(".\\", 0) == 0) full.erase(0, 2);
    full = UserDataFolder() + "/" + full;
  }
  namespace fs = std::filesystem;
  const fs::path source = NativePath(full);
  const std::string folder = FolderPart(state.mtlPath);
  std::error_code ec;
  if (fs::is_regular_file(source, ec)) {
    const std::string onDisk = source.filename().string();
    if (fs::equivalent(source.parent_path(), fs::path(NativePath(folder)), ec)) return onDisk;
    const std::string beside = FreeNameBeside(folder, onDisk, source);
    const fs::path target = fs::path(folder) / beside;
    // This check must precede copy_file, which without options reports an error when the target
    // exists and would lose the texture's line.
    if (fs::exists(target, ec)) return beside;  // the same bytes are there already
    fs::copy_file(source, target, ec);
    return ec ? std::string() : beside;
  }
  // A texture that lives only in memory: written out as a picture.
  IDirect3DTexture9* texture = library.GetTexture(slot);
  if (!texture) return std::string();
  std::string stem = SafeFileNamePart(FileNamePart(name));
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.resize(dot);
  while (!stem.empty() && stem[0] == '?') stem.erase(0, 1);
  if (stem.empty()) stem = "texture";
  const std::string beside = FreeNameBeside(folder, stem + ".BMP", fs::path());
  return WriteTextureBmp((fs::path(folder) / beside).string(), texture) ? beside : std::string();
}

void PutColour(FILE* file, const char* keyword, const D3DXCOLOR& c) {
  char line[128];
  char* p = line + std::snprintf(line, sizeof line, "%s ", keyword);
  p = AppendObjFloat(p, c.r, 3);
  *p++ = ' ';
  p = AppendObjFloat(p, c.g, 3);
  *p++ = ' ';
  p = AppendObjFloat(p, c.b, 3);
  *p++ = '\n';
  std::fwrite(line, 1, size_t(p - line), file);
}

// Digits are produced lowest first and then copied backwards. The do loop runs at least once, so 0
// still gives one digit. No terminator is written.
char* AppendInt(char* out, int64_t value) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  uint64_t v = negative ? uint64_t(-value) : uint64_t(value);
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) *out++ = '-';
  while (n) *out++ = digits[--n];
  return out;
}

}  // namespace

char* AppendObjFloat(char* out, float value, int digits) {
  // Readers take a number only: what is not a finite one is written as 0.
  if (!std::isfinite(value)) value = 0;
  const double x = value;
  // The code below keeps 18 digits and looks at the one after the last kept, so it can round to 17
  // at most.
  if (digits < 1 || digits > 17) {
    const std::string text = FloatToString(value, digits);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  if (std::signbit(x)) *out++ = '-';
  const double m = std::fabs(x);
  // Zero has no leading digit to scale by and is written as "0."; a negative zero already has its
  // sign and becomes "-0.".
  if (m == 0) {
    *out++ = '0';
    *out++ = '.';
    return out;
  }
  // Eighteen significant digits of the value, then rounded to `digits`,
  // halves away from zero.
  char buf[48];
  // to_chars ignores the locale, so the point never turns into a comma. It writes no terminator,
  // which atoi needs further down.
  const auto written = std::to_chars(buf, buf + sizeof buf - 1, m, std::chars_format::scientific, 17);
  *written.ptr = 0;
  char d[20];
  int n = 0;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') d[n++] = *p;
  const int e10 = std::atoi(p + 1);
  int rounded = e10;
  char r[20];
  std::memcpy(r, d, size_t(digits));
  // A carry through nothing but nines moves the exponent up: 9.99996 to five digits becomes 10000
  // with exponent 1, written "10.".
  if (d[digits] >= '5') {
    int i = digits - 1;
    while (i >= 0 && r[i] == '9') r[i--] = '0';
    if (i >= 0) {
      ++r[i];
    } else {
      r[0] = '1';
      ++rounded;
    }
  }
  // The form follows the exponent of the value before rounding.
  if (e10 < -1 || e10 > digits - 1) {
    *out++ = r[0];
    *out++ = '.';
    // Trailing zeros go but the first digit and the point stay. With five digits, 12345678 gives
    // "1.2346e+07" and 0.05 gives "5.e-02".
    int last = digits;
    while (last > 1 && r[last - 1] == '0') --last;
    for (int i = 1; i < last; ++i) *out++ = r[i];
    *out++ = 'e';
    *out++ = rounded < 0 ? '-' : '+';
    const int a = std::abs(rounded);
    if (a < 10) *out++ = '0';
    return AppendInt(out, a);
  }
  const int before = rounded + 1;  // digits before the point
  // Taken by values from 0.1 to below 1 that do not round up to 1: 0.25 has exponent -1, so before
  // is 0 and the text is "0.25".
  if (before <= 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = 0; i < -before; ++i) *out++ = '0';
    int last = digits;
    while (last > 0 && r[last - 1] == '0') --last;
    for (int i = 0; i < last; ++i) *out++ = r[i];
    return out;
  }
  // Rounding can leave one more place than there are digits: 99999.6 to five digits has before =
  // 6, and the padding zero makes it "100000.".
  for (int i = 0; i < before; ++i) *out++ = i < digits ? r[i] : '0';
  *out++ = '.';
  int last = digits;
  while (last > before && r[last - 1] == '0') --last;
  for (int i = before; i < last; ++i) *out++ = r[i];
  return out;
}

std::string ObjMaterialPath(const std::string& objPath) {
  return (objPath.size() >= 4 ? objPath.substr(0, objPath.size() - 4) : std::string()) + ".mtl";
}

bool WriteObjHeader(ObjExportState& state, const std::string& objPath, const std::string& mtlWritePath) {
  state.mtlPath = ObjMaterialPath(objPath);
  const std::string mtlName = FileNamePart(state.mtlPath);
  // Opened before anything goes to the OBJ file, so a failure leaves that file untouched. Both
  // header lines name the final file even when writing goes to another path.
  state.mtl = std::fopen((mtlWritePath.empty() ? state.mtlPath : mtlWritePath).c_str(), "w");
  if (!state.mtl) return false;
  std::fprintf(state.mtl, "// mtl file: %s\n\n", mtlName.c_str());
  std::fprintf(state.obj, "mtllib %s\n", mtlName.c_str());
  state.materialCounter = 0;
  return true;
}

void WriteObjMaterial(ObjExportState& state, const CMaterial& material) {
  const std::string name = "Mat" + IntToString(state.materialCounter++);
  std::fprintf(state.obj, "usemtl %s\n", name.c_str());
  // Without a material file the usemtl line is still written and the counter still advances, so
  // names stay distinct.
  if (!state.mtl) return;
  FILE* m = state.mtl;
  std::fprintf(m, "newmtl %s\nNs 200\nd 1\nillum 2\n", name.c_str());
  PutColour(m, "Kd", material.GetColour(0));
  PutColour(m, "Ks", material.GetColour(1));
  // MapPath may create picture files beside the material file; an empty result leaves the map line
  // out.
  const std::string diffuse = MapPath(state, material, 3), specular = MapPath(state, material, 6);
  if (!diffuse.empty()) std::fprintf(m, "map_Kd %s\n", diffuse.c_str());
  if (!specular.empty()) std::fprintf(m, "map_Ks %s\n", specular.c_str());
  std::fputs("\n", m);
}

void CEditQuad::WriteObj(ObjExportState& state, bool mirror, const std::string& name, const CMaterial& material) {
  const QuadMesh& mesh = m_Mesh;
  const int32_t pointCount = mesh.m_Points.GetSize();
  if (pointCount < 1 || !state.obj) return;
  // Derived positions are used only when there is one for each point, since both are read with the
  // same index.
  const bool derived = m_Mesh.NeedsDerivedVertices(this) && m_Mesh.m_Derived.count == pointCount;
  auto position = [&](int32_t i) -> CVec3 {
    return derived ? m_Mesh.m_Derived[i].pos : mesh.m_Points[i].pos;
  };
  const bool clayling = CMisc::Option(OPT_CLAYLING_MODE);
  FILE* f = state.obj;
  std::fprintf(f, "o %s\n", name.empty() ? "NoName" : name.c_str());
  WriteObjMaterial(state, material);

  char line[256];
  const UVPointStore& uvs = mesh.m_UVPoints;
  auto putVertex = [&](const CVec3& p) {
    char* q = line;
    *q++ = 'v';
    *q++ = ' ';
    q = AppendObjFloat(q, mirror ? -p.x : p.x, 5);
    *q++ = ' ';
    q = AppendObjFloat(q, p.y, 5);
    *q++ = ' ';
    q = AppendObjFloat(q, -p.z, 5);
    *q++ = '\n';
    std::fwrite(line, 1, size_t(q - line), f);
  };
  int32_t vertexLines = 0;
  if (!clayling) {
    for (int32_t i = 0; i < pointCount; ++i) putVertex(position(i));
    vertexLines = pointCount;
  } else {
    // In this mode each UV point gets its own vertex line, so a corner's vertex and texture
    // numbers both come from its UV index. A UV point without a valid vertex still writes a line
    // at the origin, or later numbers would shift.
    for (int32_t i = 0; i < uvs.count; ++i) {
      const int32_t v = uvs[i].vertex;
      putVertex(v >= 0 && v < pointCount ? position(v) : CVec3(0, 0, 0));
    }
    vertexLines = uvs.count;
  }
  for (int32_t i = 0; i < uvs.count; ++i) {
    char* q = line;
    *q++ = 'v';
    *q++ = 't';
    *q++ = ' ';
    q = AppendObjFloat(q, uvs[i].u, 3);
    *q++ = ' ';
    q = AppendObjFloat(q, 1 - uvs[i].v, 3);
    *q++ = '\n';
    std::fwrite(line, 1, size_t(q - line), f);
  }
  for (int32_t i = 0; i < mesh.m_Faces.GetSize(); ++i) {
    const QFace& face = mesh.m_Faces[i];
    // A triangle is stored as a quad whose last corner repeats the third; with vertices written
    // per UV point, the UV indices decide.
    const bool triangle = clayling ? face.uv[2] == face.uv[3] : face.v[2] == face.v[3];
    const int corners = triangle ? 3 : 4;
    char* q = line;
    *q++ = 'f';
    for (int k = 0; k < corners; ++k) {
      // Negating z turns the facing over, so corners are written backwards: quad 0 1 2 3 at base 1
      // gives 4 3 2 1. Mirroring x turns it over again, so the stored order is then right.
      const int s = mirror ? k : corners - 1 - k;
      *q++ = ' ';
      q = AppendInt(q, int64_t(clayling ? face.uv[s] : face.v[s]) + state.vertexBase);
      *q++ = '/';
      q = AppendInt(q, int64_t(face.uv[s]) + state.uvBase);
    }
    *q++ = '\n';
    std::fwrite(line, 1, size_t(q - line), f);
  }
  // Advances by the lines really written: after 8 vertices and 14 texture coordinates, bases of 1
  // become 9 and 15 for the next object.
  state.vertexBase += vertexLines;
  state.uvBase += uvs.count;
}
