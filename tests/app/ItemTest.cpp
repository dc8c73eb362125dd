// The item base: flags, names, copies, texture mapping, colours,
// conversions, the item bus commands, and the drawing rules.
#include <map>
#include <set>
#include <type_traits>

#include "FakeTexture.h"
#include "SceneTestItems.h"
#include "D3DTestUtil.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"
#include "app/CEditStub.h"
#include "render/CEffectManager.h"
#include "render/RenderSwitches.h"
#include "render/CLineBatch.h"
#include "render/SLighting.h"
#include "tools/CToolSelect.h"

namespace {

// This fixture adds nothing to SceneFixture. It gives the suite its name and is the base of the
// command and drawing fixtures further down.
class ItemTest : public SceneFixture {};

// Each class below gives every operation an item class must answer except
// one; leaving any of them out must keep the class abstract, so that a new
// item class cannot fall back on a silent default (and, say, be dropped on
// reload for want of a chunk id or refuse curves for want of a limit).
#define ITEM_OP_ChunkId DWORD ChunkId() const override { return kItemLathe; }
// The bodies are dummies, since none of these classes is ever created. The override keyword does
// the work: if CEditItem changes a signature, the macro stops compiling instead of quietly adding
// an unrelated method.
#define ITEM_OP_GetTypeName std::string GetTypeName() override { return "T"; }
#define ITEM_OP_GetIconIndex int GetIconIndex() override { return 1; }
#define ITEM_OP_GetCurveCount int GetCurveCount() override { return 0; }
#define ITEM_OP_GetMaxCurveCount int GetMaxCurveCount() override { return 0; }
#define ITEM_OP_GetEditTitle std::string GetEditTitle() override { return "T"; }
#define ITEM_OP_DrawOverlay void DrawOverlay(CEditItem*) override {}
#define ITEM_OP_RenderMesh void RenderMesh(CEditItem*) override {}
#define ITEM_OP_RenderEdges void RenderEdges() override {}
// Takes eight of the nine operation names and pastes each onto ITEM_OP_ to pull in its definition.
// Clone and Rebuild are always supplied, so the one operation left out is the single reason the
// class can stay abstract.
#define ITEM_WITH(name, a, b, c, d, e, f, g, h)          \
  class name : public CEditItem {                        \
   public:                                               \
    CEditItem* Clone() override { return nullptr; }      \
    void Rebuild(CEditItem*, bool) override {}           \
    ITEM_OP_##a ITEM_OP_##b ITEM_OP_##c ITEM_OP_##d      \
    ITEM_OP_##e ITEM_OP_##f ITEM_OP_##g ITEM_OP_##h      \
  };
// Each class is named after the operation its list omits. NoChunkId, for instance, lists the other
// eight and lacks ChunkId.
ITEM_WITH(NoChunkId, GetTypeName, GetIconIndex, GetCurveCount, GetMaxCurveCount, GetEditTitle, DrawOverlay,
          RenderMesh, RenderEdges)
ITEM_WITH(NoTypeName, ChunkId, GetIconIndex, GetCurveCount, GetMaxCurveCount, GetEditTitle, DrawOverlay,
          RenderMesh, RenderEdges)
ITEM_WITH(NoIconIndex, ChunkId, GetTypeName, GetCurveCount, GetMaxCurveCount, GetEditTitle, DrawOverlay,
          RenderMesh, RenderEdges)
ITEM_WITH(NoCurveCount, ChunkId, GetTypeName, GetIconIndex, GetMaxCurveCount, GetEditTitle, DrawOverlay,
          RenderMesh, RenderEdges)
ITEM_WITH(NoMaxCurveCount, ChunkId, GetTypeName, GetIconIndex, GetCurveCount, GetEditTitle, DrawOverlay,
          RenderMesh, RenderEdges)
ITEM_WITH(NoEditTitle, ChunkId, GetTypeName, GetIconIndex, GetCurveCount, GetMaxCurveCount, DrawOverlay,
          RenderMesh, RenderEdges)
ITEM_WITH(NoDrawOverlay, ChunkId, GetTypeName, GetIconIndex, GetCurveCount, GetMaxCurveCount, GetEditTitle,
          RenderMesh, RenderEdges)
ITEM_WITH(NoRenderMesh, ChunkId, GetTypeName, GetIconIndex, GetCurveCount, GetMaxCurveCount, GetEditTitle,
          DrawOverlay, RenderEdges)
ITEM_WITH(NoRenderEdges, ChunkId, GetTypeName, GetIconIndex, GetCurveCount, GetMaxCurveCount, GetEditTitle,
          DrawOverlay, RenderMesh)

TEST(ItemClassContract, EveryClassAnswersTheOperationsWithoutDefault) {
  // Abstractness is settled at compile time but reported here, so a failure names the class
  // concerned. If CEditItem gains another pure virtual method, it must be added to ITEM_WITH too;
  // otherwise all nine classes would be abstract for that reason and these checks would prove
  // nothing.
  EXPECT_TRUE(std::is_abstract_v<NoChunkId>);
  EXPECT_TRUE(std::is_abstract_v<NoTypeName>);
  EXPECT_TRUE(std::is_abstract_v<NoIconIndex>);
  EXPECT_TRUE(std::is_abstract_v<NoCurveCount>);
  EXPECT_TRUE(std::is_abstract_v<NoMaxCurveCount>);
  EXPECT_TRUE(std::is_abstract_v<NoEditTitle>);
  EXPECT_TRUE(std::is_abstract_v<NoDrawOverlay>);
  EXPECT_TRUE(std::is_abstract_v<NoRenderMesh>);
  EXPECT_TRUE(std::is_abstract_v<NoRenderEdges>);
  // The landed classes answer all of them.
  EXPECT_FALSE(std::is_abstract_v<CEditNode>);
  // Unlike the classes above, these are real item classes, so one missing override in any of them
  // turns its line false.
  EXPECT_FALSE(std::is_abstract_v<CEditProxy>);
  EXPECT_FALSE(std::is_abstract_v<CEditStub>);
}

TEST_F(ItemTest, NewItemDefaults) {
  BoxItem item;
  EXPECT_EQ(item.flags, 0u);
  // Minus one stands for no id here and for no parent on the next line.
  EXPECT_EQ(item.GetId(), -1);
  EXPECT_EQ(item.group.GetParentId(), -1);
  EXPECT_EQ(item.needsRebuild, 1);
  const CVec3 c = item.GetCentre();
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 0);
  // Empty bounds are stored inside out, with the minimum at +1e14 and the maximum at -1e14, so the
  // first point merged in by minimum and maximum replaces both. Entries 0 to 2 are the minimum and
  // 3 to 5 the maximum. The midpoint of such a box is still 0, which agrees with the centre
  // checked above.
  EXPECT_EQ(item.GetBounds()[0], 1e14f);
  EXPECT_EQ(item.GetBounds()[3], -1e14f);
  EXPECT_EQ(item.GetName(), "MiscEditItem");
  EXPECT_EQ(item.GetClassTag(), "BASECLAS");
}

