// Sculpt strokes sent to an adaptive mesh item as the bus lines a tool sends:
// dab spacing, refinement around the stroke, and what each brush changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tools/CustomBrush.h"
#include "../mesh/MainViewCamera.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include <cstdio>
#include "meshitems/CEditDyna.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/CRand.h"
#include "SculptTestUtil.h"
#include "tests/tools/CurrentToolScope.h"

namespace {

using namespace sculpt_test;

// Tests drive an item through Dispatch with the text lines of a stroke (a ray origin, an optional
// START, one line per drag point, then END) or call its stroke methods directly. SetUp turns
// automatic dividing on; the tests that compare whole position lists turn it off again first,
// since refinement would change the vertex list. The frame threshold is raised far above the dab
// counts checked here, which reach 18.
class DynaStroke : public SculptFixture {
 protected:
  void SetUp() override {
    SculptFixture::SetUp();
    misc.OptionBytes()[OPT_AUTO_DIVIDE] = 1;
    CEditPure::ForcedFrameThreshold() = 1000000;
  }
  void TearDown() override {
    SculptFixture::TearDown();
    // The threshold is static state that outlives the test, so without this line the million would
    // leak into tests that run later.
    CEditPure::ForcedFrameThreshold() = 12;
  }

 public:
  // Public, because NoiseStroke calls it from outside the fixture; with just two parameters it
  // also fits the function pointer that ReplayScript takes.
  static void MakeGrid(CEditDyna& item, int n) { sculpt_test::MakeGrid(item, n); }

 protected:
  static void Send(CEditDyna& item, const std::string& line) { item.Dispatch(line); }
  // Puts the eye at (0, 0, -5), facing a grid that lies in the plane z = 0. Send this before the
  // drag points, whose sideways motion is judged as seen from the eye.
  static void BeginStroke(CEditDyna& item) {
    Send(item, "START:SetRayOrigin");
    Send(item, "SetRayOrigin:0,0,-5");
    Send(item, "END:SetRayOrigin");
  }
  // Copies the positions in index order, so two snapshots compare vertex by vertex as long as no
  // vertex is added or removed between them.
  static std::vector<CVec3> Positions(CEditDyna& item) {
    std::vector<CVec3> out;
    DynaMesh& m = *item.GetDynaMesh();
    for (int32_t i = 0; i < m.VertexCount(); ++i) out.push_back(m.V(i).pos);
    return out;
  }
};

TEST_F(DynaStroke, DabsFollowEveryFifthOfTheRadiusOfSidewaysMotion) {
  CEditDyna item;
  MakeGrid(item, 10);
  BeginStroke(item);
  Send(item, "START:ADD");
  // s = 0.06: the first point makes one dab; each 0.5 of motion 8 more, the
  // rest carried over; the end one more.
  const struct {
    const char* line;
    // A running total, not the dabs of this line alone. 0.5 / 0.06 = 8.33 gives 8 dabs and carries
    // 0.02; the next 0.52 / 0.06 = 8.67 gives 8 again, so 1, 9, 17 and then 18 on release.
    int dabs;
  } steps[] = {{"ADD:-0.5,0,0", 1}, {"ADD:0,0,0", 9}, {"ADD:0.5,0,0", 17}, {"END:ADD", 18}};
  for (const auto& step : steps) {
    Send(item, step.line);
    EXPECT_EQ(item.m_DabCount, step.dabs) << step.line;
  }
}

TEST_F(DynaStroke, MotionTowardTheEyeMakesNoDab) {
  CEditDyna item;
  MakeGrid(item, 10);
  BeginStroke(item);
  // No START line comes first: the first point makes its dab without one. The next point, (0.1,
  // 0.1, -2.5), is exactly halfway from the eye at (0, 0, -5) to this one.
  Send(item, "ADD:0.2,0.2,0");
  EXPECT_EQ(item.m_DabCount, 1);
  // Further along the same ray from the eye: the same surface point.
  Send(item, "ADD:0.1,0.1,-2.5");
  EXPECT_EQ(item.m_DabCount, 1);
}

TEST_F(DynaStroke, AddRaisesTheSurfaceUnderTheStrokeAndRefinesAroundIt) {
  CEditDyna item;
  MakeGrid(item, 10);
  const int32_t before = item.GetDynaMesh()->FaceCount();
  BeginStroke(item);
  for (const char* line : {"START:ADD", "ADD:-0.4,0,0", "ADD:0,0,0", "ADD:0.4,0,0", "END:ADD"}) Send(item, line);
  DynaMesh& m = *item.GetDynaMesh();
  EXPECT_GT(m.FaceCount(), before);
  // Refinement adds vertices, so there is no index to compare against; the height above the flat z
  // = 0 grid is measured instead. The near strip lies inside the stroke from x = -0.4 to 0.4,
  // while |y| > 0.8 is well beyond the brush radius of 0.3 and must not move at all.
  float nearMove = 0, farMove = 0;
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    const CVec3& p = m.V(i).pos;
    const float off = std::fabs(p.z);
    if (std::fabs(p.y) < 0.05f && std::fabs(p.x) < 0.3f) nearMove = std::max(nearMove, off);
    if (std::fabs(p.y) > 0.8f) farMove = std::max(farMove, off);
  }
  EXPECT_GT(nearMove, 0.02f);
  EXPECT_EQ(farMove, 0.0f);
}

