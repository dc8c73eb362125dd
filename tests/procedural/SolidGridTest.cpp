// The voxel grid: addressing, neighbour codes, primitives and the passes
// that combine, rasterise and fill.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/CImageF.h"
#include "procedural/CSolid.h"

namespace {

// Exercises the solid from single bits up to whole passes. A solid holds one bit per cell and,
// apart from the bits, a map of entries with point, normal and colour for its surface cells. The
// passes change the bits and must bring the map into line, so most pass tests end in the same
// helper, which compares the two cell by cell. The images behind the value functions are set for
// the whole program, so the test that uses them clears them at its end.
TEST(SolidGrid, ResizeRoundsTheWidthAndAddressesBits) {
  CSolid solid;
  // The width grows to whole bytes, 13 to 16. A row is then 16 / 8 = 2 bytes, a slice 2 x 4 = 8
  // and the grid 8 x 2 = 16.
  solid.Resize(13, 4, 2);
  EXPECT_EQ(solid.X, 16);
  EXPECT_EQ(solid.rowStride, 2);
  EXPECT_EQ(solid.sliceStride, 8);
  EXPECT_EQ(solid.byteCount, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(solid.bits[i], 0);
  // The byte is 1 x 8 + 1 x 2 + 9 / 8 = 11 and the bit 9 mod 8 = 1, hence 0x02. The key counts
  // bits in the same order: 11 x 8 + 1 = 89.
  solid.Set(9, 1, 1);
  EXPECT_EQ(solid.bits[11], 0x02);
  EXPECT_EQ(solid.Key(9, 1, 1), 89);
  int x, y, z;
  solid.DecodeKey(89, x, y, z);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(z, 1);
  solid.Clear(9, 1, 1);
  EXPECT_EQ(solid.bits[11], 0);
  solid.Set(99, 0, 0);  // outside: nothing happens
  solid.Set(0, 0, 0);
  // The position -0.5 still reaches cell 0; rounding down would give -1, which lies outside and
  // reads as empty.
  EXPECT_TRUE(solid.IsSetAt(CVec3(-0.5f, 0, 0)));
  EXPECT_FALSE(solid.IsSet(-1, 0, 0));
}

TEST(SolidGrid, AGridBeyondMemoryHasNoBits) {
  CSolid solid;
  // This asks for 2^60 cells, or 2^57 bytes, a size that also does not fit into 32 bits. The calls
  // that follow must cope with a grid that has dimensions but no memory.
  solid.Resize(1 << 20, 1 << 20, 1 << 20);
  EXPECT_FALSE(solid.HasBits());
  EXPECT_FALSE(solid.IsSet(0, 0, 0));
  solid.Set(0, 0, 0);
  solid.FillInterior();
  EXPECT_TRUE(solid.entries.empty());
}

TEST(SolidGrid, NeighbourCodes) {
  CSolid solid;
  solid.Resize(8, 8, 8);
  for (int z = 0; z < 8; ++z)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) solid.Set(x, y, z);
  EXPECT_EQ(solid.NeighbourCode(0, 3, 3), 1);  // outer layer: its own bit only
  EXPECT_EQ(solid.NeighbourCode(3, 3, 3), 127);
  solid.Clear(4, 3, 3);
  // A full code of 127 has the cell's own bit, 1, and one for each of its six neighbours. The
  // neighbour at x + 1 has the value 2, so emptying it leaves 125: set but not enclosed, which
  // makes it a surface cell.
  EXPECT_EQ(solid.NeighbourCode(3, 3, 3), 125);
  EXPECT_TRUE(CSolid::IsSurfaceCode(125));
  EXPECT_FALSE(CSolid::IsSurfaceCode(127));
  EXPECT_EQ(solid.NeighbourCode(-1, 3, 3), 0);
}

TEST(SolidPrimitives, BarCapsAndSolidFallback) {
  CPrimBar flat(CVec3(0, 0, 0), CVec3(4, 0, 0), 0.5f, false);
  CPrimBar round(CVec3(0, 0, 0), CVec3(4, 0, 0), 0.5f, true);
  EXPECT_FALSE(flat.Inside(CVec3(4.1f, 0, 0)));
  EXPECT_TRUE(round.Inside(CVec3(4.1f, 0, 0)));
  EXPECT_TRUE(flat.Inside(CVec3(2, 0.4f, 0)));
  EXPECT_FALSE(flat.Inside(CVec3(2, 0.6f, 0)));
  // The bounds reach 2 beyond the radius: 0 - 0.5 - 2 = -2.5 and 4 + 0.5 + 2 = 6.5.
  EXPECT_EQ(flat.boundsMin.x, -2.5f);
  EXPECT_EQ(flat.boundsMax.x, 6.5f);

  CSolid other;
  other.Resize(8, 8, 8);
  CPrimSolid primitive(&other, CVec3(0, 0, 0), 1);
  CVec3 point, normal;
  // With no entry in reach the answer is the query point itself with the normal +y, so callers get
  // a unit normal even then.
  primitive.SurfacePoint(CVec3(3, 3, 3), point, normal);
  EXPECT_EQ(point, CVec3(3, 3, 3));
  EXPECT_EQ(normal, CVec3(0, 1, 0));
  // Stored after the primitive was made and in the cell above the one asked for: the primitive
  // reads the other solid at each call and also looks at neighbouring cells. The other solid must
  // therefore outlive it.
  other.StoreEntry(3, 4, 3, CVec3(3.5f, 4.2f, 3.5f), CVec3(0, 0, 1));
  primitive.SurfacePoint(CVec3(3, 3, 3), point, normal);
  EXPECT_EQ(point, CVec3(3.5f, 4.2f, 3.5f));
  EXPECT_EQ(normal, CVec3(0, 0, 1));
}

// After every pass each surface cell has an entry and no other cell has one.
void ExpectEntriesExactlyOnSurface(const CSolid& solid) {
  int surface = 0;
  for (int z = 0; z < solid.Z; ++z)
    for (int y = 0; y < solid.Y; ++y)
      for (int x = 0; x < solid.X; ++x) {
        const bool isSurface = CSolid::IsSurfaceCode(solid.NeighbourCode(x, y, z));
        surface += isSurface;
        ASSERT_EQ(solid.HasEntry(x, y, z), isSurface) << x << "," << y << "," << z;
      }
  // The loop asks only for cells of the grid; comparing the totals also catches an entry whose key
  // belongs to none of them.
  EXPECT_EQ((int)solid.entries.size(), surface);
}

TEST(SolidPasses, SphereUnionAndSubtractKeepEntriesOnTheSurface) {
  CSolid solid;
  solid.Resize(32, 32, 32);
  ApplySphere(solid, CVec3(16, 16, 16), 8, kSolidUnion);
  ExpectEntriesExactlyOnSurface(solid);
  EXPECT_TRUE(solid.IsSet(16, 16, 16));
  EXPECT_FALSE(solid.IsSet(16, 16, 25));
  // Every entry lies on the sphere, its normal pointing outwards.
  for (const auto& [key, e] : solid.entries) {
    EXPECT_NEAR((e.point - CVec3(16, 16, 16)).Length(), 8, 0.05) << key;
    EXPECT_GT(e.normal.x * (e.point.x - 16) + e.normal.y * (e.point.y - 16) + e.normal.z * (e.point.z - 16), 0);
  }
  // A hole from the +x side: the new walls face into the hole, out of the solid.
  ApplySphere(solid, CVec3(24, 16, 16), 4, kSolidSubtract);
  ExpectEntriesExactlyOnSurface(solid);
  // The hole reaches from 24 down to x = 20, so cell 19 is the first one left standing. The small
  // sphere's own normal points to -x there, into the remaining material, and has to be turned
  // round for a subtraction.
  const SolidEntry* wall = solid.FindEntry(19, 16, 16);
  ASSERT_NE(wall, nullptr);
  EXPECT_GT(wall->normal.x, 0.9f);
  // Intersecting with a box (whose bounds hold the whole sphere) keeps only
  // what is inside both.
  ApplyBox(solid, CVec3(16, 16, 16), 7, kSolidIntersect);
  ExpectEntriesExactlyOnSurface(solid);
  // Both emptied cells lie 8 from the centre, beyond the box's half width of 7, while x = 12 is
  // only 4 away.
  EXPECT_FALSE(solid.IsSet(8, 16, 16));
  EXPECT_FALSE(solid.IsSet(16, 24, 16));
  EXPECT_TRUE(solid.IsSet(12, 16, 16));
}

TEST(SolidPasses, AnEmptyClippedRangeChangesNothing) {
  CSolid solid;
  solid.Resize(16, 16, 16);
  // The sphere covers x from 97 to 103, wholly past the last cell 15, so clipping to the grid
  // leaves no cell to visit.
  ApplySphere(solid, CVec3(100, 8, 8), 3, kSolidUnion);
  for (int i = 0; i < solid.byteCount; ++i) ASSERT_EQ(solid.bits[i], 0);
  EXPECT_TRUE(solid.entries.empty());
}

TEST(SolidPasses, ATriangleInsideOneCellMarksThatCellOnce) {
  CSolid solid;
  solid.Resize(8, 8, 8);
  // All three corners lie in cell (3, 3, 3), so a rasteriser that only tested cell centres or
  // corners could miss the triangle altogether.
  solid.RasteriseTriangle(CVec3(3.1f, 3.1f, 3.5f), CVec3(3.9f, 3.1f, 3.5f), CVec3(3.1f, 3.9f, 3.5f));
  ASSERT_EQ(solid.entries.size(), 1u);
  const SolidEntry first = solid.entries.begin()->second;
  EXPECT_NEAR(first.point.z, 3.5f, 1e-5);  // on the triangle's plane
  // Only the size is checked, as the sign of the normal depends on the order of the corners.
  EXPECT_NEAR(std::fabs(first.normal.z), 1, 1e-5);
  solid.RasteriseTriangle(CVec3(3.2f, 3.2f, 3.2f), CVec3(3.8f, 3.2f, 3.2f), CVec3(3.2f, 3.8f, 3.2f));
  EXPECT_EQ(solid.entries.begin()->second.point.z, first.point.z);  // the first entry stays
}

// The six faces of a cube from lo to hi, as triangles.
void RasteriseCube(CSolid& solid, float lo, float hi, bool open) {
  // Bits 0, 1 and 2 of the index pick hi in x, y and z: corner 5 is (hi, lo, hi). The quads below
  // rely on this numbering.
  const CVec3 c[8] = {{lo, lo, lo}, {hi, lo, lo}, {lo, hi, lo}, {hi, hi, lo},
                      {lo, lo, hi}, {hi, lo, hi}, {lo, hi, hi}, {hi, hi, hi}};
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  // Face 0 is the one at z = lo, so an open cube lacks its bottom. Each remaining quad is split
  // along its first diagonal into two triangles.
  for (int f = open ? 1 : 0; f < 6; ++f) {
    solid.RasteriseTriangle(c[quads[f][0]], c[quads[f][1]], c[quads[f][2]]);
    solid.RasteriseTriangle(c[quads[f][0]], c[quads[f][2]], c[quads[f][3]]);
  }
}

TEST(SolidPasses, FillInteriorFillsClosedSurfacesOnly) {
  CSolid closed, open;
  closed.Resize(24, 24, 24);
  open.Resize(24, 24, 24);
  // The halves put the walls in the middle of cells 4 and 15, away from the borders between cells.
  // Cell 10 is then well inside, and the wall at z = hi is found in cell 15.
  RasteriseCube(closed, 4.5f, 15.5f, false);
  RasteriseCube(open, 4.5f, 15.5f, true);
  closed.FillInterior();
  open.FillInterior();
  EXPECT_TRUE(closed.IsSet(10, 10, 10));
  EXPECT_FALSE(open.IsSet(10, 10, 10));
  EXPECT_TRUE(open.IsSet(10, 10, 15));  // the walls stay
  EXPECT_FALSE(closed.IsSet(2, 10, 10));
  ExpectEntriesExactlyOnSurface(closed);
}

TEST(SolidPasses, ErosionEatsIntoTheSurfaceOnlyAndLeavesEntriesConsistent) {
  CSolid solid;
  solid.Resize(32, 32, 32);
  ApplySphere(solid, CVec3(16, 16, 16), 10, kSolidUnion);
  CSolid before;
  // The pass works on the solid in place, so the state before it has to be copied for the
  // comparison.
  before.CopyFrom(solid);
  solid.ErodeWithNoise();
  int removed = 0, removedDeep = 0, added = 0;
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool was = before.IsSet(x, y, z), is = solid.IsSet(x, y, z);
        added += is && !was;
        if (was && !is) {
          ++removed;
          // Every probe of a cell within 5 of the centre lies inside the sphere.
          removedDeep += (CVec3((float)x, (float)y, (float)z) - CVec3(16, 16, 16)).Length() < 5;
        }
      }
  EXPECT_GT(removed, 0);
  // Called without a mode the pass only takes cells away.
  EXPECT_EQ(added, 0);
  EXPECT_EQ(removedDeep, 0);
  EXPECT_TRUE(solid.IsSet(16, 16, 16));
  ExpectEntriesExactlyOnSurface(solid);
}