// The distance is measured from the centre of the bounds to the ray, and t is how far along the
// ray the nearest point lies. In the second case the centre is (3, 0, 0) and the direction (0, 0,
// 10) becomes (0, 0, 1), so the nearest point is the origin, at t 5 and distance 3. With a zero
// direction t is 0, and the distance is simply that from ray origin to centre.
TEST_F(ItemTest, PickDistanceUsesTheBoundsCentre) {
  struct Case {
    CVec3 minimum, maximum, origin, dir;
    float distance, t;
  };
  const Case cases[] = {
      {{-1, -1, -1}, {1, 1, 1}, {0, 0, -5}, {0, 0, 1}, 0, 5},
      {{2, 0, 0}, {4, 0, 0}, {0, 0, -5}, {0, 0, 10}, 3, 5},  // direction normalised first
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, 0},    // a zero direction stays zero
  };
  for (const Case& c : cases) {
    // A fresh item for each case keeps bounds from one row out of the next.
    BoxItem item;
    item.SetBounds(c.minimum, c.maximum);
    float distance, t;
    item.PickDistance(SRay(c.origin, c.dir), distance, t);
    EXPECT_FLOAT_EQ(distance, c.distance);
    EXPECT_FLOAT_EQ(t, c.t);
  }
}

TEST_F(ItemTest, SetLayerKeepsOtherBits) {
  BoxItem item;
  item.flags = 0xFF00FFFFu;
  // The layer occupies bits 16 to 23 of the flags, and a larger number loses its upper bits: 300
  // is 0x12C, so 0x2C, or 44, is stored. The bits on both sides start out set, so any spill or
  // over-wide clearing would show in the next checks.
  item.SetLayer(300);
  EXPECT_EQ(item.GetLayer(), 44);
  EXPECT_EQ(item.flags, 0xFF2CFFFFu);
  EXPECT_TRUE(item.TestFlag(0x10));
  // SetFlag accepts a mask of several bits. Here it clears the top eight together and leaves the
  // layer below them alone.
  item.SetFlag(0xFF000000u, false);
  EXPECT_EQ(item.flags, 0x002CFFFFu);
}

TEST_F(ItemTest, DisplayNames) {
  BoxItem item;
  item.properties.name = "Vase";
  EXPECT_EQ(item.GetDisplayName(), "Vase");
  // The count suffix appears once proxyCount is raised; with the initial 0 the name stands alone.
  item.proxyCount = 3;
  EXPECT_EQ(item.GetDisplayName(), "Vase [x3]");
  // The caller owns the new proxy. It is declared after the item, so it is destroyed before the
  // item it was made from. Its label uses the item's plain name and leaves out the [x3] suffix.
  std::unique_ptr<CEditItem> proxy(item.CreateProxy());
  EXPECT_EQ(proxy->GetDisplayName(), "& Vase");
}

// The source fields are given values that differ from those of a new item, so a field the copy
// forgets shows up as a default.
TEST_F(ItemTest, CopyFromCopiesEverythingButWorldAndProxyCount) {
  BoxItem source;
  source.group.SetId(4);
  source.group.SetParentId(2);
  source.properties.name = "S";
  source.properties.materialName = "M";
  source.properties.SetParam(7, 0.25f);
  source.material.textureSlots[3] = 17;
  source.SetBounds(CVec3(1, 2, 3), CVec3(4, 5, 6));
  // A new item starts with 1 here, so the 0 found in the copy must have come from the source.
  source.needsRebuild = 0;
  source.flags = 0x81;
  source.proxyCount = 5;
  D3DXMatrixTranslation(&source.localMatrix, 1, 2, 3);
  // This differs from both the local matrix and the copy's own world matrix, so copying it by
  // mistake would make the inequality below fail.
  D3DXMatrixTranslation(&source.worldMatrix, 7, 7, 7);
  BoxItem copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.GetId(), 4);
  EXPECT_EQ(copy.group.GetParentId(), 2);
  EXPECT_EQ(copy.properties.name, "S");
  EXPECT_EQ(copy.properties.materialName, "M");
  EXPECT_EQ(copy.properties.GetParam(7), 0.25f);
  EXPECT_EQ(copy.material.textureSlots[3], 17);
  EXPECT_EQ(copy.GetBounds()[5], 6);
  EXPECT_EQ(copy.needsRebuild, 0);
  EXPECT_EQ(copy.flags, 0x81u);
  EXPECT_EQ(copy.localMatrix, source.localMatrix);
  EXPECT_NE(copy.worldMatrix, source.worldMatrix);
  EXPECT_EQ(copy.proxyCount, 0);

  copy.properties.name = "Own";
  // Copying an item onto itself must leave its contents intact; an implementation that clears the
  // target first would lose the name here.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.properties.name, "Own");
}

// CopyPropertiesFrom moves the look and shape settings but not the identity: the target keeps its
// own name and stays without an id.
TEST_F(ItemTest, CopyPropertiesLeavesNamesAndIds) {
  BoxItem source, target;
  source.properties.name = "S";
  source.group.SetId(3);
  source.properties.resolution = 64;
  source.properties.flags = 0x404;
  source.properties.SetParam(30, 2);
  source.material.SetColour(1, 0.5f, 0.5f, 0.5f, 1);
  target.properties.name = "T";
  target.CopyPropertiesFrom(source);
  EXPECT_EQ(target.properties.name, "T");
  EXPECT_EQ(target.GetId(), -1);
  EXPECT_EQ(target.properties.resolution, 64);
  EXPECT_EQ(target.properties.flags, 0x404u);
  EXPECT_EQ(target.properties.GetParam(30), 2);
  EXPECT_EQ(target.material.colours[1].r, 0.5f);
}

