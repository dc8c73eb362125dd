// Writes the seed model files of the model-file fuzz target: one small file
// for each item kind (every curve set with drawn or Bezier curves, bones,
// primitives, both mesh items, the polygon mesh also in its older layout,
// groups, proxies and action items), one with backdrops, one holding all of
// them, and damaged action files.
//   make_model_seeds <folder>
#include <algorithm>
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
#include "meshitems/DataStoreChunker.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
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

// A chunk and its children, as they lie in a file.
struct ChunkNode {
  uint32_t id = 0, version = 0;
  std::vector<uint8_t> body;
  std::vector<ChunkNode> children;
};

// The chunk at the start of the bytes; sizes are trusted, the file is our own.
ChunkNode ParseChunk(const uint8_t* p) {
  ChunkNode c;
  c.id = U32(p), c.version = U32(p + 4);
  const uint32_t size = U32(p + 8), firstChild = U32(p + 12);
  c.body.assign(p + 16, p + firstChild);
  for (uint32_t at = firstChild; at + 16 <= size; at += U32(p + at + 8)) c.children.push_back(ParseChunk(p + at));
  return c;
}

void AppendChunk(const ChunkNode& c, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.resize(start + 16);
  out.insert(out.end(), c.body.begin(), c.body.end());
  for (const ChunkNode& child : c.children) AppendChunk(child, out);
  PutU32(out.data() + start, c.id);
  PutU32(out.data() + start + 4, c.version);
  PutU32(out.data() + start + 8, static_cast<uint32_t>(out.size() - start));
  PutU32(out.data() + start + 12, static_cast<uint32_t>(16 + c.body.size()));
}

// Every polygon mesh item rewritten in the older layout, which keeps the mesh
// in the item's body: the flag word, the points without their mask values,
// a zero end marker, the faces, then the UV points.
void ToOlderQuadLayout(ChunkNode& c) {
  for (ChunkNode& child : c.children) ToOlderQuadLayout(child);
  if (c.id != CEditQuad::kChunkId) return;
  std::vector<uint8_t> mesh, uvs;
  std::vector<ChunkNode> kept;
  for (ChunkNode& child : c.children) {
    if (child.id == CEditQuad::kMeshChunkId)
      mesh = child.body;
    else if (child.id == kUVPointChunkId)
      uvs = child.body;
    else if (child.id != kVertexColourChunkId)
      kept.push_back(child);
  }
  if (mesh.size() < 8 || uvs.size() < 4) return;
  const uint32_t points = U32(mesh.data() + 4);
  std::vector<uint8_t> body(mesh.begin(), mesh.begin() + 8);
  for (uint32_t i = 0; i < points; ++i) {
    const auto at = mesh.begin() + 8 + 16 * static_cast<std::ptrdiff_t>(i);
    body.insert(body.end(), at, at + 12);
  }
  body.insert(body.end(), 4, 0);
  const auto faces = mesh.begin() + 8 + 16 * static_cast<std::ptrdiff_t>(points);
  body.insert(body.end(), faces, mesh.end() - 4);  // without the zero UV count
  body.insert(body.end(), uvs.begin(), uvs.end());
  c.id = CEditQuad::kLegacyChunkId;
  c.body = body;
  c.children = kept;
}

// An action item of the type over a quad it owns (a plain action) or that
// it names by id (a proxy action), with the values and curves given.
CEditItem* ActionOver(const char* type, CEditItem* quad, int32_t quadId,
                      const std::vector<std::vector<CVec3>>& strokes = {}) {
  auto* item = new CEditAction();
  Action* action = CActionRegistry::Instance().FindByName(type);
  item->action = action;
  item->inputs.resize(1);
  if (action->IsProxy()) {
    item->inputs[0].kind = kInputById;
    item->inputs[0].id = quadId;
    delete quad;
  } else {
    item->inputs[0].SetOwned(quad);
  }
  for (const auto& s : strokes) {
    CEditCurve* c = NewCurve(s);
    item->AddCurve(c);
    delete c;
  }
  item->params.Set("Count A", ParamValue::Int(3));
  item->params.Set("Count B", ParamValue::Int(2));
  item->params.Set("Length", ParamValue::Float(2));
  return item;
}

