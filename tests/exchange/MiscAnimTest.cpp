// Animation clips and frames: the clip table, showing a frame through
// "SetFrame", the scene's "Anim" words, and the bones' keyframes.
#include "curves/CBiped.h"
#include "panels/ButtonWidgets.h"
#include "tools/CToolTransform.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

D3DXMATRIX Move(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

void ExpectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

class MiscAnimTest : public MiscSceneFixture {
 protected:
  CEditBone* MakeBone(const CVec3& head, const CVec3& tail, int32_t parent = -1) {
    Stroke({head, tail});
    Send("!Misc:Create:Bone");
    auto* bone = dynamic_cast<CEditBone*>(scene.GetSelectedItem());
    if (bone && parent != -1) {
      bone->group.SetParentId(parent);
      misc.RebuildSceneTree();
    }
    return bone;
  }
};

TEST_F(MiscAnimTest, TheClipTableHasTwelveClipsOverFiftyNineFrames) {
  Send("!Scene:Anim:RebuildIK");
  const auto& clips = misc.GetClips();
  ASSERT_EQ(clips.size(), 12u);
  EXPECT_EQ(misc.GetTotalFrames(), 59);
  struct Row {
    size_t index;
    const char* name;
    int first, last, count;
    ClipMode mode;
  };
  const Row rows[] = {{0, "Walk", 0, 0, 12, ClipMode::Cycle},          {1, "Idle", 12, 14, 3, ClipMode::Interpolate},
                      {5, "Attack3B", 29, 32, 4, ClipMode::Interpolate}, {6, "Attack3C", 32, 36, 5, ClipMode::Interpolate},
                      {8, "Fall", 43, 48, 6, ClipMode::Interpolate},     {9, "Recover", 49, 49, 1, ClipMode::Interpolate},
                      {11, "Die", 55, 58, 4, ClipMode::Interpolate}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(clips[r.index]->name, r.name);
    EXPECT_EQ(clips[r.index]->first, r.first);
    EXPECT_EQ(clips[r.index]->last, r.last);
    EXPECT_EQ(clips[r.index]->count, r.count);
    EXPECT_EQ(clips[r.index]->mode, r.mode);
  }
  std::string name;
  EXPECT_TRUE(misc.FindClipAtFrame(29, &name));
  EXPECT_EQ(name, "Attack3A");
  EXPECT_FALSE(misc.FindClipAtFrame(11, &name));
  EXPECT_TRUE(misc.FindClipAtFrame(0, &name));
  EXPECT_EQ(name, "Walk");
}

TEST_F(MiscAnimTest, AFrameInsideAClipBlendsItsEndKeyframes) {
  CEditBone* root = MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
  CEditBone* child = MakeBone(CVec3(0, 1, 0), CVec3(0, 2, 0), root->GetId());
  Send("!Scene:Anim:RebuildIK");
  root->GetKeyframe(12) = Move(0, 0, 0);
  root->GetKeyframe(14) = Move(2, 0, 0);
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, 1.0f);
  child->GetKeyframe(12) = Move(0, 0, 0);
  child->GetKeyframe(14) = turn;
  Send("!Misc:SetFrame:13");
  EXPECT_EQ(misc.GetCurrentFrame(), 13);
  ExpectNear(root->GetKeyframe(13), Move(1, 0, 0), 1e-5f);
  // The child turns halfway about its head (0, 1, 0).
  D3DXMATRIX half;
  D3DXMatrixRotationZ(&half, 0.5f);
  ExpectNear(child->GetKeyframe(13), Move(0, -1, 0) * half * Move(0, 1, 0), 1e-5f);
  ExpectNear(root->worldMatrix, Move(1, 0, 0), 1e-5f);
  ExpectNear(child->worldMatrix, child->localMatrix * root->worldMatrix, 1e-5f);
  EXPECT_EQ(probe.Redraw(), 7u);
}

