/*
 * Implements the scene item that runs a procedural action: input items go in, the action builds
 * result items, and the item draws, picks, converts, saves and bakes them. An input is either
 * owned or named by scene id. SetAction and parameter messages end in Rebuild, which runs the
 * action, renews the bounds and then rebuilds the scene's action items that read this one, while
 * SetInputs leaves the rebuild to its caller. A file-wide flag keeps such a chain from starting
 * further chains. Loading restores the action and input slots first, then fills the owned slots.
 */
#include "procedural/CEditAction.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "tools/CToolSelect.h"
#include "curves/CEditPath.h"
#include "exchange/CMisc.h"
#include "curves/ChunkBody.h"
#include "foundation/VecMath.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditPure.h"
#include "meshitems/CEditQuad.h"
#include "platform/mfc/CArchive.h"
#include "procedural/Action.h"
#include "procedural/ActionFamilies.h"
#include "render/COverlayBatch.h"
#include "render/CViewRedrawMask.h"

namespace {

constexpr DWORD kItemSceneToggle = 0x100;
constexpr int kOptionShowEditCurves = 4;

// Set while a chain is rebuilt in order: the rebuilds it runs do not start
// chains of their own.
bool g_rebuildingChain = false;

std::vector<CEditAction*> SceneActionItems() {
  std::vector<CEditAction*> out;
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items)
      if (CEditAction* a = item->AsAction()) out.push_back(a);
  return out;
}

// The items in an order where every item comes after the items of the list
// that it reads; a ring (a damaged file) is cut where it closes.
// The scene's items by id, found once for a whole walk.
std::map<int32_t, CEditItem*> SceneItemsById() {
  // emplace keeps the first item when two share an id.
  std::map<int32_t, CEditItem*> byId;
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items) byId.emplace(item->GetId(), item);
  return byId;
}

// Gives the answer of ActionInput::Get from a map made once for the walk; an id with no item, or
// an unknown kind, gives null.
CEditItem* Resolve(const ActionInput& in, const std::map<int32_t, CEditItem*>& byId) {
  if (in.kind == kInputOwned) return in.item;
  if (in.kind != kInputById) return nullptr;
  auto it = byId.find(in.id);
  return it == byId.end() ? nullptr : it->second;
}

// Walks depth first with a stack of its own, so a long chain cannot exhaust the call stack. An
// entry holds an item and the index of its next input, and the item is put out when its inputs are
// done. If C reads B and B reads A, the list C, B, A comes out as A, B, C.
std::vector<CEditAction*> DependencyOrder(const std::vector<CEditAction*>& items) {
  const std::map<int32_t, CEditItem*> byId = SceneItemsById();
  const std::set<CEditAction*> wanted(items.begin(), items.end());
  std::set<CEditAction*> seen;
  std::vector<CEditAction*> order;
  for (CEditAction* root : items) {
    if (!seen.insert(root).second) continue;
    std::vector<std::pair<CEditAction*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      CEditAction* item = stack.back().first;
      // The position is advanced and copied before the push below, which may move the stack's
      // storage.
      const size_t next = stack.back().second++;
      if (next >= item->inputs.size()) {
        order.push_back(item);
        stack.pop_back();
        continue;
      }
      CEditItem* input = Resolve(item->inputs[next], byId);
      CEditAction* a = input ? input->AsAction() : nullptr;
      // Marking an item when it is pushed, not when it is finished, is what cuts a ring: if A and
      // B read each other, a walk from A finds A already seen under B and puts out B, A.
      if (a && wanted.count(a) && seen.insert(a).second) stack.push_back({a, 0});
    }
  }
  return order;
}

// Rebuilds the items once each, inputs first.
void RebuildInOrder(const std::vector<CEditAction*>& items) {
  // The earlier value is restored, not simply cleared, so a nested call does not end the outer
  // chain's protection.
  const bool was = g_rebuildingChain;
  g_rebuildingChain = true;
  for (CEditAction* item : DependencyOrder(items)) item->Rebuild(item, true);
  g_rebuildingChain = was;
}