// Parameter 29 is a rotation in whole turns, 30 and 31 scale u and v, and all of it works about
// the point (0.5, 0.5). For the quarter turn, (1, 0.5) lies (0.5, 0) from the centre, turns to (0,
// 0.5) and ends at (0.5, 1). For u scale 2 the offset 0.5 doubles to 1, giving 1.5; the result is
// not wrapped back into 0 to 1.
TEST_F(ItemTest, TextureMapping) {
  struct Case {
    float p29, p30, p31;
    DWORD flags;
    float u, v, expectU, expectV;
  };
  const Case cases[] = {
      {0, 1, 1, 0, 0.2f, 0.7f, 0.2f, 0.7f},            // identity
      {0.25f, 1, 1, 0, 1, 0.5f, 0.5f, 1},              // a quarter turn about the centre
      {0, 2, 1, 0, 1, 0.5f, 1.5f, 0.5f},               // u scale
      {0, 1, 1, OPF_TEX_FLIP_U, 1, 0.5f, 0, 0.5f},     // mirrored in u
      {0, 1, 1, OPF_TEX_FLIP_V, 0.5f, 0, 0.5f, 1},     // mirrored in v
  };
  for (const Case& c : cases) {
    BoxItem item;
    item.properties.SetParam(29, c.p29);
    item.properties.SetParam(30, c.p30);
    item.properties.SetParam(31, c.p31);
    item.properties.flags = c.flags;
    float u, v;
    // MakeTextureMapping returns a callable built from the item's current parameters; it takes the
    // input pair and writes the mapped pair into its last two arguments.
    item.MakeTextureMapping()(c.u, c.v, u, v);
    EXPECT_NEAR(u, c.expectU, 1e-6) << c.p29 << " " << c.flags;
    EXPECT_NEAR(v, c.expectV, 1e-6) << c.p29 << " " << c.flags;
  }
  // Parameters 27 and 28 shift u and v. The scale and rotation are left at their defaults, which
  // change nothing, so the results are plain sums: 0.5 + 0.25 and 0.5 - 0.5.
  BoxItem offset;
  offset.properties.SetParam(27, 0.25f);
  offset.properties.SetParam(28, -0.5f);
  float u, v;
  offset.MakeTextureMapping()(0.5f, 0.5f, u, v);
  EXPECT_FLOAT_EQ(u, 0.75f);
  EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(ItemTest, PackedColour) {
  struct Case {
    float r, g, b;
    DWORD packed;
  };
  // Each channel is clamped to 0 to 1, multiplied by 255 and cut off, not rounded: 0.5 gives 127.5
  // and so 0x7F, 0.25 gives 63.75 and so 0x3F, and 0.999 gives 254.7 and so 0xFE. The value 2 is
  // held at 0xFF and -1 at 0. The alpha byte is 0xFF even though the material's alpha is 0.3.
  const Case cases[] = {{1, 0, 0, 0xFFFF0000}, {0.5f, 0.25f, 2.0f, 0xFF7F3FFF}, {-1, 0.999f, 0, 0xFF00FE00}};
  for (const Case& c : cases) {
    BoxItem item;
    item.material.SetColour(0, c.r, c.g, c.b, 0.3f);
    EXPECT_EQ(item.GetColourArgb(), c.packed);
  }
  BoxItem item;
  item.material.SetColour(0, 0, 0, 0, 0.3f);
  // Alpha is ignored in this direction as well: the packed value carries 0 there, yet the material
  // keeps its 0.3. The byte 0x80 is 128, hence 128/255 for green.
  item.SetColourArgb(0x00FF8000);
  EXPECT_FLOAT_EQ(item.material.colours[0].r, 1);
  EXPECT_FLOAT_EQ(item.material.colours[0].g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(item.material.colours[0].b, 0);
  EXPECT_FLOAT_EQ(item.material.colours[0].a, 0.3f);
}

// The item's colour 0 moves into the vertices of the new mesh, and the mesh's own colour becomes
// white. If the mesh kept the red as well, the colour would be applied twice.
TEST_F(ItemTest, ConversionBakesColourAndStartsWhite) {
  BoxItem source;
  source.triangles = 1;
  source.vertices = 3;
  source.group.SetId(8);
  source.material.SetColour(0, 1, 0, 0, 1);
  source.material.textureSlots[4] = 33;
  source.needsRebuild = 0;
  // The caller owns the converted item, and the cast confirms that the registered mesh class was
  // the one created.
  std::unique_ptr<CEditItem> converted(source.ConvertToQuadMesh());
  auto* mesh = dynamic_cast<MeshSinkItem*>(converted.get());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->positions.size(), 3u);
  EXPECT_EQ(mesh->positions[2].z, 6);
  EXPECT_EQ(mesh->firstColour, 0xFFFF0000u);
  EXPECT_EQ(mesh->GetColourArgb(), 0xFFFFFFFFu);
  EXPECT_EQ(mesh->GetId(), 8);
  EXPECT_EQ(mesh->rebuilds, 1);
  // The source was marked as up to date before the call; conversion leaves it marked for a
  // rebuild.
  EXPECT_EQ(source.needsRebuild, 1);
}

TEST_F(ItemTest, ConversionNeedsThreeVerticesAndATriangle) {
  // The pairs are triangles and vertices. They cover no geometry at all, a triangle with one
  // vertex too few, and enough vertices without a triangle.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {0, 3}};
  for (auto [triangles, vertices] : cases) {
    BoxItem source;
    source.triangles = triangles;
    source.vertices = vertices;
    EXPECT_EQ(source.ConvertToQuadMesh(), nullptr);
  }
  BoxItem unregistered;
  unregistered.triangles = 1;
  unregistered.vertices = 3;
  // Registering a null creator takes the class away. The geometry is sufficient this time, so the
  // null result comes from the missing class alone.
  RegisterItemClass(kItemDyna, nullptr);
  EXPECT_EQ(unregistered.ConvertToDynaMesh(), nullptr);
}

// An item whose material name names another item draws with that item's
// material; its own stays as it was. (The OBJ export of it is tested with
// the export.)
TEST_F(ItemTest, ExportCarriesTheEffectiveMaterial) {
  // Both items go into the scene, since that is where the material name is matched against item
  // names. The test does not delete them itself.
  auto* owned = new BoxItem();
  auto* styled = new BoxItem();
  scene.AppendItem(owned);
  scene.AppendItem(styled);
  BoxItem& item = *owned;
  BoxItem& styleSource = *styled;
  item.properties.name = "Box1";
  styleSource.properties.name = "Style";
  item.triangles = 1;
  item.vertices = 3;
  item.material.textureSlots[0] = 3;
  styleSource.material.textureSlots[0] = 9;
  styleSource.material.SetColour(1, 0.25f, 0.5f, 0.75f, 1);
  EXPECT_EQ(item.GetEffectiveMaterial(), &item.material) << "no material name: its own";
  item.properties.materialName = "Box1";
  EXPECT_EQ(item.GetEffectiveMaterial(), &item.material) << "its own name: its own";
  item.properties.materialName = "Nobody";
  EXPECT_EQ(item.GetEffectiveMaterial(), &item.material) << "no such item: its own";
  item.OnMessage("SetMaterialName", "Style");
  // The result is the address of the other item's material, not a copy. It follows later changes
  // to that item and must not be used after the item is gone.
  EXPECT_EQ(item.GetEffectiveMaterial(), &styleSource.material);
  EXPECT_EQ(item.material.textureSlots[0], 3);
}

TEST_F(ItemTest, OutlineColours) {
  BoxItem item;
  // The argument tells whether the item is the active one; the outline pass test further down
  // finds the same active red, 0.6, in the effect.
  const SItemColour active = item.GetColours(true), other = item.GetColours(false);
  EXPECT_EQ(active.r, 0.6f);
  EXPECT_EQ(active.b, 1.0f);
  EXPECT_EQ(other.g, 0.4f);
  EXPECT_EQ(other.a, 0.5f);
}

TEST_F(ItemTest, SelectionBoxLinesRunFromCornersToMiddles) {
  struct Line {
    CVec3 a, b;
    DWORD ca, cb;
  };
  // The lit lines of the batch: normals (1, 0, 0) at both ends.
  auto lines = [] {
    std::vector<Line> out;
    const LitLineVertex* v = CLineBatch::LitVertices();
    // Two vertices in a row make one line. The i + 1 bound keeps an odd vertex at the end from
    // being read as half a pair.
    for (int i = 0; i + 1 < CLineBatch::LitVertexCount(); i += 2) {
      EXPECT_EQ(CVec3(v[i].nx, v[i].ny, v[i].nz), CVec3(1, 0, 0));
      EXPECT_EQ(CVec3(v[i + 1].nx, v[i + 1].ny, v[i + 1].nz), CVec3(1, 0, 0));
      out.push_back({CVec3(v[i].x, v[i].y, v[i].z), CVec3(v[i + 1].x, v[i + 1].y, v[i + 1].z), v[i].colour,
                     v[i + 1].colour});
    }
    return out;
  };
  // The batch is shared static state, so lines left by earlier drawing must be dropped before
  // counting.
  CLineBatch::Clear();
  OnlyOptions({kOptShowBoxObjects});
  BoxItem* box = AddBox(1);
  box->SetBounds(CVec3(0, 0, 0), CVec3(2, 4, 6));
  box->DrawHighlight(box);
  EXPECT_TRUE(lines().empty());  // not selected
  scene.SelectOnly(box);
  box->DrawHighlight(box);
  // Each of the eight corners sends a half edge along three axes, which makes 24 lines.
  ASSERT_EQ(lines().size(), 24u);
  for (const Line& l : lines()) {
    // The line fades towards its far end, where every byte is half that of the corner: 0x44
    // becomes 0x22 and 0x88 becomes 0x44.
    EXPECT_EQ(l.ca, 0x44884400u);
    EXPECT_EQ(l.cb, 0x22442200u);
    // The far end is the middle of an edge: exactly one coordinate halfway.
    const int middles = (l.b.x == 1) + (l.b.y == 2) + (l.b.z == 3);
    // The box measures 2 by 4 by 6 from the origin, so corner coordinates are 0 or the full size,
    // and 1, 2 and 3 can occur only halfway along x, y and z respectively.
    EXPECT_EQ(middles, 1);
  }
  CLineBatch::Clear();
  GetSelectTool()->selectMode = 1;  // a lasso drag under way
  SelectDragMoveCount() = 3;
  box->DrawHighlight(box);
  // The tool is shared, so its mode is put back before the assertion below, which would leave the
  // test at once on failure.
  GetSelectTool()->selectMode = 0;
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines()[0].ca, 0x88FF8800u);
  // Halving drops the remainder here too: 0xFF becomes 0x7F.
  EXPECT_EQ(lines()[0].cb, 0x447F4400u);
  OnlyOptions({kOptShowBoxGroups});
  CLineBatch::Clear();
  box->DrawHighlight(box);
  EXPECT_TRUE(lines().empty());  // groups have their own switch
}

