#include "exchange/ObjReader.h"

#include <cmath>
#include <cstdlib>

#include "meshitems/CEditQuad.h"

namespace {

constexpr int32_t kCopyMark = 100000000;

void TrimLeft(std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  text.erase(0, i);
}

// Leading digits with an optional sign; 0 when there are none. Large values
// are held at a bound that no array reaches.
int32_t ReadInt(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = std::min(value * 10 + (s[i] - '0'), 2000000000LL);
  return static_cast<int32_t>(negative ? -value : value);
}

// Reads a line of any length without its line end; false at the end.
bool ReadLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void AppendFace(MeshArray<QFace>& faces, const int32_t* v, const int32_t* t) {
  QFace q{};
  q.flags = 1;
  for (int k = 0; k < 4; ++k) {
    q.v[k] = v[k];
    q.uv[k] = t[k];
  }
  faces.Add(q);
}

}  // namespace

std::string ObjNextToken(std::string& text) {
  for (char& c : text)
    if (c == '\t') c = ' ';
  const size_t space = text.find(' ');
  if (space == std::string::npos) return std::string();
  std::string token = text.substr(0, space);
  text.erase(0, space);
  return token;
}

float ObjReadFloat(std::string& text) {
  TrimLeft(text);
  const size_t space = text.find(' ');
  const std::string token = text.substr(0, space);
  text = space == std::string::npos ? std::string() : text.substr(space);
  const float value = std::strtof(token.c_str(), nullptr);
  // Infinite or undefined coordinates would poison every later computation.
  return std::isfinite(value) ? value : 0.0f;
}

bool ObjReadIndexTriple(std::string& text, int32_t& v, int32_t& t, int32_t& n) {
  TrimLeft(text);
  size_t end = 0;
  while (end < text.size() && static_cast<unsigned char>(text[end]) >= '/' &&
         static_cast<unsigned char>(text[end]) < 128)
    ++end;
  const std::string token = text.substr(0, end);
  text.erase(0, end);
  TrimLeft(text);
  v = t = n = 0;
  if (token.empty()) return false;
  const size_t s1 = token.find('/');
  v = ReadInt(token.substr(0, s1));
  if (s1 != std::string::npos) {
    const size_t s2 = token.find('/', s1 + 1);
    t = ReadInt(token.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1));
    if (s2 != std::string::npos) n = ReadInt(token.substr(s2 + 1));
  }
  return true;
}

void ReadObjFile(FILE* file, MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces,
                 std::vector<ObjGroupRecord>& groups) {
  points.SetSize(0);
  uvs.Free();
  faces.SetSize(0);
  if (!file) return;
  std::string group, material, line;
  while (ReadLine(file, line)) {
    const std::string key = ObjNextToken(line);
    if (key == "v") {
      QPoint p{};
      p.pos.x = ObjReadFloat(line);
      p.pos.y = ObjReadFloat(line);
      p.pos.z = -ObjReadFloat(line);
      points.Add(p);
    } else if (key == "vt") {
      const float u = ObjReadFloat(line);
      const float v = ObjReadFloat(line);
      uvs.Append(QUVPoint{u, 1 - v, -1, 0});
    } else if (key == "f") {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      int32_t sv[4] = {0, 0, 0, 0}, su[4] = {-1, -1, -1, -1};
      int slot = 0;
      bool fan = false;
      int32_t v, t, n;
      while (!line.empty() && ObjReadIndexTriple(line, v, t, n)) {
        // Corners of no point, or of a point not read yet, are left out.
        if (v <= 0 || v > points.GetSize()) continue;
        sv[slot] = v - 1;
        su[slot] = -1;
        const int32_t k = t - 1;
        if (t > 0 && k < uvs.count) {
          QUVPoint& uv = uvs[k];
          if (uv.vertex == -1) uv.vertex = v - 1;
          su[slot] = uv.vertex == v - 1 ? k : k - kCopyMark;
        }
        ++slot;
        if (!fan && slot == 4) {
          AppendFace(faces, sv, su);
          fan = true;
          sv[1] = sv[3], su[1] = su[3];
          slot = 2;
        } else if (fan && slot == 3) {
          sv[3] = sv[2], su[3] = su[2];
          AppendFace(faces, sv, su);
          sv[1] = sv[2], su[1] = su[2];
          slot = 2;
        }
      }
      if (!fan && slot == 3) {
        sv[3] = sv[2], su[3] = su[2];
        AppendFace(faces, sv, su);
      }
    } else if (key == "g" || key == "usemtl") {
      TrimLeft(line);
      (key == "g" ? group : material) = line;
      groups.push_back({group, material, faces.GetSize(), 0});
    }
  }
  // Texture coordinates for corners without one, and copies where a
  // coordinate is shared by two points.
  for (int32_t f = 0; f < faces.GetSize(); ++f) {
    QFace& q = faces[f];
    const bool triangle = q.v[2] == q.v[3];
    for (int k = 0; k < (triangle ? 3 : 4); ++k) {
      if (q.uv[k] == -1) {
        q.uv[k] = FindUVPointOfVertex(q.v[k], 0, uvs);
      } else if (q.uv[k] < -1) {
        const QUVPoint source = uvs[q.uv[k] + kCopyMark];
        q.uv[k] = uvs.Append(QUVPoint{source.u, source.v, q.v[k], 0});
      }
    }
    if (triangle) q.uv[3] = q.uv[2];
    // Back to the model's facing.
    if (triangle)
      q.SetTriangle(q.v[2], q.v[1], q.v[0], q.uv[2], q.uv[1], q.uv[0]);
    else
      q.SetQuad(q.v[3], q.v[2], q.v[1], q.v[0], q.uv[3], q.uv[2], q.uv[1], q.uv[0]);
  }
  for (int32_t i = 0; i < uvs.count; ++i)
    if (uvs[i].vertex == -1) uvs[i].vertex = 0;
  // Texture coordinates without any point have nothing to belong to.
  if (points.GetSize() == 0) uvs.Free();
}
