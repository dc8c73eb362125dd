/*
 * Builds curve inputs for the tests and reads back what drawing left in the shared COverlayBatch.
 * The line and point views hold no geometry, only a start offset into that batch. SetUp empties
 * the batch so that the views' initial offset of zero fits.
 */
#include "CurveTestUtil.h"

#include <cmath>

#include "app/SceneServices.h"
#include "platform/mfc/CMemFile.h"
#include "render/COverlayBatch.h"

CPolyLine MakeLine(std::initializer_list<CVec3> points) { return MakeLine(std::vector<CVec3>(points)); }

CPolyLine MakeLine(const std::vector<CVec3>& points) {
  CPolyLine line;
  line.GetPoints() = points;
  return line;
}

std::vector<CVec3> ArcPoints(const CVec3& centre, float radius, double a0, double a1, int count) {
  std::vector<CVec3> out;
  for (int i = 0; i < count; ++i) {
    // Dividing by count - 1 puts points on both end angles, so count must be at least 2: from 0 to
    // 2 with 9 points the step is 0.25.
    const double a = a0 + (a1 - a0) * i / (count - 1);
    out.push_back(centre + CVec3(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), 0));
  }
  return out;
}

std::vector<BYTE> ChunkBytes(CChunker& chunk) {
  CMemFile file;
  chunk.WriteChunk(&file);
  return file.GetBytes();
}

void CurveServicesFixture::SetUp() {
  COverlayBatch::Clear();
  CurrentOverlayMatrix = nullptr;
}

void CurveServicesFixture::TearDown() {

  COverlayBatch::Clear();
}

// start counts vertices, not lines: with start 4 and 10 vertices in the batch, 3 lines are new.
size_t CurveServicesFixture::LineView::size() const { return (COverlayBatch::LineVertexCount() - start) / 2; }

CurveServicesFixture::Line CurveServicesFixture::LineView::operator[](size_t i) const {
  const OverlayVertex* v = COverlayBatch::LineVertices() + start + 2 * i;
  return {CVec3(v[0].x, v[0].y, v[0].z), CVec3(v[1].x, v[1].y, v[1].z), v[0].colour, v[1].colour};
}

// Moves the offset only; the batch keeps its vertices.
void CurveServicesFixture::LineView::clear() { start = COverlayBatch::LineVertexCount(); }

size_t CurveServicesFixture::PointView::size() const { return COverlayBatch::PointCount() - start; }

CurveServicesFixture::Point CurveServicesFixture::PointView::operator[](size_t i) const {
  const OverlayVertex& v = COverlayBatch::Points()[start + i];
  return {CVec3(v.x, v.y, v.z), v.colour};
}

void CurveServicesFixture::PointView::clear() { start = COverlayBatch::PointCount(); }
