// The union of two overlapping spheres of about a million triangles each,
// through the voxel merge (rasterise, fill, polygonise, quad item) and
// through OpenVDB (mesh to level set, CSG union, volume to mesh) at the same
// voxel size, in one run.
#include <benchmark/benchmark.h>

#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <memory>

#include "procedural/CEditSolid.h"
#include "tests/procedural/SolidTestSupport.h"

namespace {

constexpr float kVoxel = 0.01f;
// 1000 x 500 segments: 999,000 triangles a sphere.
constexpr int kSlices = 1000, kStacks = 500;

struct Inputs {
  std::unique_ptr<TriangleItem> a{MakeSphere(CVec3(0, 0, 0), 1.0f, kSlices, kStacks)};
  std::unique_ptr<TriangleItem> b{MakeSphere(CVec3(0.8f, 0.3f, 0.1f), 0.9f, kSlices, kStacks)};
};

Inputs& GetInputs() {
  static Inputs inputs;
  return inputs;
}

void BM_VoxelMergeUnion(benchmark::State& state) {
  CEditQuad::RegisterItemClasses();
  Inputs& in = GetInputs();
  SolidCellSize() = kVoxel;
  size_t faces = 0;
  for (auto _ : state) {
    std::unique_ptr<CEditItem> merged(VoxelMergeItems({in.a.get(), in.b.get()}));
    faces = merged ? (size_t)merged->GetTriangleCount() : 0;
    benchmark::DoNotOptimize(merged.get());
  }
  state.counters["triangles_in"] = (double)in.a->GetTriangleCount() * 2;
  state.counters["triangles_out"] = (double)faces;
}
BENCHMARK(BM_VoxelMergeUnion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The solid alone: rasterise and fill, polygonise, no quad item.
void BM_VoxelMergeSolidOnly(benchmark::State& state) {
  Inputs& in = GetInputs();
  SolidCellSize() = kVoxel;
  for (auto _ : state) {
    CEditSolid solid;
    solid.BuildFromItems({in.a.get(), in.b.get()});
    benchmark::DoNotOptimize(solid.GetTriangleCount());
  }
}
BENCHMARK(BM_VoxelMergeSolidOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// A long thin box (100 x 0.2 x 0.2) at the default cell size: twelve
// triangles that cover many cells each, so the time is the rasterising of
// their surface.
void BM_VoxelRasteriseLongThinBox(benchmark::State& state) {
  std::unique_ptr<TriangleItem> box(MakeBox(CVec3(-50, -0.1f, -0.1f), CVec3(50, 0.1f, 0.1f)));
  SolidCellSize() = 0.02f;
  size_t entries = 0;
  for (auto _ : state) {
    CEditSolid solid;
    solid.BuildFromItems({box.get()});
    entries = solid.GetSolid() ? solid.GetSolid()->entries.size() : 0;
    benchmark::DoNotOptimize(entries);
  }
  state.counters["surface_cells"] = (double)entries;
}
BENCHMARK(BM_VoxelRasteriseLongThinBox)->Unit(benchmark::kMillisecond)->Iterations(3);

openvdb::FloatGrid::Ptr LevelSet(TriangleItem& item, const openvdb::math::Transform& transform) {
  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  for (const CVec3& p : item.positions) points.emplace_back(p.x, p.y, p.z);  // world space
  for (size_t i = 0; i + 2 < item.triangles.size(); i += 3)
    triangles.emplace_back(item.triangles[i], item.triangles[i + 1], item.triangles[i + 2]);
  return openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(transform, points, triangles, 3.0f);
}

void BM_OpenVdbUnion(benchmark::State& state) {
  openvdb::initialize();
  Inputs& in = GetInputs();
  auto transform = openvdb::math::Transform::createLinearTransform(kVoxel);
  size_t faces = 0;
  for (auto _ : state) {
    openvdb::FloatGrid::Ptr a = LevelSet(*in.a, *transform);
    openvdb::FloatGrid::Ptr b = LevelSet(*in.b, *transform);
    openvdb::tools::csgUnion(*a, *b);
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*a, points, quads, 0.0);
    faces = quads.size() * 2;
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["triangles_out"] = (double)faces;
}
BENCHMARK(BM_OpenVdbUnion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