// ---- bus commands ----

class ItemCommandTest : public ItemTest {
 protected:
  // Adding the box may already have rebuilt it and asked for redraws. Both records are cleared so
  // that the tests count what their own commands cause.
  ItemCommandTest() {
    box = AddBox(1, -1, "Box");
    box->rebuilds = 0;
    probe.Clear();
  }
  BoxItem* box;
  FrameProbe probe;
};

TEST_F(ItemCommandTest, ParameterAndFlagCommandsRebuildOnlyWhenShapeChanges) {
  struct Case {
    const char* command;
    const char* argument;
    int rebuilds;
  };
  // For SetOPF the first number picks a parameter, for SetTMF a flag bit, and that choice decides
  // whether the shape is rebuilt. The value does not matter: clearing bit 12 rebuilds although it
  // was clear already. Parameter -1, a new name and an unknown command cause no rebuild.
  const Case cases[] = {
      {"SetOPF", "2,0.5", 0},   {"SetOPF", "13,0.5", 1},  {"SetOPF", "0,0.5", 1},  {"SetOPF", "27,0.1", 1},
      {"SetOPF", "18,0.1", 0},  {"SetOPF", "32,0.5", 0},  {"SetOPF", "-1,0.5", 0}, {"SetTMF", "10,1", 1},
      {"SetTMF", "2,1", 0},     {"SetTMF", "8,1", 0},     {"SetTMF", "4,1", 1},    {"SetTMF", "12,0", 1},
      {"SetVorlaResolution", "0.5", 1}, {"SetVorlaDisplacement", "0.3", 1}, {"SetName", "X", 0},
      {"Unknown", "1", 0},
  };
  for (const Case& c : cases) {
    // All rows work on the same box, so its parameters and flags pile up through the table; the
    // counter alone starts afresh for each row.
    box->rebuilds = 0;
    box->OnMessage(c.command, c.argument);
    EXPECT_EQ(box->rebuilds, c.rebuilds) << c.command << ":" << c.argument;
  }
}

