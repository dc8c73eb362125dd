// Skin deformation: weights of a small mesh under a small skeleton, posed
// positions blended from the bones' world matrices, when the binding is kept
// and when it is rebuilt, and what happens outside a skeleton.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoneTestUtil.h"
#include "app/CObjProperties.h"
#include "curves/CBiped.h"
#include "curves/CEditSketch.h"
#include "curves/CSkinBinding.h"
#include "meshitems/CEditQuad.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;

class SkinTest : public BoneSceneFixture {
 protected:
  // Two bones up the y axis: A from 0 to 1 (radius 0.5), B from 1 to 2
  // (radius 1 at its head, 0.5 at its tail), B the child of A.
  void SetUp() override {
    BoneSceneFixture::SetUp();
    a = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 1, 0), 0.5f, 0.5f);
    b = AddBone(2, 1, CVec3(0, 1, 0), CVec3(0, 2, 0), 1.0f, 0.5f);
    owner = AddItem(new CEditSketch(), 3, 1);
    scene.UpdateHierarchyTransforms();
  }

  float Weight(const CSkinBinding& skin, size_t vertex, const CEditBone* bone) {
    for (const auto& w : skin.weights[vertex])
      if (w.first == bone) return w.second;
    return 0;
  }

  CEditBone* a = nullptr;
  CEditBone* b = nullptr;
  CEditItem* owner = nullptr;
};