// The other two ways of the noise pass: growing sets only empty cells with
// many set neighbours (it fills a small hollow in a ball), rebuilding gives
// what eroding keeps plus what growing adds.
TEST(SolidPasses, ErosionModesGrowErodeAndRebuild) {
  auto sphere = [](CSolid& solid) {
    solid.Resize(32, 32, 32);
    ApplySphere(solid, CVec3(16, 16, 16), 10, kSolidUnion);
    // The small hollow gives growing something to fill: its empty cells are closely surrounded by
    // set ones.
    ApplySphere(solid, CVec3(16, 16, 16), 1.5f, kSolidSubtract);
  };
  CSolid before, grown, eroded, rebuilt;
  // All four start from the same cells, so the three modes can be compared with the original and
  // with each other cell by cell. The list holds pointers so that the solids themselves are
  // changed and not copies.
  for (CSolid* s : {&before, &grown, &eroded, &rebuilt}) sphere(*s);
  const struct {
    CSolid* solid;
    CSolid::ErosionMode mode;
  } runs[] = {{&grown, CSolid::kErosionGrow}, {&eroded, CSolid::kErosionErode}, {&rebuilt, CSolid::kErosionRebuild}};
  for (const auto& run : runs) run.solid->ErodeWithNoise(run.mode);
  int grownAdded = 0, grownRemoved = 0, grownFar = 0, erodedRemoved = 0, mismatches = 0;
  for (int z = 0; z < 32; ++z)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool was = before.IsSet(x, y, z), g = grown.IsSet(x, y, z), e = eroded.IsSet(x, y, z);
        grownAdded += g && !was;
        grownRemoved += was && !g;
        // Only cells within the neighbour shell's reach of the sphere can grow.
        grownFar += g && !was && (CVec3((float)x, (float)y, (float)z) - CVec3(16, 16, 16)).Length() > 10 + 4;
        erodedRemoved += was && !e;
        // The grown solid alone would not do, as it still holds the old cells that eroding
        // removes. Only its new cells count, added to what eroding has kept.
        const bool expected = e || (g && !was);
        mismatches += rebuilt.IsSet(x, y, z) != expected;
      }
  EXPECT_FALSE(before.IsSet(16, 16, 16));
  EXPECT_TRUE(grown.IsSet(16, 16, 16)) << "the hollow is filled";
  EXPECT_TRUE(rebuilt.IsSet(16, 16, 16));
  EXPECT_FALSE(eroded.IsSet(16, 16, 16));
  EXPECT_GT(grownAdded, 0);
  EXPECT_EQ(grownRemoved, 0);
  EXPECT_EQ(grownFar, 0);
  EXPECT_GT(erodedRemoved, 0);
  EXPECT_EQ(mismatches, 0);
  for (CSolid* s : {&grown, &eroded, &rebuilt}) ExpectEntriesExactlyOnSurface(*s);
}

}  // namespace

