/*
 * Turns pairs of command and argument words into scene edits. OnMessage offers a pair to the hooks
 * first, then finds the command's row, checks the argument and calls the handler that does the
 * work. The first CMisc made publishes itself through g_misc and owns the shared start-up and
 * shutdown steps; the scene tree and the scratch curves live in function statics and outlast it.
 * The item helpers at the end keep the scene list, the selection and the tree in step, so the tree
 * is rebuilt after the list has changed.
 */
#include "exchange/CMisc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "app/MessageArgs.h"
#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "procedural/Action.h"
#include "app/CUndoManager.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "meshitems/CEditPure.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CViewRedrawMask.h"
#include "render/LocateTargets.h"

namespace {

CMisc* g_misc = nullptr;

// The root of the scene tree outlives the listener, so that lookups made
// while the program shuts down find an empty tree.
CSceneTree& RootNode() {
  static CSceneTree root;
  return root;
}

std::unique_ptr<CEditCurve>& ScratchCurveSlot() {
  static std::unique_ptr<CEditCurve> curve;
  return curve;
}

std::unique_ptr<CEditBezier>& ScratchBezierSlot() {
  static std::unique_ptr<CEditBezier> bezier;
  return bezier;
}


// Bus arguments come from scripts: numbers are read strictly here, and a
// line whose number does not read is dropped instead of turning into 0.
bool ReadCount(const std::string& text, uint32_t& out) {
  // Ten digits at most keep the 64-bit sum far from overflow, so one range check at the end is
  // enough: "2147483647" reads, "2147483648" does not. Signs, spaces and an empty text are
  // refused, and `out` is written only on success.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0x7FFFFFFFu) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// ReadCount limits the magnitude to 2147483647, so the negation cannot overflow; "-2147483648" is
// therefore refused. A second sign, as in "--5", fails because ReadCount takes digits only.
bool ReadInt(const std::string& text, int32_t& out) {
  if (!text.empty() && text[0] == '-') {
    uint32_t magnitude = 0;
    if (!ReadCount(text.substr(1), magnitude)) return false;
    out = -static_cast<int32_t>(magnitude);
    return true;
  }
  uint32_t value = 0;
  if (!ReadCount(text, value)) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool ReadFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  // '.' is the decimal point whatever locale the GUI has set.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  // The whole text has to be consumed: "1.5" reads, while "1.5x" and "1.5 " leave `end` short of
  // the last character. The 3.0e38 limit lies below the largest float, so the narrowing stays
  // finite.
  const double value = strtod_l(text.c_str(), &end, cLocale);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || std::fabs(value) > 3.0e38) return false;
  out = static_cast<float>(value);
  return true;
}

// Empty fields are kept, so that callers can check the count: "1,,2" gives three parts, "1," gives
// two and an empty text gives one empty part.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

bool ReadVector3(const std::string& text, CVec3& out) {
  const std::vector<std::string> parts = SplitCommas(text);
  if (parts.size() != 3) return false;
  // Read into a local first, so that a bad third number leaves the caller's vector as it was.
  CVec3 v;
  if (!ReadFloat(parts[0], v.x) || !ReadFloat(parts[1], v.y) || !ReadFloat(parts[2], v.z)) return false;
  out = v;
  return true;
}

// `a` may already be written when the second number fails, so callers pass temporaries and use
// them only on true.
bool ReadIntPair(const std::string& text, int32_t& a, int32_t& b) {
  const std::vector<std::string> parts = SplitCommas(text);
  return parts.size() == 2 && ReadInt(parts[0], a) && ReadInt(parts[1], b);
}

// "X", "Y" or "Z"; anything else (lower case too) is no axis.
bool ReadAxis(const std::string& text, CVec3& axis) {
  if (text == "X") axis = CVec3(1, 0, 0);
  else if (text == "Y") axis = CVec3(0, 1, 0);
  else if (text == "Z") axis = CVec3(0, 0, 1);
  else return false;
  return true;
}

bool OneOf(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text == w) return true;
  return false;
}

}  // namespace

CMisc* GetMisc() { return g_misc; }

CEditCurve* GetScratchCurve() { return ScratchCurveSlot().get(); }

CEditBezier* GetScratchBezierObject() { return ScratchBezierSlot().get(); }

