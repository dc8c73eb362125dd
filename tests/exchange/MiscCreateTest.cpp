// "Create": items from the scratch curve, primitives and empty quad meshes.
#include <gtest/gtest.h>

#include "app/ItemFactory.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "tests/exchange/MiscTestSupport.h"

namespace {

class MiscCreateTest : public MiscFixture {
 protected:
  // The item classes are registered before a test can ask for one by kind. The option bytes are
  // also reachable through the static CMisc::Options, so they are zeroed to keep Bezier drawing
  // off unless a test turns it on.
  void SetUp() override {
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
  }
  // Draws the points (i, i * i, 0), so 4 gives (0,0), (1,1), (2,4), (3,9): a bent stroke, not a
  // straight line. Prepare and CleanUp bracket it as in real drawing, and 0 points leaves an empty
  // stroke.
  void Stroke(int points) {
    Send("!?ScratchCurve:Drawing:Prepare");
    Send("!?ScratchCurve:SetFreeDir:0,0,1");
    for (int i = 0; i < points; ++i) Send("!?ScratchCurve:AddPoint:" + std::to_string(i) + "," + std::to_string(i * i) + ",0");
    Send("!?ScratchCurve:Drawing:CleanUp");
  }
};

struct CreateCase {
  const char* kind;
  int strokePoints;
  DWORD chunkId;  // 0: nothing is made
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CreateCase. Failures then show the kind and point count instead of raw bytes.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.kind << c.strokePoints; }

class MiscCreateKindTest : public MiscCreateTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(MiscCreateKindTest, MakesTheKindSelectsItAndRecordsItsCreation) {
  const CreateCase& c = GetParam();
  Stroke(c.strokePoints);
  // Counted after the stroke, so the difference belongs to Create alone.
  const int undoBefore = undo.GetCount();
  Send(std::string("!Misc:Create:") + c.kind);
  // A refused Create must leave no undo record either, or the user's next undo would appear to do
  // nothing.
  if (!c.chunkId) {
    EXPECT_TRUE(scene.items.empty());
    EXPECT_EQ(undo.GetCount(), undoBefore);
    return;
  }
  ASSERT_EQ(scene.items.size(), 1u);
  CEditItem* item = scene.items[0];
  EXPECT_EQ(item->ChunkId(), c.chunkId);
  EXPECT_EQ(scene.GetSelectedItem(), item);
  EXPECT_NE(item->GetId(), -1);
  EXPECT_EQ(undo.GetCount(), undoBefore + 1);
}

// Sphere and Cube work with an empty stroke. Teapot is given five points so that only its unknown
// kind can be the cause of the refusal.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MiscCreateKindTest,
    ::testing::Values(CreateCase{"Lathe", 4, kItemLathe}, CreateCase{"Line", 3, kItemLine},
                      CreateCase{"Loft", 3, kItemLoft}, CreateCase{"Sketch", 2, kItemSketch},
                      CreateCase{"Bone", 2, kItemBone}, CreateCase{"Blob", 4, kItemBlob},
                      CreateCase{"Sphere", 0, kItemPrimitive}, CreateCase{"Cube", 0, kItemPrimitive},
                      // A stroke of fewer than two points makes no curve-built item.
                      CreateCase{"Lathe", 1, 0}, CreateCase{"Loft", 0, 0}, CreateCase{"Teapot", 5, 0}),
    [](const auto& info) {
      // Test names must be unique, and Lathe occurs twice, so the point count is appended: Lathe4
      // and Lathe1.
      return std::string(info.param.kind) + std::to_string(info.param.strokePoints);
    });

TEST_F(MiscCreateTest, ALatheStartsReversedWithCapsAndBevelAndALineWithBevel) {
  Stroke(4);
  Send("!Misc:Create:Lathe");
  Stroke(4);
  Send("!Misc:Create:Line");
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_TRUE(scene.items[0]->TestFlag(0x20));
  // The mask 0x60 covers bits 0x20 and 0x40. A new lathe carries both, a line only 0x40.
  EXPECT_EQ(scene.items[0]->properties.flags & 0x60u, 0x60u);
  EXPECT_FALSE(scene.items[1]->TestFlag(0x20));
  EXPECT_EQ(scene.items[1]->properties.flags & 0x60u, 0x40u);
  EXPECT_EQ(scene.GetSelectedItem(), scene.items[1]);
  EXPECT_EQ(scene.items[0]->GetCurveCount(), 1);
}

// With Bezier drawing on, the new item's first curve is the scratch Bezier:
// a short stroke gives one cubic segment from the stroke's start to its end.
TEST_F(MiscCreateTest, InBezierModeTheFirstCurveIsTheScratchBezier) {
  misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = 1;
  Stroke(4);
  // Both ends are read before Create, so the comparison does not rely on what Create leaves in the
  // scratch curve.
  const CVec3 start = GetScratchCurve()->GetStartPoint(), end = GetScratchCurve()->GetEndPoint();
  // If the ends coincided, a reversed curve would pass the checks below.
  ASSERT_NE(start, end);
  Send("!Misc:Create:Sketch");
  ASSERT_EQ(scene.items.size(), 1u);
  auto* sketch = dynamic_cast<CEditMultiLineBase*>(scene.items[0]);
  ASSERT_TRUE(sketch);
  ASSERT_EQ(sketch->GetCurveCount(), 1);
  CEditBezier* bezier = sketch->curves[0]->AsBezier();
  ASSERT_TRUE(bezier);
  ASSERT_GE(bezier->path.segments.size(), 1u);
  // A cubic segment has control points p[0] to p[3], so the first p[0] and the last p[3] are the
  // ends of the path, however many segments it has.
  EXPECT_EQ(bezier->path.segments.front().p[0], start);
  EXPECT_EQ(bezier->path.segments.back().p[3], end);
  // The sampled points must agree with the segments, which shows they were rebuilt for the new
  // item.
  EXPECT_EQ(bezier->points[bezier->points.GetCount() - 1], end);
}

}  // namespace

TEST_F(MiscCreateTest, TheCreateLabelIsTheCurrentItemsTitleOrCreateLathe) {
  // With nothing selected there is no title to show, so the label falls back to a fixed text.
  EXPECT_EQ(misc.GetCreateMenuLabel(), "Create Lathe");
  Stroke(4);
  Send("!Misc:Create:Lathe");
  EXPECT_EQ(misc.GetCreateMenuLabel(), scene.GetSelectedItem()->GetEditTitle());
}
