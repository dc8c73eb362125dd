// The triangle-mesh object: storage, building, normals, smoothing,
// displacement by a height texture and ray queries.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "app/CMaterial.h"
#include "app/CObjProperties.h"
#include "app/CTextureLibrary.h"
#include "meshitems/CTriMesh.h"
#include "tests/app/FakeTexture.h"

namespace {

// A texture held in memory: 4-byte pixels whose first byte is the height.
class PixelTexture : public FakeTexture {
 public:
  PixelTexture(UINT w, UINT h, std::vector<BYTE> heights) : FakeTexture(1), width(w), height(h) {
    pixels.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < heights.size(); ++i) pixels[i * 4] = heights[i];
  }
  HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* d) override {
    *d = D3DSURFACE_DESC{};
    d->Format = D3DFMT_A8R8G8B8;
    d->Width = width;
    d->Height = height;
    return S_OK;
  }
  HRESULT LockRect(UINT, D3DLOCKED_RECT* r, const RECT*, DWORD) override {
    if (failLock) return E_FAIL;
    r->pBits = pixels.data();
    r->Pitch = INT(width * 4);
    ++locks;
    return S_OK;
  }
  HRESULT UnlockRect(UINT) override {
    --locks;
    return S_OK;
  }

  UINT width, height;
  std::vector<BYTE> pixels;
  bool failLock = false;
  int locks = 0;
};

// Counts the hooks the algorithms call.
class HookedTriMesh : public CTriMesh {
 public:
  void OnDisplaced(int) override { ++displaced; }
  void OnSmoothed() override { ++smoothed; }
  int displaced = 0;
  int smoothed = 0;
};

void SetVertex(CTriMesh& m, int i, float x, float y, float z, float u = 0, float v = 0) {
  TriMeshVertex& p = m.GetVertices()[i];
  p.x = x, p.y = y, p.z = z;
  p.u = u, p.v = v;
}

// Vertices from a list of positions, then the triangles.
void Build(CTriMesh& m, const std::vector<CVec3>& points, const std::vector<TriMeshTriangle>& faces) {
  m.Allocate(int32_t(points.size()), int32_t(faces.size()) + 2);
  for (size_t i = 0; i < points.size(); ++i) SetVertex(m, int(i), points[i].x, points[i].y, points[i].z);
  m.vertexCount = int32_t(points.size());
  for (const TriMeshTriangle& f : faces) m.AddTriangle(f.a, f.b, f.c);
}

CVec3 Position(const CTriMesh& m, int i) {
  const TriMeshVertex& v = m.GetVertices()[i];
  return CVec3(v.x, v.y, v.z);
}
CVec3 Normal(const CTriMesh& m, int i) {
  const TriMeshVertex& v = m.GetVertices()[i];
  return CVec3(v.nx, v.ny, v.nz);
}

