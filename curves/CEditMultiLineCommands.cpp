// The "MiscMultiLine" commands of the curve-set items and the SVG path import.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AppServices.h"
#include "app/CUndoManager.h"
#include "app/SceneServices.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CurveServices.h"
#include "curves/SvgPathImport.h"
#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "foundation/VecMath.h"
#include "mesh/DropFilter.h"
#include "mesh/ResampleByTurning.h"
#include "meshitems/DropTargets.h"
#include "app/CScene.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "exchange/CMisc.h"
#include "render/CBackdrop.h"
#include "render/CRecentPaths.h"
#include "render/SCamera.h"
#include "render/CViewRedrawMask.h"

namespace {

constexpr int kOptionDrawBezierPath = 1;
constexpr int kSvgPathEntry = 11;
constexpr const char* kSvgFilter = "SVG (*.svg) |*.svg|All Files (*.*) |*.*||";

// Reshaping modes of the "Beautify" arguments.
struct BeautifyMode {
  // The exact text of a "Beautify" argument, matched in full and case-sensitively by OnMessage;
  // the mode beside it goes unchanged to ReshapeCurrentCurve.
  const char* name;
  int mode;
};
constexpr BeautifyMode kBeautifyModes[] = {
    {"Straight-Line", 0}, {"Semi-Circle", 3},  {"Semi-Ellipse", 4}, {"Circle-Arc", 5},
    {"Ellipse-Arc", 6},   {"Bezier-Curve", 8}, {"Magnet", 10},      {"Fair", 11},
};

// The whole file; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& out) {
  FILE* file = NativeFOpen(path, "rb");
  if (!file) return false;
  out.clear();
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells them apart,
  // and it must be asked before the file is closed. After a failure the output may hold the part
  // that was read.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// Returns an empty string when the dialog is cancelled. An accepted path is stored under the same
// entry that supplies the dialog's starting path, so the next import starts from it.
std::string ChooseSvgFile() {
  CFileDialog dialog(TRUE, "svg", CRecentPaths::GetPath(kSvgPathEntry).c_str(), OFN_HIDEREADONLY, kSvgFilter);
  if (dialog.DoModal() != IDOK) return "";
  const std::string path = dialog.GetPathName().str();
  CRecentPaths::SetPath(kSvgPathEntry, path);
  return path;
}

// The curve at the index, ready for an edit of its points. A Bezier curve's
// points are always sampled from its path, and sampled again when a model
// is read: an edit of the points alone would not survive a save, so the
// curve becomes a plain curve of its points first.
CEditPath* PlainCurveAt(std::vector<CEditPath*>& curves, int32_t index) {
  // An index of -1, used when no curve is current, ends here as null, so callers need only one
  // null test.
  if (index < 0 || index >= static_cast<int32_t>(curves.size())) return nullptr;
  CEditPath* path = curves[static_cast<size_t>(index)];
  if (!path || path->AsCurve()) return path;
  auto* plain = new CEditCurve();
  // The data is copied and the slot refilled before the old curve is deleted. Pointers to the old
  // curve dangle after this, so callers must go on with the returned pointer.
  path->CopyTo(plain);
  curves[static_cast<size_t>(index)] = plain;
  delete path;
  return plain;
}

}  // namespace

// The conversion to a plain curve comes first, so the reshaped points are the curve's own data and
// are not sampled over again from a Bezier path.
void CEditMultiLineBase::ReshapeCurrentCurve(int mode) {
  CEditPath* path = PlainCurveAt(curves, current);
  if (!path) return;
  path->Reshape(mode);
  RebuildChanged();
}