// Takes red, green, blue, alpha as floats and packs them with alpha in the top byte. Values are
// clamped and then truncated, so 1, 0.5, 0, 1 becomes 0xFFFF7F00.
DWORD PackColour(const float* c) {
  auto byte = [](float v) { return static_cast<DWORD>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
  return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

}  // namespace

// --- inputs ---

ActionInput::ActionInput(ActionInput&& other) noexcept : kind(other.kind), id(other.id), item(other.item) {
  // The source must forget the item, or both inputs would delete it.
  other.item = nullptr;
  other.kind = kInputNone;
  other.id = -1;
}

ActionInput& ActionInput::operator=(ActionInput&& other) noexcept {
  if (this != &other) {
    // Frees the item held so far; the self test above keeps this from deleting the very item about
    // to be taken over.
    Reset();
    kind = other.kind;
    id = other.id;
    item = other.item;
    other.item = nullptr;
    other.kind = kInputNone;
    other.id = -1;
  }
  return *this;
}

// An input by id is looked up at each call and no pointer to the scene item is kept, so the answer
// follows the scene as it is now.
CEditItem* ActionInput::Get() const {
  if (kind == kInputOwned) return item;
  if (kind == kInputById) {
    CScene* scene = GetScene();
    return scene ? scene->FindItemById(id) : nullptr;
  }
  return nullptr;
}

// The delete needs no test of the kind, because item is set only for owned inputs and stays null
// for those by id.
void ActionInput::Reset() {
  delete item;
  item = nullptr;
  kind = kInputNone;
  id = -1;
}

void ActionInput::SetOwned(CEditItem* owned) {
  Reset();
  kind = kInputOwned;
  item = owned;
}

void ActionInput::SetById(CEditItem* sceneItem) {
  Reset();
  kind = kInputById;
  id = sceneItem ? sceneItem->GetId() : -1;
}

// An owned input is copied deeply, so each side has its own item; an input by id copies just the
// id, and both sides read the same scene item.
void ActionInput::Assign(const ActionInput& other) {
  Reset();
  if (other.kind == kInputOwned) {
    kind = kInputOwned;
    item = other.item ? other.item->Clone() : nullptr;
    // A clone comes without the mesh its original was built into (a
    // primitive keeps only its sizes); the copy's action reads that mesh.
    if (item) item->Rebuild(item, true);
    return;
  }
  kind = other.kind;
  id = other.id;
}

// --- the action chunk ---

void CActionChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<unsigned>(1) << CString(m_owner->GetAction() ? m_owner->GetAction()->typeName.c_str() : "Null");
  ar << static_cast<unsigned>(m_owner->inputs.size());
  // An owned input leaves only its kind and an id here. The item itself goes into the chunk of
  // COwnedInputsChunker, which refers back to these records by index.
  for (const ActionInput& in : m_owner->inputs) ar << static_cast<int>(in.id) << static_cast<unsigned>(in.kind);
  ar.Close();
}

void CActionChunker::Load(CFile* file) {
  // Measured before the archive exists, since a CArchive reads ahead in the file.
  const ULONGLONG available = ChunkBodyBytesAvailable(file);
  CArchive ar(file, CArchive::load);
  unsigned format = 0;
  CString name;
  ar >> format >> name;
  // A name the registry lacks gets its fallback action. The rebuild that SetAction starts runs
  // before the inputs are read; PostLoad runs another once they are.
  m_owner->SetAction(CActionRegistry::Instance().FindByName(std::string(name.GetString(), name.GetLength())));
  unsigned count = 0;
  ar >> count;
  // Eight bytes a record: a count the body cannot hold is damage.
  if (static_cast<ULONGLONG>(count) * 8 > available) AfxThrowArchiveException(CArchiveException::endOfFile);
  m_owner->inputs.clear();
  m_owner->inputs.resize(count);
  for (ActionInput& in : m_owner->inputs) {
    int id = -1;
    unsigned kind = 0;
    ar >> id >> kind;
    in.id = id;
    in.kind = kind;
  }
  ar.Close();
}

// --- owned inputs ---

COwnedInputsChunker::~COwnedInputsChunker() {
  // What is left here was not handed to an input; PostLoad empties the list after handing items
  // over.
  for (CEditItem* item : m_items) delete item;
}

