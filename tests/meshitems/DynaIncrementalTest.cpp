// A dab walks only what the brush touched and the buffers refill only what
// changed: the same script of strokes run with those paths on and off must
// leave the same mesh, field by field, and the same buffer bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "D3DTestUtil.h"
#include "SculptTestUtil.h"
#include "meshitems/CEditDyna.h"
#include "render/CD3DApplication.h"

namespace {

using namespace sculpt_test;

// An octahedron split n times and pushed onto the unit sphere, with a ripple
// so that the brushes meet uneven ground: a closed surface.
void MakeSphere(CEditDyna& item, int levels) {
  std::vector<CVec3> p = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<uint32_t> t = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
  for (int l = 0; l < levels; ++l) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
    auto middle = [&](uint32_t a, uint32_t b) {
      auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      CVec3 m = (p[a] + p[b]) * 0.5f;
      m = m / m.Length();
      p.push_back(m);
      return mid[key] = uint32_t(p.size() - 1);
    };
    std::vector<uint32_t> next;
    for (size_t i = 0; i < t.size(); i += 3) {
      uint32_t a = t[i], b = t[i + 1], c = t[i + 2];
      uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      for (uint32_t x : {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca}) next.push_back(x);
    }
    t.swap(next);
  }
  std::vector<MeshRenderVertex> v(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    const CVec3& q = p[i];
    v[i].pos = q * (1.0f + 0.03f * std::sin(9 * q.x) * std::sin(9 * q.y));
    v[i].u = 0.5f + 0.5f * q.x;
    v[i].v = 0.5f + 0.5f * q.y;
    v[i].colour = 0xFF808080u;
  }
  item.SetMeshData(t.data(), v.data(), int(v.size()), int(t.size() / 3), false);
}

// Everything a dab may change, field by field (padding and octree leaves
// aside), and the bytes of both render buffers.
struct Snapshot {
  std::vector<float> floats;
  std::vector<int32_t> ints;
  std::vector<uint8_t> vertexBytes;
  std::vector<uint8_t> indexBytes;
};

void ReadBuffers(CMeshChunk& b, Snapshot& s) {
  if (!b.vertexBuffer || !b.indexBuffer) return;
  void* p = nullptr;
  if (b.vertexBuffer->Lock(0, 0, &p, 0) == D3D_OK && p) {
    const size_t n = size_t(b.drawVertexCount) * b.GetVertexStride();
    s.vertexBytes.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
    b.vertexBuffer->Unlock();
  }
  if (b.indexBuffer->Lock(0, 0, &p, 0) == D3D_OK && p) {
    const size_t n = size_t(b.drawTriangleCount) * 3 * (b.use32BitIndices ? 4 : 2);
    s.indexBytes.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
    b.indexBuffer->Unlock();
  }
}

Snapshot Take(CEditDyna& item) {
  Snapshot s;
  DynaMesh& m = *item.GetDynaMesh();
  auto f3 = [&](const CVec3& v) { s.floats.insert(s.floats.end(), {v.x, v.y, v.z}); };
  s.ints.insert(s.ints.end(), {m.VertexCount(), m.FaceCount(), m.HalfEdgeCount(), m.m_UVPoints.count});
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    const DynaVertex& v = m.V(i);
    f3(v.pos), f3(v.normal), f3(v.normalAcc);
    s.floats.insert(s.floats.end(), {v.mask, v.weight});
    s.ints.insert(s.ints.end(), {int32_t(v.flags), v.he});
  }
  for (int32_t i = 0; i < m.FaceCount(); ++i) {
    const DynaTriangle& t = m.T(i);
    s.floats.push_back(t.queryDist);
    s.ints.insert(s.ints.end(), {int32_t(t.flags), t.first, t.uv[0], t.uv[1], t.uv[2]});
  }
  for (int32_t i = 0; i < m.HalfEdgeCount(); ++i) {
    const DynaHalfEdge& h = m.H(i);
    s.ints.insert(s.ints.end(), {h.origin, h.tri, h.next, h.twin, h.split});
  }
  for (int32_t i = 0; i < m.m_UVPoints.count; ++i) {
    s.floats.insert(s.floats.end(), {m.m_UVPoints[i].u, m.m_UVPoints[i].v});
    s.ints.push_back(m.m_UVPoints[i].vertex);
  }
  for (int32_t i = 0; i < m.m_Colours.count; ++i) s.ints.push_back(int32_t(m.m_Colours[i]));
  for (int i = 0; i < 6; ++i) s.floats.push_back(item.bounds[i]);
  ReadBuffers(item.m_Buffers, s);
  return s;
}