TEST_F(DynaStroke, WithoutAutoDivideNothingIsRefined) {
  misc.OptionBytes()[OPT_AUTO_DIVIDE] = 0;
  CEditDyna item;
  MakeGrid(item, 10);
  const int32_t before = item.GetDynaMesh()->FaceCount();
  BeginStroke(item);
  for (const char* line : {"START:INFLATE", "INFLATE:0,0,0", "INFLATE:0.3,0,0", "END:INFLATE"}) Send(item, line);
  EXPECT_EQ(item.GetDynaMesh()->FaceCount(), before);
}

TEST_F(DynaStroke, MaskStrokeChangesOnlyTheMask) {
  misc.OptionBytes()[OPT_AUTO_DIVIDE] = 0;
  CEditDyna item;
  MakeGrid(item, 10);
  const std::vector<CVec3> before = Positions(item);
  BeginStroke(item);
  for (const char* line : {"START:MASK", "MASK:0,0,0", "END:MASK"}) Send(item, line);
  DynaMesh& m = *item.GetDynaMesh();
  EXPECT_TRUE(m.m_MaskActive);
  // Both start at values that fail their checks, so a grid without a vertex exactly at the centre
  // or at (1, 1) cannot pass unnoticed.
  float centre = 0, corner = 1;
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    EXPECT_EQ(m.V(i).pos, before[size_t(i)]);
    if (m.V(i).pos.x == 0 && m.V(i).pos.y == 0) centre = m.V(i).mask;
    if (m.V(i).pos.x == 1 && m.V(i).pos.y == 1) corner = m.V(i).mask;
  }
  EXPECT_GT(centre, 0.5f);
  EXPECT_EQ(corner, 0.0f);
}

TEST_F(DynaStroke, PaintStrokeMovesColourTowardThePaint) {
  misc.OptionBytes()[OPT_AUTO_DIVIDE] = 0;
  CEditDyna item;
  MakeGrid(item, 10);
  BeginStroke(item);
  for (const char* line : {"START:SURF_PAINT", "SURF_PAINT:0,0,0", "END:SURF_PAINT"}) Send(item, line);
  DynaMesh& m = *item.GetDynaMesh();
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    const DWORD c = m.m_Colours[i];
    if (m.V(i).pos.x == 0 && m.V(i).pos.y == 0) {
      // The untouched grey holds 0x80 in each colour byte, as the corner check shows. One dab must
      // lift bits 16 to 23 above 0xC0 and pull the low byte under 0x40.
      EXPECT_GT((c >> 16) & 0xFF, 0xC0u);
      EXPECT_LT(c & 0xFF, 0x40u);
    }
    if (m.V(i).pos.x == 1 && m.V(i).pos.y == 1) EXPECT_EQ(c, 0xFF808080u);
  }
}

