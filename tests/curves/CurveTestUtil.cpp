#include "CurveTestUtil.h"

#include <cmath>

#include "app/SceneServices.h"
#include "platform/mfc/CMemFile.h"

CPolyLine MakeLine(std::initializer_list<CVec3> points) { return MakeLine(std::vector<CVec3>(points)); }

CPolyLine MakeLine(const std::vector<CVec3>& points) {
  CPolyLine line;
  line.GetPoints() = points;
  return line;
}

std::vector<CVec3> ArcPoints(const CVec3& centre, float radius, double a0, double a1, int count) {
  std::vector<CVec3> out;
  for (int i = 0; i < count; ++i) {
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
  auto& s = GetCurveServices();
  s = SCurveServices();
  GetSceneServices().addOverlayLine = [this](const CVec3& a, const CVec3& b, DWORD c) {
    lines.push_back({a, b, c, c});
    return static_cast<int>(lines.size() * 2);
  };
  s.addOverlayLineColours = [this](const CVec3& a, const CVec3& b, DWORD ca, DWORD cb) { lines.push_back({a, b, ca, cb}); };
  s.addOverlayPoint = [this](const CVec3& p, DWORD c) { points.push_back({p, c}); };
}

void CurveServicesFixture::TearDown() {
  GetCurveServices() = SCurveServices();
  GetSceneServices() = SSceneServices();
}
