// Proxy and array actions: instances of the first input, which stays an
// ordinary scene item and is drawn live under each instance matrix.
#include <memory>

#include "foundation/Quaternion.h"
#include "foundation/VecMath.h"
#include "mesh/RailCurve.h"
#include "procedural/ActionFamilies.h"
#include "procedural/CEditAction.h"

namespace {

constexpr DWORD kItemFlippedSurface = 0x200;

D3DXMATRIX Translation(const CVec3& v) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, v.x, v.y, v.z);
  return m;
}

D3DXMATRIX Inverse(const D3DXMATRIX& m) {
  D3DXMATRIX out;
  // A matrix that cannot be inverted, such as one with a zero scale, yields identity instead of an
  // undefined result.
  if (!D3DXMatrixInverse(&out, nullptr, &m)) D3DXMatrixIdentity(&out);
  return out;
}

D3DXMATRIX Interp(const D3DXMATRIX& a, const D3DXMATRIX& b, float t) {
  D3DXMATRIX out;
  InterpolateMatrices(&out, a, b, t, t);
  return out;
}

// Vectors are rows here: local x, y and z map to r0, r1 and r2, and the position sits in the last
// row.
D3DXMATRIX FrameRows(const CVec3& r0, const CVec3& r1, const CVec3& r2, const CVec3& p) {
  return D3DXMATRIX(r0.x, r0.y, r0.z, 0, r1.x, r1.y, r1.z, 0, r2.x, r2.y, r2.z, 0, p.x, p.y, p.z, 1);
}

// The centre of the input's box placed by the matrix; the origin without one.
CVec3 PlacedCentre(CEditAction* item, const char* matrixName) {
  CEditItem* input = item->GetFirstInput();
  if (!input) return CVec3(0, 0, 0);
  const float* b = input->GetBounds();
  const CVec3 c((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2);
  return Vec3Transform(c, item->GetMatrixParam(matrixName));
}

}  // namespace

// The translation comes last, so the point is added in outer space and is not rotated or scaled by
// m.
D3DXMATRIX PostTranslate(const D3DXMATRIX& m, const CVec3& point) { return m * Translation(point); }

// The direction is a forward difference over 1% of the rail's length, and world Z serves as the up
// reference. A straight rail along +X gives rows (0,-1,0), (0,0,1) and (-1,0,0), so the third row
// points against the travel.
D3DXMATRIX RailFrameMatrix(const CPolyLine* line, float t) {
  const RailCurve rail(line);
  const float length = rail.m_Length;
  const CVec3 p = rail.PointAt(t * length);
  const CVec3 d = rail.PointAt((t + 0.01f) * length) - p;
  const CVec3 x = RailNormalise(Cross(d, CVec3(0, 0, 1)));
  const CVec3 y = RailNormalise(Cross(x, d));
  return FrameRows(x, y, Cross(x, y), p);
}

D3DXMATRIX TwoRailFrameMatrix(const CPolyLine* line0, const CPolyLine* line1, float t) {
  const RailCurve r0(line0), r1(line1);
  const float l0 = r0.m_Length, l1 = r1.m_Length;
  const CVec3 p = r0.PointAt(t * l0);
  const CVec3 q = r1.PointAt(t * l1);
  // A central difference, 1% of the length to each side, gives the direction of the first rail;
  // the second rail only supplies the direction across.
  const CVec3 along = RailNormalise(r0.PointAt((t + 0.01f) * l0) - r0.PointAt((t - 0.01f) * l0));
  const CVec3 across = RailNormalise(q - p);
  const CVec3 n = RailNormalise(Cross(along, across));
  // The line across need not be perpendicular to the rail, so this second cross product squares
  // the frame. The position stays on the first rail.
  const CVec3 u = RailNormalise(Cross(along, n));
  return FrameRows(n, u, along, p);
}

// --- "Proxy" ---

ActionProxy::ActionProxy() : Action("Proxy") {
  params.emplace_back("Transform", "Matrix");
  // The explicit false is needed because the default of type "Bool" is true.
  params.emplace_back("FlipSurface", "Bool", ParamValue::Bool(false));
}