// Writes the index of each input that owns an item. With inputs owned, by id, owned, the slots are
// 0 and 2, and SaveChildren writes the two items in that order.
void COwnedInputsChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  std::vector<int32_t> slots;
  for (size_t i = 0; i < m_owner->inputs.size(); ++i)
    if (m_owner->inputs[i].kind == kInputOwned && m_owner->inputs[i].item) slots.push_back(static_cast<int32_t>(i));
  ar << static_cast<unsigned>(1) << static_cast<unsigned>(slots.size());
  for (int32_t s : slots) ar << static_cast<int>(s);
  ar.Close();
}

// Must pick the same inputs in the same order as Save, because reading pairs the first item with
// the first slot, and so on.
void COwnedInputsChunker::SaveChildren(CFile* file) {
  for (ActionInput& in : m_owner->inputs)
    if (in.kind == kInputOwned && in.item) in.item->WriteChunk(file);
}

void COwnedInputsChunker::Load(CFile* file) {
  const ULONGLONG available = ChunkBodyBytesAvailable(file);
  CArchive ar(file, CArchive::load);
  unsigned format = 0, count = 0;
  ar >> format >> count;
  // Four bytes a slot, multiplied in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and
  // pass the test.
  if (static_cast<ULONGLONG>(count) * 4 > available) AfxThrowArchiveException(CArchiveException::endOfFile);
  m_slots.assign(count, -1);
  for (int32_t& s : m_slots) {
    int v = -1;
    ar >> v;
    s = v;
  }
  ar.Close();
  for (CEditItem* item : m_items) delete item;
  m_items.clear();
}

CChunker* COwnedInputsChunker::CreateChild(DWORD id, DWORD) {
  // Items beyond the slot list are refused, which keeps every index into m_items valid for m_slots
  // in PostLoad.
  if (m_items.size() >= m_slots.size()) return nullptr;
  // A kind this build cannot make, or an action nested deeper than any
  // model needs (a damaged file), keeps its place empty, so the next item
  // still meets its own slot.
  CEditItem* item = m_owner->m_readDepth < CEditAction::kMaxOwnedDepth ? CreateSceneItem(id) : nullptr;
  // The depth travels down with the nested action, so its own owned inputs are counted against the
  // same limit.
  if (CEditAction* action = item ? item->AsAction() : nullptr) action->m_readDepth = m_owner->m_readDepth + 1;
  m_items.push_back(item);
  return item;
}

// Moves each item into the input its slot names. The slot must lie in range, be marked as owned
// and still be empty, so the action chunk has to be read before this runs.
void COwnedInputsChunker::PostLoad() {
  for (size_t k = 0; k < m_items.size(); ++k) {
    CEditItem* item = m_items[k];
    const int32_t slot = m_slots[k];
    if (item && slot >= 0 && static_cast<size_t>(slot) < m_owner->inputs.size()) {
      ActionInput& in = m_owner->inputs[static_cast<size_t>(slot)];
      if (in.kind == kInputOwned && !in.item) {
        in.item = item;
        continue;
      }
    }
    delete item;  // a slot that names no owned input, or one filled twice
  }
  // Every pointer has by now been handed over or deleted, so the list must be emptied before the
  // destructor walks it.
  m_items.clear();
  m_slots.clear();
}

// --- the item ---

CEditAction::CEditAction() { properties.SetUniqueName("Action"); }

CEditAction::~CEditAction() {
  inputs.clear();
  ClearResults();
  gizmos.Clear();
  params.Clear();
}

int CEditAction::GizmoParamCount() {
  const ParamDefs* defs = GetParamDefs();
  return defs ? static_cast<int>(defs->size()) : 0;
}

// The index must be below GizmoParamCount, which is 0 without an action; the definitions are used
// here with no test for null.
std::string CEditAction::GizmoParamName(int index) { return (*GetParamDefs())[static_cast<size_t>(index)].name; }

int CEditAction::GizmoParamAxisCount(int index) {
  return MatrixParamAxisCount((*GetParamDefs())[static_cast<size_t>(index)]);
}

