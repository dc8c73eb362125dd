// The "Misc" listener: scene-wide edit commands, the 44 option bytes that
// rendering, tools and items read, and the scene tree of groups. One object
// lives as long as the application; it publishes itself and its option bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "app/CUndoManager.h"
#include "exchange/CSceneTree.h"
#include "exchange/ObjReader.h"
#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

class CBackdrop;
class CEditAction;
class CEditDyna;
class CEditBezier;
class CEditCurve;
class CEditItem;
class CMisc;

// The backdrops with the one selected and the 3D locate targets, as the
// model file's backdrop chunk holds them: the undo record of the backdrop
// and locate commands, the locate tool's drags and a merge.
class CUndoBackdrops : public CUndoState {
 public:
  CUndoBackdrops();
  ~CUndoBackdrops() override;
  void Restore() override;
  bool Unchanged() const override;

 private:
  std::vector<CBackdrop*> m_backdrops;  // owned copies
  int m_selected = -1;
  std::vector<CVec3> m_targets3D;
  std::vector<BYTE> m_chunk;
};

// Indices of the option bytes.
enum MiscOptionIndex {
  OPT_DRAW_SMOOTH_LINES = 0,
  OPT_DRAW_BEZIER_PATH = 1,
  OPT_DRAW_LAZY = 2,
  OPT_CURVE_REDRAW_MODE = 3,
  OPT_SHOW_EDIT_CURVES = 4,
  OPT_SHOW_CENTRE_LINES = 5,
  OPT_EXPERT_GUI = 6,
  OPT_POSING = 13,
  OPT_POSE_BONES_ONLY = 14,
  OPT_HIDE_BONES = 15,
  OPT_CLAYLING_MODE = 16,
  OPT_UNIFORM_SIZED_CLAYLINGS = 17,
  OPT_MIRROR_SCULPT_BRUSHES = 18,
  OPT_WIREFRAME = 19,
  OPT_SHOW_UVS_IN_2D_VIEW = 20,
  OPT_SHOW_CURVATURE = 21,
  OPT_SHOW_DEPTH = 22,
  OPT_SHOW_NORMAL = 23,
  OPT_SHOW_MASK = 24,
  OPT_HDR_MATERIALS = 25,
  OPT_AUTO_POLISH = 26,
  OPT_AUTO_DIVIDE = 27,
  OPT_SNAP_ROTATION = 28,
  OPT_USE_SHADERS = 29,
  OPT_USE_PIXEL_SHADER_3_0 = 30,
  OPT_RENDER_SHADOWS = 31,
  OPT_LAYER_SHADE = 32,
  OPT_WORLD_SPACE_NORMS = 33,
  OPT_WINE_COMPATIBILITY_MODE = 34,
  OPT_GRID = 35,
  OPT_MANIPULATOR = 36,
  OPT_OUTLINE_SELECTED = 37,
  OPT_SHOW_CROSS_ON_SELECTED = 38,
  OPT_SHOW_BOUNDING_BOX_GROUPS = 39,
  OPT_SHOW_BOUNDING_BOX_OBJECTS = 40,
  OPT_BRUSH_INVERT_DEPTH = 41,
  OPT_BRUSH_SLICE = 42,
  OPT_WIRE_FACES = 43,
};

// A named run of frames. A cycle clip takes its frames from the biped's walk;
// the others blend between their first and last keyframes (a loop blends
// back toward the first after the last).
enum class ClipMode : int32_t { Cycle = 0, Interpolate = 1, Loop = 2 };
struct AnimationClip {
  int32_t first = 0;
  int32_t last = 0;
  int32_t count = 0;
  ClipMode mode = ClipMode::Cycle;
  std::string name;
};

class CMisc : public CSMessageListener {
 public:
  static constexpr int kOptionCount = 44;
  // The window timer that keeps idle steps coming in the compatibility mode.
  static constexpr UINT_PTR kOptionTimerId = 0x1234;
  static constexpr UINT kOptionTimerPeriodMs = 50;