// Returns 1 when the command is taken, even if its argument is unknown or there is no curve to
// work on. Commands that match no branch go on to CEditItem. Hooks are asked first, and the first
// one that returns true ends the handling, so a tool can override the commands below.
int CEditMultiLineBase::OnMessage(const std::string& command, const std::string& argument) {
  AppService::RequestRedraw(2);
  for (const Hook& hook : GetHooks())
    if (hook && hook(this, command, argument)) return 1;

  if (command == "Curve") {
    if (argument == "New") {
      // The undo state is saved before the curve is added, so that it holds the set without it.
      if (CUndoManager* undo = GetUndoManager()) undo->SaveSelectedItem("CurveNew");
      if (AppService::MiscOption(kOptionDrawBezierPath)) {
        const CEditCurve* stroke = CurveService::ScratchCurve();
        // A stroke of fewer than two points spans nothing, so no Bezier curve is added for it; the
        // command still counts as taken.
        if (stroke && stroke->points.GetCount() >= 2)
          if (CEditBezier* scratch = GetScratchBezier()) {
            AddCurveClone(scratch);
            RebuildChanged();
          }
      } else if (CEditCurve* scratch = CurveService::ScratchCurve()) {
        AddDrawnCurve(scratch);
      }
      // The new curve is left unselected: -1 means no current curve, unlike "TestBezier", which
      // selects the curve it appends.
      current = -1;
      if (CViewLayout* layout = GetViewLayout()) layout->newCurveFlags = 0;
    } else if (argument == "LoadBezier") {
      ImportSvg();
    } else if (argument == "TestBezier") {
      curves.push_back(CEditBezier::CreateTestCurve());
      current = static_cast<int32_t>(curves.size()) - 1;
      RebuildChanged();
    }
    return 1;
  }
  // These commands are taken with no action, which keeps them from reaching CEditItem.
  if (command == "AddMeshPoint" || command == "SelectMeshPoint" || command == "MoveMeshPoint" || command == "MeshPt")
    return 1;
  if (command == "Trans") {
    if (argument == "Update") {
      Rebuild(this, true);
      AppService::RequestIdleFrame();
    }
    return 1;
  }
  if (command == "START" || command == "END") return 1;
  if (command == "Optimise") {
    OptimiseCurrent(ParseUnsigned(argument));
    return 1;
  }
  if (command == "Smooth") {
    if (argument == "Curve") SmoothCurrent(1);
    else if (argument == "CurveMore") SmoothCurrent(5);
    return 1;
  }
  if (command == "Drop") {
    if (argument == "Curve") DropCurrent();
    return 1;
  }
  if (command == "AlignAxis") {
    if (argument == "Curve") AlignCurrentToAxis();
    return 1;
  }
  if (command == "Node") {
    CEditPath* path = GetCurrentPath();
    if (CEditBezier* bezier = path ? path->AsBezier() : nullptr) {
      // An argument other than the three named ones gives kind 0. A current curve that is not a
      // Bezier curve has no node kinds, so the command then changes nothing.
      const BYTE kind = argument == "Smooth" ? 1 : argument == "Symmetric" ? 2 : argument == "AutoSmooth" ? 3 : 0;
      bezier->SetNodeKind(kind);
      RebuildChanged();
    }
    return 1;
  }
  if (command == "Beautify") {
    for (const BeautifyMode& m : kBeautifyModes)
      if (argument == m.name) ReshapeCurrentCurve(m.mode);
    return 1;
  }
  if (command == "Clone") {
    if (argument == "Curve") CloneCurrent(false);
    else if (argument == "MirrorCurve") CloneCurrent(true);
    else if (argument == "CurvePaste") PasteCurve(false);
    else if (argument == "CurveReplace") PasteCurve(true);
    return 1;
  }
  if (command == "LocalMirror") {
    SetFlag(kItemLocalMirror, ParseBool(argument));
    RebuildChanged();
    return 1;
  }
  return CEditItem::OnMessage(command, argument);
}

// Resamples first and then smooths the given number of times. The point count drops to three
// quarters but not below 64: 200 points become 150, while 40 points become 64 because 30 would be
// too few.
void CEditMultiLineBase::SmoothCurrent(int passes) {
  CEditPath* path = PlainCurveAt(curves, current);
  if (!path) return;
  const int n = path->points.GetCount();
  path->points.Resample(std::max(64, 3 * n / 4));
  for (int i = 0; i < passes; ++i) path->points.Smooth();
  RebuildChanged();
}

void CEditMultiLineBase::OptimiseCurrent(uint32_t count) {
  // Replaces the current curve's points by the requested number, placed by ResampleByTurning.
  CEditPath* path = GetCurrentPath();
  // The count comes from the bus or a script: 0 asks for nothing, and no
  // more points are placed than the longest polyline that can be drawn.
  if (!path || count == 0) return;
  // Converted only after the checks above, so a refused request leaves a Bezier curve as it was.
  // The pointer is fetched again because the conversion deletes the old curve.
  path = PlainCurveAt(curves, current);
  count = std::min(count, kMaxOptimisePoints);
  // The result goes to a separate polyline because the old points are still being read while the
  // new ones are placed.
  CPolyLine target;
  target.SetCount(static_cast<int>(count));
  ResampleByTurning(path->points, target);
  path->points = target;
  RebuildChanged();
  GetViewRedrawMask().MarkAllViews();
}

void CEditMultiLineBase::DropCurrent() {
  CEditPath* path = PlainCurveAt(curves, current);
  if (!path) return;
  // Rays run the way the main view looks.
  const SCamera* camera = MainViewCamera();
  CVec3 direction = camera ? camera->lookAt - camera->eye : CVec3(0, 0, 0);
  if (direction.Length() > 0) direction.Normalise();
  // Every visible item but the selected one is a target; a point whose ray
  // misses stays where it is.
  CScene* scene = GetScene();
  std::vector<CEditItem*> others;
  // Leaving out the selected item keeps the curve from being dropped onto the item being edited.
  CollectOtherVisibleItems(others, scene ? scene->GetSelectedItem() : nullptr, nullptr);
  DropTargets targets(false);
  targets.AddItems(others);
  for (CVec3& p : path->points.GetPoints()) {
    // The ray is packed as origin, then direction, and starts at the point itself. The point is
    // also the output, so a hit moves it in place.
    const float ray[6] = {p.x, p.y, p.z, direction.x, direction.y, direction.z};
    targets.ClosestPoint(&p, ray);
  }
  targets.Clear();
  RebuildChanged();
}