TEST_F(MiscAnimTest, AClipsEndFramesKeepTheirKeyframes) {
  CEditBone* root = MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
  Send("!Scene:Anim:RebuildIK");
  root->GetKeyframe(12) = Move(0, 3, 0);
  root->GetKeyframe(14) = Move(2, 0, 0);
  Send("!Misc:SetFrame:12");
  ExpectNear(root->GetKeyframe(12), Move(0, 3, 0), 0);
  ExpectNear(root->GetKeyframe(14), Move(2, 0, 0), 0);
  ExpectNear(root->worldMatrix, Move(0, 3, 0), 1e-6f);
}

TEST_F(MiscAnimTest, AWalkFramePosesItemsOfTheBipedsJointNames) {
  PlainItem* leg = Add(500, -1, "LegLT");
  misc.RebuildSceneTree();
  Send("!Scene:Anim:RebuildIK");
  Send("!Misc:SetFrame:5");
  const D3DXMATRIX atFive = leg->localMatrix;
  CBipedJoint* joint = GetBiped().FindJoint("LegLT");
  ASSERT_NE(joint, nullptr);
  ExpectNear(atFive, joint->PoseRotation(), 1e-6f);
  Send("!Misc:SetFrame:0");
  bool moved = false;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) moved = moved || std::fabs(atFive.m[r][c] - leg->localMatrix.m[r][c]) > 1e-4f;
  EXPECT_TRUE(moved);
}

TEST_F(MiscAnimTest, CloneMarkedCopiesTheMarkedKeyframeIntoTheCurrentOne) {
  CEditBone* root = MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
  Send("!Scene:Anim:RebuildIK");
  root->GetKeyframe(12) = Move(4, 0, 0);
  Send("!Misc:SetFrame:12");
  Send("!Scene:Anim:MarkFrame");
  EXPECT_EQ(misc.GetMarkedFrame(), 12);
  Send("!Misc:SetFrame:20");
  Send("!Scene:Anim:CloneMarked");
  ExpectNear(root->GetKeyframe(20), Move(4, 0, 0), 0);
}

TEST_F(MiscAnimTest, FramesOutOfRangeAreRefused) {
  CEditBone* root = MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
  Send("!Scene:Anim:RebuildIK");
  Send("!Misc:SetFrame:3");
  const size_t keyframes = root->keyframes.size();
  for (const char* line : {"!Misc:SetFrame:4096", "!Misc:SetFrame:2147483647", "!Misc:SetFrame:-1", "!Misc:SetFrame:x"})
    Send(line);
  EXPECT_EQ(misc.GetCurrentFrame(), 3);
  EXPECT_EQ(root->keyframes.size(), keyframes);
}

// A bone edited on a clip's first or last frame stores the pose there.
TEST_F(MiscAnimTest, ABoneEditedOnAClipsEndFrameRecordsItsKeyframe) {
  CEditBone* root = MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
  Send("!Scene:Anim:RebuildIK");
  Send("!Misc:SetFrame:13");
  root->keyframes.clear();
  root->MultiplyMatrix(Move(1, 0, 0), nullptr);
  EXPECT_TRUE(root->keyframes.empty());
  Send("!Misc:SetFrame:14");
  root->MultiplyMatrix(Move(1, 0, 0), nullptr);
  ASSERT_GE(root->keyframes.size(), 15u);
  ExpectNear(root->keyframes[14], root->localMatrix, 0);
}

