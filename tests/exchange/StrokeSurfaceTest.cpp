// Surfaces built from drawn strokes stay where the stroke was drawn: every
// kind of curve-built item, from a stroke fed through the scratch curve as
// the drawing tools feed it, with the samples a real hand gives (repeated
// points, pauses, hairpins, tiny steps) and strokes of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "platform/mfc/CFileDialog.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

struct StrokeShape {
  const char* name;
  std::vector<CVec3> points;
};

// A straight stroke of the given length, sampled as a quick drag gives it.
std::vector<CVec3> Straight(float length, int samples = 2) {
  std::vector<CVec3> p;
  for (int i = 0; i < samples; ++i) p.emplace_back(0, length * static_cast<float>(i) / (samples - 1), 0);
  return p;
}

// Out along y and back again along a line turned by `turnDegrees` from the
// way out (180: a full hairpin).
std::vector<CVec3> Bend(float arm, float turnDegrees, int samplesPerArm) {
  std::vector<CVec3> p;
  for (int i = 0; i <= samplesPerArm; ++i) p.emplace_back(0, arm * static_cast<float>(i) / samplesPerArm, 0);
  const double a = (180.0 - turnDegrees) * M_PI / 180.0;
  const CVec3 dir(static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0);
  for (int i = 1; i <= samplesPerArm; ++i) p.push_back(p[static_cast<size_t>(samplesPerArm)] + dir * (arm * static_cast<float>(i) / samplesPerArm));
  return p;
}

std::vector<CVec3> WithRepeats(std::vector<CVec3> p, size_t at, int times) {
  const CVec3 v = p[at];
  p.insert(p.begin() + static_cast<long>(at), static_cast<size_t>(times), v);
  return p;
}

std::vector<CVec3> TinySteps(int steps, float step = 0.001f) {
  std::vector<CVec3> p;
  for (int i = 0; i <= steps; ++i) p.emplace_back(step * static_cast<float>(i), 0.3f * step * static_cast<float>(i % 2), 0);
  return p;
}

struct Bounds {
  CVec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  void Add(const CVec3& p) {
    lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  float Diagonal() const { return (hi - lo).Length(); }
  // How far p lies outside the box (0 inside).
  float Outside(const CVec3& p) const {
    const CVec3 d(std::max({lo.x - p.x, 0.0f, p.x - hi.x}), std::max({lo.y - p.y, 0.0f, p.y - hi.y}),
                  std::max({lo.z - p.z, 0.0f, p.z - hi.z}));
    return d.Length();
  }
};

struct Kind {
  const char* name;
  bool bezier;  // drawn as a Bézier path instead of a stroke
  // How far beyond the item's own sizes the surface may reach, in shares of
  // the stroke's size: a lathe turns the stroke about an axis, a loft spans
  // a sheet as wide as the stroke is long, a blob swells with the outline.
  float reach;
};

const Kind kKinds[] = {{"Line", false, 0},     {"Lathe", false, 1.5f}, {"Loft", false, 2.0f}, {"Blob", false, 1.5f},
                       {"Slab", false, 1.5f},  {"Sketch", false, 1.5f}, {"Line", true, 0},    {"Lathe", true, 1.5f},
                       {"Loft", true, 2.0f},   {"Blob", true, 1.5f},   {"Slab", true, 1.5f}, {"Sketch", true, 1.5f}};

class StrokeSurfaceTest : public MiscSceneFixture {
 protected:
  // Draws the stroke through the scratch curve, as the drawing tools send
  // it, and makes the item the way "Create" makes it.
  CEditItem* Make(const Kind& kind, const std::vector<CVec3>& stroke) {
    misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = kind.bezier ? 1 : 0;
    Send("!?ScratchCurve:Drawing:Prepare");
    Send("!?ScratchCurve:SetFreeDir:0,0,1");
    for (const CVec3& p : stroke) Send("!?ScratchCurve:AddPoint:" + Exact(p.x) + "," + Exact(p.y) + "," + Exact(p.z));
    Send("!?ScratchCurve:Drawing:CleanUp");
    // One item at a time: the scene starts empty for each stroke.
    scene.DeleteAllItems();
    const size_t before = scene.items.size();
    Send(std::string("!Misc:Create:") + kind.name);
    misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = 0;
    return scene.items.size() > before ? scene.items.back() : nullptr;
  }
  static std::string Exact(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(f));
    return text;
  }