void CMisc::WidgitPrepare() {
  // The drag starts from the selected curve's shape; while the widget is
  // active the current curve shows its falloff. A mesh item instead weighs
  // its vertices around the widget centre.
  m_widgitActive = true;
  CScene* scene = GetScene();
  CEditBase* curve = scene ? scene->GetSelectedCurve() : nullptr;
  auto* path = dynamic_cast<CEditPath*>(curve);
  CEditCurve* scratch = GetScratchCurve();
  // A selected path takes precedence over a mesh item and ends the call even when there is no
  // scratch curve. The scratch curve is not copied onto itself.
  if (path) {
    if (scratch && path != scratch) scratch->points = path->points;
    return;
  }
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  // With no selected item the cast gets null and yields null, so nothing is prepared.
  if (auto* pure = dynamic_cast<CEditPure*>(current ? current->GetMeshItem() : nullptr))
    pure->PrepareWidget(&m_widgitCentre, WidgitVerts());
}

void CMisc::WidgitCleanUp() { m_widgitActive = false; }

// Rebuilds the scratch Bezier in place from the scratch stroke, trying more and more segments
// until the fit is close enough. Without a stroke the Bezier is returned as it stands; without a
// Bezier the result is null.
CEditBezier* GetScratchBezier() {
  CEditBezier* bezier = GetScratchBezierObject();
  const CEditCurve* stroke = GetScratchCurve();
  if (!bezier || !stroke) return bezier;
  // Smooth nodes spaced evenly along the stroke, one about every eight
  // samples, with handles along the chord of their neighbours: the path
  // follows the stroke's bends instead of cutting straight across them.
  const CPolyLine& line = stroke->points;
  const float length = line.GetLength();
  // A stroke with fewer than two samples or no length cannot be divided by length; it gets one
  // segment from its start point to its end point.
  const bool usable = line.GetCount() >= 2 && length > 0;
  // A quick stroke has few samples: more nodes are added until the path
  // keeps within a fiftieth of the stroke's length of every sample.
  const int most = usable ? std::clamp(line.GetCount() - 1, 1, 12) : 1;
  // A stroke of 40 samples starts with 5 segments and may grow to 12; one of 10 samples starts
  // with 1 and may grow to 9.
  int count = usable ? std::clamp(line.GetCount() / 8, 1, most) : 1;
  for (;; ++count) {
    std::vector<CVec3> nodes;
    for (int i = 0; i <= count; ++i)
      nodes.push_back(count == 1 || !usable ? (i == 0 ? stroke->GetStartPoint() : stroke->GetEndPoint())
                                            : line.PointAtLength(length * static_cast<float>(i) / count));
    // An inner node's handle is a sixth of the chord between its neighbours. An end node has a
    // neighbour on one side only, so it takes a third of that shorter chord. Evenly spaced nodes
    // at 0, 3 and 6 on a line all get handles of length 1.
    auto handle = [&](int i) {
      const CVec3& before = nodes[static_cast<size_t>(std::max(i - 1, 0))];
      const CVec3& after = nodes[static_cast<size_t>(std::min(i + 1, count))];
      return (after - before) * (i == 0 || i == count ? 1.0f / 3 : 1.0f / 6);
    };
    // Each round starts from an empty path, since a different count moves all the inner nodes.
    bezier->path.segments.clear();
    for (int i = 0; i < count; ++i) {
      BezierSegment segment;
      segment.nodeKind = kNodeSmooth;
      segment.segmentKind = kSegCubic;
      segment.p[0] = nodes[static_cast<size_t>(i)];
      segment.p[1] = nodes[static_cast<size_t>(i)] + handle(i);
      segment.p[2] = nodes[static_cast<size_t>(i + 1)] - handle(i + 1);
      segment.p[3] = nodes[static_cast<size_t>(i + 1)];
      bezier->path.segments.push_back(segment);
    }
    // The fit below is measured on the Bezier's points, so they have to be rebuilt from the new
    // segments first.
    bezier->RebuildPolyLine();
    // At the limit the path is accepted without being measured, which also guarantees that the
    // loop ends.
    if (count >= most) break;
    // The error is the largest distance from a stroke sample to its nearest Bezier point. For a
    // stroke 50 long, every sample must have a point within 1.
    float worst = 0;
    for (const CVec3& sample : line.GetPoints()) {
      float nearest = 1e30f;
      for (const CVec3& p : bezier->points.GetPoints()) nearest = std::min(nearest, (p - sample).Length());
      worst = std::max(worst, nearest);
    }
    if (worst <= 0.02f * length) break;
  }
  // Leaves the end point of the last segment selected, p[3] being the segment's end node.
  bezier->selSegment = count - 1;
  bezier->selPoint = 3;
  return bezier;
}