int CEditAction::GizmoParamMode(int index) {
  return MatrixParamGizmoMode((*GetParamDefs())[static_cast<size_t>(index)]);
}

bool CEditAction::ExchangeMatrix(const std::string& name, D3DXMATRIX& matrix, bool get) {
  return params.ExchangeMatrix(GetParamDefs(), name, matrix, get);
}

void CEditAction::SaveChildren(CFile* file) {
  CEditMultiLineBase::SaveChildren(file);
  // The action chunk goes before the owned inputs, because reading it creates the slots that those
  // items are put into.
  CActionChunker(this).WriteChunk(file);
  params.WriteChunk(file);
  const bool owned = std::any_of(inputs.begin(), inputs.end(),
                                 [](const ActionInput& in) { return in.kind == kInputOwned && in.item; });
  if (owned) COwnedInputsChunker(this).WriteChunk(file);
}

CChunker* CEditAction::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditMultiLineBase::CreateChild(id, version)) return child;
  // The caller gets a bare pointer to the reader, so the item holds the reader while its chunk is
  // being read.
  if (id == CActionChunker::kChunkId) {
    if (!m_actionReader) m_actionReader = std::make_unique<CActionChunker>(this);
    return m_actionReader.get();
  }
  if (id == ParamSet::kChunkId) return &params;
  if (id == COwnedInputsChunker::kChunkId) {
    m_ownedReader = std::make_unique<COwnedInputsChunker>(this);
    return m_ownedReader.get();
  }
  return nullptr;
}

void CEditAction::PostLoad() {
  m_ownedReader.reset();
  Rebuild(this, true);
}

Action* CEditAction::GetAction() const { return action ? action : CActionRegistry::Instance().First(); }

// Null when no action was set, although GetAction then falls back to the registry's first; callers
// must allow for both.
const ParamDefs* CEditAction::GetParamDefs() const { return action ? &action->params : nullptr; }

// The gizmos are rebuilt after the switch, since GizmoParamCount and its companions read the new
// action's definitions. The results go first because the old action made them.
void CEditAction::SetAction(Action* a) {
  ClearResults();
  action = a;
  gizmos.Rebuild(this);
  Rebuild(this, true);
}

// Tells whether the inputs of item lead to target, directly or through other actions. An item
// equal to target does not count by itself, so SetInputs tests that case separately. The seen set
// ends the walk on a ring.
bool CEditAction::DependsOn(CEditItem* item, const CEditItem* target) {
  // Walked with a list of its own: chains read from files can be long.
  std::vector<CEditItem*> pending{item};
  std::set<const CEditItem*> seen;
  while (!pending.empty()) {
    CEditItem* at = pending.back();
    pending.pop_back();
    CEditAction* action = at ? at->AsAction() : nullptr;
    if (!action || !seen.insert(at).second) continue;
    for (const ActionInput& in : action->inputs) {
      CEditItem* x = in.Get();
      if (!x) continue;
      if (x == target) return true;
      pending.push_back(x);
    }
  }
  return false;
}

bool CEditAction::SetInputs(const std::vector<CEditItem*>& items, bool owned) {
  // All items are checked before anything is changed, so a refusal leaves the present inputs as
  // they are.
  for (CEditItem* item : items)
    if (!item || item == this || DependsOn(item, this)) return false;
  if (!items.empty()) CopyPropertiesFrom(*items.front());
  inputs.clear();
  inputs.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (owned) inputs[i].SetOwned(items[i]);
    else inputs[i].SetById(items[i]);
  }
  if (!owned) return true;
  CScene* scene = GetScene();
  // The flag serves only to take the items out of the scene. They live on as inputs of this item
  // and are still used below, so it is cleared again afterwards.
  for (CEditItem* item : items) item->SetFlag(kItemMarkedForDeletion, true);
  if (scene) scene->DeleteFlaggedAndRefresh();
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  for (CEditItem* item : items) item->SetFlag(kItemMarkedForDeletion, false);
  if (scene) scene->SelectOnly(this);
  return true;
}