  // How far the item's farthest vertex lies outside the stroke's bounds,
  // less what the kind of item may add around the stroke: a line's tube
  // radius and bevel, a lathe's turn about its axis, a blob's or slab's
  // thickness, all of which scale with the stroke or are the item's radius.
  // Returns the excess (<= 0 when every vertex is near the stroke); an item
  // without a surface is marked empty.
  struct Reach {
    float excess = 0;
    CVec3 worst;
    bool finite = true;
    bool empty = true;
  };
  Reach Measure(CEditItem* item, const std::vector<CVec3>& stroke, const Kind& kind) {
    Bounds box;
    for (const CVec3& p : stroke) box.Add(p);
    // A lathe turns the stroke about an axis through its ends: it sweeps
    // a disc as wide as the stroke. Other items thicken by a size of their
    // own (a line's radii, a slab's depth, the bevel) or a share of the
    // stroke's size.
    float own = 0;
    for (int p : {13, 14, 15}) own = std::max(own, item->properties.GetParam(p));
    const float allowance = own + item->properties.GetParam(16) + kind.reach * box.Diagonal() + 1e-3f;
    Reach r;
    const int n = item->GetVertexCount(), t = item->GetTriangleCount();
    if (n <= 0 || t <= 0) return r;
    r.empty = false;
    std::vector<uint32_t> idx(static_cast<size_t>(t) * 3);
    std::vector<MeshRenderVertex> v(static_cast<size_t>(n));
    item->FillRenderMesh(item, idx.data(), v.data(), 0, 0, 0xFFFFFFFFu);
    r.excess = -allowance;
    for (const MeshRenderVertex& vertex : v) {
      const CVec3& p = vertex.pos;
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        r.finite = false;
        r.worst = p;
        continue;
      }
      const float e = box.Outside(p) - allowance;
      if (e > r.excess) {
        r.excess = e;
        r.worst = p;
      }
    }
    return r;
  }
};

std::string Describe(const std::vector<CVec3>& s) {
  std::ostringstream out;
  out << s.size() << " points:";
  for (size_t i = 0; i < s.size() && i < 12; ++i) out << " (" << s[i].x << "," << s[i].y << "," << s[i].z << ")";
  if (s.size() > 12) out << " ...";
  return out.str();
}

// Whether the kind of item makes a surface of the stroke at all: a line's
// tube follows any stroke that goes somewhere; a lathe turns a profile that
// leaves the line through its ends; a loft spans a sheet across a chord that
// is not upright (its second edge lies level, square to the chord); a blob
// or slab fills an outline that encloses an area without crossing itself. A
// sketch keeps its strokes as drawn and builds no surface.
bool Builds(const Kind& kind, const std::vector<CVec3>& stroke) {
  Bounds box;
  for (const CVec3& p : stroke) box.Add(p);
  const float size = box.Diagonal();
  if (!(size > 0)) return false;
  const std::string name = kind.name;
  const CVec3 first = stroke.front(), chord = stroke.back() - first;
  if (name == "Line") return true;
  if (name == "Lathe") {
    if (chord.Length() < 1e-3f * size) return false;
    CVec3 dir = chord;
    dir.Normalise();
    for (const CVec3& p : stroke) {
      const CVec3 d = p - first;
      const float along = d.x * dir.x + d.y * dir.y + d.z * dir.z;
      if ((d - dir * along).Length() > 1e-2f * size) return true;
    }
    return false;
  }
  if (name == "Loft") return std::hypot(chord.x, chord.z) > 1e-2f * size;
  if (name == "Blob" || name == "Slab") {
    // A simple closed outline of some area, and more than a few of the
    // drawing's thousandth steps across.
    if (size < 0.01f) return false;
    const size_t n = stroke.size();
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
      const CVec3 &a = stroke[i], &b = stroke[(i + 1) % n];
      area += double(a.x) * b.y - double(b.x) * a.y;
    }
    if (std::fabs(area) / 2 < 1e-2 * double(size) * size) return false;
    auto cross = [](const CVec3& o, const CVec3& a, const CVec3& b) {
      return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
    };
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        const size_t i1 = (i + 1) % n, j1 = (j + 1) % n;
        if (j == i1 || i == j1) continue;
        const CVec3 &a = stroke[i], &b = stroke[i1], &c = stroke[j], &d = stroke[j1];
        if (cross(a, b, c) * cross(a, b, d) <= 0 && cross(c, d, a) * cross(c, d, b) <= 0) return false;
      }
    return true;
  }
  return false;
}