TEST_F(ItemCommandTest, CommandEffects) {
  box->OnMessage("SetOPF", "2,0.5");
  EXPECT_EQ(box->properties.GetParam(2), 0.5f);
  box->OnMessage("SetOPF", "40,0.5");  // out of range: nothing changes, nothing is written
  // Every other parameter must still hold its default from the table, which shows that the refused
  // index did not land in some other slot.
  for (int i = 0; i < kObjParamCount; ++i) EXPECT_EQ(box->properties.GetParam(i), i == 2 ? 0.5f : ObjParamTable[i].defaultValue);
  box->OnMessage("SetTMF", "10,1");
  box->OnMessage("SetTMF", "34,1");  // bit 34 mod 32 = 2
  EXPECT_EQ(box->properties.flags, 0x404u);
  box->OnMessage("SetTMF", "10,0");
  EXPECT_EQ(box->properties.flags, 0x4u);
  // The argument runs from 0 to 1 and is spread over resolutions 4 to 256, so the two ends are
  // checked.
  box->OnMessage("SetVorlaResolution", "1");
  EXPECT_EQ(box->properties.GetResolution(), 256);
  box->OnMessage("SetVorlaResolution", "0");
  EXPECT_EQ(box->properties.GetResolution(), 4);
  // This command writes parameter 0, the same one that SetOPF reaches with index 0.
  box->OnMessage("SetVorlaDisplacement", "0.75");
  EXPECT_EQ(box->properties.GetParam(0), 0.75f);
  // Names are stored exactly as given, with spaces at either end kept.
  box->OnMessage("SetName", " spaced name ");
  EXPECT_EQ(box->properties.name, " spaced name ");
  box->OnMessage("SetMaterialName", "Other");
  EXPECT_EQ(box->properties.materialName, "Other");
  box->OnMessage("Symmetrical", "1");
  EXPECT_TRUE(box->TestFlag(kItemSymmetrical));
  // Text that is not a number does not count as on: it clears the flag set just before.
  box->OnMessage("Symmetrical", "yes");
  EXPECT_FALSE(box->TestFlag(kItemSymmetrical));
  box->OnMessage("ClosedGroup", "1");
  EXPECT_TRUE(box->TestFlag(kItemClosedGroup));
  EXPECT_EQ(box->rebuilds, 5);  // SetTMF bit 10 twice, resolution twice, displacement
}

TEST_F(ItemCommandTest, SetTextureChecksLayerAndSlot) {
  // The starting slots are remembered rather than assumed, so the check does not depend on what a
  // new material contains.
  const int32_t before[11] = {box->material.textureSlots[0], box->material.textureSlots[1], box->material.textureSlots[2],
                              box->material.textureSlots[3], box->material.textureSlots[4], box->material.textureSlots[5],
                              box->material.textureSlots[6], box->material.textureSlots[7], box->material.textureSlots[8],
                              box->material.textureSlots[9], box->material.textureSlots[10]};
  // Valid layers are 0 to 10, so 11, -1 and 1000000 fail on the layer, while the third entry has a
  // good layer but a negative slot, -2. A refused command must neither write a slot nor trigger a
  // rebuild.
  for (const char* bad : {"11,5", "-1,5", "3,-2", "1000000,1"}) box->OnMessage("SetTexture", bad);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(box->material.textureSlots[i], before[i]);
  EXPECT_EQ(box->rebuilds, 0);
  box->OnMessage("SetTexture", "3,5");
  EXPECT_EQ(box->material.textureSlots[3], 5);  // painted layers included
  EXPECT_EQ(box->rebuilds, 1);
  // Ten is the last valid layer, the other side of the limit tested above with 11.
  box->OnMessage("SetTexture", "10,6");
  EXPECT_EQ(box->material.textureSlots[10], 6);
}

TEST_F(ItemCommandTest, HooksSkipTheFirstGroupOnly) {
  std::vector<std::string> seen;
  // A hook that returns true claims the command. This stops SetName from taking effect, but
  // Symmetrical and ClosedGroup are carried out regardless, and the hook sees all three.
  CEditItem::GetMessageHooks().push_back([&](CEditItem*, const std::string& c, const std::string&) {
    seen.push_back(c);
    return true;
  });
  box->OnMessage("SetName", "Hooked");
  box->OnMessage("Symmetrical", "1");
  box->OnMessage("ClosedGroup", "1");
  // The hook list is shared by all items and the lambda refers to the local vector seen, so the
  // list must be emptied before this test ends; otherwise later messages would write into a
  // destroyed vector.
  CEditItem::GetMessageHooks().clear();
  EXPECT_EQ(box->properties.name, "Box");
  EXPECT_TRUE(box->TestFlag(kItemSymmetrical | kItemClosedGroup));
  EXPECT_TRUE(box->TestFlag(kItemClosedGroup));
  EXPECT_EQ(seen, (std::vector<std::string>{"SetName", "Symmetrical", "ClosedGroup"}));
  // Other redraw bits may be set as well, so the scene bit is masked out and checked by itself.
  EXPECT_EQ(probe.Redraw() & kRedrawScene, DWORD(kRedrawScene));
}

TEST_F(ItemCommandTest, PasteNeedsAClipboardItem) {
  // With nothing on the clipboard the command is ignored, and no rebuild follows.
  box->OnMessage("Paste", "Material");
  EXPECT_EQ(box->rebuilds, 0);
  BoxItem& clip = *AddBox(9, -1, "Clip");
  clip.material.textureSlots[0] = 40;
  clip.material.textureSlots[3] = 41;  // painted: not pasted
  clip.material.textureSlots[10] = 42;
  clip.material.SetColour(2, 0.1f, 0.2f, 0.3f, 0.4f);
  clip.properties.SetParam(4, 1.5f);
  clip.properties.SetParam(18, 0.9f);
  clip.properties.SetParam(7, 0.3f);  // not pasted
  clip.properties.flags = 0x100;
  clip.properties.name = "Clip";
  // The "Misc" clipboard holds a copy of the selected clip.
  scene.SelectOnly(&clip);
  misc.CopySelectionToClipboard();
  scene.SelectOnly(nullptr);
  // The box's own layer 3 is kept for comparison, because a material paste must leave it as it
  // was.
  const int32_t layer3 = box->material.textureSlots[3];
  // Material brings over the colours, the flags, parameters 4 and 18 and the texture layers that
  // are not painted. The name, parameter 7 and layer 3 stay with the box.
  box->OnMessage("Paste", "Material");
  EXPECT_EQ(box->material.textureSlots[0], 40);
  EXPECT_EQ(box->material.textureSlots[3], layer3);
  EXPECT_EQ(box->material.textureSlots[10], 42);
  EXPECT_EQ(box->material.colours[2].b, 0.3f);
  EXPECT_EQ(box->properties.GetParam(4), 1.5f);
  EXPECT_EQ(box->properties.GetParam(18), 0.9f);
  // The box still has its default here, not the 0.3 from the clipboard.
  EXPECT_EQ(box->properties.GetParam(7), 1.0f);
  EXPECT_EQ(box->properties.flags, 0x100u);
  EXPECT_EQ(box->properties.name, "Box");
  EXPECT_EQ(box->rebuilds, 1);
  // Properties goes further than Material: parameter 7 and the painted layer 3 now arrive too.
  box->OnMessage("Paste", "Properties");
  EXPECT_EQ(box->properties.GetParam(7), 0.3f);
  EXPECT_EQ(box->material.textureSlots[3], 41);
  box->OnMessage("Paste", "Anything");
  // The three successful pastes rebuild once each, including the one with an unfamiliar argument;
  // the attempt with the empty clipboard added nothing.
  EXPECT_EQ(box->rebuilds, 3);
}