// Overwrites the u32 that follows the first occurrence of `marker`, `skip`
// bytes after the marker's end.
void PatchAfter(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& marker, size_t skip, uint32_t value) {
  for (size_t i = 0; i + marker.size() + skip + 4 <= bytes.size(); ++i)
    if (std::equal(marker.begin(), marker.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
      PutU32(bytes.data() + i + marker.size() + skip, value);
      return;
    }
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
    if (item && item->AsAction() && !item->AsAction()->inputs.empty() &&
        item->AsAction()->inputs[0].kind == kInputById && item->AsAction()->inputs[0].id < 0)
      item->AsAction()->inputs[0].id = scene.NextItemId() - 1;  // the item added just before
    if (!item) return;
    item->group.id = scene.NextItemId();
    scene.AppendItem(item);
    item->Rebuild(item, true);
  };
  int failures = 0;
  auto write = [&](const std::string& name, const std::function<void(std::vector<uint8_t>&)>& damage = nullptr) {
    const std::string path = folder + "/" + name + ".vrl";
    CMemFile file;
    scene.WriteChunk(&file);
    std::vector<uint8_t> bytes = WithoutThumbnail(file.GetData(), static_cast<size_t>(file.GetLength()));
    if (damage) damage(bytes);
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
  // The polygon mesh item as files of the older layout hold it.
  scene.DeleteAllItems();
  add(Quad());
  write("quad_older", [](std::vector<uint8_t>& b) {
    ChunkNode root = ParseChunk(b.data());
    ToOlderQuadLayout(root);
    b.clear();
    AppendChunk(root, b);
  });
  // Action items: owned inputs with their geometry, references by id, rails.
  const std::vector<std::pair<std::string, std::function<void()>>> actions = {
      {"action_bend", [&] { add(ActionOver("Bend", Quad(), -1)); }},
      {"action_rails", [&] { add(ActionOver("Fit to Rails", Quad(), -1, {Profile(0), Profile(1)})); }},
      {"action_proxy", [&] { add(Quad()); add(ActionOver("Proxy", nullptr, -1)); }},
      {"action_array", [&] { add(Quad()); add(ActionOver("Array", nullptr, -1)); }},
      {"action_array_rails", [&] { add(Quad()); add(ActionOver("Array Rails", nullptr, -1, {Ring(1)})); }},
  };
  for (auto& [name, make] : actions) {
    scene.DeleteAllItems();
    make();
    write(name);
  }
  // Damaged action files: an unknown type, counts beyond their bodies, an
  // input id that names nothing, two proxies naming each other.
  const std::vector<uint8_t> bend = {4, 'B', 'e', 'n', 'd'};
  const std::vector<uint8_t> proxy = {5, 'P', 'r', 'o', 'x', 'y'};
  const std::vector<uint8_t> paramsChunk = {0x0E, 0x00, 0x01, 0x3D};
  const std::vector<uint8_t> ownedChunk = {0x0F, 0x00, 0x01, 0x3D};
  scene.DeleteAllItems();
  add(ActionOver("Bend", Quad(), -1));
  write("action_unknown_type", [&](std::vector<uint8_t>& b) { PatchAfter(b, bend, 0, 0); });
  write("action_input_count", [&](std::vector<uint8_t>& b) { PatchAfter(b, bend, 0, 0x10000000); });
  write("action_param_count", [&](std::vector<uint8_t>& b) { PatchAfter(b, paramsChunk, 16, 0x7FFFFFFF); });
  write("action_owned_count", [&](std::vector<uint8_t>& b) { PatchAfter(b, ownedChunk, 16, 0x40000000); });
  write("action_owned_slot", [&](std::vector<uint8_t>& b) { PatchAfter(b, ownedChunk, 20, 7); });
  scene.DeleteAllItems();
  add(Quad());
  add(ActionOver("Proxy", nullptr, -1));
  write("action_missing_input", [&](std::vector<uint8_t>& b) { PatchAfter(b, proxy, 4, 999); });
  scene.DeleteAllItems();
  CEditItem* first = ActionOver("Proxy", nullptr, 0);
  CEditItem* second = ActionOver("Array", nullptr, 0);
  add(first);
  add(second);
  first->AsAction()->inputs[0].id = second->GetId();
  second->AsAction()->inputs[0].id = first->GetId();
  write("action_ring");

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
  for (auto& [name, make] : actions) make();
  write("all");
  misc.DeleteBackdrops();
  scene.DeleteAllItems();
  delete ring;
  return failures ? 1 : 0;
}
