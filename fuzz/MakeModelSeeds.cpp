// Writes the seed model files of the model-file fuzz target: one small file
// for each item kind (every curve set with drawn or Bezier curves, bones,
// primitives, both mesh items, groups and proxies), one with backdrops, and
// one holding all of them.
//   make_model_seeds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/CAppRoot.h"
#include "app/CEditItem.h"
#include "app/CThumbnail.h"
#include "app/CScene.h"
#include "app/ItemFactory.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPrimitive.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "platform/mfc/CMemFile.h"
#include "render/CBackdrop.h"

namespace {

CEditCurve* NewCurve(const std::vector<CVec3>& points) {
  auto* c = new CEditCurve();
  for (const CVec3& p : points) c->points.AddPoint(p);
  return c;
}

std::vector<CVec3> Ring(float r, int n = 12) {
  std::vector<CVec3> p;
  for (int i = 0; i <= n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    p.emplace_back(r * std::cos(a), r * std::sin(a), 0.0f);
  }
  return p;
}

std::vector<CVec3> Profile(float x) {
  std::vector<CVec3> p;
  for (int i = 0; i <= 6; ++i) p.emplace_back(x + 0.3f * std::sin(0.5f * static_cast<float>(i)), -1 + i / 3.0f, 0);
  return p;
}

CEditItem* CurveSet(DWORD id, const std::vector<std::vector<CVec3>>& strokes) {
  CEditItem* item = CreateSceneItem(id);
  auto* set = dynamic_cast<CEditMultiLineBase*>(item);
  if (!set) return item;
  for (const auto& s : strokes) {
    CEditCurve* c = NewCurve(s);
    set->AddCurve(c);
    delete c;
  }
  return item;
}

CEditItem* Quad() {
  auto* quad = new CEditQuad();
  QuadMesh& m = *quad->GetQuadMesh();
  for (const CVec3& p : {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0), CVec3(0.5f, 0.5f, 1)})
    m.AddPoint(p);
  m.ResetUVPoints();
  m.m_Faces.SetSize(3);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  m.m_Faces[1].SetQuad(0, 1, 4, 4, 0, 1, 4, 4);
  m.m_Faces[2].SetQuad(2, 3, 4, 4, 2, 3, 4, 4);
  return quad;
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The model file without its thumbnail child, which is large and which the
// model reader skips: the fuzzer spends its mutations on the items.
std::vector<uint8_t> WithoutThumbnail(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out(data, data + size);
  if (size < 16) return out;
  const uint32_t childOffset = U32(data + 12);
  size_t at = childOffset;
  while (at + 16 <= out.size()) {
    const uint32_t length = U32(out.data() + at + 8);
    if (length < 16 || at + length > out.size()) break;
    if (U32(out.data() + at) == CThumbnail::kChunkId) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + length));
      PutU32(out.data() + 8, static_cast<uint32_t>(out.size()));
      continue;
    }
    at += length;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_model_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  RegisterAllItemClasses();
  CMisc misc;
  CScene scene;

  CEditCurve* ring = NewCurve(Ring(1));
  std::vector<std::pair<std::string, std::function<CEditItem*()>>> kinds = {
      {"bezier",
       [] {
         // Curves live inside the curve sets: a sketch of a Bezier curve.
         CEditItem* item = CurveSet(kItemSketch, {});
         CEditBezier* bezier = CEditBezier::CreateTestCurve();
         if (auto* set = dynamic_cast<CEditMultiLineBase*>(item)) set->AddCurve(bezier);
         delete bezier;
         return item;
       }},
      {"lathe", [] { return CurveSet(kItemLathe, {Profile(0.5f), Profile(-0.5f)}); }},
      {"line", [] { return CurveSet(kItemLine, {Profile(0.2f)}); }},
      {"loft", [] { return CurveSet(kItemLoft, {Ring(1), Ring(0.5f)}); }},
      {"blob", [] { return CurveSet(kItemBlob, {Ring(1)}); }},
      {"slab", [] { return CurveSet(kItemSlab, {Ring(1), Ring(0.3f)}); }},
      {"sketch", [] { return CurveSet(kItemSketch, {Profile(0), Ring(0.2f)}); }},
      {"bone", [] { return CurveSet(kItemBone, {Profile(0)}); }},
      {"cube", [&] { return new CEditPrimitive(0, ring); }},
      {"sphere", [&] { return new CEditPrimitive(2, ring); }},
      {"quad", [] { return Quad(); }},
      {"dyna",
       [] {
         CEditItem* quad = Quad();
         CEditItem* dyna = quad->ConvertToDynaMesh();
         delete quad;
         return dyna;
       }},
      {"node", [] { return CreateSceneItem(kItemNode); }},
      {"proxy", [] { return CreateSceneItem(kItemProxy); }},
  };

  auto add = [&](CEditItem* item) {
    if (!item) return;
    item->group.id = scene.NextItemId();
    scene.AppendItem(item);
    item->Rebuild(item, true);
  };
  int failures = 0;
  auto write = [&](const std::string& name) {
    const std::string path = folder + "/" + name + ".vrl";
    CMemFile file;
    scene.WriteChunk(&file);
    const std::vector<uint8_t> bytes = WithoutThumbnail(file.GetData(), static_cast<size_t>(file.GetLength()));
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      ++failures;
    }
    if (out) std::fclose(out);
  };
  for (auto& [name, make] : kinds) {
    scene.DeleteAllItems();
    add(make());
    write(name);
  }
  // Backdrops with locate targets travel in every file; this one has two.
  scene.DeleteAllItems();
  for (int i = 0; i < 2; ++i) {
    auto* b = new CBackdrop();
    b->targets[i] = CVec2(0.25f * static_cast<float>(i), 0.5f);
    b->scale = 1.5f;
    misc.GetBackdrops().push_back(b);
  }
  write("backdrops");
  // And everything at once.
  for (auto& [name, make] : kinds) add(make());
  write("all");
  misc.DeleteBackdrops();
  scene.DeleteAllItems();
  delete ring;
  return failures ? 1 : 0;
}