bool FileExists(const std::string& path) {
  FILE* f = NativeFOpen(path, "rb");
  if (!f) return false;
  // Linux opens a folder for reading too; Windows does not.
  struct stat info;
  // The handle must still be open for fstat. If fstat fails, the path counts as a file, since it
  // did open.
  const bool folder = fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode);
  std::fclose(f);
  return !folder;
}

// Appends to what the vector already holds; 2 and 5 add 2, 3, 4, and an `end` at or below `first`
// adds nothing.
void FillIndexRange(std::vector<int32_t>& indices, int32_t first, int32_t end) {
  for (int32_t i = first; i < end; ++i) indices.push_back(i);
}

CMisc::CMisc() : m_tree(RootNode()) {
  // Has to come before the g_misc test further down, which decides whether this object is the
  // published one.
  if (!g_misc) g_misc = this;
  WriteOptionDefaults(m_options);
  // The slots are filled once per process; a later CMisc finds the same curves and leaves their
  // contents alone.
  if (!ScratchCurveSlot()) {
    ScratchCurveSlot() = std::make_unique<CEditCurve>();
    ScratchCurveSlot()->flags |= kCurveHidden;  // never drawn as an item
  }
  if (!ScratchBezierSlot()) ScratchBezierSlot() = std::make_unique<CEditBezier>();
  // Every CMisc refers to the same tree, so a second object must not reset it under the published
  // one, nor register as another listener.
  if (g_misc == this) {
    m_tree.Reset();
    ResetTargets3D();
    Register();
  }
}

CMisc::~CMisc() {
  ClearClipboard();
  DeleteBackdrops();
  if (m_optionTimer) {
    AppService::KillViewTimer(m_optionTimer);
    m_optionTimer = 0;
  }
  // Only the published object empties the shared tree and withdraws the pointer; from then on
  // GetMisc returns null.
  if (g_misc == this) {
    m_tree.Reset();
    g_misc = nullptr;
  }
}

std::vector<CMisc::MiscHook>& CMisc::GetMessageHooks() {
  // A function static exists from the first call on, so hooks can be added before any CMisc is
  // made.
  static std::vector<MiscHook> hooks;
  return hooks;
}

void CMisc::InvokeHandler(const std::function<void(CMisc*)>& handler, const std::string&) {
  if (handler) handler(this);
}

void CMisc::ClearClipboard() {
  for (CEditItem* item : m_clipboard) delete item;
  m_clipboard.clear();
}