namespace {

TEST(SolidColours, OcclusionSmoothingAndColourFunctions) {
  CSolid solid;
  solid.Resize(16, 16, 16);
  ApplyBox(solid, CVec3(8, 8, 8), 4, kSolidUnion);
  solid.ShadeOcclusion();
  // A corner sees more free space than the middle of a face.
  const SolidEntry* corner = solid.FindEntry(4, 4, 4);
  const SolidEntry* face = solid.FindEntry(8, 8, 4);
  ASSERT_TRUE(corner && face);
  EXPECT_GT(corner->colour.x, face->colour.x);
  // Equal red and blue show that the shading writes a grey value.
  EXPECT_EQ(face->colour.x, face->colour.z);
  solid.SetColours(DefaultColourFunction);
  // The default function gives the cell's position divided by 128, and the multiplication below
  // then works on each channel by itself: 8 x 2 = 16, 8 x 0 = 0 and 4 x 1 = 4.
  EXPECT_EQ(solid.FindEntry(8, 8, 4)->colour, CVec3(8 / 128.f, 8 / 128.f, 4 / 128.f));
  solid.MultiplyColours([](int, int, int) { return CVec3(2, 0, 1); });
  EXPECT_EQ(solid.FindEntry(8, 8, 4)->colour, CVec3(16 / 128.f, 0, 4 / 128.f));
  solid.SmoothEntries(3);
  // A mean of unit normals that differ is shorter than 1, so smoothing has to normalise its
  // result.
  EXPECT_NEAR(solid.FindEntry(8, 8, 4)->normal.Length(), 1, 1e-5);
  // The box begins at z = 4, three cells above z = 1. The column at (1, 1) misses the box, and -1
  // tells that nothing was found.
  EXPECT_EQ(solid.DistanceAbove(8, 8, 1), 3);
  EXPECT_EQ(solid.DistanceAbove(1, 1, 1), -1);
  // Each axis takes the negated value of the next: x gets -y, y gets -z and z gets -x.
  EXPECT_EQ(SwapNegateAxes(CVec3(1, 2, 3)), CVec3(-2, -3, -1));
}

}  // namespace

