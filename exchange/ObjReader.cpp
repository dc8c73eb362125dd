#include "exchange/ObjReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>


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

// Longest line taken; a face of a million corners still fits.
constexpr size_t kMaxLine = 16u << 20;
// More entries than any mesh item can hold or draw; below the copy mark, so
// that marks stay apart from indices.
constexpr int32_t kMaxEntries = kCopyMark - 1;

enum class LineRead { kEnd, kLine, kTooLong, kBinary };

// One line appended to `line` without its line end. A line ends at a line
// feed, a carriage return and line feed, or a carriage return alone (files
// from old Macintosh programs). Control bytes other than tab mark a file
// that is not text.
LineRead ReadLine(FILE* file, std::string& line) {
  int c;
  bool any = false, binary = false;
  while ((c = getc_unlocked(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = getc_unlocked(file);
      if (next != '\n' && next != EOF) ungetc(next, file);
      break;
    }
    if (line.size() >= kMaxLine) return LineRead::kTooLong;
    if (c < 32 && c != '\t') binary = true;
    line.push_back(static_cast<char>(c));
  }
  if (binary) return LineRead::kBinary;
  return any ? LineRead::kLine : LineRead::kEnd;
}

// One line of the file as the reader takes it: a line whose last character
// (trailing blanks aside) is a backslash goes on in the next line, the break
// counting as a blank; a byte-order mark before the first line is dropped.
// `number` counts the lines of the file read so far.
LineRead ReadJoinedLine(FILE* file, std::string& line, int64_t& number) {
  line.clear();
  LineRead read = ReadLine(file, line);
  if (read == LineRead::kEnd) return read;
  ++number;
  if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  while (read == LineRead::kLine) {
    size_t last = line.find_last_not_of(" \t");
    if (last == std::string::npos || line[last] != '\\') break;
    line.resize(last);
    line.push_back(' ');
    const LineRead more = ReadLine(file, line);
    if (more == LineRead::kEnd) break;
    ++number;
    read = more;
  }
  return read;
}

std::string LineMessage(int64_t number, const std::string& what) {
  return "Line " + std::to_string(number) + " of the OBJ file " + what;
}

// File indices count from 1; negative ones count back from the last entry
// read. -1 when the index names no entry.
int32_t ResolveIndex(int32_t index, int32_t count) {
  if (index > 0) return index <= count ? index - 1 : -1;
  if (index < 0) return -index <= count ? count + index : -1;
  return -1;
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

// A float from [p, end): the longest leading part that forms a number, 0
// when there is none.
float ParseFloat(const char* p, const char* end) {
  if (p == end) return 0.0f;
  bool plain = *p != '+';
  for (const char* q = p; q < end && plain; ++q) plain = *q != 'x' && *q != 'X';
  if (plain) {
    float value = 0;
    const auto result = std::from_chars(p, end, value);
    if (result.ec == std::errc()) return value;
    if (result.ec == std::errc::invalid_argument) return 0.0f;
  }
  // Hexadecimal forms, a leading plus and values out of range: the C reader.
  const std::string token(p, end);
  return std::strtof(token.c_str(), nullptr);
}

// Reads one float of the rest of a line at `p` (spaces skipped, the number
// ends at the next space) and moves `p` on.
float NextFloat(const char*& p, const char* end) {
  while (p < end && *p == ' ') ++p;
  const char* start = p;
  while (p < end && *p != ' ') ++p;
  return ParseFloat(start, p);
}

int32_t ParseInt(const char* p, const char* end) {
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  long long value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = std::min(value * 10 + (*p - '0'), 2000000000LL);
  return static_cast<int32_t>(negative ? -value : value);
}

bool IsCornerChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return c == '-' || (u >= '/' && u < 128);
}

// One face corner at `p`, as ObjReadIndexTriple reads it.
bool NextCorner(const char*& p, const char* end, int32_t& v, int32_t& t, int32_t& n) {
  while (p < end && *p == ' ') ++p;
  const char* start = p;
  while (p < end && IsCornerChar(*p)) ++p;
  const char* stop = p;
  while (p < end && *p == ' ') ++p;
  v = t = n = 0;
  if (start == stop) return false;
  const char* s1 = std::find(start, stop, '/');
  v = ParseInt(start, s1);
  if (s1 != stop) {
    const char* s2 = std::find(s1 + 1, stop, '/');
    t = ParseInt(s1 + 1, s2);
    if (s2 != stop) n = ParseInt(s2 + 1, stop);
  }
  return true;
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
  return value;
}

bool ObjReadIndexTriple(std::string& text, int32_t& v, int32_t& t, int32_t& n) {
  TrimLeft(text);
  size_t end = 0;
  // A minus sign belongs to the token: relative indices count back.
  while (end < text.size() && (text[end] == '-' || (static_cast<unsigned char>(text[end]) >= '/' &&
                                                    static_cast<unsigned char>(text[end]) < 128)))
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

std::string ReadObjFile(FILE* file, MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces,
                        std::vector<ObjGroupRecord>& groups) {
  points.SetSize(0);
  uvs.Free();
  faces.SetSize(0);
  if (!file) return "The OBJ file could not be read.";
  const size_t firstRecord = groups.size();
  std::string error;
  auto refuse = [&](const std::string& message) {
    points.SetSize(0);
    uvs.Free();
    faces.SetSize(0);
    groups.resize(firstRecord);
    return message;
  };
  std::string group, material, line;
  int64_t number = 0;
  for (;;) {
    const LineRead read = ReadJoinedLine(file, line, number);
    if (read == LineRead::kEnd) break;
    if (read == LineRead::kTooLong) return refuse(LineMessage(number, "is too long."));
    if (read == LineRead::kBinary) return refuse(LineMessage(number, "holds bytes that are not text."));
    // Tabs count as spaces; the keyword ends at the first space, and a line
    // without one (or starting with one) has no keyword.
    std::replace(line.begin(), line.end(), '\t', ' ');
    const char* p = line.data();
    const char* end = p + line.size();
    const char* space = std::find(p, end, ' ');
    if (space == end || space == p) continue;
    const std::string_view key(p, size_t(space - p));
    p = space;
    if (key == "v") {
      if (points.GetSize() >= kMaxEntries) return refuse(LineMessage(number, "adds more vertices than a mesh can hold."));
      QPoint pt{};
      pt.pos.x = NextFloat(p, end);
      pt.pos.y = NextFloat(p, end);
      pt.pos.z = -NextFloat(p, end);
      // Infinite or undefined coordinates would poison every later computation.
      if (!std::isfinite(pt.pos.x) || !std::isfinite(pt.pos.y) || !std::isfinite(pt.pos.z))
        return refuse(LineMessage(number, "has a coordinate that is not a finite number."));
      points.Add(pt);
    } else if (key == "vt") {
      if (uvs.count >= kMaxEntries)
        return refuse(LineMessage(number, "adds more texture coordinates than a mesh can hold."));
      const float u = NextFloat(p, end);
      const float v = NextFloat(p, end);
      if (!std::isfinite(u) || !std::isfinite(v))
        return refuse(LineMessage(number, "has a texture coordinate that is not a finite number."));
      uvs.Append(QUVPoint{u, 1 - v, -1, 0});
    } else if (key == "f") {
      while (end > p && end[-1] == ' ') --end;
      int32_t sv[4] = {0, 0, 0, 0}, su[4] = {-1, -1, -1, -1};
      int slot = 0;
      bool fan = false;
      int32_t v, t, n;
      while (p < end && NextCorner(p, end, v, t, n)) {
        // A corner without a vertex (index 0, or a token that is no
        // number) is left out; the rest of the face stands.
        if (v == 0) continue;
        const int32_t vi = ResolveIndex(v, points.GetSize());
        if (vi < 0)
          return refuse(LineMessage(number, "names vertex " + std::to_string(v) + " of " +
                                                std::to_string(points.GetSize()) + " read."));
        if (faces.GetSize() >= kMaxEntries) return refuse(LineMessage(number, "adds more faces than a mesh can hold."));
        sv[slot] = vi;
        su[slot] = -1;
        if (t != 0) {
          const int32_t k = ResolveIndex(t, uvs.count);
          if (k < 0)
            return refuse(LineMessage(number, "names texture coordinate " + std::to_string(t) + " of " +
                                                  std::to_string(uvs.count) + " read."));
          QUVPoint& uv = uvs[k];
          if (uv.vertex == -1) uv.vertex = vi;
          su[slot] = uv.vertex == vi ? k : k - kCopyMark;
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
      while (p < end && *p == ' ') ++p;
      (key == "g" ? group : material).assign(p, size_t(end - p));
      groups.push_back({group, material, faces.GetSize(), 0});
    }
  }
  if (std::ferror(file)) return refuse("The OBJ file could not be read to its end.");
  // Texture coordinates for corners without one, and copies where a
  // coordinate is shared by two points.
  // The first UV point of each point, kept as points are appended.
  std::vector<int32_t> firstUV(static_cast<size_t>(points.GetSize()), -1);
  for (int32_t i = uvs.count - 1; i >= 0; --i)
    if (uvs[i].vertex >= 0) firstUV[static_cast<size_t>(uvs[i].vertex)] = i;
  auto append = [&](const QUVPoint& uv) {
    const int32_t index = uvs.Append(uv);
    int32_t& first = firstUV[static_cast<size_t>(uv.vertex)];
    if (first < 0) first = index;
    return index;
  };
  for (int32_t f = 0; f < faces.GetSize(); ++f) {
    QFace& q = faces[f];
    const bool triangle = q.v[2] == q.v[3];
    for (int k = 0; k < (triangle ? 3 : 4); ++k) {
      if (q.uv[k] == -1) {
        // The point's first UV point, or a new one at (0, 0) marked as made up.
        const int32_t first = firstUV[static_cast<size_t>(q.v[k])];
        q.uv[k] = first >= 0 ? first : append(QUVPoint{0, 0, q.v[k], 1});
      } else if (q.uv[k] < -1) {
        const QUVPoint source = uvs[q.uv[k] + kCopyMark];
        q.uv[k] = append(QUVPoint{source.u, source.v, q.v[k], 0});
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
  return std::string();
}
