// Curve chunks with damaged bytes: a read either fails with an archive or file
// exception or gives an object no larger than the bytes could describe.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "CurveTestUtil.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

struct Sample {
  const char* name;
  std::function<std::unique_ptr<CChunker>()> make;
  // Point and segment counts of what was read.
  std::function<size_t(CChunker&)> size;
};

std::unique_ptr<CEditBezier> BezierSample() {
  std::unique_ptr<CEditBezier> b(CEditBezier::CreateTestCurve());
  return b;
}

std::vector<Sample> Samples() {
  return {
      {"polyline", [] { return std::make_unique<CPolyLine>(MakeLine(ArcPoints({0, 0, 0}, 1, 0, 2, 9))); },
       [](CChunker& c) { return static_cast<size_t>(static_cast<CPolyLine&>(c).GetCount()); }},
      {"path", [] { return std::make_unique<CBezierPath>(BezierSample()->path); },
       [](CChunker& c) { return static_cast<size_t>(static_cast<CBezierPath&>(c).GetCount()); }},
      {"curve",
       [] {
         auto c = std::make_unique<CEditCurve>(MakeLine(ArcPoints({0, 0, 0}, 1, 0, 2, 6)), CVec3(0, 0, 1));
         return c;
       },
       [](CChunker& c) { return static_cast<size_t>(static_cast<CEditCurve&>(c).points.GetCount()); }},
      {"bezier", [] { return BezierSample(); },
       [](CChunker& c) { return static_cast<size_t>(static_cast<CEditBezier&>(c).path.GetCount()); }},
  };
}

TEST(DamagedChunks, ReadsFailCleanlyOrStayWithinTheBytes) {
  std::mt19937 random(20261217);
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    std::unique_ptr<CChunker> original = sample.make();
    const std::vector<BYTE> good = ChunkBytes(*original);
    int failures = 0, reads = 0;
    for (int round = 0; round < 1500; ++round) {
      std::vector<BYTE> bytes = good;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<BYTE>(random());
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
      std::unique_ptr<CChunker> target = sample.make();
      CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
      try {
        target->ReadChunk(&file);
        ++reads;
        // Every point takes 12 bytes and every segment 50.
        EXPECT_LE(sample.size(*target) * 12, bytes.size()) << "round " << round;
      } catch (const CException&) {
        ++failures;
      }
    }
    // Both outcomes occur: the damage is neither always fatal nor always harmless.
    EXPECT_GT(failures, 0);
    EXPECT_GT(reads, 0);
  }
}

}  // namespace