TEST_F(StrokeSurfaceTest, AwkwardStrokesOfEveryKindStayNearTheStroke) {
  std::vector<StrokeShape> shapes;
  for (float length : {1.0f, 1.3f, 1.7f, 2.0f, 2.5f, 3.0f, 5.0f, 7.0f, 10.0f})
    shapes.push_back({"straight", Straight(length)});
  shapes.push_back({"straight, many samples", Straight(1.3f, 40)});
  shapes.push_back({"repeated first sample", WithRepeats(Straight(1.7f, 5), 0, 4)});
  shapes.push_back({"repeated middle sample", WithRepeats(Bend(1.0f, 60, 5), 5, 6)});
  shapes.push_back({"pause at the end", WithRepeats(Straight(2.5f, 6), 5, 8)});
  shapes.push_back({"only repeats", {CVec3(1, 1, 0), CVec3(1, 1, 0), CVec3(1, 1, 0)}});
  for (float turn : {30.0f, 90.0f, 150.0f, 175.0f, 179.9f, 180.0f})
    shapes.push_back({"bend", Bend(1.3f, turn, 4)});
  shapes.push_back({"hairpin of two samples", {CVec3(0, 0, 0), CVec3(0, 1.7f, 0), CVec3(0, 0, 0)}});
  shapes.push_back({"thousandth steps", TinySteps(30)});
  shapes.push_back({"two samples a thousandth apart", TinySteps(1)});
  shapes.push_back({"thousandth steps then a long one", [] {
                      auto p = TinySteps(10);
                      p.emplace_back(7, 0, 0);
                      return p;
                    }()});

  for (const Kind& kind : kKinds)
    for (const StrokeShape& shape : shapes) {
      CEditItem* item = Make(kind, shape.points);
      if (!item) continue;
      const Reach r = Measure(item, shape.points, kind);
      if (Builds(kind, shape.points))
        EXPECT_FALSE(r.empty) << kind.name << (kind.bezier ? " (path)" : "") << ", " << shape.name << " built nothing; "
                              << Describe(shape.points);
      EXPECT_TRUE(r.finite) << kind.name << (kind.bezier ? " (path)" : "") << ", " << shape.name << ": "
                            << Describe(shape.points);
      EXPECT_LE(r.excess, 0.0f) << kind.name << (kind.bezier ? " (path)" : "") << ", " << shape.name
                                << ": vertex (" << r.worst.x << "," << r.worst.y << "," << r.worst.z << "); "
                                << Describe(shape.points);
    }
}

// Many generated strokes: random walks with repeated samples, reversals and
// steps from a thousandth of a unit to several units, at many lengths.
TEST_F(StrokeSurfaceTest, GeneratedStrokesStayNearTheStroke) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int failures = 0;
  for (int trial = 0; trial < 2000 && failures < 10; ++trial) {
    const Kind& kind = kKinds[static_cast<size_t>(trial) % std::size(kKinds)];
    const int samples = 2 + static_cast<int>(unit(random) * 30);
    const float scale = std::pow(10.0f, -3.0f + 4.0f * unit(random));
    std::vector<CVec3> stroke{CVec3(unit(random) * 4 - 2, unit(random) * 4 - 2, 0)};
    CVec3 heading(1, 0, 0);
    for (int i = 1; i < samples; ++i) {
      const float pick = unit(random);
      if (pick < 0.15f) {
        stroke.push_back(stroke.back());  // the hand rested
        continue;
      }
      if (pick < 0.3f) heading = heading * -1.0f;  // a hairpin
      else {
        const float a = (unit(random) - 0.5f) * 2.5f;
        heading = CVec3(heading.x * std::cos(a) - heading.y * std::sin(a), heading.x * std::sin(a) + heading.y * std::cos(a), 0);
      }
      const float step = unit(random) < 0.3f ? 0.001f : scale * unit(random);
      stroke.push_back(stroke.back() + heading * step);
    }
    CEditItem* item = Make(kind, stroke);
    if (!item) continue;
    const Reach r = Measure(item, stroke, kind);
    if (Builds(kind, stroke))
      EXPECT_FALSE(r.empty) << kind.name << (kind.bezier ? " (path)" : "") << " trial " << trial << " built nothing; "
                            << Describe(stroke);
    if (!r.finite || r.excess > 0) ++failures;
    EXPECT_TRUE(r.finite && r.excess <= 0)
        << kind.name << (kind.bezier ? " (path)" : "") << " trial " << trial << ": vertex (" << r.worst.x << ","
        << r.worst.y << "," << r.worst.z << ") " << r.excess << " too far; " << Describe(stroke);
  }
}