  // A hook sees every message first; true consumes it.
  using MiscHook = std::function<bool(CMisc*, const std::string&, const std::string&)>;

  // The first object made is the published one; it registers itself with
  // the router when there is one.
  CMisc();
  ~CMisc() override;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "Misc"; }
  static std::vector<MiscHook>& GetMessageHooks();
  // Calls a handler with this object; the label is not used.
  void InvokeHandler(const std::function<void(CMisc*)>& handler, const std::string& label);

  // --- option bytes ---
  // The published bytes; none while no CMisc exists.
  static BYTE* Options();
  // True when the option is on; false out of range or without a CMisc.
  static bool Option(int index);
  static void WriteOptionDefaults(BYTE options[kOptionCount]);
  // "SetOption" lines for the options that change what later script lines
  // do (how a drawn path is built, posing, the sculpt brushes) and stand
  // away from their defaults: a recording starts with them, so that it
  // replays as it was made.
  static std::vector<std::string> OptionSettingLines();
  BYTE* OptionBytes() { return m_options; }
  // Inverts the option, runs its extra steps, redraws everything. Indices
  // out of range do nothing.
  void ToggleOption(int index);
  // Stores a radio group's value without the extra steps.
  void SetOption(int index, BYTE value);
  UINT_PTR GetOptionTimer() const { return m_optionTimer; }
  static void OptionTimerProc(UINT_PTR id);

  // --- scene tree and groups ---
  void RebuildSceneTree();
  // Forgets every node (the items are going away).
  void ClearSceneTree() { m_tree.Reset(); }
  CSceneTree& GetSceneTree() { return m_tree; }
  // True when the item lies strictly below a selected item.
  bool FindInSceneTree(const CEditItem* item);
  void GroupSelection();
  void UngroupSelection();
  // False (nothing changed) when there is no current item or when the new
  // parent is the item itself or lies below it.
  bool SetParentOfCurrent(int32_t parentId);
  void SetHiddenOfSelection(bool hidden);
  // Layers are 0 to 31; others are refused.
  void SetLayerOfSelection(unsigned layer);

  // --- current item ---
  // Puts the new item in the current item's place: same list position,
  // name, flag word, id and parent; the old item is deleted.
  // False (the caller keeps the item) when nothing was replaced.
  bool ReplaceCurrentItem(CEditItem* item);
  CEditItem* MarkCurrentItemDirty();
  void RebuildCurrentItem();
  // Fresh id, appended, tree rebuilt, redraw; no undo, no selection change.
  void AddItemToScene(CEditItem* item);
  // Fresh id, undo entry, appended, selected alone, tree rebuilt.
  void AddItemAndSelect(CEditItem* item);

  // --- transform settings ---
  const CVec3& GetTransformCentre() const { return m_transformCentre; }
  const CVec3& GetRotationAxis() const { return m_rotationAxis; }
  int32_t GetWidgitParam(int i) const { return m_widgitParams[i & 1]; }
  const CVec3& GetWidgitCentre() const { return m_widgitCentre; }
  bool IsWidgitActive() const { return m_widgitActive; }
  const CVec3& GetLocateSource() const { return m_locateSource; }
  // A value of the current tool's row that the 3D views store around a
  // drag; the curves read it as their reshaping mode.
  int32_t GetToolParameter() const { return m_toolParameter; }
  void SetToolParameter(int32_t value) { m_toolParameter = value; }

  // --- clipboard ---
  CEditItem* GetClipboardItem() const { return m_clipboard.empty() ? nullptr : m_clipboard.front(); }
  const std::vector<CEditItem*>& GetClipboard() const { return m_clipboard; }
  void ClearClipboard();
  // Clones of the selected items, then of the members of selected groups.
  void CopySelectionToClipboard();
  // Clones of the clipboard entries go into the scene with fresh ids; the
  // step runs on each clone first. One undo step takes the paste back.
  void PasteItems(const std::function<void(CEditItem*)>& step);
  void Paste();
  // Mirrored across x = 0 with the faces turned the right way out.
  void MirrorPaste();
  void ProxyDuplicate(bool mirror);
  // Each selected proxy becomes a baked copy of its target in its place.
  void Unproxy();

  // --- undo records taken by the commands that change the scene ---
  // Structural edits: the list order, parents and selection, with copies
  // of the items the command changes or removes (what it adds needs none).
  void PushSceneUndo(const std::string& label, const std::vector<CEditItem*>& changed = {});
  // The selected items (edits in place).
  void PushSelectionUndo(const std::string& label);
  // The selected items and the items below them, in list order.
  static std::vector<CEditItem*> SelectionWithMembers();
  std::vector<CEditItem*> WeldChanges(CEditItem* child);

  // --- OBJ import ---
  // The file dialog, then the import of the chosen file.
  void ImportObj();
  // False when the file could not be opened or was refused; either is
  // reported and leaves the scene unchanged.
  bool LoadObjFile(const std::string& path);
  // One item per group and material of a file read as one mesh; the items
  // of a named group go under a group node of that name.
  void SplitObjGroups(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces,
                      std::vector<ObjGroupRecord>& groups);

  // --- export ---
  // The save dialog; the extension chooses the format.
  void ExportModel();
  // Each writer tells the user why it failed and returns false; the scene's
  // selected-only flag limits every format to the selection.
  bool WriteObjMtl(const std::string& path);
  bool Write3ds(const std::string& path);
  bool WriteMdx(const std::string& path);
  bool WriteX(const std::string& path);
  // The dialog, then one sculpt-map picture per item beside the chosen name.
  // With `filled`, the maps are drawn by the filled-map rasteriser.
  void ExportClaylingMaps(bool filled = false);
  // The files written, one per item: the base, the item's name made safe
  // (equal names numbered) and ".BMP".
  std::vector<std::string> WriteClaylingMaps(const std::string& path, bool filled = false);
  // Developer pictures of the software rasteriser: one of every item (a
  // fixed file when no path is given), and one per animation frame.
  void ExportOstraMap(const std::string& path = std::string());
  void ExportOstraAnim();

  // --- command handlers (the table has checked the argument words) ---
  void CreateItem(const std::string& kind);
  // The current item's edit title, else what "Create" would make.
  std::string GetCreateMenuLabel();
  void EditCommand(const std::string& what);
  void MeshCommand(const std::string& what);
  void DynaCommand(const std::string& what);
  void ExtractBoundary();
  void MergeAll();
  void FitToImage();
  void BakeActions();
  void DynaReduce(uint32_t target);
  // The current item replaced by its polygon or adaptive mesh form; false
  // when it already is one or cannot be converted.
  bool ConvertToQuadMesh();
  bool ConvertToDynaMesh();
  // The current item and its parent become one adaptive mesh in the
  // parent's place; cutting welds the current item in inside out.
  void WeldToParent();
  void CutFromParent();
  void WidgitPrepare();
  void WidgitCleanUp();
  void FrameViews(bool selectedOnly);
  void AlignSelection(const CVec3& axis);
  void DoTransform(bool rotation);
  void RotateSelection(const CVec3& axis);
  void DistributeSelection(const CVec3& axis);
  void MirrorSelection(const CVec3& axis);
  // The move, rotate and scale tools' drag step: the current item's
  // sub-selection, the posed current item, or every selected item.
  void ApplyTransform(const D3DXMATRIX& points, const D3DXMATRIX* directions);

  // --- animation ---
  // Frames from the bus beyond this are refused: each frame is a keyframe
  // of every bone.
  static constexpr uint32_t kMaxAnimationFrames = 4096;
  // The fixed table of twelve clips over 59 frames; the biped is measured
  // from the scene's bones.
  void RegisterAnimationClips();
  // The same when the scene has a bone: a skeleton made or loaded is
  // measured and its keyframes are kept from then on.
  void RegisterAnimationClipsForBones();
  // Shows the frame; a frame out of range is reported and changes nothing.
  bool SetAnimationFrame(uint32_t frame);
  void ShowAnimationFrame(int32_t frame);
  // The first clip whose first or last frame is the frame.
  bool FindClipAtFrame(int32_t frame, std::string* name) const;
  const AnimationClip* FindClipContaining(int32_t frame) const;
  void MarkFrame();
  void CloneMarkedFrame();
  void StepAnimation(float seconds);
  // The scene's "Anim" words: "RebuildIK", "MarkFrame", "CloneMarked".
  void AnimCommand(const std::string& what);
  // "SetFrame": the frame shown, as one undo step of the bones it poses.
  void ShowFrameWithUndo(uint32_t frame);
  int32_t GetCurrentFrame() const { return m_currentFrame; }
  void SetCurrentFrame(int32_t frame) { m_currentFrame = frame; }
  int32_t GetMarkedFrame() const { return m_markedFrame; }
  int32_t GetTotalFrames() const { return m_totalFrames; }
  const std::vector<std::unique_ptr<AnimationClip>>& GetClips() const { return m_clips; }

  // --- backdrop and locate commands, and commands owned elsewhere ---
  void SelectBackdrop(uint32_t id);
  void SetBackdropTargetType(uint32_t type);
  void BackdropCommand(const std::string& what);
  // One backdrop command without its undo step.
  void EditBackdrop(const std::string& what);
  void BackdropLocate(const std::string& parameter);
  void LocatePos(const CVec3& direction);
  void LocateTargetBackdrop(uint32_t slot);
  void RemoveTargetBackdrop(uint32_t slot);
  void RefineTarget3D(uint32_t slot);
  void RemoveTarget3D(uint32_t slot);
  void LocateTarget3D(uint32_t slot);
  // No target pending: "LocatePos" does nothing until the next target key.
  void ClearPendingTarget(bool in3D);
  void InflateImage();
  void ActiveXTest();
  void ImageTest(const std::string& which);
  void HdrTest();
  void OstraTest();
  void IsoObjPreview();

  // --- backdrops and locate targets ---
  // Every backdrop loaded, in load order; owned here.
  std::vector<CBackdrop*>& GetBackdrops() { return m_backdrops; }
  CBackdrop* GetSelectedBackdrop() const { return m_selectedBackdrop; }
  // Deletes every backdrop; none is selected afterwards.
  void DeleteBackdrops();
  int32_t GetBackdropTargetType() const { return m_backdropTargetType; }
  int32_t GetLocateSlot() const { return m_locateSlot; }
  bool IsLocateIn3D() const { return m_locateIn3D; }
  // Adds the value to one of the selected backdrop's nine placement numbers
  // (0-2 eye, 3-5 angles, 6-7 offset, 8 scale), then rebuilds its plane and
  // pans it; other indices do nothing.
  void AdjustSelectedBackdrop(int which, float value);

  // --- object properties and search ---
  // The property switches by their menu command ids; unknown ids do
  // nothing and show off.
  bool IsPropertyEnabled(UINT id);
  bool GetPropertyState(UINT id);
  // Sends the switch to every selected item over the bus.
  void ApplyProperty(UINT id);
  // Selects the visible items whose names match; "Name." matches every name
  // that begins with "Name". An empty or invalid pattern is reported and
  // selects nothing. True when something was found.
  bool SearchObjects(const std::string& pattern);
  const std::string& GetSearchPattern() const { return m_searchPattern; }
  void ReloadMaps();
  void ShowContextMenu(POINT point);

  // Decides the installation and user data folders, once, when the device
  // has just been made and before the root object starts.
  void InitEnvironment();
  // Opens a model (".vrl") or replays a command script (".txt") named on
  // the command line. Any other extension changes nothing; unsaved changes
  // are offered for saving before the scene is emptied. False when nothing
  // was opened (another extension, cancelled, or the file could not be read).
  bool OpenFileByExtension(const std::string& path);

 private:
  friend struct MiscDispatch;
  void WeldCurrentIntoParent();
  void AddAnimationClip(int32_t count, const std::string& name, bool shared);
  void InterpolateBoneKeys(int32_t a, int32_t b, float t);
  void UpdateBoneWorldMatrices();
  void PoseBipedSkeleton();

  std::vector<CEditItem*> m_clipboard;  // owned clones
  CVec3 m_transformCentre{0, 0, 0};
  CVec3 m_rotationAxis{0, 0, 0};
  CVec3 m_locateSource{0, 0, 0};
  int32_t m_toolParameter = 0;
  CSceneTree& m_tree;
  BYTE m_options[kOptionCount];
  bool m_widgitActive = false;
  int32_t m_widgitParams[2] = {0, 0};
  CVec3 m_widgitCentre{0, 0, 0};
  UINT_PTR m_optionTimer = 0;
  std::vector<CBackdrop*> m_backdrops;
  CBackdrop* m_selectedBackdrop = nullptr;
  int32_t m_backdropTargetType = 0;
  bool m_locateIn3D = false;
  int32_t m_locateSlot = -1;
  std::string m_searchPattern;
  int32_t m_createKind = 1;
  int32_t m_currentFrame = 0;
  int32_t m_markedFrame = 0;
  float m_stepAccumulator = 0;
  int32_t m_lastSteppedFrame = 0;
  int32_t m_totalFrames = 0;
  std::vector<std::unique_ptr<AnimationClip>> m_clips;
};