// Positions with a 12-byte stride.
std::vector<float> Flat(const std::vector<CVec3>& points) {
  std::vector<float> out;
  for (const CVec3& p : points) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

CVec3 At(const std::vector<float>& f, size_t i) { return CVec3(f[3 * i], f[3 * i + 1], f[3 * i + 2]); }

// The rest positions of the test mesh: on A's axis; beside A; at the joint,
// inside both capsules; far outside every capsule.
std::vector<CVec3> RestPoints() {
  return {CVec3(0, 0.5f, 0), CVec3(0.25f, 0.5f, 0), CVec3(0.25f, 1, 0), CVec3(5, 5, 5)};
}

TEST_F(SkinTest, WeightsFollowTheBonesCapsules) {
  std::vector<float> pos = Flat(RestPoints());
  CSkinBinding skin;
  EXPECT_TRUE(skin.RefreshBones(owner, pos.data(), 4, 12));
  EXPECT_TRUE(skin.valid);
  ASSERT_EQ(skin.bones.size(), 2u);
  EXPECT_EQ(skin.bones[0], a);
  EXPECT_EQ(skin.bones[1], b);
  EXPECT_EQ(a->parentBone, nullptr);
  EXPECT_EQ(b->parentBone, a);
  ASSERT_EQ(skin.weights.size(), 4u);
  // On A's axis: g = 1, h = 1 for A; B at distance 0.5 of radius 1: h = 0.5.
  EXPECT_NEAR(Weight(skin, 0, a), 1 / 1.5f, 1e-6f);
  EXPECT_NEAR(Weight(skin, 0, b), 0.5f / 1.5f, 1e-6f);
  // Beside A: h = 0.5 for A; for B, d = sqrt(0.3125) within radius 1.
  EXPECT_NEAR(Weight(skin, 1, a), 0.548314f, 1e-5f);
  EXPECT_NEAR(Weight(skin, 1, b), 0.451686f, 1e-5f);
  // At the joint: A's tail radius 0.5 gives h = 0.5, B's head radius 1
  // gives g = 0.75, h = 0.84375.
  EXPECT_NEAR(Weight(skin, 2, a), 0.5f / 1.34375f, 1e-6f);
  EXPECT_NEAR(Weight(skin, 2, b), 0.84375f / 1.34375f, 1e-6f);
  // Outside every capsule: weight 1 to the nearest bone, B.
  ASSERT_EQ(skin.weights[3].size(), 1u);
  EXPECT_EQ(skin.weights[3][0].first, b);
  EXPECT_EQ(skin.weights[3][0].second, 1.0f);
}

TEST_F(SkinTest, PosedBonesMoveTheVerticesByTheirBlendedMatrices) {
  options[kOptPosing] = 1;
  std::vector<float> pos = Flat(RestPoints());
  CSkinBinding skin;
  skin.RefreshBones(owner, pos.data(), 4, 12);
  // In the rest pose nothing moves.
  skin.Deform(owner, pos.data(), 4, 12);
  for (size_t i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(At(pos, i), RestPoints()[i], 1e-6f);

  Pose(a, RotZ(kHalfPi));
  Pose(b, RotZ(kHalfPi));
  pos = Flat(RestPoints());
  EXPECT_FALSE(skin.RefreshBones(owner, pos.data(), 4, 12));
  skin.Deform(owner, pos.data(), 4, 12);
  // A turns everything a quarter about Z; B turns a quarter more about (0,1,0).
  EXPECT_VEC3_NEAR(At(pos, 0), CVec3(-2.0f / 3, 1.0f / 6, 0), 1e-5f);
  const float wa = 0.5f / 1.34375f, wb = 0.84375f / 1.34375f;
  EXPECT_VEC3_NEAR(At(pos, 2), CVec3(-wa - 1.25f * wb, 0.25f * wa, 0), 1e-5f);
  EXPECT_VEC3_NEAR(At(pos, 3), CVec3(-6, -4, 5), 1e-4f);
}

TEST_F(SkinTest, WithPosingOffPositionsStayButWeightsAreRefreshed) {
  Pose(a, RotZ(1));
  std::vector<float> pos = Flat(RestPoints());
  CSkinBinding skin;
  EXPECT_TRUE(skin.RefreshBones(owner, pos.data(), 4, 12));
  skin.Deform(owner, pos.data(), 4, 12);
  for (size_t i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(At(pos, i), RestPoints()[i], 0);
  EXPECT_EQ(skin.weights.size(), 4u);
}

TEST_F(SkinTest, WeightsAreKeptUntilTheBonesOrTheVertexCountChange) {
  std::vector<float> pos = Flat(RestPoints());
  CSkinBinding skin;
  EXPECT_TRUE(skin.RefreshBones(owner, pos.data(), 4, 12));
  const float before = Weight(skin, 1, a);
  // Moving a bone's curve keeps the binding.
  a->curves[0]->GetPolyLine()->GetPoints() = {CVec3(3, 0, 0), CVec3(3, 1, 0)};
  a->Rebuild(a, true);
  EXPECT_FALSE(skin.RefreshBones(owner, pos.data(), 4, 12));
  EXPECT_EQ(Weight(skin, 1, a), before);
  // A new vertex count rebinds.
  EXPECT_TRUE(skin.RefreshBones(owner, pos.data(), 3, 12));
  EXPECT_EQ(skin.weights.size(), 3u);
  // A bone added below the skeleton rebinds.
  EXPECT_FALSE(skin.RefreshBones(owner, pos.data(), 3, 12));
  CEditBone* c = AddBone(4, 2, CVec3(0, 2, 0), CVec3(0, 3, 0));
  EXPECT_TRUE(skin.RefreshBones(owner, pos.data(), 3, 12));
  ASSERT_EQ(skin.bones.size(), 3u);
  EXPECT_EQ(skin.bones[2], c);
  EXPECT_EQ(c->parentBone, b);
}

TEST_F(SkinTest, ItemsOutsideASkeletonAreNeverMoved) {
  options[kOptPosing] = 1;
  Pose(a, RotZ(kHalfPi));
  // Under a sketch, and at the top of the tree.
  CEditItem* group = AddItem(new CEditSketch(), 10, -1);
  CEditItem* underSketch = AddItem(new CEditSketch(), 11, 10);
  CEditItem* top = AddItem(new CEditSketch(), 12, -1);
  (void)group;
  for (CEditItem* item : {underSketch, top}) {
    std::vector<float> pos = Flat(RestPoints());
    CSkinBinding skin;
    skin.RefreshBones(item, pos.data(), 4, 12);
    EXPECT_TRUE(skin.bones.empty());
    ASSERT_EQ(skin.weights.size(), 4u);
    EXPECT_TRUE(skin.weights[0].empty());
    skin.Deform(item, pos.data(), 4, 12);
    for (size_t i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(At(pos, i), RestPoints()[i], 0);
  }
}

// Bones that are each other's parents, and a zero-length bone: the
// collection ends and every weight is finite.
TEST_F(SkinTest, DamagedSkeletonsGiveDefinedWeights) {
  CEditBone* x = AddBone(20, 21, CVec3(0, 0, 0), CVec3(0, 1, 0));
  CEditBone* y = AddBone(21, 20, CVec3(0, 1, 0), CVec3(0, 1, 0));
  CEditItem* mesh = AddItem(new CEditSketch(), 22, 21);
  scene.UpdateHierarchyTransforms();
  std::vector<float> pos = Flat(RestPoints());
  CSkinBinding skin;
  skin.RefreshBones(mesh, pos.data(), 4, 12);
  ASSERT_FALSE(skin.bones.empty());
  EXPECT_LE(skin.bones.size(), 2u);
  for (const auto& entry : skin.weights) {
    ASSERT_FALSE(entry.empty());
    float sum = 0;
    for (const auto& w : entry) {
      EXPECT_TRUE(std::isfinite(w.second));
      EXPECT_TRUE(w.first == x || w.first == y);
      sum += w.second;
    }
    EXPECT_NEAR(sum, 1, 1e-5f);
  }
}

// The mesh kernel's skinned-vertex refresh runs the binding on its derived
// vertices (32-byte records): the quad mesh item follows the posed bones.
TEST_F(SkinTest, SkinnedQuadMeshFollowsItsSkeleton) {
  options[kOptPosing] = 1;
  auto* quad = AddItem(new CEditQuad(), 30, 1);
  QuadMesh* mesh = quad->GetQuadMesh();
  const std::vector<CVec3> rest = RestPoints();
  for (const CVec3& p : rest) mesh->AddPoint(p);
  mesh->AddQuad(0, 1, 2, 3);
  quad->properties.flags |= OPF_SKINNED;
  Pose(a, RotZ(kHalfPi));
  mesh->UpdateSkinnedVertices(quad);
  ASSERT_GE(mesh->m_Derived.count, 4);
  // Everything is bound to A and B, which both turned a quarter about Z.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CVec3 p = rest[static_cast<size_t>(i)];
    EXPECT_VEC3_NEAR(mesh->m_Derived[i].pos, CVec3(-p.y, p.x, p.z), 1e-5f);
  }
  // The mesh's own points stay where they were.
  EXPECT_VEC3_NEAR(mesh->Vertex(2)->pos, rest[2], 0);
  // Clearing the flag drops the binding; the refresh then leaves the store.
  quad->properties.flags &= ~static_cast<DWORD>(OPF_SKINNED);
  mesh->UpdateSkinnedVertices(quad);
}

// A two-bone leg posed from the walk cycle: the same phase gives the same
// vertex positions, equal to the chain worked out by hand from the joints'
// angles.
TEST_F(SkinTest, WalkCyclePosesATwoBoneChainDeterministically) {
  options[kOptPosing] = 1;
  CEditBone* thigh = AddBone(40, -1, CVec3(0, 0, 0), CVec3(0, -1, 0), 0.2f, 0.2f);
  thigh->properties.name = "LegRT";
  CEditBone* shin = AddBone(41, 40, CVec3(0, -1, 0), CVec3(0, -2, 0), 0.2f, 0.2f);
  shin->properties.name = "LegRB";
  CEditItem* leg = AddItem(new CEditSketch(), 42, 40);
  scene.UpdateHierarchyTransforms();
  const std::vector<CVec3> rest = {CVec3(0, -2, 0), CVec3(0, -0.5f, 0)};
  CSkinBinding skin;
  std::vector<float> bind = Flat(rest);
  skin.RefreshBones(leg, bind.data(), 2, 12);

  auto poseAt = [&](float frame) {
    CBipedSkeleton& biped = GetBiped();
    biped.cycle->PoseAtFrame(frame);
    thigh->localMatrix = D3DXMATRIX();
    D3DXMatrixIdentity(&thigh->localMatrix);
    shin->localMatrix = thigh->localMatrix;
    scene.UpdateHierarchyTransforms();
    Pose(thigh, biped.FindJoint("LegRT")->PoseRotation());
    Pose(shin, biped.FindJoint("LegRB")->PoseRotation());
    std::vector<float> pos = Flat(rest);
    skin.Deform(leg, pos.data(), 2, 12);
    return pos;
  };
  for (float frame : {3.0f, 11.0f, 26.0f}) {
    const std::vector<float> first = poseAt(frame);
    poseAt(frame + 7);
    const std::vector<float> again = poseAt(frame);
    EXPECT_EQ(first, again) << frame;
    // Hand: about X, a point at -1 along the thigh goes to
    // (0, -cos a1, -sin a1); the shin adds its own turn a2 on top.
    const float a1 = GetBiped().FindJoint("LegRT")->relativeAngle;
    const float a2 = GetBiped().FindJoint("LegRB")->relativeAngle;
    EXPECT_GT(std::fabs(a1) + std::fabs(a2), 1e-3f);
    const CVec3 foot(0, -std::cos(a1) - std::cos(a1 + a2), -std::sin(a1) - std::sin(a1 + a2));
    SCOPED_TRACE(frame);
    EXPECT_VEC3_NEAR(At(first, 0), foot, 1e-5f);
    EXPECT_VEC3_NEAR(At(first, 1), CVec3(0, -0.5f * std::cos(a1), -0.5f * std::sin(a1)), 1e-5f);
  }
}

}  // namespace

// The weights of the bones bound to a vertex mix the bones' colours.
TEST_F(SkinTest, SkinWeightsBecomeColours) {
  auto* quad = AddItem(new CEditQuad(), 31, 1);
  QuadMesh* mesh = quad->GetQuadMesh();
  for (const CVec3& p : RestPoints()) mesh->AddPoint(p);
  mesh->AddQuad(0, 1, 2, 3);
  quad->properties.flags |= OPF_SKINNED;
  a->material.colours[0] = D3DXCOLOR(1, 0, 0, 1);  // red
  b->material.colours[0] = D3DXCOLOR(0, 0, 1, 1);  // blue
  mesh->UpdateSkinnedVertices(quad);  // binds the vertices to A and B
  ASSERT_NE(mesh->Skin(), nullptr);
  ASSERT_EQ(mesh->Skin()->weights.size(), 4u);
  mesh->Skin()->weights[0] = {{a, 0.5f}, {b, 0.5f}};
  mesh->Skin()->weights[1].clear();
  mesh->SkinWeightsToColours();
  EXPECT_EQ(mesh->m_Colours[0], 0xFF7F007Fu);
  EXPECT_EQ(mesh->m_Colours[1], 0xFF000000u);
  // Without the flag the binding goes.
  quad->properties.flags &= ~static_cast<DWORD>(OPF_SKINNED);
  mesh->UpdateSkinnedVertices(quad);
  EXPECT_EQ(mesh->Skin(), nullptr);
}
