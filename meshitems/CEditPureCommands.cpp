// The bus commands every mesh item answers: sculpt stroke lines, smoothing,
// fits, masks, colours and UV scaling. Each message asks for a redraw first
// and goes on to the item base at the end.
#include <cmath>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "curves/CEditPath.h"
#include "curves/CPolyLine.h"
#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "foundation/MatrixUtil.h"
#include "render/CEditor.h"
#include "mesh/DropFilter.h"
#include "mesh/DynaMesh.h"
#include "mesh/GuidedDropFilter.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/PureMesh.h"
#include "mesh/RailFilter.h"
#include "mesh/ResampleByTurning.h"
#include "meshitems/CEditPure.h"
#include "meshitems/SculptBrushes.h"

namespace {

constexpr int kToolClay = 47;
constexpr int kToolTube = 54;

// Script text can carry "nan" or "inf": such a point or angle would spread
// through every vertex it touches, so the line is ignored.
bool Finite(const CVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The polyline of the first curve of the item's parent, when the parent is
// a curve-set item; false otherwise.
bool ParentCurvePoints(CEditPure& item, std::vector<CVec3>& points) {
  // Fills points only when every link is there: a scene, a parent id other than -1, a parent
  // holding at least one curve, and a first curve that is a CEditPath with a polyline. On any
  // false return points is left as it was. The points are copied out, so callers may change the
  // mesh without touching the curve.
  CScene* scene = GetScene();
  if (!scene || item.group.GetParentId() == -1) return false;
  CEditItem* parent = scene->FindItemById(item.group.GetParentId());
  if (!parent || parent->GetCurveCount() < 1) return false;
  auto* path = dynamic_cast<CEditPath*>(parent->GetCurve(0));
  if (!path || !path->GetPolyLine()) return false;
  points = path->GetPolyLine()->GetPoints();
  return true;
}

void SmoothCommand(CEditPure& item, PureMesh* mesh, const std::string& argument) {
  // Null for a mesh that is not adaptive. Such a mesh answers just "Boundary" and "Curve" here;
  // the relaxing and fairing branches need dyna and do nothing without it.
  DynaMesh* dyna = mesh->AsDynaMesh();
  // Dropped before any vertex moves or edge flips, because the index would go on describing the
  // old surface. It is not rebuilt in this function.
  mesh->DeleteSpatialIndex();
  mesh->MarkAllDirty();
  // Flipping first gives the smoothing well-shaped triangles to work on. The same call at the end
  // repairs the triangulation after the vertices have moved. An adaptive mesh gets both even when
  // the argument matches no branch.
  if (dyna) dyna->DelaunayFlip();
  if (argument == "Boundary") {
    SmoothBoundary(mesh);
  } else if (argument == "RelaxBoundary") {
    if (dyna) {
      // The mask weights are set aside so that the boundary smoothing and the relaxing leave the
      // user's mask as it was.
      std::vector<float> saved(static_cast<size_t>(mesh->VertexCount()));
      for (int32_t i = 0; i < mesh->VertexCount(); ++i) saved[i] = mesh->Vertex(i)->mask;
      SmoothBoundaryLoops(mesh);
      dyna->Relax(0.5f);
      // Weights go back by vertex index, so the loop is bounded by both the current vertex count
      // and the saved count. Vertices past the saved range keep the weight they have.
      for (int32_t i = 0; i < mesh->VertexCount() && i < static_cast<int32_t>(saved.size()); ++i)
        mesh->Vertex(i)->mask = saved[i];
    }
  } else if (argument == "Curve") {
    item.SmoothAlongCurve();
  } else if (dyna) {
    if (argument == "Relax") {
      dyna->Relax(0.5f);
    } else if (argument == "RelaxUV") {
      // Five full-strength passes run first and the coordinates are normalised once on the result,
      // not between passes.
      for (int k = 0; k < 5; ++k) dyna->RelaxUVs(1.0f);
      dyna->NormaliseUVs();
    } else if (argument == "RelaxSoft") {
      dyna->Relax(0.25f);
    } else if (argument == "Fair") {
      for (int k = 0; k < 3; ++k) dyna->Fair();
    }
  }
  if (dyna) dyna->DelaunayFlip();
}

void FitCommand(CEditPure& item, PureMesh* mesh, const std::string& argument) {
  mesh->MarkAllDirty();
  // Stays null for an item without a parent or outside a scene. "Rails", "GuidedDrop" and
  // "Surface" take their shape from the parent and then leave the mesh alone; the other fits do
  // not need one.
  CEditItem* parent = nullptr;
  if (CScene* scene = GetScene(); scene && item.group.GetParentId() != -1)
    parent = scene->FindItemById(item.group.GetParentId());
  if (argument == "Rails") {
    if (parent) {
      // The filter belongs to this function once made, hence the delete after Apply. A null result
      // means there is nothing to fit to.
      if (PureFilter* filter = MakeRailFilter(parent)) {
        PureFilter::Apply(filter, mesh);
        delete filter;
      }
    }
  } else if (argument == "Drop") {
    DropFilter filter(&item);
    PureFilter::Apply(&filter, mesh);
    filter.m_Targets.Clear();
  } else if (argument == "GuidedDrop") {
    if (parent) {
      GuidedDropFilter filter(&item, parent);
      PureFilter::Apply(&filter, mesh);
      filter.m_Guide.Clear();
      filter.m_Others.Clear();
    }
  } else if (argument == "Surface") {
    if (parent) mesh->FitSurface(parent);
  } else if (argument == "PlaneOrtho") {
    mesh->FitPlaneOrtho();
  } else if (argument == "Plane") {
    mesh->FitPlane();
  } else if (argument == "Sphere") {
    mesh->FitSphere();
  } else if (argument == "Quadric") {
    mesh->FitQuadric();
  }
  // The fit moved vertices, so an existing index is brought up to date. None is created when the
  // mesh has none.
  if (mesh->SpatialIndex()) mesh->UpdateSpatialIndex();
}

void MaskCommand(PureMesh* mesh, const std::string& a) {
  // Switches the mask on again with the weights it already has. The tests below compare one string
  // with different words, so at most one of them acts and an unknown word changes nothing.
  if (a == "Reselect") mesh->m_MaskActive = 1;
  if (a == "Smooth") mesh->MaskSmooth();
  if (a == "Invert") mesh->MaskInvert();
  if (a == "Solarise") mesh->MaskSolarise();
  if (a == "Curvature") {
    mesh->MaskCurvature();
    mesh->m_MaskActive = 1;
  }
  if (a == "SmoothMore")
    for (int k = 0; k < 4; ++k) mesh->MaskSmooth();
  if (a == "Half") mesh->MaskThreshold(0.5f);
  if (a == "Spike") mesh->MaskSpike();
  if (a == "Dome") mesh->MaskDome();
  if (a == "Bell") mesh->MaskBell();
  if (a == "Saturate") mesh->MaskSaturate();
  if (a == "Interior") mesh->MaskInterior();
  if (a == "FromChildren") mesh->MaskFromChildren();
  if (a == "Boundary") mesh->MaskBoundary();
  if (a == "ExpandBoundary") mesh->MaskExpand();
  if (a == "Connected") mesh->MaskConnected();
}

void ColourCommand(CEditPure& item, PureMesh* mesh, bool ambient, const std::string& a) {
  if (a == "FloodFill") {
    // The first value picks the bits to change and the second supplies them: 0x00FFFFFF covers the
    // colour and leaves the ambient byte on top alone. The ambient flag matters just for "Clear"
    // and "Smooth".
    mesh->SetColourBits(0x00FFFFFFu, Sculpt::PaintColour());
  } else if (a == "Clear") {
    if (ambient)
      mesh->SetColourBits(0xFF000000u, 0xFF000000u);
    else
      mesh->SetColourBits(0x00FFFFFFu, 0x00FFFFFFu);
  } else if (a == "ByMask") {
    mesh->MaskToColours();
  } else if (a == "Occlusion") {
    item.BakeOcclusion();
  } else if (a == "Smooth") {
    if (ambient)
      SmoothAmbient(mesh, 3);
    else
      SmoothColours(mesh, 3);
  }
}

}  // namespace

int CEditPure::OnMessage(const std::string& command, const std::string& argument) {
  AppService::RequestRedraw(2);
  PureMesh* mesh = GetPureMesh();
  bool rebuild = false;
  // Stroke lines are tried first, so an "END" that closes a stroke block is taken here and does
  // not reach the "END" branch further down.
  if (StrokeMessage(command, argument)) {
    // A line of a sculpt stroke.
  } else if (command == "WidgitMove") {
    const CVec3 v = CurveService::ReadMaskedVector3(argument);
    if (Finite(v)) {
      D3DXMATRIX m;
      MatrixTranslation(&m, v);
      ApplyWidgetMatrix(m);
      // Widget drags ask for a rebuild of the selected item instead of setting the rebuild flag,
      // so no full Rebuild runs here for each drag line.
      RequestSelectedItemRebuild();
    }
  } else if (command == "WidgitRotate" && std::isfinite(ParseFloat(argument))) {
    const float angle = ParseFloat(argument);
    // The vertices return to their start positions before the matrix is applied, so the angle
    // counts from the start of the drag. Lines of 10 and then 15 degrees end at 15, not 25.
    RestoreWidgetPositions();
    const CMisc* misc = GetMisc();
    // Without the shared widget state the turn is about the Y axis through the origin.
    const CVec3 pivot = misc ? misc->GetWidgitCentre() : CVec3(0, 0, 0);
    const CVec3 axis = misc ? misc->GetRotationAxis() : CVec3(0, 1, 0);
    D3DXMATRIX m;
    MatrixRotateAboutPivot(&m, pivot, axis, angle);
    ApplyWidgetMatrix(m);
    RequestSelectedItemRebuild();
  } else if (command == "UVScale") {
    if (argument == "x2") ScaleMeshUV(*mesh, 2.0f);
    if (argument == "/2") ScaleMeshUV(*mesh, 0.5f);
    rebuild = true;
  } else if (command == "Smooth") {
    SmoothCommand(*this, mesh, argument);
    rebuild = true;
  } else if (command == "ExpandBounds") {
    mesh->DeleteSpatialIndex();
    mesh->ExpandBounds(0.015f);
    rebuild = true;
  } else if (command == "CurveTrim") {
    std::vector<CVec3> points;
    if (ParentCurvePoints(*this, points)) {
      TrimMeshToCurve(mesh, points);
      // Rebuilt here and not through the flag, so that an item without a parent curve is not
      // rebuilt for nothing.
      Rebuild(this, true);
    }
  } else if (command == "Curve") {
    std::vector<CVec3> points;
    if (argument == "Stroke" && ParentCurvePoints(*this, points)) StrokeAlongCurve(points);
  } else if (command == "Fit") {
    FitCommand(*this, mesh, argument);
    rebuild = true;
  } else if (command == "END" && (argument == "Move" || argument == "Rotate" || argument == "Scale")) {
    // The end of a transform drag: everything is marked as changed and the full rebuild below
    // follows.
    mesh->MarkAllDirty();
    rebuild = true;
  } else if (command == "DynaMask") {
    MaskCommand(mesh, argument);
    rebuild = true;
  } else if (command == "Mesh") {
    if (argument == "JumpToSurface") {
      mesh->MarkAllDirty();
      JumpToSurface();
      if (mesh->SpatialIndex()) mesh->UpdateSpatialIndex();
      rebuild = true;
    }
  } else if (command == "Colour" || command == "Ambient") {
    ColourCommand(*this, mesh, command == "Ambient", argument);
    rebuild = true;
  }
  if (rebuild) Rebuild(this, true);
  // The base sees every message, including those handled above, and its result is the one
  // returned.
  return CEditItem::OnMessage(command, argument);
}