namespace {

TEST(SolidValueFunctions, ImagesCarveTheSolid) {
  CImageF full(1), empty(1);
  full.Resize(16, 16);
  empty.Resize(16, 16);
  for (int i = 0; i < full.ValueCount(); ++i) full.Data()[i] = 1;
  SetValueFunctionImages(&full, &full, &empty);
  CSolid solid;
  solid.Resize(16, 16, 16);
  CPrimFn silhouette(SilhouetteFunction);
  solid.ApplyPrimitive(silhouette, kSolidUnion);
  EXPECT_FALSE(solid.IsSet(8, 8, 8));  // 2.1 - 2 > 0: outside
  // The primitive is used again unchanged, since the function looks at the images set at the time
  // of the call. Three full images give 2.1 - 3 = -0.9, and a negative value means inside.
  SetValueFunctionImages(&full, &full, &full);
  solid.ApplyPrimitive(silhouette, kSolidUnion);
  EXPECT_TRUE(solid.IsSet(8, 8, 8));
  EXPECT_FLOAT_EQ(ImageHeightFunction(CVec3(3, 3, 0)), -0.5f);
  // The images are locals of this test, so they are taken out of the shared setting before they go
  // out of scope. Without an image the height counts as 0, which leaves 0.5 where the full image
  // gave 0.5 - 1 = -0.5.
  SetValueFunctionImages(nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(ImageHeightFunction(CVec3(3, 3, 0)), 0.5f);
}

}  // namespace