// The command table. Rows are compared in order by command word; the first
// word that matches decides, and an argument that matches none of its row's
// arguments does nothing.
int CMisc::OnMessage(const std::string& command, const std::string& argument) {
  // Hooks run in registration order; a copy, since a hook may register another.
  const std::vector<MiscHook> hooks = GetMessageHooks();
  // The first hook that returns true consumes the message and the table is not reached; empty
  // hooks are passed over.
  for (const MiscHook& hook : hooks)
    if (hook && hook(this, command, argument)) return 0;

  const std::string& a = argument;
  const std::string& c = command;
  // Shared by the rows below; each uses them only after its own read has succeeded.
  uint32_t n = 0;
  CVec3 v;

  if (c == "Create") {
    if (OneOf(a, {"QMesh", "Cube", "Cylinder", "Sphere", "Lathe", "Loft", "Line", "Bone", "Action", "Sketch", "Blob",
                  "Slab"}))
      CreateItem(a);
  } else if (c == "SetRotationAxis") {
    if (ReadVector3(a, v)) m_rotationAxis = v;
  } else if (c == "SetTransformCentre") {
    if (ReadVector3(a, v)) m_transformCentre = v;
  } else if (c == "SetWidgitParams") {
    int32_t p = 0, q = 0;
    if (ReadIntPair(a, p, q)) {
      m_widgitParams[0] = p;
      m_widgitParams[1] = q;
    }
  } else if (c == "SetWidgitCentre") {
    if (ReadVector3(a, v)) m_widgitCentre = v;
  } else if (c == "SetParent") {
    int32_t parent = 0;
    // Read as a signed number because -1 is accepted here; anything lower is dropped.
    if (ReadInt(a, parent) && parent >= -1) {
      SetParentOfCurrent(parent);
      RebuildSceneTree();
    }
  } else if (c == "Widgit") {
    if (a == "Prepare") WidgitPrepare();
    else if (a == "CleanUp") WidgitCleanUp();
  } else if (c == "Script") {
    CSMessageRouter* router = GetMessageRouter();
    if (!router) return 0;
    if (a == "Playback") router->ChoosePlaybackFile();
    else if (a == "Record") router->StartRecording();
    else if (a == "Stop") router->StopRecording();
  } else if (c == "Frame") {
    // Any argument other than "Selected" frames without the selection limit.
    FrameViews(a == "Selected");
  } else if (c == "Edit") {
    if (a == "Undo") {
      if (CUndoManager* undo = GetUndoManager()) undo->Undo();
      // An undone pose takes the skin back with the bones.
      if (Option(OPT_POSING))
        if (CScene* scene = GetScene()) {
          // The bone transforms must be current before the skinned items are rebuilt from them.
          scene->UpdateHierarchyTransforms();
          RebuildSkinnedItems();
        }
    } else if (OneOf(a, {"ProxyDuplicate", "ProxyDuplicateMirror", "Unproxy", "Duplicate", "Copy", "Cut", "Paste",
                         "MirrorPaste"})) {
      EditCommand(a);
    }
  } else if (c == "END" || c == "START") {
    // Block brackets that reach this listener carry nothing for it.
  } else if (c == "Mesh") {
    if (OneOf(a, {"Convert", "Explode", "Detach", "Connected", "Reverse", "Join", "Extrude", "BevelledStitch",
                  "WeldToParent", "CutFromParent", "UVFrontBack", "UVPersp", "Mirror", "DeleteMirror"}))
      MeshCommand(a);
  } else if (c == "SetFrame") {
    if (ReadCount(a, n)) ShowFrameWithUndo(n);
    else AfxMessageBox(("\"" + a + "\" is not a frame number.").c_str(), MB_OK | MB_ICONEXCLAMATION);
  } else if (c == "Extract") {
    if (a == "Boundary") ExtractBoundary();
  } else if (c == "Merge") {
    if (a == "All") {
      InvokeHandler([](CMisc* misc) { misc->MergeAll(); }, "Quick Merge All...");
      AppService::RequestRedraw(7);
    }
  } else if (c == "Image") {
    if (a == "Inflate") {
      InflateImage();
      AppService::RequestRedraw(7);
    }
  } else if (c == "Fit") {
    if (a == "Img") {
      FitToImage();
      AppService::RequestRedraw(7);
    }
  } else if (c == "ActiveX") {
    if (a == "Test1") ActiveXTest();
  } else if (c == "Leap" || c == "Rays") {
    // Retired experiments: "Test" does nothing.
  } else if (c == "Clayling") {
    if (a == "ExportFilled") ExportClaylingMaps(true);
  } else if (c == "Thin" || c == "Cols" || c == "Palette" || c == "Populate" || c == "Regions") {
    // Five commands share this handler, so the command word itself is passed on to tell them
    // apart.
    if (a == "Test") ImageTest(c);
  } else if (c == "HDR") {
    if (a == "Test") HdrTest();
  } else if (c == "Ostra") {
    if (a == "Test") OstraTest();
  } else if (c == "Iso") {
    if (a == "OBJPreview") IsoObjPreview();
  } else if (c == "Dyna") {
    if (a == "Convert" || a == "Unwrap" || a == "UnwrapFrontBack" || a == "UnwrapGrid") DynaCommand(a);
  } else if (c == "Align") {
    if (ReadAxis(a, v)) AlignSelection(v);
  } else if (c == "Search") {
    SearchObjects(a);
  } else if (c == "SetOption") {
    // An option and the value it takes; switching it on or off does what
    // its menu entry's toggle does.
    const size_t comma = a.find(',');
    // Without a comma this parses the whole argument, but the next test then drops the line.
    const uint32_t index = ParseUnsigned(a.substr(0, comma));
    if (comma != std::string::npos && index < static_cast<uint32_t>(kOptionCount)) {
      const BYTE value = static_cast<BYTE>(ParseUnsigned(a.substr(comma + 1)));
      // The toggle runs only when the option changes between off and on, and SetOption then stores
      // the exact value. Going from 0 to 3 toggles and stores 3; going from 1 to 3 only stores 3.
      if ((m_options[index] != 0) != (value != 0)) ToggleOption(static_cast<int>(index));
      SetOption(static_cast<int>(index), value);
    }
  } else if (c == "Do") {
    if (a == "Transform") DoTransform(false);
    else if (a == "Rotation") DoTransform(true);
  } else if (c == "Rotate" || c == "Distribute" || c == "Mirror") {
    // Returns before the redraw, so a bad axis costs nothing.
    if (!ReadAxis(a, v)) return 0;
    if (c == "Rotate") RotateSelection(v);
    else if (c == "Distribute") DistributeSelection(v);
    else MirrorSelection(v);
    AppService::RequestRedraw(7);
  } else if (c == "Action") {
    if (a == "Bake") {
      BakeActions();
      AppService::RequestRedraw(7);
    }
  } else if (c == "ApplyAction") {
    // An action type by its exact name on the selection; other names do nothing.
    Action* action = CActionRegistry::Instance().FindByName(a);
    if (action && action->typeName == a) {
      action->ApplyToSelectedItem();
      AppService::RequestRedraw(7);
    }
  } else if (c == "Group") {
    if (a == "Group") GroupSelection();
    else if (a == "Ungroup") UngroupSelection();
  } else if (c == "DynaReduce") {
    if (ReadCount(a, n)) DynaReduce(n);
    else AfxMessageBox(("\"" + a + "\" is not a percentage.").c_str(), MB_OK | MB_ICONEXCLAMATION);
  } else if (c == "SelectBackdrop") {
    if (ReadCount(a, n)) SelectBackdrop(n);
  } else if (c == "BackdropTargetType") {
    if (ReadCount(a, n)) SetBackdropTargetType(n);
  } else if (c == "Backdrop") {
    if (OneOf(a, {"Reset", "ZeroOfs", "Deselect", "Load", "Locate"})) BackdropCommand(a);
  } else if (c == "BackdropLocate") {
    if (!a.empty()) BackdropLocate(a);
  } else if (c == "LocateSource") {
    if (ReadVector3(a, v)) m_locateSource = v;
  } else if (c == "LocatePos") {
    if (ReadVector3(a, v)) LocatePos(v);
  } else if (c == "LocateTargetBackdrop") {
    // "-1" ends the pending target (sent after each target key).
    if (a == "-1") ClearPendingTarget(false);
    else if (ReadCount(a, n)) LocateTargetBackdrop(n);
  } else if (c == "RemoveTargetBackdrop") {
    if (ReadCount(a, n)) RemoveTargetBackdrop(n);
  } else if (c == "RefineTarget3D") {
    if (ReadCount(a, n)) RefineTarget3D(n);
  } else if (c == "RemoveTarget3D") {
    if (ReadCount(a, n)) RemoveTarget3D(n);
  } else if (c == "LocateTarget3D") {
    // Tested before ReadCount, which refuses the sign.
    if (a == "-1") ClearPendingTarget(true);
    else if (ReadCount(a, n)) LocateTarget3D(n);
  }
  return 0;
}