// Turns the curve towards the coordinate axis its end-to-end chord is closest to, keeping the
// mid-point of its ends in place.
void CEditMultiLineBase::AlignCurrentToAxis() {
  CEditPath* path = GetCurrentPath();
  // Two points are needed for a chord. Testing before the conversion keeps a Bezier curve intact
  // when there is nothing to align.
  if (!path || path->points.GetCount() < 2) return;
  path = PlainCurveAt(curves, current);
  CPolyLine& line = path->points;
  const int last = line.GetCount() - 1;
  const CVec3 chord = line[last] - line[0];
  // Taken before the turn, as the translation at the end needs the old mid-point.
  const CVec3 middle = (line[0] + line[last]) / 2.0f;
  CVec3 axis(1, 0, 0);
  const float ax = std::fabs(chord.x), ay = std::fabs(chord.y), az = std::fabs(chord.z);
  // The largest chord component picks the axis, and Z must beat both others. A chord of (1, 5, 2)
  // gives Y; (3, 3, 0) is a tie and stays with X; (1, 2, 2) gives Y.
  if (az > ax && az > ay) axis = CVec3(0, 0, 1);
  else if (ax < ay) axis = CVec3(0, 1, 0);
  // The projection keeps the chord's sign, so the curve is not turned end for end: a chord of (-5,
  // 1, 0) has the target (-5, 0, 0).
  const CVec3 target = axis * Dot(chord, axis);
  CVec3 c = chord, t = target;
  c.Normalise();
  t.Normalise();
  CVec3 turn = Cross(c, t);
  const float angle = turn.Length();
  // When chord and target are parallel their cross product is zero and gives no axis to turn
  // about, so the rotation is skipped.
  if (angle != 0) {
    turn.Normalise();
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &turn, angle);
    line.Transform(m);
  }
  // The rotation is about the origin and so also shifts a curve that lies away from it; this moves
  // the mid-point of the ends back to where it was.
  line.Translate(middle - (line[0] + line[last]) / 2.0f);
  RebuildChanged();
}

// Appends a copy of the current curve and makes the copy current; a mirrored copy is reflected
// after it has joined the set.
void CEditMultiLineBase::CloneCurrent(bool mirrored) {
  CEditPath* path = GetCurrentPath();
  if (!path) return;
  CEditPath* clone = path->Clone();
  curves.push_back(clone);
  current = static_cast<int32_t>(curves.size()) - 1;
  if (mirrored) {
    // Mirroring edits points, so a Bezier copy becomes a plain curve. The source curve keeps its
    // kind.
    clone = PlainCurveAt(curves, current);
    CVec3 normal, point;
    // The size already includes the copy, so a set of up to two curves before the command mirrors
    // in X. Larger sets use the plane from MirrorPlaneOfFirstCurves, and without one the copy
    // stays unmirrored.
    if (curves.size() < 4) clone->points.NegateX();
    else if (MirrorPlaneOfFirstCurves(normal, point)) clone->points.MirrorAcrossPlane(normal, point);
  }
  RebuildChanged();
}

void CEditMultiLineBase::PasteCurve(bool replace) {
  CMisc* misc = GetMisc();
  CEditItem* item = misc ? misc->GetClipboardItem() : nullptr;
  // The cast yields null for a clipboard item without a current curve, or with one that is not a
  // CEditPath; the paste then does nothing.
  auto* source = item ? dynamic_cast<CEditPath*>(item->GetCurrentCurve()) : nullptr;
  if (!source) return;
  if (!replace) {
    curves.push_back(source->Clone());
    current = static_cast<int32_t>(curves.size()) - 1;
  } else if (CEditPath* path = GetCurrentPath()) {
    // Cloned before the old curve is deleted, because the clipboard's curve may be the very one
    // being replaced.
    curves[static_cast<size_t>(current)] = source->Clone();
    delete path;
  }
  RebuildChanged();
}

void CEditMultiLineBase::ImportSvg() {
  const std::string path = ChooseSvgFile();
  std::string text;
  // A cancelled dialog or an unreadable file leaves the set unchanged and shows no message.
  if (path.empty() || !ReadFileBytes(path, text)) return;
  std::string problem;
  const std::vector<CPolyLine> lines = ImportSvgPaths(text, &problem);
  for (const CPolyLine& line : lines) {
    CEditCurve curve;
    curve.points = line;
    AddCurve(&curve);
  }
  // A problem does not undo the import: the curves that could be read are already in the set, and
  // the message gives their number.
  if (!problem.empty()) {
    const std::string message = "Some of \"" + path + "\" could not be read (" + problem + "); " +
                                std::to_string(lines.size()) + " curve(s) were imported.";
    AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  if (!curves.empty()) current = static_cast<int32_t>(curves.size()) - 1;
  RebuildChanged();
}