void ExpectNear(const CVec3& a, const CVec3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(TriMeshStorage, AllocateKeepsArraysOfTheSameCapacity) {
  CTriMesh m;
  EXPECT_EQ(m.GetVertices(), nullptr);
  EXPECT_TRUE(m.IsDirty());
  m.Allocate(4, 2);
  TriMeshVertex* vertices = m.GetVertices();
  TriMeshTriangle* triangles = m.GetTriangles();
  // A new vertex sits at the origin with an upward normal.
  for (int i = 0; i < 4; ++i) {
    ExpectNear(Position(m, i), CVec3(0, 0, 0));
    ExpectNear(Normal(m, i), CVec3(0, 1, 0));
  }
  m.vertexCount = 3;
  m.AddTriangle(0, 1, 2);
  m.Allocate(4, 2);
  EXPECT_EQ(m.GetVertices(), vertices);
  EXPECT_EQ(m.GetTriangles(), triangles);
  EXPECT_EQ(m.GetVertexCount(), 0);
  EXPECT_EQ(m.GetTriangleCount(), 0);
  m.Allocate(5, 2);
  EXPECT_EQ(m.GetVertexCapacity(), 5);
  EXPECT_EQ(m.GetTriangleCapacity(), 2);
}

TEST(TriMeshStorage, ClearEmptiesButKeepsStorageAndInvalidatesTheBuffers) {
  CTriMesh m;
  m.Allocate(3, 1);
  m.vertexCount = 3;
  m.AddTriangle(0, 1, 2);
  m.dirty = 0;
  m.chunk.valid = true;
  TriMeshVertex* vertices = m.GetVertices();
  m.Clear();
  EXPECT_EQ(m.GetVertexCount(), 0);
  EXPECT_EQ(m.GetTriangleCount(), 0);
  EXPECT_TRUE(m.IsDirty());
  EXPECT_FALSE(m.chunk.valid);
  EXPECT_EQ(m.GetVertices(), vertices);
}

TEST(TriMeshStorage, ACapacityBeyond32BitBytesFailsAsAllocationFailure) {
  CTriMesh m;
  EXPECT_THROW(m.Allocate(0x7FFFFFFF, 1), std::bad_alloc);
  EXPECT_THROW(m.Allocate(1, 0x40000000), std::bad_alloc);
}

TEST(TriMeshBuilding, QuadsAndCopies) {
  CTriMesh m;
  m.Allocate(4, 4);
  EXPECT_EQ(m.AddQuad(0, 1, 2, 3), 1);
  const TriMeshTriangle* t = m.GetTriangles();
  EXPECT_EQ((std::vector<int32_t>{t[0].a, t[0].b, t[0].c, t[1].a, t[1].b, t[1].c}),
            (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));

  for (int i = 0; i < 4; ++i) SetVertex(m, i, float(i), float(2 * i), 0, 0.25f * i, 0.5f);
  m.vertexCount = 4;
  CTriMesh copy;
  copy.dirty = 0;
  copy.CopyFrom(m);
  EXPECT_EQ(copy.GetVertexCount(), 4);
  EXPECT_EQ(copy.GetTriangleCount(), 2);
  EXPECT_EQ(copy.GetVertexCapacity(), 4);
  EXPECT_TRUE(copy.IsDirty());
  ExpectNear(Position(copy, 3), CVec3(3, 6, 0));
  EXPECT_FLOAT_EQ(copy.GetVertices()[2].u, 0.5f);
  EXPECT_EQ(copy.GetTriangles()[1].a, 3);
}

TEST(TriMeshBuilding, TriangleFacingAgainstTheDirection) {
  // Face normal of (0, 1, 2) as given: +z.
  struct Case {
    CVec3 direction;
    TriMeshTriangle stored;
  } cases[] = {
      {CVec3(0, 0, 1), {0, 2, 1}},
      {CVec3(0.2f, 0, 0.5f), {0, 2, 1}},
      {CVec3(0, 0, -1), {0, 1, 2}},
      {CVec3(1, 0, 0), {0, 1, 2}},  // perpendicular keeps the order
  };
  for (const Case& c : cases) {
    CTriMesh m;
    Build(m, {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)}, {});
    EXPECT_EQ(m.AddTriangleFacing(0, 1, 2, c.direction), 0);
    const TriMeshTriangle& t = m.GetTriangles()[0];
    EXPECT_EQ((std::vector<int32_t>{t.a, t.b, t.c}), (std::vector<int32_t>{c.stored.a, c.stored.b, c.stored.c}))
        << c.direction.x << "," << c.direction.z;
  }
}

TEST(TriMeshGeometry, TransformMovesPositionsAndSavedPositions) {
  CTriMesh m;
  Build(m, {CVec3(1, 2, 3)}, {});
  m.SaveShape();
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 10, 0, 0);
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, 2, 2, 2);
  m.dirty = 0;
  m.Transform(move, &scale);
  ExpectNear(Position(m, 0), CVec3(11, 2, 3));
  const TriMeshVertex& v = m.GetVertices()[0];
  ExpectNear(CVec3(v.sx, v.sy, v.sz), CVec3(11, 2, 3));
  // Normals take the normal matrix and are not renormalised.
  ExpectNear(Normal(m, 0), CVec3(0, 2, 0));
  ExpectNear(CVec3(v.snx, v.sny, v.snz), CVec3(0, 2, 0));
  EXPECT_TRUE(m.IsDirty());

  m.Transform(move, nullptr);
  ExpectNear(Position(m, 0), CVec3(21, 2, 3));
  ExpectNear(Normal(m, 0), CVec3(0, 2, 0));
  m.RestoreShape();
  ExpectNear(Position(m, 0), CVec3(21, 2, 3));  // saved positions moved too
}

TEST(TriMeshGeometry, ShapeSaveAndRestore) {
  CTriMesh empty;
  empty.SaveShape();  // no arrays yet: nothing happens
  empty.RestoreShape();

  CTriMesh m;
  Build(m, {CVec3(1, 2, 3)}, {});
  m.SaveShape();
  SetVertex(m, 0, 7, 8, 9);
  m.GetVertices()[0].nx = 1;
  m.RestoreShape();
  ExpectNear(Position(m, 0), CVec3(1, 2, 3));
  ExpectNear(Normal(m, 0), CVec3(0, 1, 0));
}