// ---- current item ----

bool CMisc::ReplaceCurrentItem(CEditItem* item) {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  // Replacing an item by itself is refused, because the old item is deleted below.
  if (!current || !item || item == current) return false;
  auto it = std::find(scene->items.begin(), scene->items.end(), current);
  if (it == scene->items.end()) return false;
  item->properties.name = current->properties.name;
  AppService::RequestRedraw(7);
  *it = item;
  // The flags and ids are taken over while the old item still exists, and it leaves the selection
  // before it is deleted, so that no dangling pointer stays there. On true the scene list holds
  // the new item; no undo record is taken here.
  item->CopyFlagsAndIds(*current);
  scene->selection.Remove(current);
  delete current;
  GetViewRedrawMask().MarkAllViews();
  scene->selection.Add(item);
  RebuildSceneTree();
  return true;
}

// Only sets the flag; the rebuild itself is left to others. Null when nothing is selected.
CEditItem* CMisc::MarkCurrentItemDirty() {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (current) current->needsRebuild = 1;
  return current;
}

void CMisc::RebuildCurrentItem() {
  CScene* scene = GetScene();
  if (CEditItem* current = scene ? scene->GetSelectedItem() : nullptr) current->Rebuild(current, true);
}

void CMisc::AddItemToScene(CEditItem* item) {
  CScene* scene = GetScene();
  // Without a scene or an item nothing happens, and the caller still holds the item.
  if (!scene || !item) return;
  item->group.SetId(scene->NextItemId());
  scene->items.push_back(item);
  RebuildSceneTree();
  AppService::RequestRedraw(7);
}

void CMisc::AddItemAndSelect(CEditItem* item) {
  CScene* scene = GetScene();
  if (!scene || !item) return;
  item->group.SetId(scene->NextItemId());
  // The undo entry names the item by its id, so it has to follow SetId.
  if (CUndoManager* undo = GetUndoManager()) undo->SaveItemCreate(item->GetId());
  scene->items.push_back(item);
  // Selected only once it is in the list; the tree is rebuilt last, when list and selection are
  // final.
  scene->SelectOnly(scene->items.back());
  RebuildSceneTree();
}
