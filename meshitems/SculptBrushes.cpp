/*
 * Applies single dabs of the sculpting, masking and colour brushes to a mesh, changing positions,
 * mask weights or colours in place. A typical dab reads the cursor radius and brush values, sets
 * the falloff, fixes its centre with SetDabCentre and then visits the vertices through
 * ForEachInDab. That order matters, because falloff and centre are held outside the operations and
 * read back during the visit. Plane-based dabs first measure a plane from the vertices they cover;
 * the flatten, groove and step dabs blend it into static state that outlives the call, so a stroke
 * must begin with first set.
 */
#include "meshitems/SculptBrushes.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "mesh/PureMesh.h"
#include "meshitems/CEditPure.h"
#include "platform/win32/CRand.h"
#include "tools/CImagePaintBox.h"
#include "tools/CustomBrush.h"
#include "tools/CToolManager.h"
#include "tools/Cursor3D.h"

namespace Sculpt {

namespace {

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float LengthSq(const CVec3& v) { return Dot(v, v); }
CVec3 Unit(const CVec3& v) {
  const float l = std::sqrt(LengthSq(v));
  return l > 0 ? v / l : v;
}

// The brush strength and hardness values of a record.
struct Record {
  float v[4];
  Record() { BrushRecord(v); }
};

// Visits the vertices of a dab that take part: flagged, inside the radius and,
// while the mask is active, with a weight above zero. W is the falloff times
// the mask weight.
template <typename F>
void ForEachInDab(PureMesh* mesh, DabDistance dist, float r, F&& visit) {
  // With the mask active, a weight of 1 leaves a vertex fully open to the brush, 0.5 halves the
  // effect and 0 protects it.
  const bool masked = mesh->m_MaskActive != 0;
  const float rsq = r * r;
  mesh->ForFlaggedVertices([&](int32_t i) {
    QPoint* v = mesh->Vertex(i);
    if (!(v->flags & 1)) return;
    if (masked && !(v->mask > 1e-9f)) return;
    const float d = dist(v->pos);
    // dist answers a squared distance, and r must be above zero because it divides below. Written
    // as a negation, the test also drops a vertex whose distance is not a number.
    if (!(d < rsq)) return;
    // The weight is fixed before visit moves the vertex, so a moved vertex does not alter its own
    // weight. With r = 2 and d = 1 the falloff is taken at 0.5.
    float w = Falloff(std::sqrt(d) / r);
    if (masked) w *= v->mask;
    visit(i, *v, w, d);
  });
}

// Mean of the centroids of the faces around each vertex.
struct FaceCentroids {
  std::vector<int32_t> count;
  std::vector<CVec3> sum;
  // Walks the faces of the whole mesh, not just those in the dab. Callers gather before moving
  // anything, so the result does not depend on the order of the vertices, and they must skip a
  // vertex whose count is 0 before dividing.
  void Gather(PureMesh* mesh) {
    const int32_t n = mesh->VertexCount();
    count.assign(size_t(n), 0);
    sum.assign(size_t(n), CVec3(0, 0, 0));
    for (int32_t f = 0, nf = mesh->FaceCount(); f < nf; ++f) {
      int32_t c[4];
      // A result of 2 marks a quad; otherwise the fourth index is not read.
      const int k = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]) == 2 ? 4 : 3;
      CVec3 g(0, 0, 0);
      bool ok = true;
      for (int j = 0; j < k; ++j) {
        ok = ok && c[j] >= 0 && c[j] < n;
        if (ok) g += mesh->Vertex(c[j])->pos;
      }
      // One bad corner index drops the whole face, since a partial sum would give a false
      // centroid.
      if (!ok) continue;
      g /= float(k);
      for (int j = 0; j < k; ++j) {
        ++count[size_t(c[j])];
        sum[size_t(c[j])] += g;
      }
    }
  }
};

void Yield() { std::this_thread::yield(); }

void TexturePoint(const float* m, const CVec3& p, float& tx, float& ty) {
  // Row-vector transform with the translation in m[12] and m[13]; only the two image coordinates
  // are needed, so the rest is left out.
  tx = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  ty = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
}