TEST(TriMeshGeometry, NormalsWeighAdjacentFacesAlikeWhateverTheirArea) {
  // A large triangle facing +z and a thin one facing +y share the edge 0-1.
  CTriMesh m;
  Build(m, {CVec3(0, 0, 0), CVec3(10, 0, 0), CVec3(0, 10, 0), CVec3(0, 0, 0.1f)}, {{0, 1, 2}, {0, 3, 1}});
  m.dirty = 0;
  m.ComputeNormals();
  const float h = std::sqrt(0.5f);
  ExpectNear(Normal(m, 0), CVec3(0, h, h));
  ExpectNear(Normal(m, 1), CVec3(0, h, h));
  ExpectNear(Normal(m, 2), CVec3(0, 0, 1));
  ExpectNear(Normal(m, 3), CVec3(0, 1, 0));
  EXPECT_TRUE(m.IsDirty());
}

TEST(TriMeshGeometry, ACollapsedTriangleHardlyCounts) {
  // Vertex 0 also belongs to a triangle whose corners coincide.
  CTriMesh m;
  Build(m, {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), CVec3(0, 0, 0), CVec3(0, 0, 0)},
        {{0, 1, 2}, {0, 3, 4}});
  m.ComputeNormals();
  ExpectNear(Normal(m, 0), CVec3(0, 0, 1));
  ExpectNear(Normal(m, 3), CVec3(0, 0, 0));
}

TEST(TriMeshGeometry, SmoothStepMovesEachCornerTowardsItsEdgeMidpoint) {
  CTriMesh m;
  Build(m, {CVec3(0, 0, 0), CVec3(2, 0, 0), CVec3(0, 2, 0)}, {{0, 1, 2}});
  m.SmoothStep(1);
  // All moves are taken from the positions before the pass.
  ExpectNear(Position(m, 0), CVec3(1, 1, 0));
  ExpectNear(Position(m, 1), CVec3(0, 1, 0));
  ExpectNear(Position(m, 2), CVec3(1, 0, 0));
  // The normal fields hold the last move.
  ExpectNear(Normal(m, 1), CVec3(-2, 1, 0));
}

TEST(TriMeshGeometry, SmoothingPassesFollowTheStrength) {
  const struct {
    float strength;
    int passes;
  } cases[] = {{0.35f, 3}, {2.5f, 10}, {0.05f, 1}, {1.0f, 10}, {0.005f, 0}, {-0.5f, 0}};
  const std::vector<CVec3> points = {CVec3(0, 0, 0), CVec3(2, 0, 0), CVec3(0, 2, 0), CVec3(2, 2, 1)};
  const std::vector<TriMeshTriangle> faces = {{0, 1, 2}, {3, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strength);
    HookedTriMesh m;
    Build(m, points, faces);
    CTriMesh expected;
    Build(expected, points, faces);
    for (int i = 0; i < c.passes; ++i) expected.SmoothStep(c.strength / float(c.passes));
    CObjProperties properties;
    properties.SetParam(1, c.strength);
    properties.spare2 = 77;
    m.SmoothFromProperties(properties);
    EXPECT_EQ(properties.spare2, c.passes);
    EXPECT_EQ(m.smoothed, c.passes);
    for (int i = 0; i < 4; ++i) ExpectNear(Position(m, i), Position(expected, i));
    if (c.passes > 0) {
      EXPECT_GT((Position(m, 0) - points[0]).Length(), 0.01f);
    }
  }
}

TEST(TriMeshGeometry, BoundsWidenAGivenBox) {
  CTriMesh m;
  Build(m, {CVec3(1, -2, 3), CVec3(-1, 5, 0)}, {});
  float box[6] = {0, 0, 0, 2, 2, 2};
  m.ExpandBounds(box);
  EXPECT_EQ((std::vector<float>(box, box + 6)), (std::vector<float>{-1, -2, 0, 2, 5, 3}));
}

// Heights of a 2 x 2 texture, row by row: 0, 255 / 51, 102.
class TriMeshDisplace : public ::testing::Test {
 protected:
  void SetUp() override { texture = new PixelTexture(2, 2, {0, 255, 51, 102}); }
  void TearDown() override { texture->Release(); }
  PixelTexture* texture = nullptr;
};