// A script of strokes from a fresh start, as a new process replays it; the
// bytes of the saved item.
std::vector<BYTE> ReplayScript(void (*makeGrid)(CEditDyna&, int)) {
  // Without reseeding, the second replay would continue the random sequence where the first one
  // stopped, and its NOISE stroke would differ.
  WinSRand(1);
  CScene scene;
  auto* item = new CEditDyna();
  scene.AppendItem(item);
  makeGrid(*item, 8);
  // Three strokes, each with its own ray origin: ADD shapes and refines the mesh, NOISE draws on
  // the random generator, and SURF_PAINT changes colours. A difference in the outcome of one of
  // them can show up in the saved bytes.
  const char* script[] = {"START:SetRayOrigin", "SetRayOrigin:0.3,0.1,-5", "END:SetRayOrigin",
                          "START:ADD",          "ADD:-0.5,0.1,0",          "ADD:0.1,0.2,0",
                          "ADD:0.5,-0.2,0",     "END:ADD",                 "START:SetRayOrigin",
                          "SetRayOrigin:0,0,-4", "END:SetRayOrigin",       "START:NOISE",
                          "NOISE:0,-0.4,0",     "NOISE:0,0.4,0",           "END:NOISE",
                          "START:SetRayOrigin", "SetRayOrigin:0,0,-4",     "END:SetRayOrigin",
                          "START:SURF_PAINT",   "SURF_PAINT:-0.3,-0.3,0",  "SURF_PAINT:0.3,0.3,0",
                          "END:SURF_PAINT"};
  for (const char* line : script) item->Dispatch(line);
  // The model file as the scene saves it.
  const std::string path = ::testing::TempDir() + "replay.vrl";
  EXPECT_TRUE(scene.WriteModelFile(path));
  std::vector<BYTE> bytes;
  // If the file cannot be opened the result stays empty, which the caller's size check reports.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(BYTE(c));
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

TEST_F(DynaStroke, AScriptOfStrokesReplaysToTheSameBytes) {
  const std::vector<BYTE> first = ReplayScript(MakeGrid);
  const std::vector<BYTE> second = ReplayScript(MakeGrid);
  // Two empty results would also be equal, so the size is checked first.
  EXPECT_GT(first.size(), 1000u);
  EXPECT_TRUE(first == second);
}

// Only the noise: its displacements come from the generator's sequence.
std::vector<BYTE> NoiseStroke(unsigned seed) {
  WinSRand(seed);
  CEditDyna item;
  DynaStroke::MakeGrid(item, 8);
  for (const char* line : {"START:SetRayOrigin", "SetRayOrigin:0,0,-4", "END:SetRayOrigin", "START:NOISE",
                           "NOISE:0,-0.4,0", "NOISE:0,0.4,0", "END:NOISE"})
    item.Dispatch(line);
  CMemFile file;
  item.WriteChunk(&file);
  return file.GetBytes();
}

TEST_F(DynaStroke, NoiseIsSeededByTheWindowsGenerator) {
  EXPECT_TRUE(NoiseStroke(1) == NoiseStroke(1));
  // The first check would also pass if the noise ignored the seed; a different seed giving
  // different bytes proves that it is used.
  EXPECT_FALSE(NoiseStroke(1) == NoiseStroke(99));
}

struct BadLine {
  const char* name;
  std::vector<const char*> lines;
  // The brush size, stored in the shared cursor before the item is made. Rows with 0.3 use an
  // ordinary brush, so that the lines alone are the bad input.
  float size;
};

// DynaStroke already derives from the test base class, so the parameter comes in through
// WithParamInterface rather than TestWithParam.
class DynaStrokeBadInput : public DynaStroke, public ::testing::WithParamInterface<BadLine> {};

TEST_P(DynaStrokeBadInput, IsIgnoredOrClampedWithoutHarm) {
  GetWarpCursor()->size = GetParam().size;
  CEditDyna item;
  MakeGrid(item, 6);
  BeginStroke(item);
  for (const char* line : GetParam().lines) Send(item, line);
  DynaMesh& m = *item.GetDynaMesh();
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    // Ignoring the input and clamping it both pass; a NaN or infinity that reaches a vertex
    // position does not.
    EXPECT_TRUE(std::isfinite(m.V(i).pos.x) && std::isfinite(m.V(i).pos.y) && std::isfinite(m.V(i).pos.z));
  }
}