CEditItem* CEditAction::GetFirstInput() const {
  if (inputs.empty()) return nullptr;
  CEditItem* input = inputs.front().Get();
  // An input that reads this item's results would feed the item itself.
  if (!input || input == this || DependsOn(input, this)) return nullptr;
  return input;
}

void CEditAction::ClearResults() {
  for (CEditItem* r : results) delete r;
  results.clear();
}

// Gives an action a converted copy to alter, so the input stays as it is. The copy becomes the
// only result and belongs to this item: the pointer returned is good until the next ClearResults,
// and earlier results are gone after this call. An adaptive input stays adaptive even when that
// was not asked for.
CEditItem* CEditAction::MakeWorkingMesh(bool wantAdaptive) {
  ClearResults();
  CEditItem* input = GetFirstInput();
  if (!input) return nullptr;
  CEditItem* converted = (input->AsDyna() || wantAdaptive) ? input->ConvertToDynaMesh() : input->ConvertToQuadMesh();
  if (!converted) return nullptr;
  AddResult(converted);
  return CEditPure::MeshItem(converted);
}

// Converts to a quad mesh even when the input is adaptive, unlike MakeWorkingMesh, which would
// keep it adaptive.
CEditQuad* CEditAction::MakeWorkingQuad() {
  ClearResults();
  CEditItem* input = GetFirstInput();
  CEditItem* converted = input ? input->ConvertToQuadMesh() : nullptr;
  if (!converted) return nullptr;
  AddResult(converted);
  return converted->AsQuad();
}

CEditDyna* CEditAction::MakeWorkingDyna() {
  CEditItem* item = MakeWorkingMesh(true);
  return item ? item->AsDyna() : nullptr;
}

// The item's own value wins over the default in the action's definition; a name known to neither
// gives the integer 0.
ParamValue CEditAction::GetParam(const std::string& name) const {
  if (const ParamValue* v = params.Find(name)) return *v;
  if (const ParamDef* def = FindParamDef(GetParamDefs(), name)) return def->defaultValue;
  return ParamValue::Int(0);
}

bool CEditAction::GetBoolParam(const std::string& name) const { return GetParam(name).AsBool(); }
float CEditAction::GetFloatParam(const std::string& name) const { return GetParam(name).AsFloat(); }
int32_t CEditAction::GetIntParam(const std::string& name) const { return GetParam(name).AsInt(); }

D3DXMATRIX CEditAction::GetMatrixParam(const std::string& name) const {
  // An unknown name must not reach GetParam's fallback of integer 0, so it gives the identity here
  // and a transform by it changes nothing.
  if (!params.Find(name) && !FindParamDef(GetParamDefs(), name)) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return identity;
  }
  return GetParam(name).AsMatrix();
}

const CPolyLine* CEditAction::GetCurvePolyLine(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= curves.size()) return nullptr;
  return curves[static_cast<size_t>(index)]->GetPolyLine();
}

// The order matters: the bounds are taken from the results Apply has just built, and the items
// reading this one come last so that they meet the new results.
void CEditAction::Rebuild(CEditItem*, bool) {
  GetAction()->Apply(this);
  RecalcBounds();
  // Items outside the scene (array instances, working copies) feed no chain.
  if (!g_rebuildingChain && GetId() >= 0) RebuildActionsUsing(this);
}

void CEditAction::RecalcBounds() {
  CEditMultiLineBase::RecalcBounds();
  for (CEditItem* r : results) {
    // A minimum above the maximum marks an empty box, which must not be merged into the item's
    // bounds.
    const float* b = r->GetBounds();
    if (b[0] <= b[3]) GrowBounds(b);
  }
}

void CEditAction::Draw(int pass, CEditItem* owner) {
  if (m_drawing) return;  // a ring of instances drawing each other
  m_drawing = true;
  // An owner passed in is handed on to the results, so the outermost item decides the style
  // however deep the nesting.
  CEditItem* other = owner ? owner : GetAction()->GetResultStyleItem(this);
  // A proxy shows its input under its matrix; other actions only their results.
  if (GetAction()->IsProxy()) CEditItem::Draw(pass, other);
  if (!results.empty()) {
    ++ResultDepth();
    for (CEditItem* r : results) r->Draw(pass, other);
    --ResultDepth();
  }
  m_drawing = false;
}