TEST_F(TriMeshDisplace, BilinearSamplesAlongTheNormal) {
  const struct {
    float u, v, scale, bias, moved;
  } cases[] = {
      {0.25f, 0.25f, 1, 0, 0.4f},     // mean of all four texels: (0 + 1 + 0.2 + 0.4) / 4
      {0, 0, 1, 0, 0},                // texel (0, 0)
      {0.5f, 0, 1, 0, 1},             // texel (0, 1)
      {1, 1, 2, -0.5f, -0.2f},        // only the last row and column: (0.4 - 0.5) x 2
      {0.75f, 1, 1, 0, 0.4f},         // x = 1.5: both columns clamp to the last
      {0.5f, 0.25f, 1, -0.5f, 0.2f},  // between rows: (1 + 0.4) / 2 - 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
    HookedTriMesh m;
    Build(m, {CVec3(1, 1, 1)}, {});
    m.GetVertices()[0].u = c.u;
    m.GetVertices()[0].v = c.v;
    TriMeshVertex& n = m.GetVertices()[0];
    n.nx = 0, n.ny = 0, n.nz = 1;
    m.DisplaceByTexture(c.scale, c.bias, texture);
    ExpectNear(Position(m, 0), CVec3(1, 1, 1 + c.moved));
    EXPECT_EQ(m.displaced, 1);
    EXPECT_EQ(texture->locks, 0);
  }
}

TEST_F(TriMeshDisplace, NothingWithoutATextureOrALock) {
  HookedTriMesh m;
  Build(m, {CVec3(1, 1, 1)}, {});
  m.DisplaceByTexture(1, 0.5f, nullptr);
  texture->failLock = true;
  m.DisplaceByTexture(1, 0.5f, texture);
  ExpectNear(Position(m, 0), CVec3(1, 1, 1));
  EXPECT_EQ(m.displaced, 0);
}

TEST_F(TriMeshDisplace, MaterialPassesDependOnTheMapName) {
  // A white texel: sample 1, so each pass moves (1 - 0.5) x amount / passes.
  CTextureLibrary& library = GetTextureLibrary();
  D3DXIMAGE_INFO info{};
  auto* white = new PixelTexture(1, 1, {255});
  const int realSlot = library.Register("maps/rock_height.bmp", white, info);
  auto* white2 = new PixelTexture(1, 1, {255});
  const int defaultSlot = library.Register("maps/default_height.bmp", white2, info);
  auto* white3 = new PixelTexture(1, 1, {255});
  const int markedSlot = library.Register("maps/default?.bmp", white3, info);
  const struct {
    int slot;
    float amount;
    int32_t passes;
    float moved;
  } cases[] = {
      {defaultSlot, 0.2f, 0, 0},     // the default map with no pass count: none
      {realSlot, 0.2f, 0, 0.1f},     // a real map: one pass
      {markedSlot, 0.2f, 0, 0.1f},   // "?" marks a real map
      {defaultSlot, 0.2f, 3, 0.1f},  // three passes of 0.2 / 3 whatever the name
      {realSlot, 0, 0, 0},           // no distance: no pass
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.passes);
    HookedTriMesh m;
    Build(m, {CVec3(0, 0, 0)}, {});
    m.dirty = 0;
    CObjProperties properties;
    properties.SetParam(0, c.amount);
    properties.spare1 = c.passes;
    CMaterial material;
    material.textureSlots[4] = c.slot;
    m.DisplaceFromMaterial(properties, material);
    ExpectNear(Position(m, 0), CVec3(0, c.moved, 0));
    EXPECT_EQ(m.displaced, c.passes > 0 ? c.passes : (c.moved != 0 ? 1 : 0));
    EXPECT_TRUE(m.IsDirty());
  }
}

// Two outward facing squares at z = 1 (facing +z) and z = -1 (facing -z),
// with texture coordinates across the wrap seam on the front.
class TriMeshRays : public ::testing::Test {
 protected:
  void SetUp() override {
    Build(m,
          {CVec3(-1, -1, 1), CVec3(1, -1, 1), CVec3(-1, 1, 1), CVec3(1, 1, 1), CVec3(-1, -1, -1), CVec3(1, -1, -1),
           CVec3(-1, 1, -1), CVec3(1, 1, -1)},
          {{0, 1, 2}, {3, 2, 1}, {4, 6, 5}, {7, 5, 6}});
    const float us[4] = {0.9f, 0.1f, 0.9f, 0.1f};
    for (int i = 0; i < 4; ++i) {
      m.GetVertices()[i].u = us[i];
      m.GetVertices()[i].v = float(i / 2);
      m.GetVertices()[4 + i].u = 0.3f + 0.1f * float(i % 2);
      m.GetVertices()[4 + i].v = 0.5f;
    }
  }
  CTriMesh m;
};

