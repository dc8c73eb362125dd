// Mesh-command actions: one kernel operation on a fresh conversion of the
// first input, which stays the action item's only result.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "curves/CPolyLine.h"
#include "mesh/DynaMesh.h"
#include "mesh/MeshSliceDistance.h"
#include "mesh/QuadMesh.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/DynaSliceFields.h"
#include "meshitems/SelectedMeshes.h"
#include "app/AppServices.h"
#include "app/CScene.h"
#include "meshitems/CEditPure.h"
#include "procedural/ActionFamilies.h"
#include "procedural/CEditAction.h"

namespace {

// The value as an integer truncated toward zero, within lo..hi; NaN gives lo.
int TruncateClamp(float value, int lo, int hi) {
  // The test is negated on purpose: a comparison with NaN is false, so NaN leaves here with lo.
  // Both limits are checked before the cast because converting a float outside the range of int is
  // undefined.
  if (!(value > float(lo))) return lo;
  if (value >= float(hi)) return hi;
  return static_cast<int>(value);
}

}  // namespace

ActionExtrude::ActionExtrude() : ActionCommand("Extrude") {
  params.emplace_back("Extrude Distance", "Length", ParamValue::Float(0.1f));
  params.emplace_back("Bevel Distance", "Length", ParamValue::Float(0.02f));
  params.emplace_back("Invert", "Bool");
}

// Without a working quad mesh there is nothing to extrude and the method leaves early. The strings
// given to the getters must match the names defined in the constructor.
void ActionExtrude::Apply(CEditAction* item) {
  CEditQuad* working = item->MakeWorkingQuad();
  if (!working) return;
  QuadMesh* mesh = working->GetQuadMesh();
  mesh->Extrude(item->GetFloatParam("Extrude Distance"), item->GetFloatParam("Bevel Distance"),
                item->GetBoolParam("Invert"));
  mesh->m_Colours.Free();
  working->Rebuild(working, true);
}

ActionReduce::ActionReduce() : ActionCommand("Reduce") { params.emplace_back("Reduce To", "Proportion"); }

// A proportion becomes whole percent, cut off rather than rounded: 0.256 gives 25, and anything
// above 1 gives 100.
int ActionReduce::Percentage(float reduceTo) { return TruncateClamp(reduceTo * 100.0f, 0, 100); }

void ActionReduce::Apply(CEditAction* item) {
  CEditItem* working = item->MakeWorkingMesh(true);
  // Reduce is an operation of the DynaMesh, so a working item that is no dyna item ends the action
  // here, before any change or rebuild.
  CEditDyna* dyna = working ? working->AsDyna() : nullptr;
  if (!dyna) return;
  dyna->GetDynaMesh()->Reduce(Percentage(item->GetFloatParam("Reduce To")));
  dyna->Rebuild(dyna, true);
}

ActionRefine::ActionRefine() : ActionCommand("Refine") {
  params.emplace_back("Refine By", "Proportion");
  params.emplace_back("Refine Method", "Enum");
}

// Thousandths rather than percent, for a finer control: 0.25 gives 250, and values above 1 stay at
// 1000.
int ActionRefine::Amount(float refineBy) { return TruncateClamp(refineBy * 1000.0f, 0, 1000); }

// Picks the measure by which RefineEdges chooses edges. Methods 0 and 1 have a second form for a
// mesh with a displacement map, while the mask method uses one function for both. The displaced
// scores are registered on each call, before a function is handed out, so callers need no setup.
// Any other method gives null, which Apply takes as nothing to do.
DynaEdgeCriterion RefineScoreFunction(int method, bool displaced) {
  RegisterDisplacedRefineScores();
  switch (method) {
    case 0: return displaced ? EdgeNormalAgreementDisplaced : EdgeNormalAgreement;
    case 1: return displaced ? NegEdgeLengthDisplaced : NegEdgeLength;
    case 2: return NegMaskDifference;
    default: return nullptr;
  }
}

void ActionRefine::Apply(CEditAction* item) {
  CEditItem* working = item->MakeWorkingMesh(true);
  CEditDyna* dyna = working ? working->AsDyna() : nullptr;
  if (!dyna) return;
  DynaMesh* mesh = dyna->GetDynaMesh();
  const DynaEdgeCriterion score = RefineScoreFunction(item->GetIntParam("Refine Method"),
                                                      mesh->HasDisplacementMap(dyna));
  if (!score) return;
  const int amount = Amount(item->GetFloatParam("Refine By"));
  // Counted before RefineEdges, which changes the mesh in place; the note below needs both
  // numbers.
  const int32_t before = mesh->FaceCount();
  const int32_t splits = mesh->RefineEdges(score, float(amount), dyna);
  if (splits == 0) {
    // Nothing split: say why rather than leave the mesh as it was in silence.
    static const char* const kWhy[] = {
        "Refine: no edge lies across a bend (every face is flat), nothing was refined; choose Length to refine flat faces",
        "Refine: no edge has length, nothing was refined",
        "Refine: no edge crosses the edge of the mask, nothing was refined"};
    // The texts stand in the order of the cases in RefineScoreFunction, so a new method needs an
    // entry in both. An unknown method has already returned with a null score; the clamp keeps the
    // index inside the array regardless.
    const int method = item->GetIntParam("Refine Method");
    AppService::ShowStatusNote(kWhy[std::clamp(method, 0, 2)]);
  } else {
    // New edges on flat faces leave the shape as it was: say what changed.
    AppService::ShowStatusNote("Refine: " + std::to_string(splits) + " edges split, " + std::to_string(before) +
                               " triangles became " + std::to_string(mesh->FaceCount()) +
                               "; the shape stays, the wires show the new edges");
  }
  dyna->Rebuild(dyna, true);
}