// A proxy of this item draws what this item shows: its one result when it
// is no proxy itself.
void CEditAction::RenderMesh(CEditItem* onBehalf) {
  if (GetAction()->IsProxy()) GetAction()->Render(this);
  else if (results.size() == 1) results.front()->RenderMesh(onBehalf);
}

void CEditAction::RenderEdges() {
  if (GetAction()->IsProxy()) GetAction()->RenderWire(this);
  else if (results.size() == 1) results.front()->RenderEdges();
}

void CEditAction::DrawOverlay(CEditItem*) {
  if (IsSelected()) GetAction()->DrawGuides(this);
  gizmos.DrawAll(this);
  DrawCurveOverlays();
  // Unselected, the curves show in the item's colour when edit curves are on.
  const bool lasso = IsLassoDragging();
  if (!IsSelected() && !lasso && AppService::MiscOption(kOptionShowEditCurves)) {
    CMaterial* m = GetEffectiveMaterial();
    const DWORD colour = m ? PackColour(&m->colours[0].r) : 0xFFFFFFFFu;
    for (CEditPath* curve : curves) curve->DrawOverlay(colour);
  }
  ++ResultDepth();
  for (CEditItem* r : results) r->DrawOverlay(r);
  --ResultDepth();
}

// Selects at most one element, a curve or a gizmo, and clears both choices first, so a miss
// deselects.
void CEditAction::PickElement(const SRay& ray) {
  current = -1;
  gizmos.selected = -1;
  float curveDistance = 0, gizmoDistance = 0;
  const int curve = PickCurve(ray, &curveDistance);
  const int gizmo = gizmos.PickNearest(ray, &gizmoDistance);
  // The curve wins only when it is strictly nearer: with the curve at 2 and the gizmo at 3 it is
  // the curve, with both at 2 the gizmo.
  if (curve >= 0 && (gizmo < 0 || gizmoDistance > curveDistance)) current = curve;
  else if (gizmo >= 0) gizmos.selected = gizmo;
  GetViewRedrawMask().MarkAllViews();
}

void CEditAction::PickDistance(const SRay& ray, float& distance, float& t) {
  CEditMultiLineBase::PickDistance(ray, distance, t);
  gizmos.NearestEdgeDistance(ray, distance, t);
}

void CEditAction::PickMeshDistance(const SRay& ray, float& marker, float& t) {
  // What the user sees of the item: its results, or the input it shows.
  marker = t = 1e14f;
  if (m_drawing) return;  // a ring of proxies
  m_drawing = true;
  // Clears the flag on every way out, including the early returns below; left set, it would stop
  // the item from being drawn or picked again.
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{m_drawing};
  if (GetAction() == CActionRegistry::Instance().ProxyPrototype()) {
    CEditItem* input = GetFirstInput();
    D3DXMATRIX inverse;
    const D3DXMATRIX m = GetMatrixParam("Transform");
    // A matrix without an inverse, such as one scaled to 0, leaves the starting distances of 1e14,
    // which count as no hit.
    if (!input || !D3DXMatrixInverse(&inverse, nullptr, &m)) return;
    const CVec3 o = Vec3Transform(ray.origin, inverse);
    // The direction is the difference of two transformed points, so the matrix's translation
    // cancels out of it.
    CVec3 d = Vec3Transform(ray.origin + ray.dir, inverse) - o;
    if (d.Length() != 0) d.Normalise();
    input->PickMeshDistance(SRay(o, d), marker, t);
    return;
  }
  for (CEditItem* r : results) {
    float m = 1e14f, s = 1e14f;
    r->PickMeshDistance(ray, m, s);
    // The nearest result along the ray wins, and its marker distance goes with it.
    if (s < t) {
      t = s;
      marker = m;
    }
  }
}

void CEditAction::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) {
  gizmos.ApplyTransform(m);
  CEditMultiLineBase::TransformGeometry(m, second);
  // Last, so that the action works from the moved gizmos and curves.
  Rebuild(this, true);
}