// Floats compared as bits: -0 and 0, or two NaNs, must match as stored.
std::vector<uint32_t> Bits(const std::vector<float>& f) {
  std::vector<uint32_t> out(f.size());
  if (!f.empty()) std::memcpy(out.data(), f.data(), f.size() * 4);
  return out;
}

struct Stroke {
  const char* tool;
  float y;
};

class DynaIncremental : public SculptFixture {
 protected:
  void SetUp() override {
    SculptFixture::SetUp();
    dev = d3dtest::Device();
    g_pDevice = dev;
    misc.OptionBytes()[OPT_AUTO_DIVIDE] = 1;
    CEditPure::ForcedFrameThreshold() = 1 << 30;
  }
  void TearDown() override {
    DynaMesh::IncrementalPaths() = true;
    CEditPure::ForcedFrameThreshold() = 12;
    g_pDevice = nullptr;
    SculptFixture::TearDown();
  }

  // Five strokes of ten dabs across the front of the shape; a snapshot after
  // each dab's frame.
  std::vector<Snapshot> Run(bool incremental, bool sphere) {
    DynaMesh::IncrementalPaths() = incremental;
    CEditDyna item;
    if (sphere)
      MakeSphere(item, 5);
    else
      MakeGrid(item, 40, [](float x, float y) { return 0.05f * std::sin(5 * x) * std::cos(4 * y); });
    item.DrawOverlay(&item);
    GetWarpCursor()->size = 0.15f;
    const Stroke strokes[] = {{"ADD", -0.3f}, {"CLAY", -0.1f}, {"SMOOTH", 0.0f}, {"INFLATE", 0.15f}, {"MASK", 0.1f},
                              {"ADD", 0.3f}};
    std::vector<Snapshot> out;
    listedDabs = 0;
    const float z = sphere ? -3.0f : -0.5f;
    for (const Stroke& s : strokes) {
      item.Dispatch("START:SetRayOrigin");
      item.Dispatch("SetRayOrigin:0,0,-5");
      item.Dispatch("END:SetRayOrigin");
      item.Dispatch(std::string("START:") + s.tool);
      for (int i = 0; i < 9; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%s:%g,%g,%g", s.tool, -0.4 + 0.1 * i, double(s.y), double(z));
        item.Dispatch(line);
        // Buffers lost with the device in the middle of a stroke come back whole.
        if (i == 4 && s.y == 0.0f) item.ReleaseRenderBuffers();
        item.DrawOverlay(&item);
        out.push_back(Take(item));
        listedDabs += item.GetDynaMesh()->FlagListsExact();
      }
      item.Dispatch(std::string("END:") + s.tool);
      listedDabs += item.GetDynaMesh()->FlagListsExact();
      item.DrawOverlay(&item);
      out.push_back(Take(item));
    }
    return out;
  }

  IDirect3DDevice9* dev = nullptr;
  int listedDabs = 0;  // dabs after which the lists were exact
};

TEST_F(DynaIncremental, AScriptGivesTheSameMeshAndBuffersWithTheListsOnAndOff) {
  for (bool sphere : {false, true}) {
    for (bool polish : {false, true}) {
      misc.OptionBytes()[OPT_AUTO_POLISH] = polish;
      const std::vector<Snapshot> whole = Run(false, sphere);
      EXPECT_EQ(listedDabs, 0);
      const std::vector<Snapshot> listed = Run(true, sphere);
      // The listed paths ran: only the first dab and the one that turns the
      // mask on look at the whole mesh.
      EXPECT_GE(listedDabs, int(listed.size()) - 2);
      ASSERT_EQ(whole.size(), listed.size());
      for (size_t k = 0; k < whole.size(); ++k) {
        SCOPED_TRACE("sphere " + std::to_string(sphere) + " polish " + std::to_string(polish) + " after dab " +
                     std::to_string(k));
        ASSERT_EQ(whole[k].ints, listed[k].ints);
        ASSERT_EQ(Bits(whole[k].floats), Bits(listed[k].floats));
        ASSERT_EQ(whole[k].vertexBytes, listed[k].vertexBytes);
        ASSERT_EQ(whole[k].indexBytes, listed[k].indexBytes);
      }
      // The script did sculpt and refine.
      EXPECT_NE(Bits(whole.front().floats), Bits(whole.back().floats));
      EXPECT_GT(whole.back().ints[1], whole.front().ints[1]);
      if (dev) EXPECT_FALSE(whole.back().vertexBytes.empty());
    }
  }
}

}  // namespace