// The numbers sit at awkward limits: 4000000000 fits 32 unsigned bits but not a signed int, and
// 1e30 is a finite float whose square is not. The names become test names, so they must be unique
// and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, DynaStrokeBadInput,
    ::testing::Values(BadLine{"NaNPoint", {"START:ADD", "ADD:nan,0,0", "ADD:0,inf,0", "END:ADD"}, 0.3f},
                      BadLine{"NaNRayOrigin", {"SetRayOrigin:nan,0,-5", "ADD:0,0,0", "END:ADD"}, 0.3f},
                      BadLine{"NaNSize", {"START:ADD", "ADD:0,0,0", "END:ADD"}, std::numeric_limits<float>::quiet_NaN()},
                      BadLine{"NegativeSize", {"START:CLAY", "CLAY:0,0,0", "END:CLAY"}, -2.0f},
                      BadLine{"HugeSize", {"START:SMOOTH", "SMOOTH:0,0,0", "END:SMOOTH"}, 1e30f},
                      BadLine{"UnknownTool", {"START:WHATEVER", "WHATEVER:0,0,0", "END:WHATEVER"}, 0.3f},
                      BadLine{"HugeRefineCount", {"DynaRefineLength:-1", "Delaunay:4000000000"}, 0.3f},
                      BadLine{"MaskPickOffTheMesh", {"MASK_DIST:1e30,1e30,1e30"}, 0.3f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace sculpt_test;

// The custom brush's picture becomes 4 x 4 ones for the scope.
struct OnesBrushPicture {
  OnesBrushPicture() {
    // The picture is shared by the whole program. It is copied before the resize, and the
    // destructor puts it back even when a fatal check leaves the test early.
    CImageF& source = GetCustomBrush().source;
    saved.CopyFrom(source);
    source.Resize(4, 4);
    std::fill_n(source.Data(), source.ValueCount(), 1.0f);
  }
  ~OnesBrushPicture() {
    GetCustomBrush().source.Free();
    GetCustomBrush().source.CopyFrom(saved);
  }
  CImageF saved{1};
};

TEST_F(DynaStroke, BrushImageStampsOnlyAtTheEndOfTheDrag) {
  misc.OptionBytes()[OPT_AUTO_DIVIDE] = 0;
  OnesBrushPicture picture;
  CEditDyna item;
  MakeGrid(item, 10);
  const std::vector<CVec3> before = Positions(item);
  BeginStroke(item);
  Send(item, "START:BRUSH4");
  Send(item, "BRUSH4:0,0,0");
  Send(item, "BRUSH4:0.3,0,0");
  // The drag itself must leave each vertex exactly where it was; the END line does the stamping.
  EXPECT_EQ(Positions(item), before);
  Send(item, "END:BRUSH4");
  // The stamp pushes along the view direction near the end point only.
  const std::vector<CVec3> after = Positions(item);
  float nearMove = 0, farMove = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    const CVec3 d = after[i] - before[i];
    const float move = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Distance in the grid plane from the end point (0.3, 0). The near band reaches 0.1 and the
    // far one starts at sqrt(0.1) = 0.316. A stamp wrongly left at the start would reach (-0.2,
    // 0), which is 0.5 from the end, and fail the far check.
    const float dx = before[i].x - 0.3f, dy = before[i].y, r2 = dx * dx + dy * dy;
    if (r2 < 0.01f) nearMove = std::max(nearMove, move);
    if (r2 > 0.1f) farMove = std::max(farMove, move);  // beyond the brush radius 0.3
  }
  EXPECT_GT(nearMove, 0.01f);
  EXPECT_EQ(farMove, 0.0f);
}

TEST_F(DynaStroke, CurveStrokeOfOnePointMakesOneFinalDab) {
  misc.OptionBytes()[OPT_AUTO_DIVIDE] = 0;
  CurrentToolScope tool(61, TF_3D_WARP);
  // No ray-origin line is sent in this test; the view camera stands at the same eye point that
  // BeginStroke uses.
  MainViewCamera camera(CVec3(0, 0, -5), CVec3(0, 0, 0));
  CEditDyna item;
  MakeGrid(item, 10);
  item.StrokeAlongCurve({CVec3(0, 0, 0)});
  EXPECT_EQ(item.m_DabCount, 1);
  EXPECT_NE(item.GetDynaMesh()->V(VertexAt(*item.GetDynaMesh(), 0, 0)).pos.z, 0.0f);
  // SetUp had raised this to 1000000, so finding 12 shows that the curve stroke sets the threshold
  // itself.
  EXPECT_EQ(CEditPure::ForcedFrameThreshold(), 12);
}

TEST_F(DynaStroke, PolishMovesOnlyWhereTheMaskAllows) {
  CEditDyna item;
  // A wavy surface, because polishing a flat grid would move nothing and the test could not tell
  // held from free.
  sculpt_test::MakeGrid(item, 10, [](float x, float y) { return 0.1f * std::sin(6 * x) * std::sin(5 * y); });
  item.Rebuild(&item, true);
  DynaMesh& m = *item.GetDynaMesh();
  FlagAll(m);
  m.EnableMask();
  const int32_t held = VertexAt(m, 0.2f, 0), free = VertexAt(m, 0, 0.2f);
  // Mask 1 lets this brush move a vertex and 0 holds it. The two compared vertices both lie 0.2
  // from the brush centre at height 0, where one sine factor vanishes.
  for (int32_t i = 0; i < m.VertexCount(); ++i) m.V(i).mask = 1;
  m.V(held).mask = 0;
  const CVec3 heldBefore = m.V(held).pos, freeBefore = m.V(free).pos;
  item.PolishBrush(CVec3(0, 0, 0), CVec3(0, 0, -1));
  EXPECT_EQ(m.V(held).pos, heldBefore);
  EXPECT_NE(m.V(free).pos, freeBefore);
}

}  // namespace