void CEditAction::RemapItemId(int32_t oldId, int32_t newId) {
  bool changed = false;
  // All inputs are renamed before the single rebuild, so an item that reads the same id twice is
  // not built half changed.
  for (ActionInput& in : inputs)
    if (in.kind == kInputById && in.id == oldId) {
      in.id = newId;
      changed = true;
    }
  if (changed) Rebuild(this, true);
}

CVec3 CEditAction::GetCentre() {
  if (gizmos.Count() > 0) return GetAction()->GetCentre(this);
  return CEditMultiLineBase::GetCentre();
}

// The transform tools' lines reach the selected gizmo in place of a curve.
CSMessageListener* CEditAction::GetCurrentCurveListener() {
  if (CEditGizmo* gizmo = gizmos.Selected()) return gizmo;
  return CEditMultiLineBase::GetCurrentCurveListener();
}

// The caller owns the mesh returned. Only the prototype proxy converts its input; other proxies
// give null, and a plain action converts only when it has exactly one result.
CEditItem* CEditAction::ConvertToQuadMesh() {
  Action* a = GetAction();
  if (a == CActionRegistry::Instance().ProxyPrototype()) {
    CEditItem* input = GetFirstInput();
    CEditItem* mesh = input ? input->ConvertToQuadMesh() : nullptr;
    if (!mesh) return nullptr;
    // The matrix is applied to the converted copy, so the input keeps its place.
    mesh->TransformGeometry(GetMatrixParam("Transform"), nullptr);
    mesh->Rebuild(mesh, true);
    return mesh;
  }
  if (a->IsProxy() || results.size() != 1) return nullptr;
  return results.front()->ConvertToQuadMesh();
}

CEditItem* CEditAction::ConvertToDynaMesh() {
  if (GetAction()->IsProxy()) {
    CEditItem* quad = ConvertToQuadMesh();
    CEditItem* dyna = quad ? quad->ConvertToDynaMesh() : nullptr;
    // The quad mesh was only a step on the way to the adaptive one and belongs to this method.
    delete quad;
    return dyna;
  }
  if (results.size() != 1) return nullptr;
  return results.front()->ConvertToDynaMesh();
}

void CEditAction::CopyAction(const CEditAction& other) {
  CEditMultiLineBase::CopyFrom(other);
  // SetAction rebuilds before the inputs and values are copied, so a caller that needs the copy's
  // results must call Rebuild afterwards, as ActionInput::Assign does.
  SetAction(other.action);
  std::vector<ActionInput> copies(other.inputs.size());
  for (size_t i = 0; i < copies.size(); ++i) copies[i].Assign(other.inputs[i]);
  inputs = std::move(copies);
  if (&other != this) params.values = other.params.values;
}

void CEditAction::CopyFrom(const CEditItem& other) {
  if (const auto* a = dynamic_cast<const CEditAction*>(&other)) {
    if (a != this) CopyAction(*a);
    return;
  }
  CEditMultiLineBase::CopyFrom(other);
}

CEditItem* CEditAction::Clone() {
  auto* copy = new CEditAction();
  copy->CopyAction(*this);
  return copy;
}

void CEditAction::Bake() {
  CScene* scene = GetScene();
  if (!scene) return;
  GetAction()->Bake(this);
  std::vector<CEditItem*> baked;
  // Moves the results out of the item, so that its destructor, which clears results, does not
  // delete what the scene now holds.
  baked.swap(results);
  for (CEditItem* r : baked) {
    r->group.SetId(scene->NextItemId());
    r->SetFlag(kItemSceneToggle | kItemHidden, false);
    scene->items.push_back(r);
  }
  SetFlag(kItemMarkedForDeletion, true);
  scene->DeleteMarkedItems();  // this item is gone from here on
  // Works from the local list, since the members went with the item.
  for (CEditItem* r : baked) scene->AddToSelection(r);
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
}