ActionSlice::ActionSlice(std::string typeName) : ActionCommand(std::move(typeName)) {
  params.emplace_back("Smooth Edge", "Bool");
  params.emplace_back("Relax Nearby", "Bool");
}

// Cleans up the new cut edge for all the slice actions, after Slice and before Rebuild. Smoothing
// and relaxing take turns over two passes, so the second smoothing starts from already relaxed
// vertices. With both options off the mesh is left alone.
void ActionSlice::PostSlice(CEditDyna* working, CEditAction* item) {
  const bool smooth = item->GetBoolParam("Smooth Edge"), relax = item->GetBoolParam("Relax Nearby");
  DynaMesh* mesh = working->GetDynaMesh();
  for (int pass = 0; pass < 2; ++pass) {
    if (smooth) SmoothBoundary(mesh);
    if (relax) {
      // The masks are copied after SmoothBoundary and put back after Relax, so whatever the two
      // calls between do to them does not last. The lower limit of 0 keeps a negative count from
      // turning into a huge size.
      std::vector<float> saved(static_cast<size_t>(std::max(mesh->VertexCount(), 0)));
      for (int32_t i = 0; i < mesh->VertexCount(); ++i) saved[size_t(i)] = mesh->Vertex(i)->mask;
      SmoothBoundaryLoops(mesh);
      mesh->Relax(0.5f);
      // Masks return by vertex index. The second bound stops at the end of the copy should the
      // mesh have more vertices by now.
      for (int32_t i = 0; i < mesh->VertexCount() && size_t(i) < saved.size(); ++i) mesh->Vertex(i)->mask = saved[size_t(i)];
    }
  }
}

ActionSliceCurve::ActionSliceCurve() : ActionSlice("Slice Curve") { params.emplace_back("Front Faces Only", "Bool"); }

void ActionSliceCurve::Apply(CEditAction* item) {
  CEditDyna* working = item->MakeWorkingDyna();
  const CPolyLine* curve = item->GetCurvePolyLine(0);
  if (!working || !curve) return;
  // The field is handed to Slice without the curve, so the curve and the facing option have to be
  // set first.
  SetSliceCurve(curve->GetPoints(), item->GetBoolParam("Front Faces Only"));
  working->GetDynaMesh()->Slice(CurveSliceField);
  PostSlice(working, item);
  working->Rebuild(working, true);
}

ActionSliceNearCurve::ActionSliceNearCurve() : ActionSlice("Slice Near Curve") {
  params.emplace_back("Radius", "Length");
}

void ActionSliceNearCurve::Apply(CEditAction* item) {
  CEditDyna* working = item->MakeWorkingDyna();
  const CPolyLine* curve = item->GetCurvePolyLine(0);
  if (!working || !curve) return;
  SetSliceCurve(curve->GetPoints(), false);
  // The field compares squared distances: its zero set lies at "Radius".
  const float radius = item->GetFloatParam("Radius");
  // A radius of 0.5 is stored as 0.25. It is written after SetSliceCurve, so that setting the
  // curve cannot replace it, and before Slice, which evaluates the field.
  GetSliceCurveState().nearCurveThreshold = radius * radius;
  working->GetDynaMesh()->Slice(PolylineSliceField);
  PostSlice(working, item);
  working->Rebuild(working, true);
}

ActionSliceMesh::ActionSliceMesh() : ActionSlice("Slice Mesh") {}

// The cutting meshes: the other selected items, and the children of the
// action item or of its input (the input has left the scene, its children
// have stayed), so that a mesh parented to the sliced item cuts it.
std::vector<PureMesh*> ActionSliceMesh::Cutters(CEditAction* item) {
  std::vector<PureMesh*> meshes = OtherSelectedMeshes();
  CScene* scene = GetScene();
  if (!scene) return meshes;
  const CEditItem* input = item->GetFirstInput();
  // Climbs from the child through its parents until it meets the action item or its input. With C
  // under B and B under the input, C is accepted on the second step. A negative id means no
  // parent, and a parent the scene does not know ends the climb. The limit of 256 steps keeps a
  // ring of parents from looping forever.
  auto below = [&](CEditItem* child) {
    int32_t parent = child->group.GetParentId();
    for (int depth = 0; depth < 256 && parent >= 0; ++depth) {
      if (parent == item->GetId() || (input && parent == input->GetId())) return true;
      const CEditItem* up = scene->FindItemById(parent);
      if (!up) return false;
      parent = up->group.GetParentId();
    }
    return false;
  };
  for (CEditItem* child : scene->items) {
    if (child == item || !below(child)) continue;
    // Children whose mesh item is no CEditPure give null here and are passed over.
    auto* pure = dynamic_cast<CEditPure*>(child->GetMeshItem());
    PureMesh* mesh = pure ? pure->GetPureMesh() : nullptr;
    // A child may be selected as well and so be in the list already; the search keeps each mesh
    // from being added twice.
    if (mesh && std::find(meshes.begin(), meshes.end(), mesh) == meshes.end()) meshes.push_back(mesh);
  }
  return meshes;
}

void ActionSliceMesh::Apply(CEditAction* item) {
  CEditDyna* working = item->MakeWorkingDyna();
  if (!working) return;
  std::vector<PureMesh*> cutters = Cutters(item);
  DynaField field;
  // The field holds only a bare pointer to the local vector, so the vector must outlive the Slice
  // call and must not be changed before it. The function captures nothing and gets the cutters
  // back through ctx.
  field.ctx = &cutters;
  field.fn = [](void* ctx, const CVec3& p) {
    return MeshSliceDistanceTo(*static_cast<const std::vector<PureMesh*>*>(ctx), p);
  };
  working->GetDynaMesh()->Slice(field);
  PostSlice(working, item);
  working->Rebuild(working, true);
}
