/*
 * Implements what scene items share: chunks, copies, materials, bounds, picking, mesh conversion,
 * bus commands and drawing. Draw chooses between the effect and the fixed-function path; both take
 * material and properties from an optional owner, so one item's mesh can be shown with another's
 * look. The effect path picks a technique from switches and flags, binds the effective material,
 * then draws for each effect pass, mirrored copy and side. File-wide variables carry the current
 * world matrix, state word and cull mode, and an instance matrix that must be set before the draw
 * it is for.
 */
#include "app/CEditItem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/BulkMemory.h"
#include "app/AppServices.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"
#include "app/CScene.h"
#include "app/CTextureLibrary.h"
#include "app/CUndoManager.h"
#include "app/ItemDrawing.h"
#include "app/ItemFactory.h"
#include "app/MessageArgs.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "platform/d3d9/d3d9.h"
#include "platform/mfc/CArchive.h"
#include "platform/win32/MessageBox.h"
#include "procedural/CEditSolid.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/CLineBatch.h"
#include "render/CRecentPaths.h"
#include "render/RenderSwitches.h"
#include "render/SCamera.h"
#include "render/SLighting.h"
#include "tools/CustomBrush.h"
#include "tools/CToolSelect.h"

namespace {

// An empty box has its minimum at +1e14 and its maximum at -1e14, so the first real box grown into
// it replaces both. The pick functions also use the value for "nothing found".
constexpr float kEmptyBound = 1e14f;

// True only while CEditItem::WriteClaylingMap runs; BuildMeshItem hands it on to SetMeshData.
bool g_mapExport = false;
// Set for one draw: it stays pending until a draw gets past its pass test and runs to its end,
// which clears it.
bool g_instancePending = false;
D3DXMATRIX g_instanceMatrix;
SDrawState g_drawState;

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

IDirect3DDevice9* Device() { return g_pDevice; }

void SetState(D3DRENDERSTATETYPE state, DWORD value) {
  if (IDirect3DDevice9* device = Device()) device->SetRenderState(state, value);
}

// The matrix is recorded even without a device, so CurrentDrawState agrees with what the draw code
// asked for.
void SetWorld(const D3DXMATRIX& m) {
  g_drawState.world = m;
  if (IDirect3DDevice9* device = Device()) device->SetTransform(D3DTS_WORLD, &m);
}

// The common start for each item, so that nothing from the item before carries over. The alpha
// test is "greater than 128": alpha 128 is dropped, 129 is drawn.
void SetDefaultBlendStates() {
  SetState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetState(D3DRS_ALPHATESTENABLE, TRUE);
  SetState(D3DRS_ALPHAREF, 128);
  SetState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetState(D3DRS_ZWRITEENABLE, TRUE);
  SetState(D3DRS_ZENABLE, TRUE);
  SetState(D3DRS_DEPTHBIAS, 0);
}

IDirect3DTexture9* TextureOfSlot(int32_t slot) { return GetTextureLibrary().GetTexture(slot); }

// The library slot of the default bump file: a layer 5 holding it means no bump map.
int32_t DefaultBumpSlot() {
  const std::string file = GetDefaultPath(6);
  return GetTextureLibrary().GetOrLoad(file, file);
}

void SetVec(ID3DXEffect* effect, const char* name, const D3DXVECTOR4& v) { effect->SetVector(name, &v); }

// The corner-to-middle lines of the selection box.
void DrawHighlightBox(const float* b, DWORD colour) {
  // Halves all four channels at once. The shift pushes each channel's lowest bit into the top of
  // the next one, and the mask removes it: 0x88FF8800 shifts to 0x447FC400 and becomes 0x447F4400.
  const DWORD half = (colour >> 1) & 0x7F7F7F7F;
  const CVec3 kNormal(1, 0, 0);
  const CVec3 lo(b[0], b[1], b[2]), hi(b[3], b[4], b[5]);
  // Bits 0, 1 and 2 of the corner number choose the high x, y and z: corner 5 is (hi.x, lo.y,
  // hi.z).
  auto corner = [&](int i) { return CVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
  for (int i = 0; i < 8; ++i) {
    for (int axis = 1; axis <= 4; axis <<= 1) {
      if (i & axis) continue;  // each edge once, from its lower corner
      const CVec3 a = corner(i), c = corner(i | axis);
      const CVec3 mid((a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f, (a.z + c.z) * 0.5f);
      // Each edge is two lines that meet in the middle, with the full colour at the corners and
      // half of it at the middle, so the 12 edges make 24 lines.
      CLineBatch::AddLitLine(a, mid, kNormal, kNormal, colour, half);
      CLineBatch::AddLitLine(c, mid, kNormal, kNormal, colour, half);
    }
  }
}

}  // namespace

bool IsMapExport() { return g_mapExport; }
const SDrawState& CurrentDrawState() { return g_drawState; }

CEditItem::CEditItem() {
  D3DXMatrixIdentity(&worldMatrix);
  D3DXMatrixIdentity(&localMatrix);
  SetEmptyBounds();
}

CEditItem::~CEditItem() = default;

// ---- chunks ----

void CEditItem::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  // Only the flag word belongs to this chunk; name, ids and material follow as the child chunks of
  // SaveChildren.
  ar << static_cast<unsigned>(flags);
  ar.Close();
}

void CEditItem::Load(CFile* file) {
  CArchive ar(file, CArchive::load);
  unsigned value = 0;
  ar >> value;
  ar.Close();
  flags = value;
}

void CEditItem::SaveChildren(CFile* file) {
  properties.WriteChunk(file);
  group.WriteChunk(file);
  material.WriteChunk(file);
}

// Hands out this item's own members, told apart by id and not by order, so the caller fills them
// but must not delete them. An unknown id gives null.
CChunker* CEditItem::CreateChild(DWORD id, DWORD) {
  switch (id) {
    case CEditGroup::kChunkId: return &group;
    case CMaterial::kChunkId: return &material;
    case CObjProperties::kChunkId: return &properties;
    default: return nullptr;
  }
}

// ---- copies ----

CEditItem* CEditItem::CreateProxy() {
  // The proxy refers to its target by id, not by pointer, and starts with a copy of its material
  // and parameters. The name is set separately because CopyPropertiesFrom leaves it out.
  auto* proxy = new CEditProxy();
  proxy->targetId = GetId();
  proxy->CopyPropertiesFrom(*this);
  proxy->properties.name = properties.name;
  return proxy;
}

// Rebuilds the cached text at each call: an item "Box" with two proxies shows "Box [x2]", a proxy
// named "Box" shows "& Box", and one with neither falls back to the bare name.
std::string CEditItem::GetDisplayName() {
  if (AsProxy())
    displayName = "& " + properties.name;
  else if (proxyCount != 0)
    displayName = properties.name + " [x" + std::to_string(proxyCount) + "]";
  else
    displayName.clear();
  return displayName.empty() ? properties.name : displayName;
}

CEditItem* CEditItem::Assign(const CEditItem& other) {
  CopyFrom(other);
  return this;
}

// Takes over the source's id as well, so a copy meant to stand beside its source needs a new one.
// The world matrix is not copied, though the local one is.
void CEditItem::CopyFrom(const CEditItem& other) {
  group.id = other.group.id;
  group.parentId = other.group.parentId;
  std::copy(other.bounds, other.bounds + 6, bounds);
  needsRebuild = other.needsRebuild;
  localMatrix = other.localMatrix;
  if (&other != this) {
    properties.name = other.properties.name;
    properties.materialName = other.properties.materialName;
    properties.CopyValuesFrom(other.properties);
    material.CopyAll(other.material);
  }
  flags = other.flags;
}

void CEditItem::CopyFlagsAndIds(const CEditItem& other) {
  flags = other.flags;
  group.id = other.group.id;
  group.parentId = other.group.parentId;
}

// Takes material, resolution, property flags and all parameters, but no name, material name, ids,
// item flags or bounds. CopyFrom is the call that takes those too.
void CEditItem::CopyPropertiesFrom(const CEditItem& other) {
  if (&other == this) return;
  material.CopyAll(other.material);
  properties.resolution = other.properties.resolution;
  properties.spare1 = other.properties.spare1;
  properties.spare2 = other.properties.spare2;
  properties.flags = other.properties.flags;
  for (int i = 0; i < kObjParamCount; ++i) properties.SetParam(i, other.properties.params[i]);
}

void CEditItem::PasteMaterialFrom(const CEditItem& other) {
  // Layers outside this list keep their slots, among them the painted layer 4 and the bump layer
  // 5. Parameters 3 and 4 are the turns of the two light layers, and 18 to 26 feed the HDR
  // constants in SelectTechnique.
  for (int layer : {0, 1, 2, 9, 10}) material.textureSlots[layer] = other.material.textureSlots[layer];
  for (int i = 0; i < CMaterial::kColourCount; ++i) material.colours[i] = other.material.colours[i];
  for (int i = 3; i <= 6; ++i) properties.SetParam(i, other.properties.params[i]);
  for (int i = 18; i <= 26; ++i) properties.SetParam(i, other.properties.params[i]);
  properties.flags = other.properties.flags;
}

void CEditItem::TransferTo(CEditItem* target, bool keepPaintedLayer, bool keepShape) {
  // The painted slot and the shape are saved before CopyPropertiesFrom overwrites them and put
  // back after it. The rebuild must stay last so that it sees the final values.
  const int32_t painted = target->material.textureSlots[4];
  CObjProperties shape;
  if (keepShape) shape.CopyValuesFrom(target->properties);
  target->group.id = group.id;
  target->worldMatrix = worldMatrix;
  target->CopyPropertiesFrom(*this);
  if (keepPaintedLayer) target->material.textureSlots[4] = painted;
  if (keepShape) target->properties.CopyShapeFrom(shape);
  target->Rebuild(target, true);
}

DWORD CEditItem::GetColourArgb() const {
  // Fractions are cut, not rounded: 0.5 gives 127. The clamp comes before the cast, so -0.2 gives
  // 0 and 1.5 gives 255 and neither spills into a neighbouring channel.
  auto channel = [](float f) {
    const float scaled = std::trunc(f * 255.0f);
    return static_cast<DWORD>(std::clamp(scaled, 0.0f, 255.0f));
  };
  const D3DXCOLOR& c = material.colours[0];
  return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// The alpha byte of the argument is dropped; the colour keeps its old alpha.
void CEditItem::SetColourArgb(DWORD argb) {
  D3DXCOLOR& c = material.colours[0];
  c.r = ((argb >> 16) & 0xFF) / 255.0f;
  c.g = ((argb >> 8) & 0xFF) / 255.0f;
  c.b = (argb & 0xFF) / 255.0f;
}

// Follows a single step: the owner's own material is returned even if the owner names a third
// item, so two items that name each other cannot loop. The pointer may belong to another item and
// lasts only as long as that item does.
CMaterial* CEditItem::GetEffectiveMaterial() {
  // An item may borrow the material of another item, named by its material name.
  const std::string& source = properties.materialName;
  if (!source.empty() && source != properties.name)
    if (CScene* scene = GetScene())
      if (CEditItem* owner = scene->FindItemByName(source))
        if (owner != this) return &owner->material;
  return &material;
}

bool CEditItem::CopyEffectiveMaterial(CMaterial& out) {
  out.CopyAll(*GetEffectiveMaterial());
  return true;
}

void CEditItem::SetEffectiveMaterial(const CMaterial& source, bool withPaintedLayers) {
  // For a borrowed material this writes into the lender, so all items that borrow it change as
  // well. The rebuild below concerns this item only.
  GetEffectiveMaterial()->CopyFrom(source, withPaintedLayers);
  if (withPaintedLayers) {
    needsRebuild = 1;
    Rebuild(this, true);
  }
}

TextureMapping CEditItem::MakeTextureMapping() const {
  const float* p = properties.params;
  // Parameter 29 counts full turns: 0.25 gives a quarter turn, and with both scales 1 the matrix
  // becomes a = 0, b = -1, c = 1, d = 0. A flip flag negates its scale before the rotation is
  // mixed in.
  const float angle = p[29] * 2.0f * static_cast<float>(M_PI);
  float su = p[30], sv = p[31];
  if (properties.flags & OPF_TEX_FLIP_U) su = -su;
  if (properties.flags & OPF_TEX_FLIP_V) sv = -sv;
  TextureMapping t;
  t.a = std::cos(angle) * su;
  t.b = -std::sin(angle) * sv;
  t.c = std::sin(angle) * su;
  t.d = std::cos(angle) * sv;
  t.ou = p[27];
  t.ov = p[28];
  return t;
}

void CEditItem::WriteExportMesh(ObjExportState& state) {
  WriteExportMeshPass(state, 0);
  // A symmetrical item is exported twice, the second time with the mirror flag of WriteObj set.
  if (TestFlag(kItemSymmetrical)) WriteExportMeshPass(state, 1);
}

void CEditItem::WriteExportMeshPass(ObjExportState& state, int pass) {
  std::unique_ptr<CEditItem> mesh(CreateExportMesh());
  if (!mesh) return;
  // The file shows the material the item is drawn with, which may be another
  // item's; the export mesh only carries the item's own.
  if (CEditQuad* quad = mesh->AsQuad()) quad->WriteObj(state, pass == 1, properties.name, *GetEffectiveMaterial());
  // CreateExportMesh may return this very item; the pointer must then let go, or it would delete
  // the item being exported.
  if (mesh.get() == this) mesh.release();
}

bool CEditItem::IsSelected() {
  CScene* scene = GetScene();
  return scene && scene->IsSelected(this);
}

bool CEditItem::IsInSelectedGroup() {
  CMisc* misc = GetMisc();
  return misc && misc->FindInSceneTree(this);
}

// One list for all items, made on first use. OnMessage asks the hooks in order and stops at the
// first that returns true.
std::vector<CEditItem::MessageHook>& CEditItem::GetMessageHooks() {
  static std::vector<MessageHook> hooks;
  return hooks;
}

// ---- bounds and picking ----

void CEditItem::SetEmptyBounds() {
  for (int i = 0; i < 3; ++i) {
    bounds[i] = kEmptyBound;
    bounds[i + 3] = -kEmptyBound;
  }
}

void CEditItem::SetBounds(const CVec3& minimum, const CVec3& maximum) {
  bounds[0] = minimum.x, bounds[1] = minimum.y, bounds[2] = minimum.z;
  bounds[3] = maximum.x, bounds[4] = maximum.y, bounds[5] = maximum.z;
}

// Growing an empty box by one from -1 to 2 gives exactly -1 to 2, so no special first case is
// needed.
void CEditItem::GrowBounds(const float box[6]) {
  for (int i = 0; i < 3; ++i) {
    bounds[i] = std::min(bounds[i], box[i]);
    bounds[i + 3] = std::max(bounds[i + 3], box[i + 3]);
  }
}

// The huge values of an empty box cancel out, so its centre is the origin.
CVec3 CEditItem::GetCentre() {
  return CVec3((bounds[0] + bounds[3]) / 2, (bounds[1] + bounds[4]) / 2, (bounds[2] + bounds[5]) / 2);
}

// Measures how far the box centre lies from the ray's line, and how far along the ray the nearest
// point is. From the origin along z, a centre at (3, 0, 5) gives t = 5 and distance 3. A centre
// behind the origin gives a negative t.
void CEditItem::PickDistance(const SRay& ray, float& distance, float& t) {
  distance = t = kEmptyBound;
  CVec3 dir = ray.dir;
  // A zero direction is left as it is: t becomes 0 and the distance is the one from the ray's
  // origin to the centre.
  if (dir.Length() != 0) dir.Normalise();
  const CVec3 c = GetCentre();
  const CVec3 toCentre(c.x - ray.origin.x, c.y - ray.origin.y, c.z - ray.origin.z);
  t = toCentre.x * dir.x + toCentre.y * dir.y + toCentre.z * dir.z;
  const CVec3 closest(ray.origin.x + t * dir.x - c.x, ray.origin.y + t * dir.y - c.y, ray.origin.z + t * dir.z - c.z);
  distance = closest.Length();
}

void CEditItem::PickMeshDistance(const SRay& ray, float& marker, float& t) {
  marker = t = kEmptyBound;
  CEditItem* mesh = GetMeshItem();
  // Passes the question to the mesh that stands for this item. The test against `this` prevents
  // endless recursion; without another mesh both results stay at 1e14.
  if (mesh && mesh != this) mesh->PickMeshDistance(ray, marker, t);
}

void CEditItem::DrawHighlight(CEditItem* onBehalf) {
  // The option and the selection are asked of the item drawn for, but the box is this item's own,
  // brought up to date just before it is drawn.
  CEditItem* x = onBehalf ? onBehalf : this;
  const bool isNode = dynamic_cast<CEditNode*>(x) != nullptr;
  if (!AppService::MiscOption(isNode ? kOptShowBoxGroups : kOptShowBoxObjects)) return;
  if (!x->IsSelected()) return;
  const DWORD colour = IsLassoDragging() ? 0x88FF8800u : 0x44884400u;
  UpdateGroupBounds();
  DrawHighlightBox(bounds, colour);
}

SItemColour CEditItem::GetColours(bool selected) {
  return selected ? SItemColour{0.6f, 0.8f, 1.0f, 0.5f} : SItemColour{0.2f, 0.4f, 0.6f, 0.5f};
}

// ---- conversions ----

CEditItem* CEditItem::BuildMeshItem(CEditItem* meshItem) {
  // Takes ownership of meshItem: it is deleted when there is less than one triangle or fewer than
  // three vertices, and handed back to the caller otherwise.
  const int t = GetTriangleCount(), v = GetVertexCount();
  if (!meshItem) return nullptr;
  if (v < 3 || t < 1) {
    delete meshItem;
    return nullptr;
  }
  std::vector<uint32_t> indices;
  std::vector<MeshRenderVertex> vertices;
  AssignBulk(indices, static_cast<size_t>(t) * 3);
  AssignBulk(vertices, static_cast<size_t>(v));
  FillRenderMesh(this, indices.data(), vertices.data(), 0, 0, GetColourArgb());
  meshItem->SetMeshData(indices.data(), vertices.data(), v, t, g_mapExport);
  // With the painted layer kept, the new mesh holds on to its own slot 4 instead of taking this
  // item's.
  TransferTo(meshItem, true);
  // Must follow TransferTo, which has just copied this item's colour. That colour already went
  // into the vertex fill above, so the material turns white.
  meshItem->SetColourArgb(0xFFFFFFFF);
  needsRebuild = 1;
  return meshItem;
}

CEditItem* CEditItem::ConvertToQuadMesh() {
  // Tested before the new item is made, so an empty shape costs no allocation.
  if (GetVertexCount() < 3 || GetTriangleCount() < 1) return nullptr;
  return BuildMeshItem(CreateSceneItem(kItemQuad));
}

CEditItem* CEditItem::ConvertToDynaMesh() {
  if (GetVertexCount() < 3 || GetTriangleCount() < 1) return nullptr;
  return BuildMeshItem(CreateSceneItem(kItemDyna));
}

CEditItem* CEditItem::ConvertToSolid() {
  auto* solid = new CEditSolid();
  solid->BuildFromItems({this});
  return solid;
}

void CEditItem::WriteClaylingMap(const std::string& fileName) {
  // Set before the mesh is made, because BuildMeshItem reads the flag during the conversion, and
  // cleared once the map is written.
  g_mapExport = true;
  std::unique_ptr<CEditItem> mesh(CreateExportMesh());
  if (mesh && mesh.get() != this) mesh->WriteClaylingMap(fileName);
  g_mapExport = false;
}

void CEditItem::AddToOstraMap() {
  std::unique_ptr<CEditItem> mesh(ConvertToQuadMesh());
  if (!mesh || mesh.get() == this) return;
  mesh->worldMatrix = worldMatrix;
  mesh->AddToOstraMap();
}

namespace {

// A merge clears the undo history; a Boolean leaves it as it was.
void AddMergeResult(CEditItem* quad, bool clearUndo) {
  // Owns `quad` on each path and deletes it, with or without a scene, so callers must not touch it
  // afterwards. It gets a fresh id before it is added.
  CScene* scene = GetScene();
  if (!quad || !scene) {
    delete quad;
    return;
  }
  quad->group.SetId(scene->NextItemId());
  scene->AddItem(quad);
  delete quad;
  if (!clearUndo) return;
  if (CUndoManager* undo = GetUndoManager()) undo->Clear();
}

}  // namespace

// Appends to `out` without clearing it. A null `except` takes the whole selection.
void CollectSelectedItemsExcept(std::vector<CEditItem*>& out, CEditItem* except) {
  CScene* scene = GetScene();
  if (!scene) return;
  scene->BeginIteration();
  while (CEditItem* item = scene->NextSelectedItem())
    if (item != except) out.push_back(item);
}

void CEditItem::MergeSmooth() {
  std::vector<CEditItem*> items;
  CollectSelectedItemsExcept(items, nullptr);
  AddMergeResult(VoxelMergeItems(items), true);
}

void CEditItem::MergeQuick() {
  // Corner averaging is off only for this merge; afterwards it is switched on, whatever it was
  // before.
  SetCornerAveraging(false);
  MergeSmooth();
  SetCornerAveraging(true);
}

void CEditItem::BooleanWithChildren(int operation) {
  std::vector<CEditItem*> others;
  // The operands are the other selected items, and this item is the one they are applied to.
  // Operation 0 comes from "SSub" and 1 from "SAnd".
  CollectSelectedItemsExcept(others, this);
  if (others.empty()) {
    AfxMessageBox("Object has no Children.\nPlease add children to perform Boolean operations.", MB_OK);
    return;
  }
  AddMergeResult(VoxelBooleanItems(this, others, operation), false);
}

// ---- bus commands ----

int CEditItem::OnMessage(const std::string& command, const std::string& argument) {
  // Commands fall into two groups. Those in the first are skipped when a hook has consumed the
  // message; "ClosedGroup", "Mesh", "SetTMF", "Symmetrical" and "Paste" further down run in either
  // case. The result is 0 throughout.
  AppService::RequestRedraw(2);
  bool consumed = false;
  for (auto& hook : GetMessageHooks()) {
    if (hook && hook(this, command, argument)) {
      consumed = true;
      break;
    }
  }
  if (!consumed) {
    if (command == "SetTexture") {
      int32_t layer = 0, slot = 0;
      ParseIntPair(argument, layer, slot);
      // A layer or slot outside the material and the library would write
      // past the layer table or bind nothing.
      if (layer >= 0 && layer < CMaterial::kLayerCount && slot >= 0) {
        // Works on a copy of the effective material and writes it back with the painted layers,
        // which also triggers the rebuild. For an item with a borrowed material, the lender's slot
        // changes.
        CMaterial m;
        CopyEffectiveMaterial(m);
        m.textureSlots[layer] = slot;
        SetEffectiveMaterial(m, true);
      }
    } else if (command == "SetName") {
      properties.name = argument;
      AppService::RequestRedraw(4);
    } else if (command == "SetMaterialName") {
      properties.materialName = argument;
      AppService::RequestRedraw(4);
    } else if (command == "SetLayer") {
      // Layer and hiding act on the whole selection, not just on the item that received the
      // message.
      if (CMisc* misc = GetMisc()) misc->SetLayerOfSelection(ParseUnsigned(argument));
    } else if (command == "SetHide") {
      if (CMisc* misc = GetMisc()) misc->SetHiddenOfSelection(ParseBool(argument));
      AppService::RequestRedraw(6);
    } else if (command == "SetVorlaDisplacement") {
      properties.SetParam(0, ParseFloat(argument));
      Rebuild(this, true);
      AppService::RequestRedraw(4);
    } else if (command == "SetVorlaResolution") {
      properties.SetResolutionFraction(ParseFloat(argument));
      needsRebuild = 1;
      Rebuild(this, true);
      AppService::RequestRedraw(4);
    } else if (command == "SetOPF") {
      int32_t index = 0;
      float value = 0;
      ParseIntFloat(argument, index, value);
      if (index >= 0 && index < kObjParamCount) {
        properties.SetParam(index, value);
        // Only parameters that shape the geometry pay for a rebuild; the others need just the
        // redraw.
        if (CObjProperties::ShapesGeometry(index)) Rebuild(this, true);
        AppService::RequestRedraw(6);
      }
    }
  }

  if (command == "ClosedGroup") {
    SetFlag(kItemClosedGroup, ParseBool(argument));
    AppService::RebuildSceneTree();
    AppService::RequestRedraw(4);
  } else if (command == "Mesh") {
    // Stays empty for an unknown argument, and then neither the handler nor the redraw below runs.
    std::function<void()> operation;
    if (argument == "QMerge") operation = [this] { MergeQuick(); };
    else if (argument == "SMerge") operation = [this] { MergeSmooth(); };
    else if (argument == "SSub") operation = [this] { BooleanWithChildren(0); };
    else if (argument == "SAnd") operation = [this] { BooleanWithChildren(1); };
    if (operation) {
      if (CMisc* misc = GetMisc()) misc->InvokeHandler([&](CMisc*) { operation(); }, argument);
      else operation();
      AppService::RequestRedraw(7);
    }
  } else if (command == "SetTMF") {
    int32_t bit = 0, on = 0;
    ParseIntPair(argument, bit, on);
    // Keeps the shift within the 32 bits of the word, since a larger one is undefined: bit 33 acts
    // as 1, and -1 becomes 31.
    const int b = static_cast<int>(static_cast<uint32_t>(bit) % 32);
    const DWORD mask = 1u << b;
    properties.flags = on ? (properties.flags | mask) : (properties.flags & ~mask);
    // Flags that only affect drawing skip the rebuild.
    if (mask & kOpfShapeFlags) {
      needsRebuild = 1;
      Rebuild(this, true);
    }
    AppService::RequestRedraw(6);
  } else if (command == "Symmetrical") {
    SetFlag(kItemSymmetrical, ParseBool(argument));
  } else if (command == "Paste") {
    CMisc* misc = GetMisc();
    // Without a "Misc" object or a clipboard item, nothing is pasted or rebuilt.
    if (CEditItem* source = misc ? misc->GetClipboardItem() : nullptr) {
      if (argument == "Material") PasteMaterialFrom(*source);
      else if (argument == "Properties") CopyPropertiesFrom(*source);
      Rebuild(this, true);
      AppService::RequestRedraw(6);
    }
  }
  return 0;
}

// ---- drawing ----

TechniqueChoice ChooseTechnique(const TechniqueInputs& in) {
  // The order of the tests is the priority. An HDR item with bump in a lit pass with shadows gets
  // "RenderHDRShadBump" and both bind flags; in the shadow pass the same item gets "RenderShadow"
  // and neither. The bind flags tell SelectTechnique which extra inputs to set, so a new technique
  // that reads them must raise them too.
  TechniqueChoice c;
  // Needs both the global switch and the item's own flag.
  const bool hdr = in.hdrMaterials && in.hdrFlag;
  if (in.pass == 1000) {
    c.name = "RenderMask";
    c.bindMask = true;
  } else if (in.pass == 3 || in.pass == 4) {
    c.name = "TechOutline";
  } else if (in.shadowPass) {
    c.name = "RenderShadow";
  } else if (in.showDepth) {
    c.name = "RenderDepth";
  } else if (hdr && in.bump) {
    c.name = in.renderShadows ? "RenderHDRShadBump" : "RenderHDRBump";
    c.bindBump = c.hdr = true;
  } else if (hdr) {
    c.name = in.renderShadows ? "RenderHDRShad" : "RenderHDR";
    c.hdr = true;
  } else if (in.showNormal) {
    c.name = "RenderNormal";
  } else if (in.isoCapture) {
    c.name = "RenderIso";
  } else if (in.depthCapture) {
    c.name = "RenderZ";
  } else if (in.itemTechnique) {
    // An item's own technique replaces the plain, bump and shadowed ones, but not the captures and
    // HDR above it.
    c.name = in.itemTechnique;
  } else if (in.alphaMesh) {
    c.name = "TriMeshAlpha";
  } else if (in.bump) {
    c.name = in.renderShadows ? (in.pixelShader3 ? "TechMeshShadBump3" : "TechMeshShadBump") : "TechMeshBump";
    c.bindBump = true;
  } else if (in.layerShade) {
    c.name = in.worldSpaceNorms ? "TechMeshShad3LayersWSN" : "TechMeshShad3Layers";
  } else if (in.renderShadows) {
    c.name = in.pixelShader3 ? "TechMeshShad3" : "TechMeshShad";
  } else {
    c.name = "TechMesh";
  }
  return c;
}

DWORD CullModeForPass(bool mirrored, bool backSide, bool flipped, bool mirrorView) {
  // Each of the four conditions reverses the apparent winding, so two cancel out: a mirrored back
  // side counts 2 and culls like a plain front, while a mirrored front counts 1 and culls the
  // other way.
  const int odd = (mirrored ? 1 : 0) + (backSide ? 1 : 0) + (flipped ? 1 : 0) + (mirrorView ? 1 : 0);
  return (odd & 1) ? D3DCULL_CW : D3DCULL_CCW;
}

namespace {

// The light texture matrix of the fixed-function path: camera-space normals
// turned by the angle (half a turn more for back sides), mirrored for the
// mirrored copy and mapped from -1..1 to 0..1 with v growing downward.
D3DXMATRIX FixedFunctionLightMatrix(float angle, int stateWord) {
  if (stateWord & 8) angle += static_cast<float>(M_PI);
  D3DXMATRIX rot, scale, trans, result;
  D3DXMatrixRotationZ(&rot, angle);
  D3DXMatrixScaling(&scale, 0.5f, -0.5f, 1.0f);
  D3DXMatrixTranslation(&trans, 0.5f, 0.5f, 0.0f);
  // Row vectors apply the leftmost matrix first: turn, then scale, then shift. At angle 0 a normal
  // pointing up, y = 1, gets v = -0.5 + 0.5 = 0, the top of the texture.
  result = rot * scale * trans;
  if (stateWord & 1) {
    D3DXMATRIX mirror;
    D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
    // Multiplied on the left, so x is mirrored before the turn; on the right it would mirror the
    // finished texture coordinates.
    result = mirror * result;
  }
  return result;
}

}  // namespace

// Stage 0: the light layer (diffuse light 1, or highlight 2) looked up with
// camera-space normals through the light matrix of parameter 3 or 4, times
// the material colour 0 or 1; stage 1 (diffuse only): the image layer 3.
void CEditItem::BindFixedFunctionLayers(CMaterial* mat, bool highlight, int stateWord) {
  IDirect3DDevice9* device = Device();
  if (!device) return;
  const int lightLayer = highlight ? 2 : 1;
  // Without a material the layers are drawn white and untextured.
  const D3DXCOLOR colour = mat ? mat->colours[highlight ? 1 : 0] : D3DXCOLOR(1, 1, 1, 1);
  const D3DXMATRIX m = FixedFunctionLightMatrix(properties.params[highlight ? 4 : 3], stateWord);
  device->SetTexture(0, mat ? TextureOfSlot(mat->textureSlots[lightLayer]) : nullptr);
  device->SetTransform(D3DTS_TEXTURE0, &m);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(colour));
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  if (highlight) {
    // Stage 1 still holds the image from the diffuse call before, so it has to be switched off for
    // the highlight.
    device->SetTexture(1, nullptr);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    return;
  }
  device->SetTexture(1, mat ? TextureOfSlot(mat->textureSlots[3]) : nullptr);
  device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Image alpha times the alpha of the material colour is what the alpha test and blending then
  // see.
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

void CEditItem::SetPendingInstanceMatrix(const D3DXMATRIX* matrix) {
  // Null cancels a pending matrix. The matrix is copied, so the caller's need not outlive the
  // call.
  g_instancePending = matrix != nullptr;
  if (matrix) g_instanceMatrix = *matrix;
}

void CEditItem::SetLightTextureMatrices(int stateWord) {
  ID3DXEffect* effect = AppService::MiscOption(kOptUseShaders) ? GetEffect() : nullptr;
  if (!effect) return;
  // Unlike the fixed-function matrix, these include the mirrored world-view matrix and leave v
  // unflipped.
  const D3DXMATRIX wv = CurrentCameraMatrices().mirroredWorldView;
  auto lightMatrix = [&](float angle) {
    // Bit 8 of the state word marks a back side and adds half a turn; bit 1 marks the mirrored
    // copy. Draw must therefore call this again for each copy and side.
    if (stateWord & 8) angle += static_cast<float>(M_PI);
    D3DXMATRIX rot, scale, trans, mirror;
    D3DXMatrixRotationZ(&rot, angle);
    D3DXMatrixScaling(&scale, 0.5f, 0.5f, 1.0f);
    D3DXMatrixTranslation(&trans, 0.5f, 0.5f, 0.0f);
    D3DXMATRIX result = wv * rot * scale * trans;
    if (stateWord & 1) {
      D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
      result = mirror * result;
    }
    return result;
  };
  const D3DXMATRIX light0 = lightMatrix(properties.params[3]), light1 = lightMatrix(properties.params[4]);
  effect->SetMatrix("g_mLight0", &light0);
  effect->SetMatrix("g_mLight1", &light1);
}

void CEditItem::SelectTechnique(CEditItem* owner, bool bump, int pass) {
  if (!AppService::MiscOption(kOptUseShaders)) return;
  ID3DXEffect* effect = GetEffect();
  if (!effect) return;
  // Flags, parameters and material come from the owner if there is one; the mesh drawn later is
  // still this item's.
  CEditItem* p = owner ? owner : this;
  TechniqueInputs in;
  in.pass = pass;
  in.bump = bump;
  in.hdrMaterials = AppService::MiscOption(kOptHdrMaterials);
  in.hdrFlag = (p->properties.flags & OPF_HDR_MAT) != 0;
  in.shadowPass = g_shadowPassActive;
  in.showDepth = AppService::MiscOption(kOptShowDepth);
  in.renderShadows = AppService::MiscOption(kOptRenderShadows);
  in.showNormal = AppService::MiscOption(kOptShowNormal);
  in.isoCapture = g_isoCaptureFlag;
  in.depthCapture = g_depthCaptureFlag;
  in.itemTechnique = p->GetTechniqueName();
  in.alphaMesh = g_alphaCaptureFlag;
  in.pixelShader3 = AppService::MiscOption(kOptPixelShader3);
  in.layerShade = AppService::MiscOption(kOptLayerShade);
  in.worldSpaceNorms = AppService::MiscOption(kOptWorldSpaceNorms);
  const TechniqueChoice choice = ChooseTechnique(in);
  effect->SetTechnique(choice.name.c_str());

  CMaterial* mat = p->GetEffectiveMaterial();
  const float* prm = p->properties.params;
  if (choice.bindMask) {
    const int32_t slot = CustomBrushMaskSlot();
    // With no mask slot, the effect keeps the mask it had.
    if (slot >= 0) effect->SetTexture("txMask", TextureOfSlot(slot));
  }
  if (choice.bindBump) {
    effect->SetFloat("gBumpStrength", prm[2]);
    // Bump mapping reads the normal map derived from the layer, not its colours.
    effect->SetTexture("txBump", GetTextureLibrary().GetNormalMap(mat->textureSlots[5]));
  }
  if (choice.hdr) {
    // The environment's intensities, exposure, contrast and knee.
    const float* rec = GetLighting().settings;
    const float L3 = rec[kLightAmbient], L4 = rec[kLightDiffuse], L5 = rec[kLightSpecular], L6 = rec[kLightBack],
                L7 = rec[kLightExposure], L8 = rec[kLightContrast], L9 = rec[kLightKnee];
    auto sq = [](float v) { return v * v; };
    // The fourth value is the difference between two highlight strengths: with parameter 21 at 0.5
    // and parameter 22 and the specular setting at 1, the third is 0.25 and the fourth 0.75, which
    // add up to 1.
    SetVec(effect, "gHDR0", D3DXVECTOR4(sq(prm[19]) * sq(L3), sq(prm[19]) * sq(L4), sq(prm[21]) * sq(L5),
                                           sq(prm[22]) * sq(L5) - sq(prm[21]) * sq(L5)));
    // Parameter 23 is an exponent: 0, 0.5 and 1 give 1, 4 and 16. The next two values become 1
    // when their setting and parameter are both 0.5: 16 * 0.25 * 0.25, and 2 * (0.5 + 0.5 - 0.5).
    SetVec(effect, "gHDR1", D3DXVECTOR4(std::pow(2.0f, 4.0f * prm[23]), 16 * sq(L7) * sq(prm[25]),
                                           2 * (L8 + prm[26] - 0.5f), L9));
    // The two light angles are in radians and go to the effect as fractions of a turn, so pi
    // becomes 0.5.
    SetVec(effect, "gHDR2", D3DXVECTOR4(prm[3] / 6.2831855f, prm[4] / 6.2831855f, sq(L6) * sq(prm[21]),
                                           sq(prm[24]) * sq(L5)));
    SetVec(effect, "gHDR3", D3DXVECTOR4(prm[18], prm[18], prm[20], 0));
    GetLighting().LoadEnvironmentTextures();
  }
  effect->SetTexture("txImage0", TextureOfSlot(mat->textureSlots[3]));
  effect->SetTexture("txImage1", TextureOfSlot(mat->textureSlots[6]));
  effect->SetTexture("txImageAO", TextureOfSlot(mat->textureSlots[9]));
  effect->SetTexture("txImageSS", TextureOfSlot(mat->textureSlots[10]));
  if (!choice.hdr) {
    effect->SetTexture("txLightA", TextureOfSlot(mat->textureSlots[7]));
    effect->SetTexture("txLight0", TextureOfSlot(mat->textureSlots[1]));
    effect->SetTexture("txLight1", TextureOfSlot(mat->textureSlots[2]));
  }
  // Dimming scales red, green and blue only; alpha passes unchanged, so a dimmed item does not
  // become more transparent.
  const float k = GetWireDimming();
  const D3DXCOLOR& c0 = mat->colours[0];
  const D3DXCOLOR& c1 = mat->colours[1];
  const D3DXCOLOR& c2 = mat->colours[2];
  SetVec(effect, "gCol0", D3DXVECTOR4(k * c0.r, k * c0.g, k * c0.b, c0.a));
  SetVec(effect, "gCol1", D3DXVECTOR4(k * c1.r, k * c1.g, k * c1.b, c1.a));
  D3DXVECTOR4 colA(k * c2.r, k * c2.g, k * c2.b, c2.a);
  // Tints the third colour with the hue of the first, whose largest channel counts as 1: (0.5,
  // 0.25, 0) gives the factors 1, 0.5 and 0. A black first colour would divide by zero, so the
  // third then stays untinted.
  const float largest = std::max({k * c0.r, k * c0.g, k * c0.b});
  if (largest > 1e-9f) {
    colA.x *= k * c0.r / largest;
    colA.y *= k * c0.g / largest;
    colA.z *= k * c0.b / largest;
  }
  SetVec(effect, "gColA", colA);
}

void CEditItem::Draw(int pass, CEditItem* owner) {
  CEditItem* p = owner ? owner : this;
  if (!AppService::MiscOption(kOptUseShaders)) {
    DrawFixedFunction(pass, p);
    return;
  }
  // Passes up to 2 stand for blend modes, and an item is drawn only in its own. The higher ones,
  // such as outline and mask, take each item whatever its blend mode.
  if (pass != p->properties.GetBlendMode() && pass <= 2) return;
  CMaterial* mat = p->GetEffectiveMaterial();
  const bool bump = mat && mat->textureSlots[5] != DefaultBumpSlot();
  SetDefaultBlendStates();
  IDirect3DDevice9* device = Device();
  // Comes after the defaults so that the item's own blend states win.
  if (pass <= 2 && device) p->properties.SetBlendStates(device);
  SelectTechnique(p, bump, pass);
  RenderMesh(this);
  ID3DXEffect* effect = GetEffect();
  if (pass == 4 && effect) {
    CScene* scene = GetScene();
    const SItemColour c = GetColours(scene && scene->GetSelectedItem() == this);
    SetVec(effect, "gOutlineCol", D3DXVECTOR4(c.r, c.g, c.b, c.a));
  }
  const bool posing = AppService::MiscOption(kOptPosing);
  const bool mirrorView = g_backDepthCaptureFlag;
  UINT passes = 1;
  // After a failed Begin the effect is dropped for this draw, so no BeginPass, CommitChanges or
  // End is called without its match.
  if (effect && FAILED(effect->Begin(&passes, 0))) effect = nullptr;
  for (UINT ep = 0; ep < passes; ++ep) {
    if (effect) effect->BeginPass(ep);
    const int copies = TestFlag(kItemSymmetrical) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      const bool mirrored = copies == 2 && copy == 0;
      D3DXMATRIX world = Identity();
      if (mirrored) D3DXMatrixScaling(&world, -1.0f, 1.0f, 1.0f);
      // The instance matrix acts first and the mirror second, so the mirrored copy is reflected
      // across the plane x = 0 of the scene, not of the instance.
      if (g_instancePending) world = g_instanceMatrix * world;
      SetWorld(world);
      if (effect) effect->SetMatrix("g_mWorld", &world);
      const int sides = (p->properties.flags & OPF_DOUBLE_SIDED) ? 2 : 1;
      for (int side = 0; side < sides; ++side) {
        // The back side goes first, so a blended front is laid over it.
        const bool back = sides == 2 && side == 0;
        // Bit 1 is the mirrored copy, 2 bump and 8 the back side: a mirrored, bumped back side has
        // 11.
        g_drawState.stateWord = (mirrored ? 1 : 0) | (bump ? 2 : 0) | (back ? 8 : 0);
        p->SetLightTextureMatrices(g_drawState.stateWord);
        g_drawState.cullMode = CullModeForPass(mirrored, back, TestFlag(kItemFlipped), mirrorView);
        SetState(D3DRS_CULLMODE, g_drawState.cullMode);
        if (posing && effect) {
          // Skinned items get the identity, others their own world matrix.
          const D3DXMATRIX posed = (p->properties.flags & OPF_SKINNED) ? Identity() : worldMatrix;
          effect->SetMatrix("g_mWorld", &posed);
        }
        // Inside a pass, D3DX sends changed parameters to the device only on this call; without it
        // the draw would use the values of the previous side or copy.
        if (effect) effect->CommitChanges();
        // Set after the pass has begun, so states from the technique cannot override them: pass 3
        // is drawn opaque, 4 and 1000 blended, all without the alpha test.
        if (pass == 3) {
          SetState(D3DRS_ALPHATESTENABLE, FALSE);
          SetState(D3DRS_ALPHABLENDENABLE, FALSE);
        } else if (pass == 4 || pass == 1000) {
          SetState(D3DRS_ALPHABLENDENABLE, TRUE);
          SetState(D3DRS_ALPHATESTENABLE, FALSE);
        }
        // Reached once for each effect pass, copy and side: a symmetrical, double-sided item in a
        // one-pass technique is drawn four times.
        RenderEdges();
      }
      if (mirrored || g_instancePending) SetWorld(Identity());
    }
    if (effect) effect->EndPass();
  }
  if (effect) effect->End();
  g_instancePending = false;
}

void CEditItem::DrawFixedFunction(int pass, CEditItem* owner) {
  CEditItem* p = owner ? owner : this;
  // Stricter than the test in Draw: here a pass that is not the item's blend mode draws nothing,
  // outline and mask passes included.
  if (pass != p->properties.GetBlendMode()) return;
  CMaterial* mat = p->GetEffectiveMaterial();
  SetDefaultBlendStates();
  IDirect3DDevice9* device = Device();
  if (device) p->properties.SetBlendStates(device);
  SelectTechnique(p, false, pass);
  RenderMesh(this);
  SetState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  SetState(D3DRS_ALPHAREF, 128);
  SetState(D3DRS_ALPHATESTENABLE, TRUE);
  SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetState(D3DRS_ZWRITEENABLE, TRUE);
  SetState(D3DRS_ZENABLE, TRUE);
  SetState(D3DRS_LIGHTING, FALSE);
  SetState(D3DRS_SPECULARENABLE, FALSE);
  if (device) {
    // Puts four stages into a known state, so BindFixedFunctionLayers only has to set what it
    // uses, such as wrapping for the image in stage 1.
    for (DWORD stage = 0; stage < 4; ++stage) {
      device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
      device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
      device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
      device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
  }
  const bool mirrorView = g_backDepthCaptureFlag;
  const int copies = TestFlag(kItemSymmetrical) ? 2 : 1;
  const int sides = (p->properties.flags & OPF_DOUBLE_SIDED) ? 2 : 1;
  for (int copy = 0; copy < copies; ++copy) {
    const bool mirrored = copies == 2 && copy == 0;
    D3DXMATRIX world = Identity();
    if (mirrored) D3DXMatrixScaling(&world, -1.0f, 1.0f, 1.0f);
    if (g_instancePending) world = g_instanceMatrix * world;
    SetWorld(world);
    for (int side = 0; side < sides; ++side) {
      const bool back = sides == 2 && side == 0;
      g_drawState.stateWord = (mirrored ? 1 : 0) | (back ? 8 : 0);
      g_drawState.cullMode = CullModeForPass(mirrored, back, TestFlag(kItemFlipped), mirrorView);
      SetState(D3DRS_CULLMODE, g_drawState.cullMode);
      // Diffuse layers, then the highlight layers added on top.
      SetState(D3DRS_ALPHABLENDENABLE, FALSE);
      // Blending has to be off again here, because the highlight draw of the previous side or copy
      // left it on.
      BindFixedFunctionLayers(mat, false, g_drawState.stateWord);
      RenderEdges();
      SetState(D3DRS_ALPHABLENDENABLE, TRUE);
      SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      // Adds the highlight, weighted by its alpha, to what is there: 0.4 at alpha 0.5 over 0.3
      // gives 0.5.
      SetState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      BindFixedFunctionLayers(mat, true, g_drawState.stateWord);
      RenderEdges();
    }
  }
  // Unbinds both textures and returns to plain texture coordinates, so later drawing does not
  // inherit the lookup by camera-space normals.
  if (device) {
    for (DWORD stage = 0; stage < 2; ++stage) {
      device->SetTexture(stage, nullptr);
      device->SetTextureStageState(stage, D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
      device->SetTextureStageState(stage, D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
      device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
      device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
  }
  SetWorld(Identity());
  g_instancePending = false;
}
