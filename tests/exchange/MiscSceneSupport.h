// Real items for the "Misc" command tests: strokes drawn into the scratch
// curve, lathes and primitives made through "Create", polygon meshes, the
// scene as model-file bytes, and the volume its faces enclose.
#pragma once
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/CAppRoot.h"
#include "app/ItemFactory.h"
#include "curves/CEditBone.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "platform/mfc/CMemFile.h"
#include "tests/app/ChunkBytes.h"
#include "tests/exchange/MiscTestSupport.h"

class MiscSceneFixture : public MiscFixture {
 protected:
  MiscSceneFixture() {
    RegisterAllItemClasses();
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
  }

  void Stroke(const std::vector<CVec3>& points) {
    Send("!?ScratchCurve:Drawing:Prepare");
    Send("!?ScratchCurve:SetFreeDir:0,0,1");
    for (const CVec3& p : points)
      Send("!?ScratchCurve:AddPoint:" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z));
    Send("!?ScratchCurve:Drawing:CleanUp");
  }
  // A lathe profile beside x = dx: a closed-looking vase.
  CEditItem* MakeLathe(float dx = 0) {
    Stroke({CVec3(dx, 0, 0), CVec3(dx + 1, 0.5f, 0), CVec3(dx + 1.2f, 1.5f, 0), CVec3(dx, 2, 0)});
    Send("!Misc:Create:Lathe");
    return scene.GetSelectedItem();
  }
  // A closed box of twelve outward-wound triangles from lo to hi.
  CEditQuad* MakeBox(const CVec3& lo, const CVec3& hi, const std::string& name = "") {
    auto* item = new CEditQuad();
    std::vector<MeshRenderVertex> v;
    for (int i = 0; i < 8; ++i) {
      MeshRenderVertex r{};
      r.pos = CVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
      r.colour = 0xFFFFFFFFu;
      v.push_back(r);
    }
    const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    std::vector<uint32_t> idx;
    for (const auto& f : faces) idx.insert(idx.end(), f, f + 3);
    item->SetMeshData(idx.data(), v.data(), 8, 12, false);
    item->needsRebuild = 1;
    item->Rebuild(item, true);
    misc.AddItemToScene(item);
    if (!name.empty()) item->properties.name = name;
    scene.SelectOnly(item);
    return item;
  }

  std::vector<uint8_t> SceneBytes() {
    CMemFile out;
    scene.WriteChunk(&out);
    return FileBytes(out);
  }

  // The signed volume of the item's triangles: positive when they face out.
  static double SignedVolume(CEditItem* item) {
    const int n = item->GetVertexCount(), t = item->GetTriangleCount();
    if (n < 3 || t < 1) return 0;
    std::vector<uint32_t> idx(static_cast<size_t>(t) * 3);
    std::vector<MeshRenderVertex> v(static_cast<size_t>(n));
    item->FillRenderMesh(item, idx.data(), v.data(), 0, 0, 0xFFFFFFFFu);
    double volume = 0;
    for (int i = 0; i < t; ++i) {
      const CVec3& a = v[idx[3 * i]].pos;
      const CVec3& b = v[idx[3 * i + 1]].pos;
      const CVec3& c = v[idx[3 * i + 2]].pos;
      volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                 double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                 double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                6.0;
    }
    return volume;
  }
  static CVec3 Centre(CEditItem* item) {
    const float* b = item->GetBounds();
    return CVec3((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2);
  }
  static std::string Num(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(f));
    return text;
  }
};