float SampleClamped(const float* s, int32_t w, int32_t h, float x, float y) {
  // Positions off the image take the border value. At width 4, x = 3.7 is held to 3, and x0 and x1
  // are both 3, so nothing is read past the row. Width and height must be at least 1, which
  // BrushImage::Load checks.
  x = std::clamp(x, 0.0f, float(w - 1));
  y = std::clamp(y, 0.0f, float(h - 1));
  const int32_t x0 = int32_t(x), y0 = int32_t(y);
  const int32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const float fx = x - float(x0), fy = y - float(y0);
  const float top = s[size_t(y0) * w + x0] * (1 - fx) + s[size_t(y0) * w + x1] * fx;
  const float bottom = s[size_t(y1) * w + x0] * (1 - fx) + s[size_t(y1) * w + x1] * fx;
  return top * (1 - fy) + bottom * fy;
}

struct BrushImage {
  float m[16];
  const float* samples = nullptr;
  int32_t width = 0, height = 0;
  bool Load() {
    return CustomBrushImage(m, &samples, &width, &height) && samples && width > 0 && height > 0;
  }
};

// Shared by every FlattenDab call, whichever plane function it is given; a dab with first set
// overwrites what the last stroke left.
Plane& FlattenPlane() {
  static Plane p;
  return p;
}
Plane& GroovePlane() {
  static Plane p;
  return p;
}
// Memory of a step stroke: the smoothed plane, the plane point of the dab before, and the sideways
// direction in which the surface drops.
struct StepState {
  Plane plane;
  CVec3 previousPoint;
  CVec3 direction;
  bool directionUnset = true;
};
StepState& Step() {
  static StepState s;
  return s;
}

}  // namespace

// ---- tools and paint box ----

float WarpCursorSize() {
  const float r = GetWarpCursorSize();
  // A size from a script may be anything: no brush for nonsense, and a bound
  // far beyond any scene.
  if (!std::isfinite(r) || r <= 0) return 0.0f;
  return std::min(r, 1e6f);
}

int FindToolByID(const char* toolId) { return toolId ? ::FindToolByID(std::string(toolId)) : -1; }

unsigned ToolFlags(int tool) { return GetToolFlags(tool); }

int CurrentTool() { return GetCurrentToolId(); }

// Order of the values: intensity, size, shape, pinch, each held to 0..1. All four are zero when
// there is no paint box.
void BrushRecord(float values[4]) {
  for (int i = 0; i < 4; ++i) values[i] = 0;
  CImagePaintBox* paint = GetPaintBox();
  if (!paint) return;
  const ::BrushRecord& rec = paint->CurrentBrush();
  const float record[4] = {rec.intensity, rec.size, rec.shape, rec.pinch};
  for (int i = 0; i < 4; ++i) values[i] = Clamp01(record[i]);
}

unsigned PaintColour() {
  CImagePaintBox* paint = GetPaintBox();
  return paint ? RgbaToArgb(paint->paintColour) : 0xFFFFFFFFu;
}

// ---- planes ----

void RaisedDabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal) {
  CVec3 n(0, 0, 0);
  ForEachInDab(mesh, dab.distance, dab.radius, [&](int32_t, QPoint& v, float, float) { n += v.normal; });
  // Every vertex of the dab counts equally here; the falloff and mask weights are ignored.
  n = Unit(n);
  // Starting at 0 keeps the plane from sinking below the dab centre: heights of -1 and 0.3 give
  // 0.3, and heights that are all negative give 0.
  float m = 0;
  ForEachInDab(mesh, dab.distance, dab.radius,
               [&](int32_t, QPoint& v, float, float) { m = std::max(m, Dot(v.pos - dab.centre, n)); });
  point = dab.centre + n * m;
  normal = n;
}

void SmoothDabPlane(PureMesh* mesh, DabPlaneFunction f, const BrushDab& dab, bool first, Plane& plane) {
  CVec3 p, n;
  f(mesh, dab, p, n);
  if (first) {
    plane.point = p;
    plane.normal = n;
    return;
  }
  // Later dabs move the plane only 15 percent of the way, which damps jumps along the stroke: a
  // stored height of 1 and a measured height of 2 give 1.15. The blended normal is shorter than 1,
  // hence the Unit.
  plane.point = plane.point * 0.85f + p * 0.15f;
  plane.normal = Unit(plane.normal * 0.85f + n * 0.15f);
}