// Two bones drawn, Posing on, the child turned on the first and the last
// frame of "Attack1" (15 and 18) with the lines a rotate drag sends; the
// frame buttons then show each pose again and the blend between them, also
// after the last turn is undone and after the model is saved and read back.
TEST_F(MiscAnimTest, APoseSetOnTwoFramesIsShownAgainAtEach) {
  GetRotateTool();
  misc.OptionBytes()[OPT_POSING] = 1;
  CEditBone* root = MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
  MakeBone(CVec3(0, 1, 0), CVec3(0, 2, 0), root->GetId());
  const int32_t childId = scene.GetSelectedItem()->GetId();
  auto child = [&] { return dynamic_cast<CEditBone*>(scene.FindItemById(childId)); };
  auto turn = [&](float angle) {
    Send("!UndoManager:SaveSelection:Rotation");
    Send("!Misc:SetTransformCentre:0,1,0");
    Send("!Misc:SetRotationAxis:0,0,1");
    Send("!?SelectedItem:Rotate:" + Num(angle));
  };
  auto angleAt = [&](int32_t frame) {
    CSFrameButton(frame).OnClick();
    const D3DXMATRIX& m = child()->localMatrix;
    return std::atan2(m._12, m._11);
  };
  CSFrameButton(15).OnClick();
  turn(0.5f);
  CSFrameButton(18).OnClick();
  turn(1.0f);
  turn(0.25f);  // a second drag, undone below
  EXPECT_NEAR(angleAt(18), 1.25f, 1e-4f);
  // Showing another frame poses the bones anew, a step of its own: the
  // drag is undone before.
  Send("!Misc:Edit:Undo");
  ASSERT_NE(child(), nullptr);
  EXPECT_NEAR(angleAt(18), 1.0f, 1e-4f) << "the undone drag only";
  EXPECT_NEAR(angleAt(15), 0.5f, 1e-4f) << "the other frame keeps its pose";
  EXPECT_NEAR(angleAt(16), 0.5f + 0.5f / 3, 1e-4f) << "a third of the way from 15 to 18";

  const std::string path = ::testing::TempDir() + "vorla_two_poses.vrl";
  ASSERT_TRUE(scene.WriteModelFile(path));
  scene.DeleteAllItems();
  ASSERT_TRUE(scene.ReadModelFile(path));
  std::remove(path.c_str());
  misc.RebuildSceneTree();
  ASSERT_NE(child(), nullptr);
  EXPECT_NEAR(angleAt(15), 0.5f, 1e-4f);
  EXPECT_NEAR(angleAt(18), 1.0f, 1e-4f);
  misc.OptionBytes()[OPT_POSING] = 0;
}

// Nothing sends "RebuildIK" in the running program: the clips are built
// when a skeleton is made or loaded and when the frames are first used, so
// that a bone posed on a clip's end frame keeps its keyframe.
enum class ClipTrigger { BoneMade, ModelWithBoneLoaded, FrameButtonClicked };

class ClipTableBuilt : public MiscAnimTest, public ::testing::WithParamInterface<ClipTrigger> {};

TEST_P(ClipTableBuilt, ByTheFlowThatNeedsIt) {
  ASSERT_TRUE(misc.GetClips().empty());
  switch (GetParam()) {
    case ClipTrigger::BoneMade:
      MakeBone(CVec3(0, 0, 0), CVec3(0, 1, 0));
      break;
    case ClipTrigger::ModelWithBoneLoaded: {
      auto* bone = new CEditBone();
      bone->group.SetId(7);
      scene.AppendItem(bone);
      const std::string path = ::testing::TempDir() + "vorla_clips_bone.vrl";
      ASSERT_TRUE(scene.WriteModelFile(path));
      scene.DeleteAllItems();
      ASSERT_TRUE(misc.GetClips().empty());
      ASSERT_TRUE(scene.ReadModelFile(path));
      std::remove(path.c_str());
      break;
    }
    case ClipTrigger::FrameButtonClicked:
      CSFrameButton(14).OnClick();
      EXPECT_EQ(misc.GetCurrentFrame(), 14);
      break;
  }
  ASSERT_EQ(misc.GetClips().size(), 12u);
  std::string name;
  EXPECT_TRUE(misc.FindClipAtFrame(14, &name));
  EXPECT_EQ(name, "Idle");
  // A bone posed on the clip's last frame now keeps the pose there.
  CEditBone* bone = MakeBone(CVec3(2, 0, 0), CVec3(2, 1, 0));
  ASSERT_NE(bone, nullptr);
  Send("!Misc:SetFrame:14");
  bone->MultiplyMatrix(Move(1, 0, 0), nullptr);
  ASSERT_GE(bone->keyframes.size(), 15u);
  ExpectNear(bone->keyframes[14], bone->localMatrix, 0);
}

INSTANTIATE_TEST_SUITE_P(Triggers, ClipTableBuilt,
                         ::testing::Values(ClipTrigger::BoneMade, ClipTrigger::ModelWithBoneLoaded,
                                           ClipTrigger::FrameButtonClicked));

}  // namespace