TEST_F(ItemCommandTest, HideAndLayerGoToTheSelection) {
  // Every selected item and every member of a selected group; others stay.
  BoxItem* member = AddBox(2, 1);
  BoxItem* other = AddBox(3);
  scene.SelectOnly(box);
  // The message is sent to one box but acts on the whole selection. The member has parent id 1,
  // which is the box's id, so it is reached without being selected itself.
  box->OnMessage("SetHide", "1");
  EXPECT_TRUE(box->TestFlag(kItemHidden));
  EXPECT_TRUE(member->TestFlag(kItemHidden));
  EXPECT_FALSE(other->TestFlag(kItemHidden));
  box->OnMessage("SetHide", "0");
  EXPECT_FALSE(member->TestFlag(kItemHidden));
  box->OnMessage("SetLayer", "12");
  EXPECT_EQ(box->GetLayer(), 12);
  EXPECT_EQ(member->GetLayer(), 12);
  EXPECT_EQ(other->GetLayer(), 0);
  // The command refuses a layer that is out of range, so 12 remains. This differs from calling
  // SetLayer on the item directly, which would store 40 as it fits in the eight bits.
  box->OnMessage("SetLayer", "40");  // layers are 0 to 31
  EXPECT_EQ(box->GetLayer(), 12);
}

TEST_F(ItemCommandTest, BooleanWithoutChildrenChangesNothing) {
  scene.SelectOnly(box);
  // The selected box has no children to combine, so the command must neither remove it nor add a
  // result.
  box->OnMessage("Mesh", "SSub");
  EXPECT_EQ(scene.items.size(), 1u);
}

// ---- drawing ----

TEST(ItemTechnique, ChoiceRules) {
  // Starts from default inputs and lets each row switch on just the fields that matter to it, so a
  // row reads as the difference from a plain draw.
  auto with = [](auto set) {
    TechniqueInputs in;
    set(in);
    return in;
  };
  struct Case {
    TechniqueInputs in;
    const char* name;
    bool bump, hdr, mask;
  };
  // Several rows set competing inputs to fix which one wins. The mask pass beats the shadow pass,
  // outlines and shadows beat the depth view, and depth beats HDR. HDR needs both the option and
  // the item's flag; with one alone the normal or iso view is chosen. A technique named by the
  // item or an alpha mesh beats bump mapping.
  const Case cases[] = {
      {with([](auto&) {}), "TechMesh", false, false, false},
      {with([](auto& i) { i.pass = 1000; i.shadowPass = true; }), "RenderMask", false, false, true},
      {with([](auto& i) { i.pass = 3; }), "TechOutline", false, false, false},
      {with([](auto& i) { i.pass = 4; i.showDepth = true; }), "TechOutline", false, false, false},
      {with([](auto& i) { i.shadowPass = true; i.showDepth = true; }), "RenderShadow", false, false, false},
      {with([](auto& i) { i.showDepth = true; i.hdrMaterials = i.hdrFlag = true; }), "RenderDepth", false, false, false},
      {with([](auto& i) { i.hdrMaterials = i.hdrFlag = i.bump = true; }), "RenderHDRBump", true, true, false},
      {with([](auto& i) { i.hdrMaterials = i.hdrFlag = i.bump = i.renderShadows = true; }), "RenderHDRShadBump", true, true, false},
      {with([](auto& i) { i.hdrMaterials = i.hdrFlag = true; i.showNormal = true; }), "RenderHDR", false, true, false},
      {with([](auto& i) { i.hdrMaterials = i.hdrFlag = i.renderShadows = true; }), "RenderHDRShad", false, true, false},
      {with([](auto& i) { i.hdrMaterials = true; i.showNormal = true; }), "RenderNormal", false, false, false},
      {with([](auto& i) { i.hdrFlag = true; i.isoCapture = true; }), "RenderIso", false, false, false},
      {with([](auto& i) { i.depthCapture = true; i.itemTechnique = "DynaMesh"; }), "RenderZ", false, false, false},
      {with([](auto& i) { i.itemTechnique = "ReveVodi"; i.bump = true; }), "ReveVodi", false, false, false},
      {with([](auto& i) { i.alphaMesh = true; i.bump = true; }), "TriMeshAlpha", false, false, false},
      {with([](auto& i) { i.bump = true; }), "TechMeshBump", true, false, false},
      {with([](auto& i) { i.bump = i.renderShadows = true; }), "TechMeshShadBump", true, false, false},
      {with([](auto& i) { i.bump = i.renderShadows = i.pixelShader3 = true; }), "TechMeshShadBump3", true, false, false},
      {with([](auto& i) { i.layerShade = true; i.renderShadows = true; }), "TechMeshShad3Layers", false, false, false},
      {with([](auto& i) { i.layerShade = i.worldSpaceNorms = true; }), "TechMeshShad3LayersWSN", false, false, false},
      {with([](auto& i) { i.renderShadows = true; }), "TechMeshShad", false, false, false},
      {with([](auto& i) { i.renderShadows = i.pixelShader3 = true; }), "TechMeshShad3", false, false, false},
  };
  for (const Case& c : cases) {
    const TechniqueChoice choice = ChooseTechnique(c.in);
    EXPECT_EQ(choice.name, c.name);
    // The bump texture is wanted only when the chosen technique uses it. In the ReveVodi and
    // TriMeshAlpha rows bump is set in the inputs, yet the expected value is false.
    EXPECT_EQ(choice.bindBump, c.bump) << c.name;
    EXPECT_EQ(choice.hdr, c.hdr) << c.name;
    EXPECT_EQ(choice.bindMask, c.mask) << c.name;
  }
}

TEST(ItemTechnique, CullModeReversesOnOddCounts) {
  // The four low bits give all sixteen combinations of the four reversals. Two reversals cancel
  // out: 5 has two bits set and keeps the usual mode, while 7 has three and reverses it.
  for (int bits = 0; bits < 16; ++bits) {
    const int count = __builtin_popcount(bits);
    EXPECT_EQ(CullModeForPass(bits & 1, bits & 2, bits & 4, bits & 8),
              (count % 2) ? static_cast<DWORD>(D3DCULL_CW) : static_cast<DWORD>(D3DCULL_CCW))
        << bits;
  }
}