void RelaxDab(PureMesh* mesh, const BrushDab& dab) {
  FaceCentroids c;
  c.Gather(mesh);
  const bool masked = mesh->m_MaskActive != 0;
  // Has its own loop because the mask only decides here whether a vertex takes part; it does not
  // scale the pull as ForEachInDab would.
  mesh->ForFlaggedVertices([&](int32_t i) {
    QPoint* v = mesh->Vertex(i);
    if (!(v->flags & 1) || (masked && !(v->mask > 1e-9f)) || c.count[size_t(i)] == 0) return;
    const float d = dab.distance(v->pos);
    if (!(d < dab.radiusSquared)) return;
    // A falloff of 0 still pulls the vertex a fifth of the way to the mean of its faces, and 0.5
    // pulls it 0.6 of the way.
    const float u = 0.8f * Falloff(std::sqrt(d) * dab.inverseRadius) + 0.2f;
    const CVec3 mean = c.sum[size_t(i)] / float(c.count[size_t(i)]);
    v->pos = v->pos * (1 - u) + mean * u;
  });
}

void ClayPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal) {
  float S = 0;
  CVec3 P(0, 0, 0), N(0, 0, 0);
  ForEachInDab(mesh, dab.distance, dab.radius, [&](int32_t, QPoint& v, float w, float) {
    S += w;
    P += v.pos * w;
    N += v.normal;
  });
  point = normal = CVec3(0, 0, 0);
  // With no weight in the dab, point and normal stay zero. ClayDab then measures a height of 0 for
  // each vertex and its plane step moves nothing.
  if (S < 1e-9f) return;
  normal = Unit(N);
  // Lifts the plane above the weighted mean so that clay builds up: radius 2 and strength 0.5
  // raise it by 0.2.
  point = P / S + normal * (0.2f * dab.radius * dab.strength);
}

// ---- operations ----

void StampBrushImage(PureMesh* mesh, const CVec3& q, const CVec3* direction) {
  Yield();
  BrushImage image;
  if (!image.Load()) return;
  Record rec;
  // Must come before the visit, which reads the curve through Falloff.
  SetBrushFalloff(rec.v[0], rec.v[2]);
  const float R = WarpCursorSize();
  if (R <= 0) return;
  // A full-strength sample moves a vertex by a quarter of the radius.
  float A = 0.25f * R;
  if (CMisc::Option(OPT_BRUSH_INVERT_DEPTH)) A = -A;
  DabDistance dist = SetDabCentre(q, direction);
  ForEachInDab(mesh, dist, R, [&](int32_t, QPoint& v, float w, float) {
    float tx, ty;
    TexturePoint(image.m, v.pos, tx, ty);
    const float s = SampleClamped(image.samples, image.width, image.height, tx * image.width, ty * image.height);
    // DabSideDirection depends on the side of the mirror plane the vertex is on, so it is read
    // inside the visit, just after dist ran for that vertex. Without a direction each vertex
    // follows its own normal.
    const CVec3 D = direction ? DabSideDirection() : v.normal;
    v.pos += D * (w * A * s);
  });
}

// Each vertex of the dab goes along the normal it had when the stroke began,
// but never against the way the dab as a whole goes (the mean of those
// normals over the dab, the mirrored side's mirrored) and never farther
// across that way than half as far as along it. Over a groove an earlier
// stroke left, the walls' own normals point along the surface: pushed along
// them in full, a wall would slide ahead of the brush and fold over the
// surface beyond, and the folded part, facing the other way, would be pushed
// out by the next stroke.
static void PushAlongStrokeNormals(PureMesh* mesh, const CVec3& q, DabDistance dist, float R, float A,
                                   const std::vector<CVec3>& normals) {
  // A vertex with an index past the stored normals has none from the start of the stroke, so its
  // present normal is used.
  const auto stored = [&](int32_t i, const QPoint& v) {
    return size_t(i) < normals.size() ? normals[size_t(i)] : v.normal;
  };
  CVec3 mean(0, 0, 0);
  ForEachInDab(mesh, dist, R, [&](int32_t i, QPoint& v, float w, float) {
    CVec3 n = stored(i, v);
    // A side centre whose x differs from q's marks the mirrored side. Flipping x there lets both
    // sides add up to one direction instead of cancelling.
    if (DabSideCentre().x != q.x) n.x = -n.x;
    mean += n * w;
  });
  const float l = mean.Length();
  // An empty dab, or normals that cancel out, gives no common direction, and nothing moves.
  if (!(l > 1e-12f)) return;
  mean /= l;
  // Centres the dab again so that DabSideDirection now answers the mean, mirrored where needed.
  dist = SetDabCentre(q, &mean);
  // The sign goes into both directions and the length uses the absolute value, so the limits below
  // hold alike for pushing in and pulling out.
  const float way = A < 0 ? -1.0f : 1.0f;
  ForEachInDab(mesh, dist, R, [&](int32_t i, QPoint& v, float w, float) {
    const CVec3 along = DabSideDirection() * way, push = stored(i, v) * way;
    const float a = std::max(0.0f, Dot(push, along));
    CVec3 across = push - along * Dot(push, along);
    const float c = across.Length();
    // For a normal 60 degrees off the common way, a is 0.5 and across about 0.87 long, so across
    // is cut to 0.25. When a is 0, across becomes zero and the vertex stays put.
    if (c > 0.5f * a) across *= c > 1e-12f ? 0.5f * a / c : 0.0f;
    v.pos += (along * a + across) * (w * std::fabs(A));
  });
}