// The published "Misc" object, none before it is made.
CMisc* GetMisc();
// Owned by the procedural actions and the UV unwrap: an action item baked
// into plain items, and a new polygon mesh item with unwrapped texture
// coordinates built from an adaptive mesh item (none when it cannot be).
void BakeActionItem(CEditAction* action);
enum class UnwrapLayout;
CEditItem* UnwrapToQuadMesh(CEditDyna* item, UnwrapLayout layout);
// Reflects the item's geometry by the matrix and turns its surface the right
// way out again.
void MirrorItem(CEditItem* item, const D3DXMATRIX& mirror);
// The box of the selected items; (1e14, ...) to (-1e14, ...) when none.
void SelectionBounds(float box[6]);
// Imports an OBJ file that another part of the program wrote.
void ImportObjFile(const std::string& path);
// The curve every stroke is drawn into ("?ScratchCurve") and its Bezier
// form: made hidden by the first "Misc" object, kept until the process ends;
// none before that.
CEditCurve* GetScratchCurve();
CEditBezier* GetScratchBezierObject();
// The scratch Bezier made again as one smooth cubic segment from the scratch
// stroke's start to its end, its end point selected; none before the first
// "Misc" object.
CEditBezier* GetScratchBezier();

// The item of every node below the item's node, the item first; nothing
// when the item is not in the tree.
void VisitSceneSubtree(CEditItem* item, const std::function<void(CEditItem*)>& visit);
// Hides or shows a group with everything below it, or a plain item alone.
void SetHiddenRecursive(CEditItem* item, bool hidden);
// Byte L set to 1 for each layer L in use; layers above 31 mark nothing.
void GetUsedLayerFlags(BYTE used[32]);
// Rebuilds in full every skinned item of the scene tree.
void RebuildSkinnedItems();
// True when the file opens for reading.
bool FileExists(const std::string& path);
// Appends first, first + 1, ..., end - 1.
void FillIndexRange(std::vector<int32_t>& indices, int32_t first, int32_t end);