TEST_F(TriMeshRays, NearestHitIsInFrontOfTheOrigin) {
  const struct {
    CVec3 origin, dir;
    bool hit;
    float distance;
    CVec3 point;
  } cases[] = {
      {CVec3(0, 0, -0.5f), CVec3(0, 0, 1), true, 1.5f, CVec3(0, 0, 1)},    // inside: the back wall is behind
      {CVec3(0, 0, 0.5f), CVec3(0, 0, -1), true, 1.5f, CVec3(0, 0, -1)},
      {CVec3(0.5f, 0.5f, -3), CVec3(0, 0, 1), true, 2, CVec3(0.5f, 0.5f, -1)},
      {CVec3(0, 0, 5), CVec3(0, 0, 1), false, 0, CVec3()},                  // both walls behind
      {CVec3(3, 0, 0), CVec3(0, 0, 1), false, 0, CVec3()},                  // beside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.origin.z << " " << c.dir.z);
    CVec3 point(9, 9, 9);
    float distance = -1;
    EXPECT_EQ(m.RayNearestHit(SRay(c.origin, c.dir), &point, &distance), c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(distance, c.distance, 1e-5f);
    ExpectNear(point, c.point);
  }
}

TEST_F(TriMeshRays, NearestHitWithTextureCoordinatesSkipsBackFacesAndFixesTheSeam) {
  CVec3 point;
  CVec2 uv(9, 9);
  // From outside in front: the front square faces the ray. Its corners' u
  // run 0.9 and 0.1 across the seam: each 0.9 becomes -0.1.
  const struct {
    float x, y, u, v;
  } front[] = {
      {-0.5f, -0.5f, -0.05f, 0.25f},  // first triangle, corners 0.9, 0.1, 0.9
      {-0.5f, 0, -0.05f, 0.5f},
      {0.5f, 0.5f, 0.05f, 0.75f},  // second triangle, corners 0.1, 0.9, 0.1
  };
  for (const auto& c : front) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ASSERT_TRUE(m.RayNearestHitUV(SRay(CVec3(c.x, c.y, 3), CVec3(0, 0, -1)), &point, &uv));
    ExpectNear(point, CVec3(c.x, c.y, 1));
    EXPECT_NEAR(uv.x, c.u, 1e-5f);
    EXPECT_NEAR(uv.y, c.v, 1e-5f);
  }

  // From inside towards +z the front square turns its back: only the far
  // side's front face would count, and it lies behind.
  EXPECT_FALSE(m.RayNearestHitUV(SRay(CVec3(0, 0, 0), CVec3(0, 0, 1)), &point, &uv));
  // From below the back square faces the ray; no seam there.
  ASSERT_TRUE(m.RayNearestHitUV(SRay(CVec3(0.5f, 0, -3), CVec3(0, 0, 1)), &point, &uv));
  ExpectNear(point, CVec3(0.5f, 0, -1));
  EXPECT_NEAR(uv.x, 0.375f, 1e-5f);
  EXPECT_NEAR(uv.y, 0.5f, 1e-5f);
}

TEST_F(TriMeshRays, FarthestHitCountsOnlyHitsInFront) {
  float t = -1;
  EXPECT_TRUE(m.RayFarthestHit(SRay(CVec3(0, 0, -5), CVec3(0, 0, 1)), &t));
  EXPECT_NEAR(t, 6, 1e-5f);
  EXPECT_TRUE(m.RayFarthestHit(SRay(CVec3(0, 0, 0), CVec3(0, 0, 0.5f)), &t));
  EXPECT_NEAR(t, 2, 1e-5f);  // the parameter, not the distance
  EXPECT_FALSE(m.RayFarthestHit(SRay(CVec3(0, 0, 5), CVec3(0, 0, 1)), &t));
  EXPECT_EQ(t, 0);
}

TEST(TriMeshDrawing, NothingToFillWithoutTriangles) {
  CTriMesh m;
  Build(m, {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)}, {});
  EXPECT_FALSE(m.FillBuffers(nullptr));
  EXPECT_TRUE(m.IsDirty());
}