void DisplaceAlongNormal(PureMesh* mesh, const CVec3& q, const CVec3* direction, float sign,
                         const std::vector<CVec3>* normals) {
  Yield();
  const float R = WarpCursorSize();
  if (R <= 0) return;
  Record rec;
  SetBrushFalloff(rec.v[0], rec.v[2]);
  const float A = 0.25f * R * sign;
  CVec3 d;
  // The caller's direction only selects a common direction for the dab; its value is replaced by
  // the mesh normal nearest to q.
  if (direction) d = NearestNormal(q, mesh, R * R);
  DabDistance dist = SetDabCentre(q, direction ? &d : nullptr);
  if (normals) {
    PushAlongStrokeNormals(mesh, q, dist, R, A, *normals);
    return;
  }
  ForEachInDab(mesh, dist, R, [&](int32_t, QPoint& v, float w, float) {
    v.pos += (direction ? DabSideDirection() : v.normal) * (w * A);
  });
}

void ClayDab(PureMesh* mesh, const CVec3& q, const CVec3& direction) {
  BrushDab dab;
  dab.Init(q, direction, WarpCursorSize());
  if (dab.radius <= 0) return;
  CVec3 c, N;
  ClayPlane(mesh, dab, c, N);
  ForEachInDab(mesh, dab.distance, dab.radius, [&](int32_t, QPoint& v, float w, float) {
    const float t = Dot(v.pos - c, N);
    // The first term is the vertex dropped onto the clay plane, blended in by the weight, so low
    // spots rise and high spots sink.
    v.pos = (v.pos - N * t) * w + v.pos * (1 - w);
  });
  // Gathers the face centroids anew from the moved vertices, so it smooths the surface the clay
  // step left.
  RelaxDab(mesh, dab);
}

void GrooveDab(PureMesh* mesh, const CVec3& q, const CVec3& direction, bool first) {
  const float R = WarpCursorSize();
  if (R <= 0) return;
  BrushDab a, b;
  a.Init(q, direction, 2 * R);
  b.Init(q, direction, R);
  // The plane is measured over twice the radius but filled only within R, so the surface around
  // the groove sets the level.
  SmoothDabPlane(mesh, RaisedDabPlane, a, first, GroovePlane());
  FillToPlane(mesh, b, GroovePlane().point, GroovePlane().normal);
}

void StepDab(PureMesh* mesh, const CVec3& q, const CVec3& direction, bool first) {
  const float R = WarpCursorSize();
  if (R <= 0) return;
  StepState& s = Step();
  // After the first dab, the second measuring place lies one radius to the side that stays high.
  const CVec3 qb = first ? q : q - s.direction * R;
  // Each plane is measured about its own dab centre.
  BrushDab a, b;
  a.Init(qb, direction, R);
  Plane pa = s.plane;
  SmoothDabPlane(mesh, RaisedDabPlane, a, first, pa);
  b.Init(q, direction, R);
  Plane pb = s.plane;
  SmoothDabPlane(mesh, RaisedDabPlane, b, first, pb);
  // The normal comes from the high side, where the step has not tilted the surface, and the point
  // from under the cursor.
  s.plane.normal = pa.normal;
  s.plane.point = pb.point;
  // One dab has no travel yet, so the first only records its plane and moves nothing.
  if (first) {
    s.directionUnset = true;
    s.previousPoint = s.plane.point;
    return;
  }
  // The cross product of travel and normal points sideways across the stroke. If the plane point
  // stands still it is zero, and the blend below then keeps the earlier direction.
  const CVec3 sd = Unit(Cross(s.plane.point - s.previousPoint, s.plane.normal));
  if (s.directionUnset) {
    s.direction = sd;
    s.directionUnset = false;
  } else {
    s.direction = Unit(s.direction * 0.5f + sd * 0.5f);
  }
  const CVec3 c = s.plane.point, N = s.plane.normal, S = s.direction;
  ForEachInDab(mesh, b.distance, b.radius, [&](int32_t, QPoint& v, float w, float) {
    // The ramp is a tenth of the radius wide: with R = 1, an offset of -0.05 gives 0, 0 gives 0.5
    // and 0.05 gives 1.
    const float a01 = std::clamp(Dot(v.pos - c, S) / (0.1f * R) + 0.5f, 0.0f, 1.0f);
    // Brings the vertex to the plane and, on the low side, down a further half radius times w. At
    // w = 1 the full drop is 0.5 R.
    const float t = -Dot(v.pos - c, N) - a01 * (0.5f * R) * w;
    v.pos = (v.pos + N * t) * w + v.pos * (1 - w);
  });
  s.previousPoint = s.plane.point;
}

