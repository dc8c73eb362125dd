/*
 * Exercises the Bezier path: sampling it to a polyline, editing it with rays and matrices,
 * picking, drawing its handles and storing it as a chunk. A path is a list of segments with four
 * points each, and neighbours store their common node twice, so many checks look at both copies.
 * Picks are pairs of segment and point index; the indices -1 and the segment count name virtual
 * handles beyond the two ends. Most tests start from the same pair of cubics, change one thing and
 * compare the points with values that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CurveTestUtil.h"
#include "curves/CBezierPath.h"
#include "foundation/Geometry.h"
#include "foundation/MatrixUtil.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

// Points p0 and p3 are the nodes, p1 and p2 the handles between them. The node kind belongs to the
// node at p0; the end node of a path has no segment to hold a kind.
BezierSegment Segment(BYTE node, BYTE kind, CVec3 p0, CVec3 p1, CVec3 p2, CVec3 p3) {
  BezierSegment s;
  s.nodeKind = node;
  s.segmentKind = kind;
  s.p[0] = p0;
  s.p[1] = p1;
  s.p[2] = p2;
  s.p[3] = p3;
  return s;
}

// Two cubic segments meeting at (3, 0, 0).
CBezierPath TwoCubics(BYTE middleKind = kNodeCorner) {
  // At the middle node the incoming handle is offset by (-1,1) and the outgoing one by (1,-2).
  // They differ in length and are not in line, so a smooth, symmetric or auto-smooth node has to
  // change something visible.
  CBezierPath path;
  path.segments = {Segment(kNodeCorner, kSegCubic, {0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}),
                   Segment(middleKind, kSegCubic, {3, 0, 0}, {4, -2, 0}, {5, -1, 0}, {6, 0, 0})};
  return path;
}

// A ray along +z through (x, y), which picks in the plane z = 0 where the test paths lie. The
// direction is given with length 2, so the tests don't hand over a unit vector.
SRay DownAt(float x, float y) { return SRay(CVec3(x, y, -10), CVec3(0, 0, 2)); }

TEST(BezierPathSampling, PointCountsPerSegmentKind) {
  struct Case {
    const char* name;
    std::vector<BezierSegment> segments;
    int count;
  };
  // The handles at (5,5,0) lie off the line and must not show up among its samples.
  const BezierSegment line = Segment(0, kSegLine, {0, 0, 0}, {5, 5, 0}, {5, 5, 0}, {1, 0, 0});
  const BezierSegment line2 = Segment(0, kSegLine, {1, 0, 0}, {5, 5, 0}, {5, 5, 0}, {1, 1, 0});
  for (const Case& c : {Case{"cubic", {TwoCubics().segments[0]}, 33},
                        Case{"quadratic", {Segment(0, kSegQuadratic, {0, 0, 0}, {1, 1, 0}, {}, {2, 0, 0})}, 33},
                        Case{"line", {line}, 2},
                        Case{"guarded_line", {Segment(0, kSegGuardedLine, {0, 0, 0}, {}, {}, {1, 0, 0})}, 4},
                        Case{"two_lines_share_their_node", {line, line2}, 3},
                        Case{"two_cubics", TwoCubics().segments, 65},
                        Case{"unknown_kind_adds_its_start_only", {Segment(0, 9, {0, 0, 0}, {}, {}, {1, 0, 0})}, 1}}) {
    SCOPED_TRACE(c.name);
    CBezierPath path;
    path.segments = c.segments;
    // The stale point has to vanish: sampling replaces the contents of the polyline and does not
    // append to them.
    CPolyLine polyline = MakeLine({{7, 7, 7}});
    path.ToPolyLine(polyline);
    EXPECT_EQ(polyline.GetCount(), c.count);
    EXPECT_EQ(polyline[0], c.segments[0].p[0]);
  }
}

// On this line of length 20 the guard points lie 1 in from each end, at x = 1 and x = 19. The
// stored handles (9,9,9) play no part.
TEST(BezierPathSampling, GuardPointsAndCubicSamples) {
  CBezierPath path;
  path.segments = {Segment(0, kSegGuardedLine, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {20, 0, 0})};
  CPolyLine line;
  path.ToPolyLine(line);
  EXPECT_VEC3_NEAR(line[1], CVec3(1, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(line[2], CVec3(19, 0, 0), 1e-5f);
  const BezierSegment cubic = Segment(0, kSegCubic, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});
  EXPECT_VEC3_NEAR(cubic.Evaluate(0.5f), CVec3(0.5f, 0.75f, 0), 1e-6f);
  // An unknown segment kind evaluates to the origin, whatever its points are.
  EXPECT_EQ(Segment(0, 7, {1, 1, 1}, {}, {}, {2, 2, 2}).Evaluate(0.5f), CVec3(0, 0, 0));
}

// The first ray creates a segment whose four points all coincide, so start and end are equally
// near to the next ray. The returned pick is the handle to drag next: (2,1) is the virtual handle
// behind the last of two segments, and (-1,2) the one in front of the path.
TEST(BezierPathEditing, AddingStartsAPathThenExtendsTheNearerEnd) {
  CBezierPath path;
  EXPECT_EQ(path.AddSegmentAtNearestEnd(SRay(CVec3(1, 2, -5), CVec3(0, 0, 2))), (SBezierPick{0, 3}));
  ASSERT_EQ(path.GetCount(), 1);
  for (const CVec3& p : path.segments[0].p) EXPECT_VEC3_NEAR(p, CVec3(1, 2, 0), 1e-6f);
  EXPECT_EQ(path.segments[0].nodeKind, kNodeSymmetric);
  EXPECT_EQ(path.segments[0].segmentKind, kSegCubic);

  // Equal distances extend the end.
  EXPECT_EQ(path.AddSegmentAtNearestEnd(DownAt(4, 2)), (SBezierPick{2, 1}));
  ASSERT_EQ(path.GetCount(), 2);
  EXPECT_VEC3_NEAR(path.segments[1].p[3], CVec3(4, 2, 0), 1e-6f);
  EXPECT_EQ(path.segments[1].p[0], path.segments[0].p[3]);

  // Now the start is nearer to a ray at x = 0: a segment is put in front.
  path.segments[0].p[1] = CVec3(1.5f, 3, 0);
  // The old start is (1,2) with its handle at (1.5,3). Mirroring gives 2 * (1,2) - (1.5,3) =
  // (0.5,1), so the curve runs smoothly through the old start. The former segment 0 is now segment
  // 1.
  EXPECT_EQ(path.AddSegmentAtNearestEnd(DownAt(0, 2)), (SBezierPick{-1, 2}));
  ASSERT_EQ(path.GetCount(), 3);
  EXPECT_VEC3_NEAR(path.segments[0].p[0], CVec3(0, 2, 0), 1e-6f);
  EXPECT_EQ(path.segments[0].p[3], path.segments[1].p[0]);
  // The old start's handle is mirrored through it.
  EXPECT_VEC3_NEAR(path.segments[0].p[2], CVec3(0.5f, 1, 0), 1e-6f);
}

// The returned pick (1,0) is the new node, the start of the second half. Both halves are marked
// smooth, including the first, whose start node was a corner before.
TEST(BezierPathEditing, SplittingACubicKeepsItsShape) {
  CBezierPath path = TwoCubics();
  const BezierSegment original = path.segments[0];
  const CVec3 middle = original.Evaluate(0.5f);
  EXPECT_EQ(path.SplitNearestSegment(DownAt(middle.x, middle.y)), (SBezierPick{1, 0}));
  ASSERT_EQ(path.GetCount(), 3);
  for (int i : {0, 1}) {
    EXPECT_EQ(path.segments[i].nodeKind, kNodeSmooth);
    EXPECT_EQ(path.segments[i].segmentKind, kSegCubic);
  }
  EXPECT_VEC3_NEAR(path.segments[1].p[0], middle, 1e-6f);
  // Each half covers half of the old parameter range: u = 0.3 is 0.15 on the original in the first
  // half and 0.65 in the second.
  for (float u : {0.0f, 0.3f, 0.7f, 1.0f}) {
    EXPECT_VEC3_NEAR(path.segments[0].Evaluate(u), original.Evaluate(u / 2), 1e-5f);
    EXPECT_VEC3_NEAR(path.segments[1].Evaluate(u), original.Evaluate(0.5f + u / 2), 1e-5f);
  }
  EXPECT_EQ(CBezierPath().SplitNearestSegment(DownAt(0, 0)), SBezierPick());
}

// Removing an inner node joins its two segments: the result keeps P0 and P1 of the first and P2
// and P3 of the second. The handles next to the removed node are lost.
TEST(BezierPathEditing, DeletingNodes) {
  CBezierPath path = TwoCubics();
  // The ray passes 0.1 beside the node, as the nearest node is taken and no exact hit is needed.
  path.DeleteNearestNode(DownAt(3, 0.1f));  // the shared middle node
  ASSERT_EQ(path.GetCount(), 1);
  EXPECT_EQ(path.segments[0].p[1], CVec3(1, 1, 0));
  EXPECT_EQ(path.segments[0].p[2], CVec3(5, -1, 0));
  EXPECT_EQ(path.segments[0].p[3], CVec3(6, 0, 0));

  path.DeleteNearestNode(DownAt(6, 0));  // the end node of a one-segment path
  EXPECT_EQ(path.GetCount(), 0);
  // Deleting from an empty path must be harmless, since the call above has just removed the last
  // segment.
  path.DeleteNearestNode(DownAt(6, 0));
  EXPECT_EQ(path.GetCount(), 0);

  // Deleting the start node drops the first segment, so the path now begins at the former middle
  // node.
  CBezierPath first = TwoCubics();
  first.DeleteNearestNode(DownAt(0, 0));
  ASSERT_EQ(first.GetCount(), 1);
  EXPECT_EQ(first.segments[0].p[0], CVec3(3, 0, 0));
}

// Setting a kind moves handles at once. For the symmetric node the incoming handle (2,1) is
// mirrored through (3,0), which gives (4,-1).
TEST(BezierPathEditing, NodeKindsReapplyTheirHandles) {
  CBezierPath first = TwoCubics();
  first.SetNodeKind(0, kNodeAutoSmooth);
  EXPECT_EQ(first.segments[0].nodeKind, kNodeAutoSmooth);
  EXPECT_EQ(first.segments[0].p[1], CVec3(1, 1, 0));  // node 0 has no incoming handle

  CBezierPath symmetric = TwoCubics();
  symmetric.SetNodeKind(1, kNodeSymmetric);
  EXPECT_VEC3_NEAR(symmetric.segments[1].p[1], CVec3(4, -1, 0), 1e-6f);

  CBezierPath smooth = TwoCubics();
  smooth.SetNodeKind(1, kNodeSmooth);
  // The outgoing handle keeps its length sqrt(5) and lines up with the incoming one.
  const float len = std::sqrt(5.0f);
  EXPECT_VEC3_NEAR(smooth.segments[1].p[1], CVec3(3 + len / std::sqrt(2.0f), -len / std::sqrt(2.0f), 0), 1e-5f);

  CBezierPath automatic = TwoCubics();
  automatic.SetNodeKind(1, kNodeAutoSmooth);
  // Handles along (previous node -> next node) = +x, each (3 + 3) / 6 = 1 long.
  EXPECT_VEC3_NEAR(automatic.segments[0].p[2], CVec3(2, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(automatic.segments[1].p[1], CVec3(4, 0, 0), 1e-6f);

  // Node 2 is the end of the path, where no segment starts, and -1 is no node at all. Both calls
  // must be ignored and leave the kind of node 1 alone.
  CBezierPath outside = TwoCubics();
  outside.SetNodeKind(2, kNodeAutoSmooth);
  outside.SetNodeKind(-1, kNodeAutoSmooth);
  EXPECT_EQ(outside.segments[1].nodeKind, kNodeCorner);
}

// MoveControlPoint takes a matrix, so a plain shift is wrapped in one.
D3DXMATRIX Move(float x, float y, float z) {
  D3DXMATRIX m;
  MatrixTranslation(&m, x, y, z);
  return m;
}

// Auto-smooth handles are computed from the neighbouring nodes, and one placed by hand no longer
// fits that rule. The handle goes from (4,0) to (4,1), and the other side becomes its mirror image
// through (3,0), which is (2,-1).
TEST(BezierPathEditing, MovingAnAutoSmoothHandleMakesTheNodeSymmetric) {
  CBezierPath path = TwoCubics();
  path.SetNodeKind(1, kNodeAutoSmooth);
  path.MoveControlPoint({1, 1}, Move(0, 1, 0));
  EXPECT_EQ(path.segments[1].nodeKind, kNodeSymmetric);
  EXPECT_VEC3_NEAR(path.segments[1].p[1], CVec3(4, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(path.segments[0].p[2], CVec3(2, -1, 0), 1e-6f);
}

// The picks (0,3) and (1,0) name the same node. Moving either must shift both stored copies and
// the two handles beside it by the same offset, so that the shape around the node is kept.
TEST(BezierPathEditing, MovingANodeCarriesItsHandlesAndTheSharedEnd) {
  CBezierPath path = TwoCubics();
  path.MoveControlPoint({0, 3}, Move(0, 2, 0));
  EXPECT_EQ(path.segments[0].p[3], CVec3(3, 2, 0));
  EXPECT_EQ(path.segments[0].p[2], CVec3(2, 3, 0));
  EXPECT_EQ(path.segments[1].p[0], CVec3(3, 2, 0));
  EXPECT_EQ(path.segments[1].p[1], CVec3(4, 0, 0));
  EXPECT_EQ(path.segments[1].p[2], CVec3(5, -1, 0));  // the far handle stays

  path.MoveControlPoint({1, 0}, Move(1, 0, 0));
  EXPECT_EQ(path.segments[0].p[3], CVec3(4, 2, 0));
  EXPECT_EQ(path.segments[0].p[2], CVec3(3, 3, 0));
}

TEST(BezierPathEditing, VirtualHandlesMoveTheRealHandleOnTheOtherSide) {
  CBezierPath path = TwoCubics();
  path.MoveControlPoint({-1, 2}, Move(0, -1, 0));
  // The virtual handle (-1, -1) moves to (-1, -2): the real one goes to (1, 2).
  EXPECT_VEC3_NEAR(path.segments[0].p[1], CVec3(1, 2, 0), 1e-6f);
  // The virtual handle behind the end is (5,-1) mirrored through (6,0), which is (7,1). Moved to
  // (8,1) and mirrored back, it puts the real handle at (4,-1).
  path.MoveControlPoint({2, 1}, Move(1, 0, 0));
  EXPECT_VEC3_NEAR(path.segments[1].p[2], CVec3(4, -1, 0), 1e-6f);
  // Picks outside the path change nothing.
  const CBezierPath before = path;
  path.MoveControlPoint({5, 0}, Move(1, 1, 1));
  path.MoveControlPoint({0, 4}, Move(1, 1, 1));
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(path.segments[i].p[j], before.segments[i].p[j]);
}

// A line offers only its ends; from (5,5) they are equally far, and the first one wins. A guarded
// line also offers P1 but not P2, so the ray at (6,6) falls back to P1 although P2 lies exactly
// there.
TEST(BezierPathPicking, OnlyThePointsOfEachKindCanBePicked) {
  CBezierPath path;
  path.segments = {Segment(0, kSegLine, {0, 0, 0}, {5, 5, 0}, {6, 6, 0}, {10, 0, 0})};
  EXPECT_EQ(path.PickControlPoint(DownAt(5, 5)), (SBezierPick{0, 0}));
  path.segments[0].segmentKind = kSegGuardedLine;
  EXPECT_EQ(path.PickControlPoint(DownAt(5, 5)), (SBezierPick{0, 1}));
  EXPECT_EQ(path.PickControlPoint(DownAt(6, 6)), (SBezierPick{0, 1}));
  path.segments[0].segmentKind = kSegCubic;
  EXPECT_EQ(path.PickControlPoint(DownAt(6, 6)), (SBezierPick{0, 2}));
  EXPECT_EQ(path.PickControlPoint(DownAt(9, 0)), (SBezierPick{0, 3}));
  EXPECT_EQ(CBezierPath().PickControlPoint(DownAt(0, 0)), (SBezierPick{-1, -1}));
}

// The target is a known point of the second cubic, so segment and parameter must come back as 1
// and 0.25. An empty path overwrites both results with -1 and 0, which keeps old values from being
// taken for a hit.
TEST(BezierPathPicking, NearestSegmentRefinesTheParameter) {
  CBezierPath path = TwoCubics();
  const CVec3 target = path.segments[1].Evaluate(0.25f);
  int segment = -1;
  float t = 0;
  path.NearestSegment(DownAt(target.x, target.y), segment, t);
  EXPECT_EQ(segment, 1);
  EXPECT_FLOAT_EQ(t, 0.25f);
  CBezierPath().NearestSegment(DownAt(0, 0), segment, t);
  EXPECT_EQ(segment, -1);
  EXPECT_EQ(t, 0.0f);
}

// Smooth keeps the length of the opposite handle and turns it away from the moved one: length 2
// and a move to (-1,0) give (2,0). If the moved handle sits on the node there is no direction, and
// the opposite one collapses onto the node. Symmetric mirrors the position; corner and auto-smooth
// leave it unchanged.
TEST(BezierPathHelpers, ConstrainHandleAndProjection) {
  struct Case {
    int kind;
    CVec3 moved, node, opposite, expected;
  };
  for (const Case& c : {Case{kNodeSmooth, {-1, 0, 0}, {0, 0, 0}, {0, 2, 0}, {2, 0, 0}},
                        Case{kNodeSmooth, {0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}},
                        Case{kNodeSymmetric, {-1, 3, 0}, {1, 1, 0}, {9, 9, 9}, {3, -1, 0}},
                        Case{kNodeCorner, {-1, 3, 0}, {1, 1, 0}, {9, 9, 9}, {9, 9, 9}},
                        Case{kNodeAutoSmooth, {-1, 3, 0}, {1, 1, 0}, {9, 9, 9}, {9, 9, 9}}}) {
    CVec3 opposite = c.opposite;
    ConstrainHandle(c.kind, c.moved, c.node, opposite);
    EXPECT_VEC3_NEAR(opposite, c.expected, 1e-6f);
  }
  // The ray is the vertical line x = 1, z = 1, so only the y of the point survives. After the call
  // its direction must have unit length.
  SRay ray(CVec3(1, 1, 1), CVec3(0, 3, 0));
  EXPECT_VEC3_NEAR(ProjectPointOnRay(ray, CVec3(5, 4, 2)), CVec3(1, 4, 1), 1e-6f);
  EXPECT_VEC3_NEAR(ray.dir, CVec3(0, 1, 0), 1e-6f);
}

// A one-segment path written by hand: symmetric node, cubic, (0,0,0),
// (1,0,0), (2,1,0), (3,0,0).
const std::vector<BYTE> kOneSegmentChunk = {
    0x02, 0x00, 0x01, 0x23, 0x01, 0x00, 0x00, 0x00,  // id 0x23010002, version 1
    0x4A, 0x00, 0x00, 0x00, 0x4A, 0x00, 0x00, 0x00,  // 74 bytes, no children
    0x01, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00,  // one segment; 52
    0x02, 0x03,                                      // node kind, segment kind
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // P0
    0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,        // P1
    0, 0, 0, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,     // P2
    0, 0, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0,        // P3
};

TEST(BezierPathChunk, WritesAndReadsTheDocumentedBytes) {
  CBezierPath path;
  path.segments = {Segment(kNodeSymmetric, kSegCubic, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0})};
  EXPECT_EQ(ChunkBytes(path), kOneSegmentChunk);

  std::vector<BYTE> bytes = kOneSegmentChunk;
  bytes[20] = 0x99;  // the 52 is skipped
  bytes[4] = 3;      // any version
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  // Starts with two segments so that the check for one proves that loading replaces the old path.
  CBezierPath back = TwoCubics();
  back.ReadChunk(&file);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.segments[0].nodeKind, kNodeSymmetric);
  EXPECT_EQ(back.segments[0].segmentKind, kSegCubic);
  EXPECT_EQ(back.segments[0].p[2], CVec3(2, 1, 0));
}

// Two segments would need 16 + 8 + 2 * 50 = 124 bytes, but the chunk states 74. The 60 bytes added
// make the file long enough for them, so only a check against the chunk's own size can refuse the
// count.
TEST(BezierPathChunk, ACountBeyondTheBodyIsRejectedBeforeReading) {
  for (BYTE count : {2, 0xFF}) {
    std::vector<BYTE> bytes = kOneSegmentChunk;
    bytes[16] = count;
    // With its high byte set as well, the count is 0xFF0000FF, which is negative when read as a
    // signed 32-bit number.
    bytes[19] = count == 0xFF ? 0xFF : 0;
    bytes.insert(bytes.end(), 60, 0);  // room a careless reader would take
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CBezierPath path = TwoCubics();
    EXPECT_THROW(path.ReadChunk(&file), CArchiveException);
    // The exception must leave the old two segments in place.
    EXPECT_EQ(path.GetCount(), 2);
  }
}

// Takes the recorded lines and points from the shared fixture under a suite name of its own.
class BezierPathDrawing : public CurveServicesFixture {};

// The argument of DrawHandles is the index of the node to highlight. Three nodes plus the two
// handles of the cubic make five points, and each handle line runs from its node to the handle.
TEST_F(BezierPathDrawing, HandlesAndNodesInTheirColours) {
  CBezierPath path = TwoCubics();
  path.segments[0].segmentKind = kSegLine;
  path.DrawHandles(1);
  // The line offers its node only; the cubic its two handle lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].a, CVec3(3, 0, 0));
  EXPECT_EQ(lines[0].b, CVec3(4, -2, 0));
  EXPECT_EQ(lines[1].a, CVec3(6, 0, 0));
  EXPECT_EQ(lines[1].colourA, 0xFFDDDDDDu);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0].colour, 0xFF888888u);  // node 0
  EXPECT_EQ(points[1].colour, 0xFFFF0000u);  // node 1, highlighted
  EXPECT_EQ(points[4].p, CVec3(6, 0, 0));
  EXPECT_EQ(points[4].colour, 0xFF888888u);

  // The recorded points add up over calls, so they are emptied before the second drawing. Node 2
  // is the end of the path and is drawn last.
  points.clear();
  path.DrawHandles(2);
  EXPECT_EQ(points.back().colour, 0xFFFF0000u);
}

}  // namespace
