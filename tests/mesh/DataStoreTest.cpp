/*
 * Checks a growable record store and the layout of the mesh records. Append and a growing Reserve
 * enlarge the block with spare room, while SetSize and a plain Reserve give exactly the size asked
 * for. Most cases turn on the difference between capacity, the slots allocated, and count, the
 * slots in use.
 */
#include "mesh/MeshRecords.h"
#include <cstddef>
#include <gtest/gtest.h>

// From empty, (0 + 33) × 1.5 = 49.5 is cut to 49. The loop fills the block exactly, and only the
// next append makes it grow.
TEST(DataStore, AppendGrowsToFortyNineFromEmptyAndKeepsRecords)
{
    DataStore<DWORD> s;
    EXPECT_EQ(s.Append(7u), 0);
    EXPECT_EQ(s.capacity, 49);
    for (DWORD i = 1; i < 49; ++i)
        s.Append(i * 3);
    EXPECT_EQ(s.capacity, 49);
    s.Append(1000u); // count 49 -> (49 + 33) × 1.5 = 123
    EXPECT_EQ(s.capacity, 123);
    EXPECT_EQ(s.count, 50);
    EXPECT_EQ(s[0], 7u);
    EXPECT_EQ(s[48], 144u);
    EXPECT_EQ(s[49], 1000u);
}

TEST(DataStore, AppendingOneOfItsOwnRecordsWhenFullCopiesIt)
{
    // The extrude and slab builders copy a point's colour onto a new point:
    // the record named lives in the block that growing frees.
    DataStore<DWORD> s;
    for (DWORD i = 0; i < 49; ++i)
        s.Append(0xff000000u + i * 0x010101u);
    ASSERT_EQ(s.capacity, s.count);
    // The first pass grows the full store; the second appends with room to spare, so both paths
    // are checked.
    for (int32_t k : {0, 2}) {
        const DWORD want = s[k];
        const int32_t at = s.Append(s[k]);
        EXPECT_EQ(s[at], want) << k;
    }
    DataStore<QUVPoint> uv;
    for (int32_t i = 0; i < 49; ++i)
        uv.Append(QUVPoint{0.5f + float(i), 0.25f, i, 0});
    const int32_t at = uv.Append(uv[0]);
    EXPECT_EQ(uv[at].u, 0.5f);
    EXPECT_EQ(uv[at].vertex, 0);
}

TEST(DataStore, SetSizeCopiesThePrefixAndSetsCount)
{
    DataStore<DWORD> s;
    for (DWORD i = 0; i < 5; ++i)
        s.Append(i + 10);
    s.SetSize(3);
    EXPECT_EQ(s.capacity, 3);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s[2], 12u);
    s.SetSize(6);
    EXPECT_EQ(s.capacity, 6);
    EXPECT_EQ(s[0], 10u);
    EXPECT_EQ(s[2], 12u);
}

TEST(DataStore, ReserveGrowFromEmptyGivesFortyNine)
{
    DataStore<DWORD> s;
    const DWORD fill = 0xFFFFFFFF;
    // (1 + 32) × 1.5 is again cut to 49, and the fill reaches the last slot of the spare room.
    s.Reserve(1, true, true, &fill);
    EXPECT_EQ(s.capacity, 49);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s[48], fill);
}

TEST(DataStore, ReserveGrowWithRoomFillsOnlyTheTail)
{
    DataStore<DWORD> s;
    s.SetSize(10);
    for (int i = 0; i < 10; ++i)
        s[i] = DWORD(i);
    // With four of ten slots in use, a request for 8 fits the block: capacity stays 10 and the
    // fill runs from count to capacity, not just to 8.
    s.count = 4;
    const DWORD fill = 0xAB;
    s.Reserve(8, true, true, &fill);
    EXPECT_EQ(s.capacity, 10);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i], DWORD(i));
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(s[i], fill);
}

TEST(DataStore, ReserveGrowBeyondCapacityKeepsTheValuesInUse)
{
    DataStore<DWORD> s;
    s.SetSize(4);
    for (int i = 0; i < 4; ++i)
        s[i] = 0x11000000u + DWORD(i);
    const DWORD fill = 0xFFFFFFFF;
    s.Reserve(20, true, true, &fill);
    EXPECT_EQ(s.capacity, 78); // (20 + 32) × 1.5
    EXPECT_EQ(s.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i], 0x11000000u + DWORD(i));
    for (int i = 4; i < 78; ++i)
        ASSERT_EQ(s[i], fill);
}

// Without growing, the fill starts at slot 0 even though count is 4, so the old values are lost.
TEST(DataStore, ReserveWithoutGrowAndFillReplacesEverything)
{
    DataStore<DWORD> s;
    s.SetSize(4);
    for (int i = 0; i < 4; ++i)
        s[i] = DWORD(i);
    const DWORD fill = 5;
    s.Reserve(6, false, true, &fill);
    EXPECT_EQ(s.capacity, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s[i], fill);
}

TEST(DataStore, ReserveWithoutFillCopiesUnlessToldNotTo)
{
    DataStore<DWORD> s;
    s.SetSize(3);
    s[0] = 1, s[1] = 2, s[2] = 3;
    s.Reserve(5, false, false, nullptr);
    EXPECT_EQ(s.capacity, 5);
    EXPECT_EQ(s[0], 1u);
    EXPECT_EQ(s[2], 3u);
    EXPECT_EQ(s.count, 3); // Reserve never changes count
}

TEST(DataStore, NewUVPointsStartUnmarkedAndCopyFollowsSourceCapacity)
{
    DataStore<QUVPoint> a;
    a.SetSize(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i].flags, 0);
    a[1] = QUVPoint{0.5f, 0.25f, 7, 2};
    // A count below capacity shows that CopyFrom takes over both numbers.
    a.count = 2;
    DataStore<QUVPoint> b;
    b.CopyFrom(a);
    EXPECT_EQ(b.capacity, 3);
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(b[1].vertex, 7);
    EXPECT_EQ(b[1].flags, 2);
}

// A field that is reordered or widened shifts the byte offsets after it and fails here.
TEST(MeshRecords, ExchangedRecordsKeepTheirFieldOffsets)
{
    EXPECT_EQ(offsetof(MeshRenderVertex, normal), 12u);
    EXPECT_EQ(offsetof(MeshRenderVertex, u), 24u);
    EXPECT_EQ(offsetof(MeshRenderVertex, colour), 32u);
    EXPECT_EQ(offsetof(MeshRenderVertex, mask), 36u);
    EXPECT_EQ(offsetof(QUVPoint, vertex), 8u);
    EXPECT_EQ(offsetof(QUVPoint, flags), 12u);
    EXPECT_EQ(offsetof(DerivedVertex, pos), 8u);
    EXPECT_EQ(offsetof(QPoint, mask), 24u);
    EXPECT_EQ(offsetof(QPoint, flags), 40u);
}

// The first face repeats vertex 3 but has four different UV indices, and is a triangle; the second
// repeats only UV index 12 and stays a quad.
TEST(MeshRecords, TriangleIsDecidedByVertexIndicesAlone)
{
    QFace f{};
    f.SetQuad(1, 2, 3, 3, 10, 11, 12, 13);
    EXPECT_TRUE(f.IsTriangle());
    EXPECT_EQ(f.CornerCount(), 3);
    f.SetQuad(1, 2, 3, 4, 10, 11, 12, 12);
    EXPECT_FALSE(f.IsTriangle());
    EXPECT_EQ(f.flags, 1);
    EXPECT_EQ(f.leaf, nullptr);
}