// A Line has its tube whatever Radius A is against the stroke's length:
// radii from a hundredth to 5 on strokes from a thousandth to 50 units,
// drawn as a slow drag gives them (small steps, a rest, a slight bend), the
// radius set afterwards on the selection as the properties panel sets it.
TEST_F(StrokeSurfaceTest, EveryLineRadiusBuildsATubeAroundStrokesOfEveryLength) {
  const Kind& line = kKinds[0];
  for (float length : {0.001f, 0.003f, 0.01f, 0.03f, 0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 50.0f}) {
    // The scripted stroke of the bug report, scaled: ten steps along x
    // rising a little in y, the hand resting once.
    std::vector<CVec3> stroke;
    for (int i = 0; i <= 10; ++i) {
      const float t = static_cast<float>(i) / 10;
      stroke.emplace_back(length * t, length * 0.1f * std::sqrt(t), 0);
      if (i == 4) stroke.push_back(stroke.back());
    }
    for (float radius : {0.01f, 0.03f, 0.1f, 0.3f, 0.5f, 1.0f, 2.0f, 5.0f}) {
      CEditItem* item = Make(line, stroke);
      ASSERT_NE(item, nullptr);
      Send("!?SelectedMulti:SetOPF:13," + Exact(radius));
      ASSERT_EQ(item->properties.GetParam(13), radius) << "the selection takes the radius";
      const Reach r = Measure(item, stroke, line);
      EXPECT_FALSE(r.empty) << "Radius A " << radius << ", stroke " << length;
      EXPECT_TRUE(r.finite) << "Radius A " << radius << ", stroke " << length;
      EXPECT_LE(r.excess, 0.0f) << "Radius A " << radius << ", stroke " << length << ": vertex (" << r.worst.x << ","
                                << r.worst.y << "," << r.worst.z << ")";
    }
  }
}

// A curve point that is not finite (from an older file, say) is saved as a
// number: the model file read back holds no NaN or infinity.
TEST_F(StrokeSurfaceTest, ASavedModelHoldsNoCoordinateThatIsNotFinite) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  CEditItem* item = Make(kKinds[0], Straight(2.0f, 4));
  ASSERT_NE(item, nullptr);
  auto* line = dynamic_cast<CEditMultiLineBase*>(item);
  ASSERT_NE(line, nullptr);
  line->GetPath(0)->points[1] = CVec3(std::nanf(""), INFINITY, -INFINITY);
  const std::string path = ::testing::TempDir() + "vorla_nonfinite_line.vrl";
  CFileDialog::QueueAnswer(path);
  ASSERT_TRUE(scene.SaveWithDialog());
  ASSERT_TRUE(scene.OpenFile(path, true));
  std::remove(path.c_str());
  ASSERT_EQ(scene.items.size(), 1u);
  auto* back = dynamic_cast<CEditMultiLineBase*>(scene.items[0]);
  ASSERT_NE(back, nullptr);
  const CPolyLine& points = back->GetPath(0)->points;
  ASSERT_EQ(points.GetCount(), 4);
  for (const CVec3& p : points.GetPoints())
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << "," << p.y << "," << p.z;
}

}  // namespace
