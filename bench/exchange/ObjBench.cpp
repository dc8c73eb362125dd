// OBJ import of a file of a million triangles beside tinyobjloader on the
// same file, and OBJ export beside writing the same lines with plain stdio.
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/CMaterial.h"
#include "exchange/ObjReader.h"
#include "exchange/ObjWriter.h"
#include "meshitems/CEditQuad.h"

namespace {

constexpr int kSide = 708;  // 707 x 707 quads, two triangles each: 999698 triangles

// Writes the file on the first call and afterwards only returns its path, so the benchmarks share
// one input. Callers ask for the path before their timed loop to keep the writing out of the
// result.
const std::string& ObjPath() {
  static const std::string path = [] {
    std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vorla_bench_1m.obj";
    FILE* f = std::fopen(p.c_str(), "w");
    // Gives 708 x 708 = 501264 points, followed by as many UV points in the same order, so a face
    // can use one number for both.
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i)
        std::fprintf(f, "v %.5g %.5g %.5g\n", i * 0.01, j * 0.01, 0.1 * std::sin(i * 0.05) * std::cos(j * 0.07));
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) std::fprintf(f, "vt %.3g %.3g\n", double(i) / kSide, double(j) / kSide);
    for (int j = 0; j + 1 < kSide; ++j)
      for (int i = 0; i + 1 < kSide; ++i) {
        // OBJ counts from 1, hence the + 1. The first cell has a = 1, b = 2, c = 710 and d = 709,
        // written as the triangles 1-2-710 and 1-710-709.
        const int a = j * kSide + i + 1, b = a + 1, c = a + kSide + 1, d = a + kSide;
        std::fprintf(f, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a, a, c, c, d, d);
      }
    std::fclose(f);
    return p;
  }();
  return path;
}

// Opening and closing the file are timed as well, because tinyobjloader is given a path and does
// both itself. The containers are new in each iteration, so their growth and release count too.
void BM_ImportObjReader(benchmark::State& state) {
  const std::string& path = ObjPath();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "r");
    MeshArray<QPoint> points;
    UVPointStore uvs;
    MeshArray<QFace> faces;
    std::vector<ObjGroupRecord> groups;
    ReadObjFile(f, points, uvs, faces, groups);
    std::fclose(f);
    benchmark::DoNotOptimize(faces.GetSize());
  }
}
BENCHMARK(BM_ImportObjReader)->Unit(benchmark::kMillisecond);

void BM_ImportTinyObjLoader(benchmark::State& state) {
  const std::string& path = ObjPath();
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    // The last argument asks for triangulation; the file holds only triangles, so there is nothing
    // to split.
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, true);
    benchmark::DoNotOptimize(shapes.size());
  }
}
BENCHMARK(BM_ImportTinyObjLoader)->Unit(benchmark::kMillisecond);

// The whole import of a quad mesh item: reading and the item's rebuild.
void BM_ImportQuadItem(benchmark::State& state) {
  const std::string& path = ObjPath();
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "r");
    CEditQuad item;
    std::vector<ObjGroupRecord> groups;
    item.ImportObj(f, groups);
    std::fclose(f);
    benchmark::DoNotOptimize(item.GetQuadMesh()->m_Faces.GetSize());
  }
}
BENCHMARK(BM_ImportQuadItem)->Unit(benchmark::kMillisecond);

std::unique_ptr<CEditQuad> g_item;

// Imports the item on first use and keeps it for both export benchmarks. They call this before
// their loop, so the import is not timed.
CEditQuad& Item() {
  if (!g_item) {
    g_item = std::make_unique<CEditQuad>();
    FILE* f = std::fopen(ObjPath().c_str(), "r");
    std::vector<ObjGroupRecord> groups;
    g_item->ImportObj(f, groups);
    std::fclose(f);
  }
  return *g_item;
}

void BM_ExportWriteObj(benchmark::State& state) {
  CEditQuad& item = Item();
  const std::string out = ObjPath() + ".out.obj";
  for (auto _ : state) {
    ObjExportState s;
    s.obj = std::fopen(out.c_str(), "w");
    // The buffer has to be set before the first write and must outlive fclose, which still flushes
    // from it; it goes away only at the end of the iteration.
    std::vector<char> buffer(1 << 20);
    setvbuf(s.obj, buffer.data(), _IOFBF, buffer.size());
    item.WriteObj(s, false, "Mesh", item.material);
    std::fclose(s.obj);
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_ExportWriteObj)->Unit(benchmark::kMillisecond);

// The same lines written with fprintf and the C library's own number form.
void BM_ExportPlainStdio(benchmark::State& state) {
  CEditQuad& item = Item();
  const QuadMesh& m = *item.GetQuadMesh();
  const std::string out = ObjPath() + ".plain.obj";
  for (auto _ : state) {
    FILE* f = std::fopen(out.c_str(), "w");
    // The same 1 MB buffer as in the export above, so that buffering does not account for a
    // difference.
    std::vector<char> buffer(1 << 20);
    setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    std::fprintf(f, "o Mesh\nusemtl Mat0\n");
    // Z is negated here, v becomes 1 - v below, and the face corners are written last to first:
    // mirroring one axis turns the winding round, and the reversed order turns it back. The #
    // keeps trailing zeros, so 1 is written as 1.0000.
    for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) {
      const CVec3& p = m.m_Points[i].pos;
      std::fprintf(f, "v %#.5g %#.5g %#.5g\n", p.x, p.y, -p.z);
    }
    for (int32_t i = 0; i < m.m_UVPoints.count; ++i)
      std::fprintf(f, "vt %#.3g %#.3g\n", m.m_UVPoints[i].u, 1 - m.m_UVPoints[i].v);
    for (int32_t i = 0; i < m.m_Faces.GetSize(); ++i) {
      const QFace& q = m.m_Faces[i];
      // A triangle with corners 0, 1, 2 comes out as 3 2 1, counted from 1 and reversed.
      if (q.IsTriangle())
        std::fprintf(f, "f %d/%d %d/%d %d/%d\n", q.v[2] + 1, q.uv[2] + 1, q.v[1] + 1, q.uv[1] + 1, q.v[0] + 1,
                     q.uv[0] + 1);
      else
        std::fprintf(f, "f %d/%d %d/%d %d/%d %d/%d\n", q.v[3] + 1, q.uv[3] + 1, q.v[2] + 1, q.uv[2] + 1,
                     q.v[1] + 1, q.uv[1] + 1, q.v[0] + 1, q.uv[0] + 1);
    }
    std::fclose(f);
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_ExportPlainStdio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
