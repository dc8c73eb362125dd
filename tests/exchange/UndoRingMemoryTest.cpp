// Structural commands beside a big sculpt keep in their undo records only
// what they change: a full ring of them holds less than one copy of the
// sculpt, and undoing them all gives the scene back to the byte.
#include <malloc.h>

#include <iterator>
#include <memory>

#include "tests/exchange/MiscSceneSupport.h"

namespace {

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// An adaptive mesh sheet of n x n quads (2 n^2 triangles).
CEditDyna* MakeSheet(int n) {
  auto* item = new CEditDyna();
  std::vector<MeshRenderVertex> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      MeshRenderVertex r{};
      r.pos = CVec3(float(x) / float(n), float(y) / float(n), 0);
      r.colour = 0xFFFFFFFFu;
      v.push_back(r);
    }
  std::vector<uint32_t> idx;
  const auto at = [n](int x, int y) { return uint32_t(y * (n + 1) + x); };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      idx.insert(idx.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)});
  item->SetMeshData(idx.data(), v.data(), int(v.size()), int(idx.size() / 3), false);
  return item;
}

class UndoRingMemoryTest : public MiscSceneFixture {};

TEST_F(UndoRingMemoryTest, AFullRingBesideABigSculptHoldsLessThanOneCopyOfIt) {
  CEditDyna* sculpt = MakeSheet(160);
  ASSERT_GT(sculpt->GetTriangleCount(), 50000);
  misc.AddItemToScene(sculpt);
  CEditQuad* box = MakeBox(CVec3(2, 0, 0), CVec3(3, 1, 1), "Box");
  const int32_t boxId = box->GetId();
  Send("!Misc:Edit:Copy");
  undo.Clear();

  size_t copyBytes = 0;
  {
    const size_t before = HeapInUse();
    std::unique_ptr<CEditItem> copy(sculpt->Clone());
    copyBytes = HeapInUse() - before;
  }
  ASSERT_GT(copyBytes, 1u << 20);

  const std::vector<uint8_t> start = SceneBytes();
  const char* lines[] = {"!Misc:Mirror:X", "!Misc:Edit:ProxyDuplicate", "!Misc:Edit:Paste",
                         "!Misc:Group:Group", "!Misc:Group:Ungroup", "!Misc:Edit:MirrorPaste"};
  const size_t before = HeapInUse();
  for (int i = 0; i < CUndoManager::kSlots; ++i) {
    scene.SelectOnly(scene.FindItemById(boxId));
    Send(lines[i % std::size(lines)]);
  }
  const size_t ring = HeapInUse() - before;
  EXPECT_LT(ring, copyBytes) << "the ring (with the items the commands added) holds " << ring
                             << " bytes; one copy of the sculpt is " << copyBytes;
  for (int i = 0; i < CUndoManager::kSlots; ++i) Send("!Misc:Edit:Undo");
  EXPECT_EQ(SceneBytes(), start);
}

}  // namespace
