/*
 * Rasterises a polygon mesh over its UV layout into a grid of positions and normals, fills the
 * gaps and keeps a sculpt-map picture of the result. Fill resets the grid and hands each valid
 * face to Draw, which cuts it into pieces small enough for one sample; Put stores a piece's mean.
 * FillHoles must come after the last face and before the picture, which is made from the finished
 * samples. Write only copies that stored picture out, so it needs a successful Fill first.
 */
#include "exchange/SuperClayling.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/CEditItem.h"
#include "foundation/Bmp24Image.h"
#include "meshitems/CEditQuad.h"

namespace {

// Deep enough for any face a 32-bit grid can hold; a degenerate piece stops.
constexpr int kMaxDepth = 40;

// Floor, not a plain cast: a cast turns -0.3 into 0 and would pull a point left of the grid into
// column 0, while floor gives -1, which Put rejects.
int Cell(float p) { return static_cast<int>(std::floor(p)); }

}  // namespace

CSuperClayling& GetSuperClayling() {
  static CSuperClayling clayling;
  return clayling;
}

void CSuperClayling::Clear(int width, int height) {
  m_samples.clear();
  m_scaled.clear();
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  m_samples.assign(size_t(m_width) * size_t(m_height), SuperClaylingSample{});
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      SuperClaylingSample& s = m_samples[size_t(y) * size_t(m_width) + size_t(x)];
      s.x = x, s.y = y;
      s.marker[0] = s.marker[1] = s.marker[2] = kEmpty;
    }
}

bool CSuperClayling::Fill(int width, int height, CEditItem* item) {
  Clear(0, 0);
  if (!item || width <= 0 || height <= 0) return false;
  // The converted item must outlive the inner Fill, which reads its mesh by reference; the samples
  // are copies.
  std::unique_ptr<CEditItem> converted(item->ConvertToQuadMesh());
  CEditQuad* quad = converted ? converted->AsQuad() : nullptr;
  return quad && Fill(width, height, *quad->GetQuadMesh());
}

bool CSuperClayling::Fill(int width, int height, const QuadMesh& mesh) {
  Clear(width, height);
  if (m_samples.empty()) return false;
  const int32_t P = mesh.m_Points.GetSize(), U = mesh.m_UVPoints.count;
  const SculptMapScale scaled(mesh);
  for (int32_t f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = mesh.m_Faces[f];
    // A triangle is a face whose last two UV indices match: 7, 8, 9, 9 gives three corners.
    const int count = q.uv[2] == q.uv[3] ? 3 : 4;
    Corner c[4];
    bool ok = true;
    for (int k = 0; k < count && ok; ++k) {
      // Tested before either array is read; one bad index drops the whole face, and the others are
      // still drawn.
      ok = q.uv[k] >= 0 && q.uv[k] < U && q.v[k] >= 0 && q.v[k] < P;
      if (!ok) break;
      const QUVPoint& uv = mesh.m_UVPoints[q.uv[k]];
      const QPoint& p = mesh.m_Points[q.v[k]];
      // UVs become sample units: on a grid 256 wide, u = 0.5 gives px = 128 and u = 1 gives 256,
      // one past the last column.
      c[k] = {uv.u * float(m_width), uv.v * float(m_height), p.pos, p.normal};
    }
    if (ok) Draw(c, count);
  }
  FillHoles();
  // The picture in the sculpt map's colours, while the mesh's box is known.
  m_scaled.assign(m_samples.size() * 3, 0);
  for (size_t i = 0; i < m_samples.size(); ++i) {
    const SuperClaylingSample& s = m_samples[i];
    if (!IsEmpty(s)) SculptMapPixel(scaled(CVec3(s.value[0], s.value[1], s.value[2])), &m_scaled[i * 3]);
  }
  return true;
}