// Records what the item sets on the effect.
class RecordingEffect : public ID3DXEffect {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The effect is a member of the fixture, not a heap object, so references are not counted and
  // Release never deletes it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDevice(IDirect3DDevice9**) override { return E_FAIL; }
  // A handle is simply the name pointer, which D3DX handles permit. The setters below can
  // therefore use the handle as a text key, as long as the caller's string is still alive.
  D3DXHANDLE GetParameterByName(D3DXHANDLE, LPCSTR name) override { return name; }
  D3DXHANDLE GetTechniqueByName(LPCSTR name) override { return name; }
  D3DXHANDLE GetTechnique(UINT) override { return nullptr; }
  HRESULT SetTechnique(D3DXHANDLE name) override {
    technique = name;
    return S_OK;
  }
  // The pointer refers to the stored string and is good until the next SetTechnique.
  D3DXHANDLE GetCurrentTechnique() override { return technique.c_str(); }
  HRESULT ValidateTechnique(D3DXHANDLE) override { return S_OK; }
  HRESULT FindNextValidTechnique(D3DXHANDLE, D3DXHANDLE*) override { return E_FAIL; }
  // Tells the drawing code how many passes to run. A test can raise the number to see whether each
  // pass draws everything again.
  HRESULT Begin(UINT* count, DWORD) override {
    *count = passes;
    return S_OK;
  }
  HRESULT BeginPass(UINT) override { return S_OK; }
  // Counted so that a test can show that the effect was left alone.
  HRESULT CommitChanges() override {
    ++commits;
    return S_OK;
  }
  HRESULT EndPass() override { return S_OK; }
  HRESULT End() override { return S_OK; }
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }
  HRESULT SetValue(D3DXHANDLE, LPCVOID, UINT) override { return S_OK; }
  // The getters fail on purpose: drawing code has to rely on what it set and not read values back.
  HRESULT GetValue(D3DXHANDLE, LPVOID, UINT) override { return E_FAIL; }
  HRESULT SetBool(D3DXHANDLE, BOOL) override { return S_OK; }
  HRESULT GetBool(D3DXHANDLE, BOOL*) override { return E_FAIL; }
  HRESULT SetInt(D3DXHANDLE, INT) override { return S_OK; }
  HRESULT GetInt(D3DXHANDLE, INT*) override { return E_FAIL; }
  // A later value replaces an earlier one of the same name, so tests see the state after the last
  // draw.
  HRESULT SetFloat(D3DXHANDLE name, FLOAT v) override {
    floats[name] = v;
    return S_OK;
  }
  HRESULT GetFloat(D3DXHANDLE, FLOAT*) override { return E_FAIL; }
  // Arrays are accepted but not recorded; no test here looks at them.
  HRESULT SetFloatArray(D3DXHANDLE, const FLOAT*, UINT) override { return S_OK; }
  HRESULT SetVector(D3DXHANDLE name, const D3DXVECTOR4* v) override {
    vectors[name] = *v;
    return S_OK;
  }
  HRESULT GetVector(D3DXHANDLE, D3DXVECTOR4*) override { return E_FAIL; }
  HRESULT SetVectorArray(D3DXHANDLE, const D3DXVECTOR4*, UINT) override { return S_OK; }
  HRESULT SetMatrix(D3DXHANDLE name, const D3DXMATRIX* m) override {
    matrices[name] = *m;
    return S_OK;
  }
  HRESULT GetMatrix(D3DXHANDLE, D3DXMATRIX*) override { return E_FAIL; }
  HRESULT SetMatrixArray(D3DXHANDLE, const D3DXMATRIX*, UINT) override { return S_OK; }
  // The list keeps each name in the order set, repeats included, while the map keeps just the
  // latest texture per name. The pointers are stored without a reference, so they may be followed
  // only while the texture has another owner.
  HRESULT SetTexture(D3DXHANDLE name, IDirect3DBaseTexture9* texture) override {
    textures.push_back(name);
    bound[name] = texture;
    return S_OK;
  }
  HRESULT GetTexture(D3DXHANDLE, IDirect3DBaseTexture9**) override { return E_FAIL; }

  std::string technique;
  std::map<std::string, float> floats;
  std::map<std::string, D3DXVECTOR4> vectors;
  std::map<std::string, D3DXMATRIX> matrices;
  std::vector<std::string> textures;
  std::map<std::string, IDirect3DBaseTexture9*> bound;
  UINT passes = 1;
  int commits = 0;
};

class ItemDrawTest : public ItemTest {
 protected:
  // Every Draw on the box now goes to the recording effect, and the state of each draw call is
  // appended to the log.
  ItemDrawTest() {
    SetEffect(&effect);
    OnlyOptions({kOptUseShaders});
    box.drawLog = &log;
  }
  ~ItemDrawTest() override {
    // The effect is a member and disappears right after this body, so the program must let go of
    // the pointer first. The lighting is shared as well and is restored for the tests that follow.
    SetEffect(nullptr);
    GetLighting().ResetToDefaults();
  }
  RecordingEffect effect;
  BoxItem box;
  std::vector<SDrawState> log;
};

TEST_F(ItemDrawTest, SymmetricalDoubleSidedDrawsFourFrontFacingCopies) {
  box.SetFlag(kItemSymmetrical, true);
  box.properties.flags = OPF_DOUBLE_SIDED;
  // Each pass draws four copies, so two passes give eight log entries, and the expected pattern
  // repeats through i % 4.
  effect.passes = 2;
  box.Draw(0);
  ASSERT_EQ(log.size(), 8u);
  // In the state word, bit 1 marks the mirrored copy, whose world matrix has -1 in _11, and bit 8
  // marks the second side. Each one reverses the culling, so the word with both and the word with
  // neither use the ordinary mode.
  const int words[4] = {1 | 8, 1, 8, 0};
  const DWORD culls[4] = {D3DCULL_CCW, D3DCULL_CW, D3DCULL_CW, D3DCULL_CCW};
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].stateWord, words[i % 4]) << i;
    EXPECT_EQ(log[i].cullMode, culls[i % 4]) << i;
    EXPECT_EQ(log[i].world._11, (i % 4) < 2 ? -1.0f : 1.0f) << i;
  }
  EXPECT_EQ(effect.technique, "TechMesh");
}

TEST_F(ItemDrawTest, FlippedItemsAndTheMirrorViewReverseCulling) {
  box.SetFlag(kItemFlipped, true);
  box.Draw(0);
  g_backDepthCaptureFlag = true;
  box.Draw(0);
  // The flag is global and must be down again before the assertion, which may leave the test
  // early.
  g_backDepthCaptureFlag = false;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].cullMode, static_cast<DWORD>(D3DCULL_CW));
  // Flipped item and mirrored view together are two reversals, which cancel out.
  EXPECT_EQ(log[1].cullMode, static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(ItemDrawTest, OnlyThePassOfTheBlendClassDraws) {
  box.properties.flags = OPF_GLOW;  // additive: class 2
  // Passes 0 and 1 serve other blend classes, so this item skips them. The outline passes 3 and 4
  // and the mask pass 1000 do not depend on the class, and with pass 2 they make the four draws
  // counted below.
  for (int pass : {0, 1}) box.Draw(pass);
  EXPECT_TRUE(log.empty());
  for (int pass : {2, 3, 4, 1000}) box.Draw(pass);
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(effect.technique, "RenderMask");
}

TEST_F(ItemDrawTest, ProxyInstanceMatrixAppliesForOneDraw) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 3, 0, 0);
  // The next draw uses up the pending matrix. The second draw therefore falls back to the box's
  // own place at 0, so one proxy's position cannot leak into the following item.
  CEditItem::SetPendingInstanceMatrix(&m);
  box.Draw(0);
  box.Draw(0);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].world._41, 3);
  EXPECT_EQ(log[1].world._41, 0);
}