void ActionProxy::Apply(CEditAction* item) { item->SetFlag(kItemFlippedSurface, item->GetBoolParam("FlipSurface")); }

void ActionProxy::Render(CEditAction* item) {
  CEditItem* input = item->GetFirstInput();
  if (!input) return;
  const D3DXMATRIX m = item->GetMatrixParam("Transform");
  // The matrix is passed by address, so m must stay alive until RenderMesh returns, and it is set
  // directly before the draw it belongs to.
  CEditItem::SetPendingInstanceMatrix(&m);
  input->RenderMesh(item);
}

void ActionProxy::RenderWire(CEditAction* item) {
  if (CEditItem* input = item->GetFirstInput()) input->RenderEdges();
}

CVec3 ActionProxy::GetCentre(CEditAction* item) { return PlacedCentre(item, "Transform"); }

void ActionProxy::Bake(CEditAction* item) {
  CEditItem* input = item->GetFirstInput();
  if (!input) return;
  // Works on a clone because the input remains a scene item of its own. Rebuild follows
  // TransformGeometry so that it sees the moved geometry.
  CEditItem* copy = input->Clone();
  copy->CopyPropertiesFrom(*item);
  const D3DXMATRIX m = item->GetMatrixParam("Transform");
  copy->TransformGeometry(m, &m);
  copy->Rebuild(copy, true);
  // As a result, the item's bake gives it an id and puts it in the scene.
  item->AddResult(copy);
}

CEditAction* MakeProxyInstance(CEditItem* input, const D3DXMATRIX& matrix) {
  auto* instance = new CEditAction();
  instance->SetAction(CActionRegistry::Instance().ProxyPrototype());
  instance->SetInputs({input}, false);
  // ExchangeMatrix takes a non-const reference even when storing, hence the local copy.
  D3DXMATRIX m = matrix;
  instance->params.ExchangeMatrix(instance->GetParamDefs(), "Transform", m, false);
  return instance;
}

// --- arrays ---

void ActionProxies::Apply(CEditAction* item) {
  // Old instances go before the input is checked, so an item that lost its input ends up with
  // none.
  item->ClearResults();
  CEditItem* input = item->GetFirstInput();
  if (!input) return;
  // Each Apply starts a fresh generator and runs it down at once. The loop tests the limit before
  // calling it: Count A = 200 with Count B = 100 stops at 10000 instances, after 50 full rows.
  InstanceGenerator next = ComputeInstanceTransforms(item);
  D3DXMATRIX m;
  // Counts come from files and typed fields: an array stops at a size that
  // still fits in memory and draws in a frame.
  for (int n = 0; n < kMaxArrayInstances && next(m); ++n) item->AddResult(MakeProxyInstance(input, m));
}

void ActionProxies::Bake(CEditAction* item) {
  // The results already are the placed instances, so baking only passes the item's properties on
  // to them.
  for (CEditItem* r : item->results) r->CopyPropertiesFrom(*item);
}

CEditItem* ActionProxies::GetResultStyleItem(CEditAction* item) { return item; }

ActionArray::ActionArray() : ActionProxies("Array") {
  params.emplace_back("Start", "Matrix");
  params.emplace_back("Offset A", "Matrix");
  params.emplace_back("Count A", "Count");
  params.emplace_back("Offset B", "Matrix");
  params.emplace_back("Count B", "Count");
}

CVec3 ActionArray::GetCentre(CEditAction* item) { return PlacedCentre(item, "Start"); }