// Halves the piece across its longest edge until it covers less than half a
// sample or lies in one sample.
void CSuperClayling::Draw(const Corner* corners, int count) {
  struct Piece {
    Corner c[4];
    int count;
    int depth;
  };
  // Taken depth-first, so one sibling per level waits and the stack holds at most kMaxDepth + 1
  // pieces.
  std::vector<Piece> pending;
  Piece first{};
  std::copy(corners, corners + count, first.c);
  first.count = count;
  pending.push_back(first);
  while (!pending.empty()) {
    Piece piece = pending.back();
    pending.pop_back();
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    bool oneCell = true, finite = true;
    for (int k = 0; k < piece.count; ++k) {
      const Corner& c = piece.c[k];
      finite = finite && std::isfinite(c.px) && std::isfinite(c.py) && std::fabs(c.px) < 1e7f && std::fabs(c.py) < 1e7f;
      x0 = std::min(x0, c.px), x1 = std::max(x1, c.px), y0 = std::min(y0, c.py), y1 = std::max(y1, c.py);
      oneCell = oneCell && Cell(c.px) == Cell(piece.c[0].px) && Cell(c.py) == Cell(piece.c[0].py);
    }
    if (!finite) continue;  // a damaged UV point draws nothing
    if (x1 < 0 || y1 < 0 || x0 >= float(m_width) || y0 >= float(m_height)) continue;  // off the grid
    if (oneCell || std::max(x1 - x0, y1 - y0) < 0.5f || piece.depth >= kMaxDepth) {
      Put(piece.c, piece.count);
      continue;
    }
    auto mid = [](const Corner& a, const Corner& b) {
      return Corner{(a.px + b.px) * 0.5f, (a.py + b.py) * 0.5f, (a.position + b.position) * 0.5f,
                    (a.normal + b.normal) * 0.5f};
    };
    auto length = [](const Corner& a, const Corner& b) { return std::hypot(a.px - b.px, a.py - b.py); };
    Piece a{}, b{};
    a.depth = b.depth = piece.depth + 1;
    a.count = b.count = piece.count;
    const Corner* c = piece.c;
    if (piece.count == 3) {
      // Split the longest edge (i, i + 1) at its middle.
      int i = 0;
      for (int k = 1; k < 3; ++k)
        if (length(c[k], c[(k + 1) % 3]) > length(c[i], c[(i + 1) % 3])) i = k;
      // For corners (0,0), (4,0), (0,3) the longest edge is 1-2, so m is (2,1.5), the opposite
      // corner is 0, and each half has area 3 of the 6.
      const Corner m = mid(c[i], c[(i + 1) % 3]);
      const Corner& opposite = c[(i + 2) % 3];
      a.c[0] = c[i], a.c[1] = m, a.c[2] = opposite;
      b.c[0] = m, b.c[1] = c[(i + 1) % 3], b.c[2] = opposite;
    } else {
      // Cut across the longer pair of opposite edges.
      const float l02 = length(c[0], c[1]) + length(c[2], c[3]);
      const float l13 = length(c[1], c[2]) + length(c[3], c[0]);
      const int s = l02 >= l13 ? 0 : 1;
      // s turns the numbering so that p0-p1 and p2-p3 are the longer pair: an 8 x 2 quad becomes
      // two 4 x 2 pieces, then 2 x 2 ones, not ever thinner strips.
      const Corner& p0 = c[s];
      const Corner& p1 = c[s + 1];
      const Corner& p2 = c[(s + 2) % 4];
      const Corner& p3 = c[(s + 3) % 4];
      const Corner m01 = mid(p0, p1), m23 = mid(p2, p3);
      a.c[0] = p0, a.c[1] = m01, a.c[2] = m23, a.c[3] = p3;
      b.c[0] = m01, b.c[1] = p1, b.c[2] = p2, b.c[3] = m23;
    }
    // b is popped first, so where both halves reach the same sample, a's value is the one that
    // stays.
    pending.push_back(a);
    pending.push_back(b);
  }
}

// The sample under the piece's first corner takes the mean of its corners.
void CSuperClayling::Put(const Corner* corners, int count) {
  const int x = Cell(corners[0].px), y = Cell(corners[0].py);
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  CVec3 position(0, 0, 0), normal(0, 0, 0);
  for (int k = 0; k < count; ++k) position = position + corners[k].position, normal = normal + corners[k].normal;
  position = position * (1.0f / float(count));
  normal = normal * (1.0f / float(count));
  SuperClaylingSample& s = m_samples[size_t(y) * size_t(m_width) + size_t(x)];
  s.value[0] = position.x, s.value[1] = position.y, s.value[2] = position.z;
  // Writing the normal also marks the sample as drawn. A later piece in the same sample overwrites
  // both values, and the mean normal is not brought back to unit length.
  s.marker[0] = normal.x, s.marker[1] = normal.y, s.marker[2] = normal.z;
}

// Two rounds: along every row both ways, then along every column both ways,
// an empty sample takes what its neighbour holds.
void CSuperClayling::FillHoles() {
  auto take = [&](int x, int y, int fromX, int fromY) {
    SuperClaylingSample& s = m_samples[size_t(y) * size_t(m_width) + size_t(x)];
    const SuperClaylingSample& from = m_samples[size_t(fromY) * size_t(m_width) + size_t(fromX)];
    if (!IsEmpty(s) || IsEmpty(from)) return;
    std::copy(from.value, from.value + 3, s.value);
    std::copy(from.marker, from.marker + 3, s.marker);
  };
  for (int round = 0; round < 2; ++round) {
    for (int y = 0; y < m_height; ++y) {
      // Left to right goes first: with samples drawn at x = 2 and 6, columns 3 to 5 take from 2,
      // and 0 and 1 wait for the way back. A row with one drawn sample ends full, so the columns
      // can then fill the empty rows.
      for (int x = 1; x < m_width; ++x) take(x, y, x - 1, y);
      for (int x = m_width - 2; x >= 0; --x) take(x, y, x + 1, y);
    }
    for (int x = 0; x < m_width; ++x) {
      for (int y = 1; y < m_height; ++y) take(x, y, x, y - 1);
      for (int y = m_height - 2; y >= 0; --y) take(x, y, x, y + 1);
    }
  }
}

bool CSuperClayling::Write(const std::string& path) const {
  if (m_samples.empty()) return false;
  // The writer takes four bytes a pixel.
  std::vector<BYTE> pixels(m_samples.size() * 4, 0);
  for (size_t i = 0; i < m_samples.size(); ++i) std::copy_n(&m_scaled[i * 3], 3, &pixels[i * 4]);
  const ptrdiff_t rowBytes = ptrdiff_t(m_width) * 4;
  // The file's first row is the bottom one, so writing starts at the last row and steps back: for
  // 2 x 4 samples, from byte 24 to 16, 8 and 0.
  return WriteBmp24(path.c_str(), pixels.data() + rowBytes * (m_height - 1), -rowBytes, m_width, m_height);
}