TEST_F(ItemDrawTest, OutlinePassSetsTheColourOfTheActiveItem) {
  // The fixture's box is not in the scene and so cannot be the active item, which gives the
  // outline colour for others.
  box.Draw(4);
  EXPECT_FLOAT_EQ(effect.vectors["gOutlineCol"].x, 0.2f);
  scene.AppendItem(new BoxItem());
  scene.SelectOnly(scene.items.back());
  scene.items.back()->Draw(4);
  EXPECT_FLOAT_EQ(effect.vectors["gOutlineCol"].x, 0.6f);
}

TEST_F(ItemDrawTest, ColoursAndHdrVectors) {
  box.material.SetColour(0, 0.5f, 0.25f, 0.0f, 0.9f);
  box.material.SetColour(2, 1.0f, 1.0f, 1.0f, 0.7f);
  box.Draw(0);
  const D3DXVECTOR4 col0 = effect.vectors["gCol0"], colA = effect.vectors["gColA"];
  EXPECT_FLOAT_EQ(col0.x, 0.5f);
  EXPECT_FLOAT_EQ(col0.w, 0.9f);
  // Colour 0 is scaled so that its largest part becomes 1: (0.5, 0.25, 0) divided by 0.5 is (1,
  // 0.5, 0). The alpha still comes from colour 2.
  EXPECT_FLOAT_EQ(colA.x, 1.0f);  // colour 2 takes colour 0's hue
  EXPECT_FLOAT_EQ(colA.y, 0.5f);
  EXPECT_FLOAT_EQ(colA.z, 0.0f);
  EXPECT_FLOAT_EQ(colA.w, 0.7f);
  EXPECT_NE(std::find(effect.textures.begin(), effect.textures.end(), "txLight0"), effect.textures.end());

  // This option and the item flag on the next line are both needed before the HDR technique is
  // chosen.
  misc.OptionBytes()[kOptHdrMaterials] = 1;
  box.properties.flags = OPF_HDR_MAT;
  // Ambient 2, diffuse 3, knee 0.75; the light's place (settings 7 to 9)
  // is the shadow pass's business and reaches no HDR vector.
  float* settings = GetLighting().settings;
  settings[kLightAmbient] = 2;
  settings[kLightDiffuse] = 3;
  settings[kLightKnee] = 0.75f;
  settings[kLightSourceX] = 7;
  settings[kLightSourceY] = 8;
  box.properties.SetParam(19, 0.5f);
  box.properties.SetParam(23, 0.25f);
  box.properties.SetParam(18, 0.125f);
  // The first draw did bind txLight0, so the list is emptied; otherwise its absence after the HDR
  // draw could not be shown.
  effect.textures.clear();
  box.Draw(0);
  EXPECT_EQ(effect.technique, "RenderHDR");
  // Ambient and diffuse enter squared: 2 becomes 4 and 3 becomes 9, giving 1 and 2.25.
  EXPECT_FLOAT_EQ(effect.vectors["gHDR0"].x, 0.25f * 4);
  EXPECT_FLOAT_EQ(effect.vectors["gHDR0"].y, 0.25f * 9);
  EXPECT_FLOAT_EQ(effect.vectors["gHDR1"].x, 2.0f);
  EXPECT_FLOAT_EQ(effect.vectors["gHDR1"].w, 0.75f);
  // Parameter 18 is passed through unchanged.
  EXPECT_FLOAT_EQ(effect.vectors["gHDR3"].y, 0.125f);
  EXPECT_EQ(std::find(effect.textures.begin(), effect.textures.end(), "txLight0"), effect.textures.end());
}

TEST_F(ItemDrawTest, LayersBindLibraryTexturesAndBumpItsNormalMap) {
  IDirect3DDevice9* device = d3dtest::Device();
  // The bump texture has to be a real one, so without a device there is nothing to check.
  if (!device) GTEST_SKIP() << "no Direct3D device here";
  CTextureLibrary& library = GetTextureLibrary();
  // The library is shared. Emptying it first makes the next texture registered land in slot 0,
  // which the layers below rely on.
  library.Reset();
  auto* plain = new FakeTexture(4);
  IDirect3DTexture9* bumpy = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bumpy, nullptr), D3D_OK);
  library.Register("plain", plain, D3DXIMAGE_INFO{});
  const int bumpSlot = library.Register("bumpy", bumpy, D3DXIMAGE_INFO{});
  // Without the default bump file the library answers slot 0 for it ("plain").
  for (int32_t& slot : box.material.textureSlots) slot = 0;
  // Layer 5 is the bump layer, and giving it a texture of its own is what switches the technique
  // to the bump variant.
  box.material.textureSlots[5] = bumpSlot;
  box.Draw(0);
  EXPECT_EQ(effect.technique, "TechMeshBump");
  // The bump layer's normal map, made from its texture.
  ASSERT_NE(effect.bound["txBump"], nullptr);
  // The effect must receive the map derived from the texture, not the texture itself.
  EXPECT_NE(effect.bound["txBump"], bumpy);
  EXPECT_EQ(effect.bound["txBump"], library.GetNormalMap(bumpSlot));
  EXPECT_EQ(effect.bound["txImage0"], plain);
  EXPECT_EQ(effect.bound["txLight0"], plain);
  // The library owns what was registered, so Reset releases both textures, and the count of living
  // fakes must return to zero. The pointers in effect.bound are stale from here on.
  library.Reset();
  EXPECT_EQ(FakeTexture::Live(), 0);
}

TEST_F(ItemDrawTest, WithoutShadersTheEffectIsNotTouched) {
  OnlyOptions({});
  box.properties.flags = OPF_DOUBLE_SIDED;
  box.Draw(0);
  EXPECT_TRUE(effect.technique.empty());
  EXPECT_EQ(effect.commits, 0);
  EXPECT_EQ(log.size(), 4u);  // two sides, diffuse and highlight each
  // The outline pass depends on the shader, so without one it adds no draw.
  box.Draw(3);
  EXPECT_EQ(log.size(), 4u);
}

}  // namespace
