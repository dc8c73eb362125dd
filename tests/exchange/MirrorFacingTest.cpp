// Mirrors of every item kind keep surfaces facing out: the whole-item mirror,
// the mirrored paste, the mirrored proxy baked back, and a proxy mirrored
// together with its target. The menu's mesh mirror is one undo step.
#include <cmath>

#include "panels/AppCommands.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

class MirrorFacingTest : public MiscSceneFixture {
 protected:
  // A unit box at x 1..2, as a polygon mesh or converted to an adaptive mesh.
  CEditItem* Box(bool adaptive) {
    CEditQuad* box = MakeBox(CVec3(1, 0, 0), CVec3(2, 1, 1), "Box");
    if (adaptive) Send("!Misc:Dyna:Convert");
    CEditItem* item = scene.GetSelectedItem();
    EXPECT_EQ(item->AsDyna() != nullptr, adaptive);
    (void)box;
    return item;
  }
  CEditItem* Last() { return scene.items.back(); }
};

struct MirrorCase {
  const char* name;
  bool adaptive;
  std::vector<const char*> lines;  // sent with the box selected
  float centreX;                   // of the last item afterwards
};

void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

class MirrorFacingCases : public MirrorFacingTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorFacingCases, TheResultFacesOutward) {
  const MirrorCase& c = GetParam();
  CEditItem* box = Box(c.adaptive);
  ASSERT_NEAR(SignedVolume(box), 1.0, 1e-4);
  for (const char* line : c.lines) Send(line);
  CEditItem* result = Last();
  EXPECT_EQ(result->AsDyna() != nullptr, c.adaptive);
  EXPECT_NEAR(Centre(result).x, c.centreX, 1e-4f);
  EXPECT_NEAR(SignedVolume(result), 1.0, 1e-4) << "inside out";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MirrorFacingCases,
    ::testing::Values(MirrorCase{"MeshMirrorX", false, {"!Misc:Mirror:X"}, -1.5f},
                      MirrorCase{"AdaptiveMirrorX", true, {"!Misc:Mirror:X"}, -1.5f},
                      MirrorCase{"AdaptiveMirrorY", true, {"!Misc:Mirror:Y"}, 1.5f},
                      MirrorCase{"AdaptiveMirrorZ", true, {"!Misc:Mirror:Z"}, 1.5f},
                      MirrorCase{"AdaptivePasteMirrored", true, {"!Misc:Edit:Copy", "!Misc:Edit:MirrorPaste"}, -1.5f},
                      MirrorCase{"AdaptiveUnproxyOfMirroredProxy",
                                 true,
                                 {"!Misc:Edit:ProxyDuplicateMirror", "!Misc:Edit:Unproxy"},
                                 -1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// The proxy draws its target through its matrix: mirrored together, it must
// land where the mirror puts it and keep facing out.
TEST_F(MirrorFacingTest, AProxyMirroredWithItsTargetLandsMirroredAndFacesOut) {
  CEditItem* box = Box(true);
  Send("!Misc:Edit:ProxyDuplicate");
  CEditProxy* proxy = scene.GetSelectedItem()->AsProxy();
  ASSERT_NE(proxy, nullptr);
  D3DXMatrixTranslation(&proxy->instanceMatrix, 0, 3, 5);
  ASSERT_NEAR(SignedVolume(proxy), 1.0, 1e-4);
  scene.AddToSelection(box);
  const bool flipped = proxy->TestFlag(kItemFlipped);
  Send("!Misc:Mirror:X");
  EXPECT_NEAR(Centre(box).x, -1.5f, 1e-4f);
  std::vector<uint32_t> idx(size_t(proxy->GetTriangleCount()) * 3);
  std::vector<MeshRenderVertex> v(size_t(proxy->GetVertexCount()));
  proxy->FillRenderMesh(proxy, idx.data(), v.data(), 0, 0, 0xFFFFFFFFu);
  CVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (const MeshRenderVertex& r : v) {
    lo = CVec3(std::min(lo.x, r.pos.x), std::min(lo.y, r.pos.y), std::min(lo.z, r.pos.z));
    hi = CVec3(std::max(hi.x, r.pos.x), std::max(hi.y, r.pos.y), std::max(hi.z, r.pos.z));
  }
  EXPECT_NEAR((lo.x + hi.x) / 2, -1.5f, 1e-4f);
  EXPECT_NEAR((lo.y + hi.y) / 2, 3.5f, 1e-4f);
  EXPECT_NEAR((lo.z + hi.z) / 2, 5.5f, 1e-4f);
  // Drawn with the culling of its flipped bit: same handedness, same bit.
  EXPECT_EQ(proxy->TestFlag(kItemFlipped), flipped);
  EXPECT_NEAR(SignedVolume(proxy), 1.0, 1e-4);
}

TEST_F(MirrorFacingTest, AProxyMirroredWithoutItsTargetTurnsItsCulling) {
  Box(false);
  Send("!Misc:Edit:ProxyDuplicate");
  CEditProxy* proxy = scene.GetSelectedItem()->AsProxy();
  ASSERT_NE(proxy, nullptr);
  const bool flipped = proxy->TestFlag(kItemFlipped);
  Send("!Misc:Mirror:X");
  EXPECT_EQ(proxy->instanceMatrix._11, -1.0f);
  EXPECT_NE(proxy->TestFlag(kItemFlipped), flipped);
}

// The menu's mesh mirror converts an adaptive mesh, mirrors and converts back:
// one Ctrl+Z takes all of it back.
TEST_F(MirrorFacingTest, TheMenuMeshMirrorOfAnAdaptiveMeshIsOneUndoStep) {
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  AppControl* mirror = commands.Find("MIRROR");
  ASSERT_NE(mirror, nullptr);
  Box(true);
  undo.Clear();
  const int before = undo.GetCount();
  const std::vector<uint8_t> bytes = SceneBytes();
  mirror->Execute();
  ASSERT_NE(SceneBytes(), bytes);
  EXPECT_NE(scene.GetSelectedItem()->AsDyna(), nullptr);
  EXPECT_EQ(undo.GetCount(), before + 1);
  Send("!Misc:Edit:Undo");
  EXPECT_EQ(SceneBytes(), bytes);
  EXPECT_EQ(undo.GetUndoText(), "Undo not Available");
}

}  // namespace