void PaintMask(PureMesh* mesh, const CVec3& q, const CVec3& direction, float sign, float strength) {
  Yield();
  const float R = WarpCursorSize();
  if (R <= 0) return;
  mesh->EnableMask();
  Record rec;
  SetBrushFalloff(rec.v[0], rec.v[2]);
  DabDistance dist = SetDabCentre(q, &direction);
  // ForEachInDab would skip vertices with a mask of zero and scale by the mask, so a fully
  // protected area could never be painted open again.
  mesh->ForFlaggedVertices([&](int32_t i) {
    QPoint* v = mesh->Vertex(i);
    if (!(v->flags & 1)) return;
    const float d = dist(v->pos);
    if (!(d < R * R)) return;
    const float u = Falloff(std::sqrt(d) / R);
    // The sum is held to 0..1: a mask of 0.9 raised by 0.2 ends at 1. A negative sign lowers it.
    if (u * strength > 0) v->mask = std::clamp(v->mask + u * strength * sign, 0.0f, 1.0f);
  });
}

namespace {

void PaintColourInto(CEditPure* item, const CVec3& q, const CVec3& direction, float strength, DWORD colour) {
  PureMesh* mesh = item->GetPureMesh();
  const float R = WarpCursorSize();
  if (R <= 0) return;
  const float paint[3] = {((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                          (colour & 0xFF) / 255.0f};
  Record rec;
  SetBrushFalloff(rec.v[0], rec.v[2]);
  DabDistance dist = SetDabCentre(q, &direction);
  ForEachInDab(mesh, dist, R, [&](int32_t i, QPoint&, float w, float) {
    const float k = w * strength;
    // The colour array can be shorter than the vertex list, so the index is checked before it is
    // used.
    if (!(k > 0) || i >= mesh->m_Colours.count) return;
    DWORD& c = mesh->m_Colours[i];
    // Blue, green, red: the order the jitter is drawn in.
    for (int ch = 0; ch < 3; ++ch) {
      const int shift = 8 * ch;
      const float old = ((c >> shift) & 0xFF) / 255.0f;
      // The jitter is at most about half a byte step either way. A blend from 100 towards 110 with
      // k = 0.08 gives 100.8, which truncation alone would always return to 100; now it sometimes
      // reaches 101.
      const float jitter = (float(WinRand()) / 32767.0f - 0.5f) / 256.0f;
      const float value = (old * (1 - k) + paint[2 - ch] * k + jitter) * 255.0f;
      const int byte = std::clamp(int(std::trunc(value)), 0, 255);
      // Replaces one channel's byte; alpha is left as it was.
      c = (c & ~(0xFFu << shift)) | (DWORD(byte) << shift);
    }
  });
}

}  // namespace

void PaintVertexColour(CEditPure* item, const CVec3& q, const CVec3& direction, float strength) {
  Yield();
  PureMesh* mesh = item->GetPureMesh();
  // The first paint on a mesh without colours gives each vertex the item's colour and then turns
  // the item white, so the item's colour must be read before it is overwritten.
  if (mesh->m_Colours.count == 0) {
    const DWORD white = 0xFFFFFFFFu;
    const int32_t n = mesh->VertexCount();
    mesh->m_Colours.Reserve(n, mesh->AsDynaMesh() != nullptr, true, &white);
    mesh->m_Colours.count = n;
    const DWORD itemColour = item->GetColourArgb();
    for (int32_t i = 0; i < n; ++i) mesh->m_Colours[i] = itemColour;
    item->SetColourArgb(white);
  }
  PaintColourInto(item, q, direction, strength, PaintColour());
}

void SmudgeVertexColour(CEditPure* item, const CVec3& q, const CVec3& direction, float strength) {
  Yield();
  PureMesh* mesh = item->GetPureMesh();
  if (mesh->m_Colours.count == 0) return;
  const float R = WarpCursorSize();
  DabDistance dist = SetDabCentre(q, &direction);
  // Looks for the nearest vertex within the radius, flagged or not, and spreads its colour over
  // the dab. With none in reach the paint box colour is used.
  float best = R * R;
  DWORD colour = PaintColour();
  for (int32_t i = 0, n = std::min(mesh->VertexCount(), mesh->m_Colours.count); i < n; ++i) {
    const float d = dist(mesh->Vertex(i)->pos);
    if (d < best) {
      best = d;
      colour = mesh->m_Colours[i];
    }
  }
  PaintColourInto(item, q, direction, strength, colour);
}

void SmoothDab(PureMesh* mesh, const CVec3& q, const CVec3& direction) {
  const float R = WarpCursorSize();
  if (R <= 0) return;
  Record rec;
  // The square root strengthens low settings: an intensity of 0.25 acts as 0.5, while 0 and 1 stay
  // as they are.
  SetBrushFalloff(std::sqrt(rec.v[0]), rec.v[2]);
  FaceCentroids c;
  c.Gather(mesh);
  DabDistance dist = SetDabCentre(q, &direction);
  ForEachInDab(mesh, dist, R, [&](int32_t i, QPoint& v, float w, float) {
    if (c.count[size_t(i)] == 0) return;
    v.pos = v.pos * (1 - w) + (c.sum[size_t(i)] / float(c.count[size_t(i)])) * w;
  });
}

void PinchDab(PureMesh* mesh, const CVec3& q, const CVec3& direction) {
  const float R = WarpCursorSize();
  if (R <= 0) return;
  Record rec;
  SetBrushFalloff(rec.v[3], rec.v[2]);
  DabDistance dist = SetDabCentre(q, &direction);
  ForEachInDab(mesh, dist, R, [&](int32_t, QPoint& v, float w, float) {
    w *= 0.2f;
    const CVec3 c = DabSideCentre(), a = DabSideDirection();
    // The point on the dab's axis level with the vertex, so pinching draws it sideways and keeps
    // its height. With the axis along z through the origin, (1,0,2) aims at (0,0,2), and a weight
    // of 0.1 leaves it at (0.9,0,2).
    const CVec3 target = c - a * Dot(c - v.pos, a);
    v.pos = target * w + v.pos * (1 - w);
  });
}

void FlattenDab(PureMesh* mesh, const CVec3& q, const CVec3& direction, bool first, DabPlaneFunction plane) {
  BrushDab dab;
  dab.Init(q, direction, WarpCursorSize());
  if (dab.radius <= 0) return;
  SmoothDabPlane(mesh, plane, dab, first, FlattenPlane());
  FlattenToPlane(mesh, dab, FlattenPlane().point, FlattenPlane().normal);
}

void NoiseDab(PureMesh* mesh, const CVec3& q, const CVec3& direction) {
  const float R = WarpCursorSize();
  if (R <= 0) return;
  Record rec;
  SetBrushFalloff(rec.v[0], rec.v[2]);
  const float A = 0.25f * R;
  DabDistance dist = SetDabCentre(q, &direction);
  ForEachInDab(mesh, dist, R, [&](int32_t, QPoint& v, float w, float) {
    // Runs from -1 up to just below 1: a remainder of 8000 gives -0.5. The weight and a quarter of
    // the radius then scale it along the normal.
    const float r = float(WinRand() % 32000) / 16000.0f - 1.0f;
    v.pos += v.normal * (r * w * A);
  });
}

float& SliceLevel() {
  static float level = 0.5f;
  return level;
}

// Negative where the image is brighter than the level: level 0.5 and sample 0.8 give -0.3. Points
// off the image, or a missing image, answer the level itself, as a sample of 0 would.
float BrushImageSliceField(const CVec3& p) {
  BrushImage image;
  if (!image.Load()) return SliceLevel();
  float tx, ty;
  TexturePoint(image.m, p, tx, ty);
  if (!(tx > 0 && tx < 1 && ty > 0 && ty < 1)) return SliceLevel();
  // Takes the single sample under the point without blending; the bound catches a product that
  // rounds up to the full width.
  const int32_t x = std::min(int32_t(tx * image.width), image.width - 1);
  const int32_t y = std::min(int32_t(ty * image.height), image.height - 1);
  return SliceLevel() - image.samples[size_t(y) * image.width + x];
}

}  // namespace Sculpt