InstanceGenerator ActionArray::ComputeInstanceTransforms(CEditAction* item) {
  struct State {
    D3DXMATRIX offsetA, offsetB, row, current;
    int32_t countA, countB, i = 0, j = 0;
  };
  // The state is shared because std::function may copy the lambda, and every copy has to continue
  // the same sequence.
  auto s = std::make_shared<State>();
  s->offsetA = item->GetMatrixParam("Offset A");
  s->offsetB = item->GetMatrixParam("Offset B");
  s->row = s->current = item->GetMatrixParam("Start");
  s->countA = item->GetIntParam("Count A");
  s->countB = item->GetIntParam("Count B");
  return [s](D3DXMATRIX& out) {
    // A full row is closed at the next call, before the Count B test, so finishing the last row
    // ends the array. Counts of 2 and 2 give Start, A x Start, B x Start and A x B x Start, then
    // false.
    if (s->i >= s->countA) {
      s->row = s->offsetB * s->row;
      ++s->j;
      s->i = 0;
      s->current = s->row;
    }
    if (s->j >= s->countB) return false;
    out = s->current;
    // The offset multiplies from the left, so each step is taken in the frame of the previous
    // instance and follows the rotation and scale of Start.
    s->current = s->offsetA * s->current;
    ++s->i;
    return true;
  };
}

ActionArrayRails::ActionArrayRails() : ActionProxies("Array Rails") {
  params.emplace_back("Start", "Matrix");
  params.emplace_back("Use End?", "Bool");
  params.emplace_back("End", "Matrix");
  params.emplace_back("Align to Rail", "Bool");
  params.emplace_back("Scale to Rails", "Bool");
  params.emplace_back("Count", "Count");
}

InstanceGenerator ActionArrayRails::ComputeInstanceTransforms(CEditAction* item) {
  const D3DXMATRIX start = item->GetMatrixParam("Start"), end = item->GetMatrixParam("End");
  const bool align = item->GetBoolParam("Align to Rail");
  const int32_t count = item->GetIntParam("Count");
  const int curves = item->GetCurveCount();
  // The aligned path keeps these raw pointers, so the generator must be used up while the
  // polylines exist; Apply does so within one call.
  const CPolyLine* rail0 = item->GetCurvePolyLine(0);
  const CPolyLine* rail1 = item->GetCurvePolyLine(1);

  std::function<D3DXMATRIX(float)> path;
  if (curves == 0 || !rail0) {
    path = [=](float t) { return Interp(start, end, t); };
  } else if (!align) {
    auto rail = std::make_shared<RailCurve>(rail0);
    // Removing the rail's end points leaves Start and End as offsets from the rail. The path
    // blends the offsets and adds the rail point at t, so instances follow the curve without
    // turning with it.
    const D3DXMATRIX a = start * Translation(CVec3(-rail->m_Start.x, -rail->m_Start.y, -rail->m_Start.z));
    const D3DXMATRIX b = end * Translation(CVec3(-rail->m_End.x, -rail->m_End.y, -rail->m_End.z));
    path = [=](float t) { return PostTranslate(Interp(a, b, t), rail->PointAt(t * rail->m_Length)); };
  } else {
    std::function<D3DXMATRIX(float)> frame;
    // Two-rail framing needs exactly two curves; with three or more, only the first one guides the
    // array.
    if (curves == 2 && rail1) frame = [=](float t) { return TwoRailFrameMatrix(rail0, rail1, t); };
    else frame = [=](float t) { return RailFrameMatrix(rail0, t); };
    // Start and End are expressed relative to the rail frames at t = 0 and t = 1. Multiplying by
    // frame(t) afterwards cancels the inverse at the ends, so the array begins at Start and
    // finishes at End while turning with the rail between.
    const D3DXMATRIX a = start * Inverse(frame(0)), b = end * Inverse(frame(1));
    path = [=](float t) { return Interp(a, b, t) * frame(t); };
  }
  // Shared for the same reason as the grid array's state: copies of the function must advance one
  // index.
  auto index = std::make_shared<int32_t>(0);
  return [=](D3DXMATRIX& out) {
    if (*index >= count) return false;
    // Both ends are included: a count of 5 gives t = 0, 0.25, 0.5, 0.75 and 1. A single instance
    // sits at the start, which also avoids dividing by zero.
    const float t = count == 1 ? 0.0f : float(*index) / float(count - 1);
    out = path(t);
    ++*index;
    return true;
  };
}