// Rebuilds the scene's action items that depend on the changed one. It first maps each input to
// its readers, then spreads out from the change: if B reads A and C reads B, a change to A reaches
// B and then C. During a running chain it does nothing, because that chain already covers its
// readers.
void RebuildActionsUsing(CEditItem* changed) {
  if (!changed || g_rebuildingChain) return;
  const std::vector<CEditAction*> actions = SceneActionItems();
  if (actions.empty()) return;
  // Who reads whom, then every reader of a reader of the changed item.
  const std::map<int32_t, CEditItem*> byId = SceneItemsById();
  std::map<const CEditItem*, std::vector<CEditAction*>> readers;
  for (CEditAction* a : actions) {
    // Owned action items read on behalf of the item that owns them.
    std::vector<CEditAction*> walk{a};
    std::set<CEditAction*> walked;
    while (!walk.empty()) {
      CEditAction* x = walk.back();
      walk.pop_back();
      if (!walked.insert(x).second) continue;
      for (const ActionInput& in : x->inputs) {
        CEditItem* input = Resolve(in, byId);
        if (!input) continue;
        // Records the scene item a, not the nested x, because only items in the scene's list are
        // rebuilt from here.
        readers[input].push_back(a);
        if (in.kind == kInputOwned && input->AsAction()) walk.push_back(input->AsAction());
      }
    }
  }
  std::set<CEditAction*> reached;
  std::vector<const CEditItem*> frontier{changed};
  while (!frontier.empty()) {
    const CEditItem* x = frontier.back();
    frontier.pop_back();
    auto it = readers.find(x);
    if (it == readers.end()) continue;
    // The changed item is left out even when a ring leads back to it, and the set stops an item
    // listed twice from being spread from twice.
    for (CEditAction* r : it->second)
      if (r != changed && reached.insert(r).second) frontier.push_back(r);
  }
  std::vector<CEditAction*> pending;
  // Filtering the scene's list keeps scene order; the set itself is ordered by address, which
  // differs from run to run.
  for (CEditAction* a : actions)
    if (reached.count(a)) pending.push_back(a);
  if (!pending.empty()) RebuildInOrder(pending);
}

void RebuildAllActionItems() { RebuildInOrder(SceneActionItems()); }

void RegisterActionItemClass() {
  RegisterItemClass(kItemAction, [] { return new CEditAction(); });
}

// The pointer is only compared with the scene's items until a match is found, so one to an item
// already gone is not followed.
void BakeActionItem(CEditAction* action) {
  CScene* scene = GetScene();
  // Only items still in the scene are baked.
  if (action && scene && std::find(scene->items.begin(), scene->items.end(), action) != scene->items.end())
    action->Bake();
}

int CEditAction::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "SetAction") {
    Action* chosen = CActionRegistry::Instance().FindByName(argument);
    // A misspelt name changes nothing rather than emptying the item.
    if (chosen && chosen->typeName == argument) SetAction(chosen);
    AppService::RequestRedraw(7);
    return 0;
  }
  if (command == "SelectGizmo") {
    gizmos.SelectByName(argument);
    Rebuild(this, true);
    GetViewRedrawMask().MarkAllViews();
    AppService::DrawFrame();
    return 0;
  }
  if (command == "SetParam") {
    // name, kind, value; the action's own definition decides the kind.
    const size_t first = argument.find(',');
    const size_t second = first == std::string::npos ? first : argument.find(',', first + 1);
    if (second == std::string::npos) return 0;
    const std::string name = argument.substr(0, first);
    const ParamDef* def = FindParamDef(GetParamDefs(), name);
    const uint32_t kind = def ? def->defaultValue.kind : ParseUnsigned(argument.substr(first + 1, second - first - 1));
    if (name.empty() || kind < kParamBool || kind > kParamMatrix) return 0;
    const ParamValue value = ParseParamValue(kind, argument.substr(second + 1));
    // A matrix goes through the same exchange that the gizmos use, here storing the value; other
    // kinds are set directly.
    if (value.kind == kParamMatrix) {
      D3DXMATRIX m = value.AsMatrix();
      params.ExchangeMatrix(GetParamDefs(), name, m, false);
    } else {
      params.Set(name, value);
    }
    Rebuild(this, true);
    AppService::RequestRedraw(6);
    return 0;
  }
  return CEditMultiLineBase::OnMessage(command, argument);
}
