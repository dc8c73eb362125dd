// The custom brush: its maps from a picture, the slot check of
// "SetTexture", and the transform around the sculpt cursor.
#include <gtest/gtest.h>

#include <cmath>

#include "PaintTestSupport.h"
#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "tools/Cursor3D.h"
#include "tools/CustomBrush.h"

namespace {

// The brush and the cursor are shared by the whole process, so SetUp empties the maps an earlier
// test may have left, and TearDown clears the cursor's direction.
class CustomBrushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brush.source.Free();
    brush.detailMeasure.Free();
    brush.Register();
  }
  void TearDown() override { GetWarpCursor()->direction = CVec3(0, 0, 0); }
  // The world point's place in the brush picture.
  CVec3 Map(const CVec3& p) {
    // The point is a row vector multiplied from the left, so the translation sits in _41 to _43.
    // The picture spans 0 to 1 on each axis with the cursor at 0.5.
    const D3DXMATRIX& m = brush.GetTextureTransform();
    return CVec3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                 p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
  }
  void Cursor(const CVec3& c, const CVec3& n, float size) {
    CursorWarp* cursor = GetWarpCursor();
    cursor->position = c;
    cursor->direction = n;
    cursor->size = size;
  }
  CSMessageRouter router;
  CustomBrush& brush = GetCustomBrush();
};

TEST_F(CustomBrushTest, TheTransformSpansASquareOfTheCursorSize) {
  Cursor(CVec3(1, 2, 3), CVec3(0, 0, 1), 2.0f);
  // t = n x y = (-1, 0, 0), b = n x t = (0, -1, 0).
  const CVec3 centre = Map(CVec3(1, 2, 3));
  EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
  EXPECT_NEAR(centre.z, 0.5f, 1e-6f);
  const CVec3 side = Map(CVec3(2, 2, 3));  // one along -t
  // The square is 2 wide, so one unit from the centre is half of it: 0.5 + 1 / 2 = 1, the
  // picture's edge.
  EXPECT_NEAR(side.x, 1.0f, 1e-6f);
  const CVec3 down = Map(CVec3(1, 1, 3));  // one along b
  EXPECT_NEAR(down.y, 1.0f, 1e-6f);
}

// The basis starts from n x y, which is zero when the normal lies along y. Normalising that would
// fill the matrix with values that are not finite, so another axis has to stand in.
TEST_F(CustomBrushTest, ANormalAlongYStillGivesASoundBasis) {
  for (float sign : {1.0f, -1.0f}) {
    Cursor(CVec3(0, 0, 0), CVec3(0, sign, 0), 1.0f);
    const D3DXMATRIX& m = brush.GetTextureTransform();
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite((&m._11)[i])) << i;
    const CVec3 centre = Map(CVec3(0, 0, 0));
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    // Points a quarter away along x and z land at different places in the picture.
    const CVec3 a = Map(CVec3(0.25f, 0, 0)), b = Map(CVec3(0, 0, 0.25f));
    // The sum of both offsets is taken because the test leaves open which picture axis, and which
    // direction on it, a world axis maps to.
    EXPECT_NEAR(std::fabs(a.x - 0.5f) + std::fabs(a.y - 0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(std::fabs(b.x - 0.5f) + std::fabs(b.y - 0.5f), 0.25f, 1e-6f);
    // Half the cursor size along the normal reaches the far end of the depth range: 0.5 + 0.5 = 1.
    EXPECT_NEAR(Map(CVec3(0, sign * 0.5f, 0)).z, 1.0f, 1e-6f);
  }
}

TEST_F(CustomBrushTest, ASlotWithoutATextureChangesNothing) {
  // The 2 x 2 map is a marker: rebuilding or emptying the maps would change its width.
  brush.source.Resize(2, 2);
  const int before = brush.textureSlot;
  router.Execute("!CustomBrush:SetTexture:4096,97");
  router.Execute("!CustomBrush:SetTexture:4096,-3");
  router.Execute("!CustomBrush:SetTexture:12,0");
  EXPECT_EQ(brush.textureSlot, before);
  EXPECT_EQ(brush.source.width, 2);
}

TEST_F(CustomBrushTest, APictureThatCannotBeLockedLeavesEmptyMapsAndTheNeutralMask) {
  MemoryTexture* texture = new MemoryTexture(8, 8);
  texture->failLock = true;
  const int slot = RegisterTexture("brush_locked.bmp", texture);
  router.Execute("!CustomBrush:SetTexture:4096," + std::to_string(slot));
  // The slot is taken over even though its picture could not be read; only the maps stay empty.
  EXPECT_EQ(brush.textureSlot, slot);
  EXPECT_EQ(brush.source.pixelCount, 0);
  EXPECT_EQ(brush.detailMeasure.pixelCount, 0);
  // Puts p at the centre of the square, so the 0.5 below comes from the empty map and not from a
  // point outside it.
  Cursor(CVec3(0, 0, 0), CVec3(0, 0, 1), 1.0f);
  const float p[3] = {0, 0, 0};
  EXPECT_EQ(brush.SampleMask(p), 0.5f);
  const float* samples = nullptr;
  int32_t w = 0, h = 0;
  float m[16];
  EXPECT_FALSE(CustomBrushDetail(m, &samples, &w, &h));
  texture->Release();
}

TEST_F(CustomBrushTest, APictureGivesItsValuesAndADetailMapAtMost256Wide) {
  MemoryTexture* texture = new MemoryTexture(512, 256, 1, 0xFF000000u);
  for (UINT y = 0; y < 256; ++y)
    for (UINT x = 256; x < 512; ++x) texture->Texel(x, y)[0] = 255;  // right half white
  const int slot = RegisterTexture("brush_half.bmp", texture);
  // Calls the rebuild directly instead of through a "SetTexture" line, so the router plays no part
  // here.
  brush.RebuildMaps(CustomBrush::kImageId, slot);
  ASSERT_EQ(brush.source.width, 512);
  EXPECT_EQ(*brush.source.At(10, 10), 0.0f);
  EXPECT_EQ(*brush.source.At(400, 10), 1.0f);
  EXPECT_EQ(brush.detailMeasure.width, 256);  // reduced by 2
  // The edge between the halves is where the detail lies.
  EXPECT_GT(*brush.detailMeasure.At(128, 64), *brush.detailMeasure.At(20, 64));
  Cursor(CVec3(0, 0, 0), CVec3(0, 0, 1), 1.0f);
  // t = (-1, 0, 0): world x 0.25 is picture u 0.75, the white half.
  const float white[3] = {0.25f, 0, 0}, black[3] = {-0.25f, 0, 0}, outside[3] = {3, 0, 0};
  // The mask is 0.5 minus the picture's value: white gives 0.5 - 1 = -0.5 and black gives 0.5. A
  // point outside the square weighs the same as black.
  EXPECT_FLOAT_EQ(brush.SampleMask(white), -0.5f);
  EXPECT_FLOAT_EQ(brush.SampleMask(black), 0.5f);
  EXPECT_FLOAT_EQ(brush.SampleMask(outside), 0.5f);
  texture->Release();
}

TEST(BrushMaps, DerivativeScalesXByHeightAndYByWidth) {
  CImageF in(1);
  in.Resize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) *in.At(x, y) = float(x) + 10.0f * float(y);
  CImageF out(2);
  BrushMapDerivative(in, out);
  ASSERT_EQ(out.width, 4);
  // The neighbours left and right differ by 2, times the height 3 gives 6. Those above and below
  // differ by 20, times the width 4 gives 80. Nothing is halved for the two-pixel distance.
  EXPECT_EQ(out.At(1, 1)[0], 2.0f * 3);
  EXPECT_EQ(out.At(1, 1)[1], 20.0f * 4);
  EXPECT_EQ(out.At(0, 1)[0], 0.0f);
  // This pixel has neighbours above and below, yet its y part is 0 as well, because it lies on the
  // right border.
  EXPECT_EQ(out.At(3, 1)[1], 0.0f);
}

TEST(BrushMaps, ReduceKeepsTheLargestOfEachCellOverItsArea) {
  CImageF in(1);
  // 5 x 4 in cells of 2 gives 2 x 2; the fifth column does not fill a cell and is dropped.
  in.Resize(5, 4);
  for (int i = 0; i < in.ValueCount(); ++i) in.Data()[i] = -1.0f;
  *in.At(1, 1) = 8.0f;
  CImageF out(1);
  BrushMapReduce(in, 2, out);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 2);
  // The largest value, 8, is divided by the cell's 2 * 2 pixels, which gives 2. An average would
  // give (8 - 3) / 4 = 1.25.
  EXPECT_EQ(*out.At(0, 0), 2.0f);
  EXPECT_EQ(*out.At(1, 1), 0.0f) << "all negative gives 0";
}

}  // namespace
