/*
 * Holds the tables of built-in command ids and turns them into registered controls.
 * RegisterBuiltinCommands walks the tables, builds a control for each typed row and hands it to
 * Register with an optional function that saves undo, then adds the plain ids through
 * RegisterPlain. BuiltinTypedIds and BuiltinPlainIds list ids from the same tables without
 * building anything, so a table, its listing and its registration have to change together.
 * Commands that fit no table are registered singly and named in kBuiltinSingles. The lambdas look
 * up the application, editor and Misc objects when they run, not when they are registered.
 */
#include "panels/BuiltinCommands.h"

#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "panels/AppCommands.h"
#include "panels/CommandHandlers.h"
#include "procedural/ActionControls.h"
#include "procedural/CEditSolid.h"
#include "procedural/ImageInflation.h"
#include "render/CEditor.h"

namespace {
// Maps a row's undo kind to the function handed to Register. Only kUndoSelection and kUndoGroup
// have one; any other value gives nullptr, so the DELETE row gets SaveSelectionUndo while COPY
// gets none.
constexpr PreExecuteFn UndoFn(UndoKind kind) {
  return kind == kUndoSelection ? SaveSelectionUndo : kind == kUndoGroup ? SaveGroupEditUndo : nullptr;
}

// Picks the control class from the row's kind. The constructors all take the same message text, so
// the kind alone decides which class handles the command: MESH_SMOOTH and CURVE_SMOOTH carry the
// identical message but become a CObjMsg and a CCurveMsg. The object is newly allocated and goes
// straight to Register; nothing in this file keeps a pointer to it or deletes it.
AppControl* MakeMessageControl(const BuiltinMessage& row) {
  // Leaving out a default case lets compilers that check enum switches point out a MsgKind added
  // without a class here.
  switch (row.kind) {
    case MsgKind::MsgHandler: return new CMsgHandler(row.message);
    case MsgKind::ObjMsg: return new CObjMsg(row.message);
    case MsgKind::CurveMsg: return new CCurveMsg(row.message);
    case MsgKind::DynaMsg: return new CDynaMsg(row.message);
    case MsgKind::QuadMsg: return new CQuadMsg(row.message);
    case MsgKind::PureMsg: return new CPureMsg(row.message);
    case MsgKind::QuadDynaMsg: return new CQuadDynaMsg(row.message);
    case MsgKind::ObjDeleteMsg: return new CObjDeleteMsg(row.message);
  }
  // Reached only when the kind matches none of the cases. The result goes to Register untested, so
  // a kind used in kBuiltinMessages needs its own case above.
  return nullptr;
}

// These choice lists are passed to PrefChoiceCtrl with their lengths written by hand in
// RegisterBuiltinCommands: 2 for each unit list and 3 for the pivot list. Adding a choice means
// raising the number there too, or the control is told of fewer entries than the array holds.
const char* const kUnitChoices[] = {"u", "%"};
const char* const kRotationUnitChoices[] = {"deg", "%"};
const char* const kPivotChoices[] = {"Selected", "First", "Origin"};
}  // namespace

// A row gives the command id, the control kind, the message text and the undo kind. A message
// starts with "!" and a fixed name such as Scene or Misc, or with "!?" and a name such as
// SelectedObject, SelectedMulti or CurView. Rows aimed at SelectedObject or SelectedMulti all name
// an undo kind here, while the "!Misc" rows all have kUndoNone, so check the last column when
// copying a row. Ids may share a message: OBJ_SMOOTH and CURVE_SMOOTH both send
// "!?SelectedObject:Smooth:Curve".
const BuiltinMessage kBuiltinMessages[] = {
    {"NEW", MsgKind::MsgHandler, "!Scene:File:Clear", kUndoNone},
    {"OPEN", MsgKind::MsgHandler, "!Scene:File:Open", kUndoNone},
    {"SAVE", MsgKind::MsgHandler, "!Scene:File:Save", kUndoNone},
    {"SAVE_AND_INCREMENT", MsgKind::MsgHandler, "!Scene:File:SaveIncrement", kUndoNone},
    {"AUTOSAVE", MsgKind::MsgHandler, "!Scene:File:Autosave", kUndoNone},
    {"SAVE_SELECTED", MsgKind::MsgHandler, "!Scene:File:SaveSelected", kUndoNone},
    {"LOAD_LIGHTING", MsgKind::MsgHandler, "!Lighting:HDR:Load", kUndoNone},
    {"MERGE", MsgKind::MsgHandler, "!Scene:File:Merge", kUndoNone},
    {"EXPORT", MsgKind::MsgHandler, "!Scene:File:Export", kUndoNone},
    {"EXPORT_SELECTED", MsgKind::MsgHandler, "!Scene:File:ExportSelected", kUndoNone},
    {"EXPORT_CLAYLINGS", MsgKind::MsgHandler, "!Scene:File:ExportClayling", kUndoNone},
    {"UNDO", MsgKind::MsgHandler, "!Misc:Edit:Undo", kUndoNone},
    {"CUT", MsgKind::MsgHandler, "!Misc:Edit:Cut", kUndoNone},
    {"COPY", MsgKind::MsgHandler, "!Misc:Edit:Copy", kUndoNone},
    {"PASTE", MsgKind::MsgHandler, "!Misc:Edit:Paste", kUndoNone},
    {"DUPLICATE", MsgKind::MsgHandler, "!Misc:Edit:Duplicate", kUndoNone},
    {"PASTE_MIRRORED", MsgKind::MsgHandler, "!Misc:Edit:MirrorPaste", kUndoNone},
    {"DESELECT", MsgKind::MsgHandler, "!Scene:Close:Object", kUndoNone},
    {"SELECT_ALL", MsgKind::MsgHandler, "!Scene:SelectAll:All", kUndoNone},
    {"SELECT_PREVIOUS", MsgKind::MsgHandler, "!Scene:Cycle:Next", kUndoNone},
    {"SELECT_NEXT", MsgKind::MsgHandler, "!Scene:Cycle:Prev", kUndoNone},
    {"DELETE", MsgKind::MsgHandler, "!Scene:Delete:Selected", kUndoSelection},
    {"ANIM_REBUILD_IK", MsgKind::MsgHandler, "!Scene:Anim:RebuildIK", kUndoNone},
    {"ANIM_MARK_FRAME", MsgKind::MsgHandler, "!Scene:Anim:MarkFrame", kUndoNone},
    {"ANIM_CLONE_MARKED", MsgKind::MsgHandler, "!Scene:Anim:CloneMarked", kUndoNone},
    {"TOGGLE_TOOL_ADD_SUB", MsgKind::MsgHandler, "!Scene:Swap:Tool", kUndoNone},
    {"FRAME_SELECTED", MsgKind::MsgHandler, "!Misc:Frame:Selected", kUndoNone},
    {"FRAME_ALL", MsgKind::MsgHandler, "!Misc:Frame:All", kUndoNone},
    {"RESET_ALL_VIEWS", MsgKind::MsgHandler, "!GUIManager:Reset:AllViews", kUndoNone},
    {"LOAD_PERSP_BACKDROP", MsgKind::MsgHandler, "!Misc:Backdrop:Load", kUndoNone},
    {"BACKDROP_RESET", MsgKind::MsgHandler, "!Misc:Backdrop:Reset", kUndoNone},
    {"BACKDROP_LOCATE", MsgKind::MsgHandler, "!Misc:Backdrop:Locate", kUndoNone},
    {"LOCATE_FREE", MsgKind::MsgHandler, "!Misc:BackdropTargetType:0", kUndoNone},
    {"LOCATE_CENTRE", MsgKind::MsgHandler, "!Misc:BackdropTargetType:1", kUndoNone},
    {"LOCATE_LEFT", MsgKind::MsgHandler, "!Misc:BackdropTargetType:2", kUndoNone},
    {"LOCATE_RIGHT", MsgKind::MsgHandler, "!Misc:BackdropTargetType:3", kUndoNone},
    {"EXTRACT_BOUNDARY", MsgKind::MsgHandler, "!Misc:Extract:Boundary", kUndoNone},
    {"VOXEL_MERGE_ALL", MsgKind::MsgHandler, "!Misc:Merge:All", kUndoNone},
    {"TEST_SPOTS", MsgKind::MsgHandler, "!PaintBox:Test:Spots", kUndoNone},
    {"IMAGE_OPEN", MsgKind::MsgHandler, "!PaintBox:File:Load", kUndoNone},
    {"IMAGE_SAVE", MsgKind::MsgHandler, "!PaintBox:File:Save", kUndoNone},
    {"RESIZE_CUBE_TO_IMAGE", MsgKind::MsgHandler, "!Misc:Fit:Img", kUndoNone},
    {"SEND_VIEW_TO_EXTPAINT_BRUSH", MsgKind::MsgHandler, "!Misc:ActiveX:View2ExtBrush", kUndoNone},
    {"SEND_VIEW_TO_EXTPAINT_BUFFER", MsgKind::MsgHandler, "!Misc:ActiveX:View2Ext", kUndoNone},
    {"SEND_ACTIVE_TEXTURE_TO_EXTPAINT_BUFFER", MsgKind::MsgHandler, "!Misc:ActiveX:Ext2TextureC2B", kUndoNone},
    {"FETCH_EXTPAINT_BUFFER_TO_ACTIVE_TEXTURE", MsgKind::MsgHandler, "!Misc:ActiveX:Ext2TextureB2C", kUndoNone},
    {"TEST_LEAP", MsgKind::MsgHandler, "!Misc:Leap:Test", kUndoNone},
    {"TEST_RAYS", MsgKind::MsgHandler, "!Misc:Rays:Test", kUndoNone},
    {"TEST_THIN", MsgKind::MsgHandler, "!Misc:Thin:Test", kUndoNone},
    {"TEST_COLS", MsgKind::MsgHandler, "!Misc:Cols:Test", kUndoNone},
    {"TEST_HDR", MsgKind::MsgHandler, "!Misc:HDR:Test", kUndoNone},
    {"TEST_PALETTE", MsgKind::MsgHandler, "!Misc:Palette:Test", kUndoNone},
    {"TEST_POPULATE", MsgKind::MsgHandler, "!Misc:Populate:Test", kUndoNone},
    {"TEST_OSTRA", MsgKind::MsgHandler, "!Misc:Ostra:Test", kUndoNone},
    {"OBJ_PREVIEW", MsgKind::MsgHandler, "!Misc:Iso:OBJPreview", kUndoNone},
    {"LOAD_BACKGROUND", MsgKind::MsgHandler, "!?CurView:Background:Load", kUndoNone},
    {"CLEAR_BACKGROUND", MsgKind::MsgHandler, "!?CurView:Background:Clear", kUndoNone},
    {"OVERLAY_BACKGROUND", MsgKind::MsgHandler, "!Editor:Background:Overlay", kUndoNone},
    {"OPAQUE_BACKGROUND", MsgKind::MsgHandler, "!Editor:Background:Only", kUndoNone},
    {"RESET_VIEW", MsgKind::MsgHandler, "!?CurView:Reset:View", kUndoNone},
    {"RUN_SCRIPT", MsgKind::MsgHandler, "!Misc:Script:Playback", kUndoNone},
    {"RECORD_SCRIPT", MsgKind::MsgHandler, "!Misc:Script:Record", kUndoNone},
    {"STOP_RECORDING", MsgKind::MsgHandler, "!Misc:Script:Stop", kUndoNone},
    {"PASTE_OBJECT_PROPERTIES", MsgKind::ObjMsg, "!?SelectedMulti:Paste:Properties", kUndoSelection},
    {"PASTE_MATERIAL", MsgKind::ObjMsg, "!?SelectedMulti:Paste:Material", kUndoSelection},
    {"GROUP", MsgKind::ObjMsg, "!Misc:Group:Group", kUndoNone},
    {"UNGROUP", MsgKind::ObjMsg, "!Misc:Group:Ungroup", kUndoNone},
    {"ALIGN_X", MsgKind::ObjMsg, "!Misc:Align:X", kUndoNone},
    {"ALIGN_Y", MsgKind::ObjMsg, "!Misc:Align:Y", kUndoNone},
    {"ALIGN_Z", MsgKind::ObjMsg, "!Misc:Align:Z", kUndoNone},
    {"DISTRIBUTE_X", MsgKind::ObjMsg, "!Misc:Distribute:X", kUndoNone},
    {"DISTRIBUTE_Y", MsgKind::ObjMsg, "!Misc:Distribute:Y", kUndoNone},
    {"DISTRIBUTE_Z", MsgKind::ObjMsg, "!Misc:Distribute:Z", kUndoNone},
    {"MIRROR_X", MsgKind::ObjMsg, "!Misc:Mirror:X", kUndoNone},
    {"MIRROR_Y", MsgKind::ObjMsg, "!Misc:Mirror:Y", kUndoNone},
    {"MIRROR_Z", MsgKind::ObjMsg, "!Misc:Mirror:Z", kUndoNone},
    {"ROTATE_X_90", MsgKind::ObjMsg, "!Misc:Rotate:X", kUndoNone},
    {"ROTATE_Y_90", MsgKind::ObjMsg, "!Misc:Rotate:Y", kUndoNone},
    {"ROTATE_Z_90", MsgKind::ObjMsg, "!Misc:Rotate:Z", kUndoNone},
    {"MESH_SMOOTH", MsgKind::ObjMsg, "!?SelectedObject:Smooth:Curve", kUndoSelection},
    {"JOIN", MsgKind::ObjMsg, "!Misc:Mesh:Join", kUndoNone},
    {"BAKE_ACTION", MsgKind::ObjMsg, "!Misc:Action:Bake", kUndoNone},
    {"CONVERT_TO_NORMAL_MESH", MsgKind::ObjMsg, "!Misc:Mesh:Convert", kUndoNone},
    {"CONVERT_TO_ADAPTIVE_SUBDIVISION_MESH", MsgKind::ObjMsg, "!Misc:Dyna:Convert", kUndoNone},
    {"TEST_WARP", MsgKind::ObjMsg, "!PaintBox:Test:Warp", kUndoSelection},
    {"FLOOD_FILL", MsgKind::ObjMsg, "!PaintBox:Fill:Paint", kUndoSelection},
    {"APPLY_CHILDREN_ADD", MsgKind::ObjMsg, "!PaintBox:Children:Add", kUndoNone},
    {"APPLY_CHILDREN_SUBTRACT", MsgKind::ObjMsg, "!PaintBox:Children:Sub", kUndoNone},
    {"APPLY_TO_PARENT_ADD", MsgKind::ObjMsg, "!PaintBox:ApplyToParent:Add", kUndoNone},
    {"APPLY_TO_PARENT_SUBTRACT", MsgKind::ObjMsg, "!PaintBox:ApplyToParent:Sub", kUndoNone},
    {"DO_TRANSFORM", MsgKind::ObjMsg, "!Misc:Do:Transform", kUndoNone},
    {"DO_ROTATION", MsgKind::ObjMsg, "!Misc:Do:Rotation", kUndoNone},
    {"OBJ_SMOOTH", MsgKind::CurveMsg, "!?SelectedObject:Smooth:Curve", kUndoSelection},
    {"SMOOTH_MORE", MsgKind::CurveMsg, "!?SelectedObject:Smooth:CurveMore", kUndoSelection},
    {"CURVE_SMOOTH", MsgKind::CurveMsg, "!?SelectedObject:Smooth:Curve", kUndoSelection},
    {"CURVE_SMOOTH_MORE", MsgKind::CurveMsg, "!?SelectedObject:Smooth:CurveMore", kUndoSelection},
    {"CURVE_PASTE", MsgKind::CurveMsg, "!?SelectedObject:Clone:CurvePaste", kUndoSelection},
    {"CURVE_REPLACE", MsgKind::CurveMsg, "!?SelectedObject:Clone:CurveReplace", kUndoSelection},
    {"CLONE", MsgKind::CurveMsg, "!?SelectedObject:Clone:Curve", kUndoSelection},
    {"MIRROR_CLONE", MsgKind::CurveMsg, "!?SelectedObject:Clone:MirrorCurve", kUndoSelection},
    {"DROP_TO_SURFACE", MsgKind::CurveMsg, "!?SelectedObject:Drop:Curve", kUndoSelection},
    {"ALIGN_CURVE_TO_AXIS", MsgKind::CurveMsg, "!?SelectedObject:AlignAxis:Curve", kUndoSelection},
    {"LOADBEZIER", MsgKind::CurveMsg, "!?SelectedObject:Curve:LoadBezier", kUndoSelection},
    {"TESTBEZIER", MsgKind::CurveMsg, "!?SelectedObject:Curve:TestBezier", kUndoSelection},
    {"NODE_CORNER", MsgKind::CurveMsg, "!?SelectedObject:Node:Corner", kUndoSelection},
    {"NODE_SMOOTH", MsgKind::CurveMsg, "!?SelectedObject:Node:Smooth", kUndoSelection},
    {"NODE_SYMMETRIC", MsgKind::CurveMsg, "!?SelectedObject:Node:Symmetric", kUndoSelection},
    {"NODE_AUTO_SMOOTH", MsgKind::CurveMsg, "!?SelectedObject:Node:AutoSmooth", kUndoSelection},
    {"REDRAW_STRAIGHT_LINE", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Straight-Line", kUndoSelection},
    {"REDRAW_SEMI_CIRCLE", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Semi-Circle", kUndoSelection},
    {"REDRAW_SEMI_ELLIPSE", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Semi-Ellipse", kUndoSelection},
    {"REDRAW_CIRCLE_ARC", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Circle-Arc", kUndoSelection},
    {"REDRAW_ELLIPSE_ARC", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Ellipse-Arc", kUndoSelection},
    {"REDRAW_BEZIER_CURVE", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Bezier-Curve", kUndoSelection},
    {"REDRAW_MAGNET", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Magnet", kUndoSelection},
    {"REDRAW_FAIR", MsgKind::CurveMsg, "!?SelectedObject:Beautify:Fair", kUndoSelection},
    {"OPTIMISE", MsgKind::CurveMsg, "!?SelectedObject:Optimise:64", kUndoSelection},
    {"RELAX", MsgKind::DynaMsg, "!?SelectedObject:Smooth:Relax", kUndoSelection},
    {"OBJ_POLISH", MsgKind::DynaMsg, "!?SelectedObject:Smooth:Fair", kUndoSelection},
    {"REDUCE_5", MsgKind::DynaMsg, "!Misc:DynaReduce:5", kUndoNone},
    {"REDUCE_10", MsgKind::DynaMsg, "!Misc:DynaReduce:10", kUndoNone},
    {"REDUCE_20", MsgKind::DynaMsg, "!Misc:DynaReduce:20", kUndoNone},
    {"REDUCE_50", MsgKind::DynaMsg, "!Misc:DynaReduce:50", kUndoNone},
    {"REDUCE_80", MsgKind::DynaMsg, "!Misc:DynaReduce:80", kUndoNone},
    {"SOLID_SLICE", MsgKind::DynaMsg, "!?SelectedMulti:SolidSlice:5", kUndoSelection},
    {"DELAUNAY", MsgKind::DynaMsg, "!?SelectedObject:Delaunay:1", kUndoSelection},
    {"RLXBNDS", MsgKind::DynaMsg, "!?SelectedMulti:Smooth:RelaxBoundary", kUndoSelection},
    {"CRVSLICE", MsgKind::DynaMsg, "!?SelectedMulti:CurveSlice:5", kUndoSelection},
    {"TEXSLICE", MsgKind::DynaMsg, "!?SelectedMulti:Slice:Texture", kUndoSelection},
    {"MSHSLICE", MsgKind::DynaMsg, "!?SelectedMulti:MeshSlice:5", kUndoSelection},
    {"WELD_TO_PARENT", MsgKind::DynaMsg, "!Misc:Mesh:WeldToParent", kUndoNone},
    {"CUT_FROM_PARENT", MsgKind::DynaMsg, "!Misc:Mesh:CutFromParent", kUndoNone},
    {"DELETE_MASKED", MsgKind::DynaMsg, "!?SelectedMulti:Dyna:DeleteMasked", kUndoSelection},
    {"DELETE_INNER_SELECTION", MsgKind::DynaMsg, "!?SelectedMulti:Dyna:DeleteInnerSelection", kUndoSelection},
    {"STITCH_HOLES", MsgKind::DynaMsg, "!?SelectedMulti:Dyna:JoinHoles", kUndoSelection},
    {"CAP_HOLES", MsgKind::DynaMsg, "!?SelectedMulti:Dyna:CapHoles", kUndoSelection},
    {"CHILD_OBJECTS_CUTTER", MsgKind::DynaMsg, "!?SelectedMulti:Dyna:CutToSurface", kUndoSelection},
    {"MASK_SMOOTH", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:Smooth", kUndoSelection},
    {"MASK_SMOOTH_MORE", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:SmoothMore", kUndoSelection},
    {"MASK_BY_CURVATURE", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:Curvature", kUndoSelection},
    {"MASK_INTERIOR", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:Interior", kUndoSelection},
    {"MASK_FROM_CHILDREN", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:FromChildren", kUndoSelection},
    {"MASK_BOUNDARY", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:Boundary", kUndoSelection},
    {"EXPAND_BOUNDARY", MsgKind::DynaMsg, "!?SelectedMulti:DynaMask:ExpandBoundary", kUndoSelection},
    {"UV_RELAX", MsgKind::DynaMsg, "!?SelectedMulti:Smooth:RelaxUV", kUndoSelection},
    {"UV_UNWRAP", MsgKind::DynaMsg, "!Misc:Dyna:Unwrap", kUndoNone},
    {"UV_SCALE_X2", MsgKind::DynaMsg, "!?SelectedMulti:UVScale:x2", kUndoSelection},
    {"UV_SCALE__2", MsgKind::DynaMsg, "!?SelectedMulti:UVScale:/2", kUndoSelection},
    {"SMOOTH_BOUNDARY", MsgKind::QuadMsg, "!?SelectedObject:Smooth:Boundary", kUndoSelection},
    {"EXPLODE", MsgKind::QuadMsg, "!Misc:Mesh:Explode", kUndoNone},
    {"DETACH", MsgKind::QuadMsg, "!Misc:Mesh:Detach", kUndoNone},
    {"SMTHBNDS", MsgKind::QuadMsg, "!?SelectedMulti:Smooth:Boundary", kUndoSelection},
    {"BEVELLED_STITCH", MsgKind::QuadMsg, "!Misc:Mesh:BevelledStitch", kUndoNone},
    {"REVERSE_SURFACE", MsgKind::QuadMsg, "!Misc:Mesh:Reverse", kUndoNone},
    {"MASK_CONNECTED", MsgKind::QuadMsg, "!Misc:Mesh:Connected", kUndoNone},
    {"UV_FRONT_BACK", MsgKind::QuadMsg, "!Misc:Mesh:UVFrontBack", kUndoNone},
    {"UV_VIEW_PERSPECTIVE", MsgKind::QuadMsg, "!Misc:Mesh:UVPersp", kUndoNone},
    {"BNDEXP", MsgKind::PureMsg, "!?SelectedMulti:ExpandBounds:0", kUndoSelection},
    {"TRIMBYCRV", MsgKind::PureMsg, "!?SelectedMulti:CurveTrim:5", kUndoSelection},
    {"CRVSTROKE", MsgKind::PureMsg, "!?SelectedMulti:Curve:Stroke", kUndoSelection},
    {"RAILS_PARENT'S_CURVES", MsgKind::PureMsg, "!?SelectedMulti:Fit:Rails", kUndoSelection},
    {"SURFACE_TO_PARENTED_VORLA_PRIM", MsgKind::PureMsg, "!?SelectedMulti:Fit:Surface", kUndoSelection},
    {"DROP_TO_SURFACE_OF_VISIBLE_OBJECTS", MsgKind::PureMsg, "!?SelectedMulti:Fit:Drop", kUndoSelection},
    {"DROP_FROM_GUIDE_PARENT_TO_SURFACE_OF_VISIBLE_OBJECTS", MsgKind::PureMsg, "!?SelectedMulti:Fit:GuidedDrop", kUndoSelection},
    {"PLANE_ORTHO", MsgKind::PureMsg, "!?SelectedMulti:Fit:PlaneOrtho", kUndoSelection},
    {"PLANE", MsgKind::PureMsg, "!?SelectedMulti:Fit:Plane", kUndoSelection},
    {"SPHERE", MsgKind::PureMsg, "!?SelectedMulti:Fit:Sphere", kUndoSelection},
    {"QUADRIC", MsgKind::PureMsg, "!?SelectedMulti:Fit:Quadric", kUndoSelection},
    {"CHILD_OBJECTS_INFLATE", MsgKind::PureMsg, "!?SelectedMulti:Mesh:JumpToSurface", kUndoSelection},
    {"COLOUR_SMOOTH", MsgKind::PureMsg, "!?SelectedMulti:Colour:Smooth", kUndoSelection},
    {"MASK_TO_COLOUR", MsgKind::PureMsg, "!?SelectedMulti:Colour:ByMask", kUndoSelection},
    {"COLOUR_FLOOD_FILL", MsgKind::PureMsg, "!?SelectedMulti:Colour:FloodFill", kUndoSelection},
    {"COLOUR_CLEAR", MsgKind::PureMsg, "!?SelectedMulti:Colour:Clear", kUndoSelection},
    {"AMBIENT_OCCLUSION", MsgKind::PureMsg, "!?SelectedMulti:Ambient:Occlusion", kUndoSelection},
    {"AMBIENT_SMOOTH", MsgKind::PureMsg, "!?SelectedMulti:Ambient:Smooth", kUndoSelection},
    {"AMBIENT_CLEAR", MsgKind::PureMsg, "!?SelectedMulti:Ambient:Clear", kUndoSelection},
    {"RESELECT", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Reselect", kUndoSelection},
    {"INVERT", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Invert", kUndoSelection},
    {"SOLARISE", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Solarise", kUndoSelection},
    {"HALF", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Half", kUndoSelection},
    {"SPIKE", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Spike", kUndoSelection},
    {"DOME", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Dome", kUndoSelection},
    {"BELL", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Bell", kUndoSelection},
    {"SATURATE", MsgKind::PureMsg, "!?SelectedMulti:DynaMask:Saturate", kUndoSelection},
    {"MIRROR", MsgKind::QuadDynaMsg, "!Misc:Mesh:Mirror", kUndoNone},
    {"VOXEL_MERGE_GROUP", MsgKind::ObjDeleteMsg, "!?SelectedObject:Mesh:SMerge", kUndoGroup},
    {"VOXEL_INTERSECT_GROUP", MsgKind::ObjDeleteMsg, "!?SelectedObject:Mesh:SAnd", kUndoGroup},
    {"VOXEL_SUBTRACT_CHILDREN", MsgKind::ObjDeleteMsg, "!?SelectedObject:Mesh:SSub", kUndoGroup},
};
// Worked out from the array itself, so added or removed rows are counted without an edit here. The
// division is spelled out because VORLA_COUNT is defined only further down.
const size_t kBuiltinMessageCount = sizeof kBuiltinMessages / sizeof kBuiltinMessages[0];

// RegisterBuiltinCommands pairs each row with the entry at the same index in kBuiltinActionTypes
// and does not read the number, which is 0 throughout. Inserting, removing or moving a row needs
// the same change there: SLICE_CHILD_MESH at index 8 gets "Slice Mesh", and a slip of one place
// would give it "Slice Curve" or "Extrude".
const BuiltinNumbered kBuiltinActions[] = {
    {"DUPLICATE_PROXY", 0}, {"REDUCE", 0}, {"REFINE", 0}, {"TWIST", 0}, {"TAPER", 0},
    {"BEND", 0}, {"FIT_TO_RAILS", 0}, {"SLICE_CURVE", 0}, {"SLICE_CHILD_MESH", 0}, {"EXTRUDE", 0},
};
// Read by index up to the length of kBuiltinActions, so it must be at least that long; both have
// ten entries. These texts, not the command ids, are what the CActionCtrl constructor receives, so
// renaming one changes what the control is built with.
const char* const kBuiltinActionTypes[] = {"Proxy", "Reduce", "Refine", "Twist", "Taper",
                                           "Bend", "Fit to Rails", "Slice Curve", "Slice Mesh", "Extrude"};

// The number goes to CCmdOption and is independent of the row's position: CLAYLING_MODE is the
// eighth row but carries 16. The numbering has gaps, with no row for 3 or for 6 to 12. Number 6 is
// in use all the same, since EXPERT_GUI reads it for its check mark, so a gap does not mean a
// number is free.
const BuiltinNumbered kBuiltinOptions[] = {
    {"DRAW_BEZIER_PATH", 1}, {"DRAW_LAZY", 2}, {"SHOW_EDIT_CURVES", 4}, {"SHOW_CENTRE_LINES", 5},
    {"POSING", 13}, {"POSE_BONES_ONLY", 14}, {"HIDE_BONES", 15}, {"CLAYLING_MODE", 16},
    {"UNIFORM_SIZED_CLAYLINGS", 17}, {"MIRROR_SCULPT_BRUSHES", 18}, {"WIREFRAME", 19},
    {"SHOW_UVS_IN_2D_VIEW", 20}, {"SHOW_CURVATURE", 21}, {"SHOW_DEPTH", 22}, {"SHOW_NORMAL", 23},
    {"SHOW_MASK", 24}, {"HDR_MATERIALS", 25}, {"AUTO_POLISH", 26}, {"AUTO_DIVIDE", 27},
    {"SNAP_ROTATION", 28}, {"USE_SHADERS", 29}, {"USE_PIXEL_SHADER_3_0", 30}, {"RENDER_SHADOWS", 31},
    {"LAYER_SHADE", 32}, {"WORLD_SPACE_NORMS", 33}, {"WINE_COMPATIBILITY_MODE", 34}, {"GRID", 35},
    {"MANIPULATOR", 36}, {"OUTLINE_SELECTED", 37}, {"SHOW_CROSS_ON_SELECTED", 38},
    {"SHOW_BOUNDING_BOX_GROUPS", 39}, {"SHOW_BOUNDING_BOX_OBJECTS", 40}, {"BRUSH_INVERT_DEPTH", 41},
    {"BRUSH_SLICE", 42}, {"WIRE_FACES", 43},
};

// The numbers are handed to CCmdProperty as they stand. They are not a plain sequence, for 33014
// is followed by 33016, so a new row's value cannot be worked out from its neighbour.
const BuiltinNumbered kBuiltinProperties[] = {
    {"HIDE", 32911}, {"GLOW", 32956}, {"FOG", 32957}, {"DOUBLE_SIDED", 32958}, {"CAP_ENDS", 32959},
    {"SKINNED", 33013}, {"LATHE_SYMMETRY", 33014}, {"ROUNDED_BEVEL", 33016}, {"QUAD_CAP", 33017},
    {"HDR_MAT", 33018}, {"FLAT_SHADED", 33019}, {"TEX_FLIP_U", 33020}, {"TEX_FLIP_V", 33021},
    {"CLOSED_LOOP", 33022},
};

// A single row still gets a table, so the listing in BuiltinTypedIds and the registration loop
// treat it like the other numbered commands.
const BuiltinNumbered kBuiltinKeys[] = {
    {"QUICK_HIDE_PANELS", 9},
};

// The Window menu's panel entries, each with the panel it shows and hides.
const BuiltinNamed kBuiltinPanelToggles[] = {
    {"TOOLS", "PANEL_TOOLBOX_A"},     {"OBJECT_PROPERTIES", "PANEL_OBJECT_PROPERTIES"},
    {"MATERIAL", "PANEL_MATERIAL"},   {"COLOUR", "PANEL_COLOUR"},
    {"TOOL_CONTROLS", "PANEL_BRUSH"}, {"LAYERS", "PANEL_LAYERS"},
    {"GROUPS", "PANEL_GROUPS"},       {"STATUS", "PANEL_STATUS"},
    {"TOOL_GROUPS", "PANEL_TOOLBOX_B"}, {"ANIMATION_FRAMES", "PANEL_ANIM"},
    {"DEBUG_PANEL", "PANEL_DEBUG"},
};

// The number is a layout index for CViewModeHandler, not the count of views: FOUR_VIEWS is 3 and
// NINE_VIEWS is 5.
const BuiltinNumbered kBuiltinViewLayouts[] = {
    {"SINGLE_VIEW", 0}, {"TWO_VIEWS_VERTICAL", 1}, {"THREE_VIEWS_VERTICAL", 2},
    {"FOUR_VIEWS", 3}, {"SIX_VIEWS", 4}, {"NINE_VIEWS", 5},
};

// The value is stored in the row and handed to CCmdColour, so reordering the rows does not change
// which number an id stands for.
const BuiltinNumbered kBuiltinColours[] = {
    {"ACI_OBJECT_AMBIENT", 0}, {"ACI_OBJECT_DIFFUSE", 1}, {"ACI_OBJECT_SPECULAR", 2},
    {"ACI_BACKGROUND", 3}, {"ACI_PAINT_COLOUR", 4},
};

// The detail map's view is registered without the stray tab its name once
// carried, so the definition files can name it.
const BuiltinNumbered kBuiltinViews[] = {
    {"EVP_PERSP", 0}, {"EVP_PERSP_ASSIST", 1}, {"EVP_CAMERA", 2}, {"EVP_BACKDROP", 3},
    {"EVP_FRONT", 4}, {"EVP_BACK", 5}, {"EVP_LEFT", 6}, {"EVP_RIGHT", 7}, {"EVP_TOP", 8},
    {"EVP_BOTTOM", 9}, {"EVP_ISO_FRONT", 10}, {"EVP_ISO_FRONT_LEFT", 11}, {"EVP_ISO_LEFT_BACK", 12},
    {"EVP_ISO_BACK_RIGHT", 13}, {"EVP_ISO_RIGHT_FRONT", 14}, {"EVP_MAP_AMBIENT", 15},
    {"EVP_MAP_DIFFUSE", 16}, {"EVP_MAP_SPECULAR", 17}, {"EVP_MAP_IMAGE", 18}, {"EVP_MAP_SPEC_IMAGE", 19},
    {"EVP_MAP_DETAIL", 20}, {"EVP_MAP_BUMP", 21}, {"EVP_MAP_VORLA", 22},
};

// Goes from a view number back to its command id, so 20 gives "EVP_MAP_DETAIL". The result points
// at a string literal: it stays valid for the whole run and must not be freed or changed by the
// caller.
const char* ViewCommandId(int32_t kind) {
  // Compares stored values instead of indexing with kind. A negative or too large number therefore
  // cannot reach outside the table, and the rows may stand in any order; if two rows had the same
  // value, the first would win.
  for (const BuiltinNumbered& row : kBuiltinViews)
    if (row.value == kind) return row.id;
  // Numbers without a row, such as 23 or -1, end here, so callers have to test for null before
  // using the result as a string.
  return nullptr;
}

// These numbers go unchanged to CIDRedirectionHandler. PLAY_SCRIPT is a separate command from
// RUN_SCRIPT, which is a message row and sends "!Misc:Script:Playback" instead.
const BuiltinNumbered kBuiltinHostCommands[] = {
    {"EXIT", 57665}, {"ABOUT_VORLA", 57664}, {"PLAY_SCRIPT", 32961}, {"HELP_CONTENTS", 33004},
};

// Translation takes 0 to 2 and rotation 3 to 5, both in the order X, Y, Z, so an axis has its
// rotation three above its translation: Y is 1 and 4.
const BuiltinNumbered kBuiltinFloats[] = {
    {"TRANSLATION_X", 0}, {"TRANSLATION_Y", 1}, {"TRANSLATION_Z", 2},
    {"ROTATION_X", 3}, {"ROTATION_Y", 4}, {"ROTATION_Z", 5},
};

// Registered one by one below, each with its own class.
const char* const kBuiltinSingles[] = {
    "IMPORT", "RELOAD_MAPS", "OVERLAY_BACKDROP", "OPAQUE_BACKDROP", "EXPERT_GUI", "VOXEL_MERGE_PROPERTIES",
    "INFLATE_IMAGE", "TUTORIALS", "SCREENSHOT", "LAYERED_SCREENSHOT", "SLICE_ANIM", "EXPORT_ISO",
    "SMART_BACKDROPS", "DRAW_SMOOTH_LINES", "DRAW_PRECISE_LINES", "OBJECT_NAME", "OBJECT_SEARCH",
    "TRANSLATION_UNITS", "ROTATION_UNITS", "ROTATION_CENTRE", "ACTION_CHOICE", "ACTION_PROXY_CHOICE",
};

// Ids registered by name alone: RegisterPlain gets just the string, with no control and no undo
// function. The panels named in kBuiltinPanelToggles appear here under their own ids, so
// "MATERIAL" is the command that shows and hides a panel while "PANEL_MATERIAL" is the panel.
// Renaming a panel means changing both tables.
const char* const kBuiltinPlain[] = {
    "VIEW_CENTER", "VIEW_ORBIT", "VIEW_ZOOM", "VSURF_SMOOTH", "VSURF_OUTLINED", "VSURF_WIRES",
    "MULTI_VIEW_LAYOUT", "IMAGE_MAP_AMBIENT", "IMAGE_MAP_DIFFUSE", "IMAGE_MAP_SPECULAR", "ALPHA_SLIDER",
    "MAT_DIFFUSE_ROUGHNESS", "MAT_DIFFUSE_INTENSITY", "MAT_SPECULAR_SMOOTHNESS", "MAT_SPECULAR_INTENSITY",
    "MAT_CLEARCOAT_INTENSITY", "MAT_FRESNEL_INTENSITY", "MAT_FRESNEL_POWER", "MAT_EXPOSURE", "MAT_CONTRAST",
    "TEX_OFFSET_X", "TEX_OFFSET_Y", "TEX_ROTATION", "TEX_SCALE_U", "TEX_SCALE_V", "LIGHT_AMBIENT_INTENSITY",
    "LIGHT_DIFFUSE_INTENSITY", "LIGHT_SPECULAR_INTENSITY", "LIGHT_BACK_INTENSITY", "LIGHT_EXPOSURE",
    "LIGHT_CONTRAST", "LIGHT_KNEE", "LIGHT_SOURCE_X", "LIGHT_SOURCE_Y", "LIGHT_SOURCE_Z", "CAM_DISTANCE",
    "CAM_FOV", "CAM_TILT", "CAM_DEPTH_NEAR", "CAM_DEPTH_FAR", "IMAGE_MAP_IMAGE_MAP", "IMAGE_MAP_SPECULAR_MAP",
    "IMAGE_MAP_VORLA_MAP", "IMAGE_MAP_BUMP_MAP", "IMAGE_MAP_AO", "IMAGE_MAP_SMOOTHNESS", "RESOLUTION",
    "OPF_WIDTH", "OPF_HEIGHT", "OPF_DEPTH", "OPF_BEVEL", "BRUSH_SHAPE", "BRUSH_SIZE", "BRUSH_INTENSITY",
    "BRUSH_PINCH", "BRUSH_IMAGE", "FONT_SIZE", "ICON_SIZE", "_", "PANEL_TOOLBOX_A", "PANEL_TOOLBOX_B",
    "PANEL_OBJECT_PROPERTIES", "PANEL_MATERIAL", "PANEL_LIGHTING", "PANEL_CAMERA", "PANEL_TEXTURE_PLACEMENT",
    "PANEL_COLOUR", "PANEL_COLOUR_EXTENDED", "PANEL_BRUSH", "PANEL_DEBUG", "PANEL_LAYERS", "PANEL_GROUPS",
    "PANEL_STATUS", "PANEL_BACKDROP", "PANEL_ANIM", "SLIDER_R", "SLIDER_G", "SLIDER_B", "SLIDER_A",
    "SLIDER_H", "SLIDER_S", "SLIDER_L", "SLIDER_LS", "SLIDER_HS",
};

// Works only on a real array. Given a pointer, such as an array received as a function parameter,
// it would divide the pointer's size by the element's size and give a wrong count.
#define VORLA_COUNT(a) (sizeof a / sizeof a[0])
// Gathers the tables of BuiltinNumbered rows so that BuiltinTypedIds can walk them alike. The
// lengths are taken here, where the array types are still known. A new table needs an entry here
// for its ids to be listed and, separately, a loop in RegisterBuiltinCommands to be registered;
// doing one does not bring about the other. The order of entries sets only the order of the listed
// ids.
const BuiltinList kBuiltinNumberedLists[] = {
    {kBuiltinActions, VORLA_COUNT(kBuiltinActions)},       {kBuiltinOptions, VORLA_COUNT(kBuiltinOptions)},
    {kBuiltinProperties, VORLA_COUNT(kBuiltinProperties)}, {kBuiltinKeys, VORLA_COUNT(kBuiltinKeys)},
    {kBuiltinViewLayouts, VORLA_COUNT(kBuiltinViewLayouts)}, {kBuiltinColours, VORLA_COUNT(kBuiltinColours)},
    {kBuiltinViews, VORLA_COUNT(kBuiltinViews)},           {kBuiltinHostCommands, VORLA_COUNT(kBuiltinHostCommands)},
    {kBuiltinFloats, VORLA_COUNT(kBuiltinFloats)},
};
// The counts stand beside the definitions because sizeof needs the complete array type; code that
// sees only an unsized declaration of these arrays could not work them out.
const size_t kBuiltinNumberedListCount = VORLA_COUNT(kBuiltinNumberedLists);
const size_t kBuiltinSingleCount = VORLA_COUNT(kBuiltinSingles);
const size_t kBuiltinPlainCount = VORLA_COUNT(kBuiltinPlain);

// The maker's tutorials page.
const char* const kTutorialsAddress = "https://vorla3d.org/tutorials/";

// Collects the ids that are meant to have a control of their own, in the order messages, numbered
// lists, panel toggles, singles. It copies the names into new strings and builds no controls, so
// it gives the same result before and after RegisterBuiltinCommands. Nothing is sorted or checked
// for duplicates, and the plain ids are left out.
std::vector<std::string> BuiltinTypedIds() {
  std::vector<std::string> ids;
  for (const BuiltinMessage& row : kBuiltinMessages) ids.push_back(row.id);
  // Action ids come through here as well, since kBuiltinActions is the first list; only the id is
  // taken and the row's number is ignored.
  for (const BuiltinList& list : kBuiltinNumberedLists)
    for (size_t i = 0; i < list.count; ++i) ids.push_back(list.rows[i].id);
  for (const BuiltinNamed& row : kBuiltinPanelToggles) ids.push_back(row.id);
  // These names are kept by hand and not derived from the Register calls, so a command registered
  // singly but left out of kBuiltinSingles would be missing from the result.
  for (const char* id : kBuiltinSingles) ids.push_back(id);
  return ids;
}

// The braces pick the vector's range constructor, because the two iterators point at char pointers
// and cannot themselves become strings. The result has one string for each entry, in table order.
std::vector<std::string> BuiltinPlainIds() { return {std::begin(kBuiltinPlain), std::end(kBuiltinPlain)}; }

// Fills the registry from the tables and the single commands. Register receives the id, a newly
// allocated control and either an undo-saving function or nullptr. The controls outlive this call,
// so the lambdas given to them capture nothing or a copied number, and no reference to a local
// variable.
void AppCommands::RegisterBuiltinCommands() {
  // DELETE, for example, becomes a CMsgHandler for "!Scene:Delete:Selected" with
  // SaveSelectionUndo, and VOXEL_MERGE_GROUP becomes a CObjDeleteMsg with SaveGroupEditUndo.
  for (const BuiltinMessage& row : kBuiltinMessages) Register(row.id, MakeMessageControl(row), UndoFn(row.undo));
  // Loops by index because the id and the type text sit in two parallel arrays. All the actions
  // get SaveSelectionUndo, whatever their type.
  for (size_t i = 0; i < VORLA_COUNT(kBuiltinActions); ++i)
    Register(kBuiltinActions[i].id, new CActionCtrl(kBuiltinActionTypes[i]), SaveSelectionUndo);

  // Makes a handler that forwards a command number to the application. The inner lambda holds its
  // own copy of the number, which stays valid after this function has returned. The application is
  // looked up at each run, and a null result makes the command do nothing.
  auto app = [](UINT command) {
    return [command] {
      if (CVorlaApp* a = GetVorlaApp()) a->OnCommand(command);
    };
  };
  // GetMisc is asked when the command runs, so registration does not need the Misc object to exist
  // yet; while there is none, the command has no effect.
  Register("IMPORT", new CCmd([] { if (CMisc* misc = GetMisc()) misc->ImportObj(); }), nullptr);
  // Map reloading runs here once the Misc object offers it.
  Register("RELOAD_MAPS", new CCmd([] { if (CMisc* misc = GetMisc()) misc->ReloadMaps(); }), nullptr);
  // The second function sets the check mark from the editor's state at that moment and not from a
  // remembered flag, so the mark stays right when something else changes the state. Without an
  // editor, the && stops before the second call and the item shows unchecked.
  Register("OVERLAY_BACKDROP",
           new CCmd([] { if (CEditor* e = GetEditor()) e->ToggleOverlayBackdrop(); },
                    [](CCmdUI* ui) { ui->SetCheck(GetEditor() && GetEditor()->IsOverlayBackdropOn()); }),
           nullptr);
  // The toggle and the check mark must name the same editor state; pairing this toggle with
  // IsOverlayBackdropOn would make the item show the other command's mark.
  Register("OPAQUE_BACKDROP",
           new CCmd([] { if (CEditor* e = GetEditor()) e->ToggleOpaqueBackdrop(); },
                    [](CCmdUI* ui) { ui->SetCheck(GetEditor() && GetEditor()->IsOpaqueBackdropOn()); }),
           nullptr);
  // The click travels to the application as a command number, while the check mark reads option 6
  // directly. The two meet only through that option, so the mark follows its stored value and not
  // the click.
  Register("EXPERT_GUI",
           new CCmd(app(ID_TOGGLE_EXPERT_GUI), [](CCmdUI* ui) { ui->SetCheck(CMisc::Option(6)); }), nullptr);
  // This command and the next pass no check-mark function, since opening a dialog leaves no on or
  // off state to show.
  Register("VOXEL_MERGE_PROPERTIES", new CCmd([] { RunSolidCellSizeDialog(); }), nullptr);
  Register("INFLATE_IMAGE", new CCmd([] { RunInflateImageDialog(); }), nullptr);
  for (const BuiltinNumbered& row : kBuiltinHostCommands) Register(row.id, new CIDRedirectionHandler(row.value), nullptr);
  Register("TUTORIALS", new CURLHandler(kTutorialsAddress), SaveSelectionUndo);
  // One class serves three commands, and only the arguments tell them apart: the two screenshots
  // share 2 and differ in the second number, while SLICE_ANIM passes -1 first. EXPORT_ISO has a
  // class of its own and takes none.
  Register("SCREENSHOT", new CCmdRender(2, 0), nullptr);
  Register("LAYERED_SCREENSHOT", new CCmdRender(2, 1), nullptr);
  Register("SLICE_ANIM", new CCmdRender(-1, 0), nullptr);
  Register("EXPORT_ISO", new CCmdRenderIso, nullptr);
  for (const BuiltinNumbered& row : kBuiltinViewLayouts) Register(row.id, new CViewModeHandler(row.value), nullptr);
  for (const BuiltinNumbered& row : kBuiltinKeys) Register(row.id, new CCmdKey(row.value, 1), nullptr);
  // The command is registered under row.id and acts on the panel in row.name, so TOOLS drives
  // PANEL_TOOLBOX_A. SMART_BACKDROPS does the same for a panel that has no row in the table.
  for (const BuiltinNamed& row : kBuiltinPanelToggles) Register(row.id, new CCmdPanel(row.name, 1), nullptr);
  // The backdrop list and its locating: panel 8 would be the colour mixer.
  Register("SMART_BACKDROPS", new CCmdPanel(std::string("PANEL_BACKDROP"), 1), nullptr);
  // Options are registered without an undo function, unlike the properties a few lines below,
  // which get SaveSelectionUndo.
  for (const BuiltinNumbered& row : kBuiltinOptions) Register(row.id, new CCmdOption(row.value), nullptr);
  // Both line styles pass 0 first and differ only in the second argument, 1 for smooth and 0 for
  // precise, so a change to the shared first number has to be made in both calls.
  Register("DRAW_SMOOTH_LINES", new CCmdOptionRadio(0, 1), SaveSelectionUndo);
  Register("DRAW_PRECISE_LINES", new CCmdOptionRadio(0, 0), SaveSelectionUndo);
  for (const BuiltinNumbered& row : kBuiltinProperties) Register(row.id, new CCmdProperty(row.value), SaveSelectionUndo);
  for (const BuiltinNumbered& row : kBuiltinColours) Register(row.id, new CCmdColour(row.value), nullptr);
  Register("OBJECT_NAME", new ObjectNameCtrl, nullptr);
  Register("OBJECT_SEARCH", new ObjectSearchCtrl, nullptr);
  for (const BuiltinNumbered& row : kBuiltinFloats) Register(row.id, new FloatCtrl(row.value), nullptr);
  // The first argument differs for each of the three choices, 0, 1 and 2, so a further one needs a
  // number not yet taken. The last is the array's length, which the control cannot find from the
  // pointer it is given.
  Register("TRANSLATION_UNITS", new PrefChoiceCtrl(0, kUnitChoices, 2), nullptr);
  Register("ROTATION_UNITS", new PrefChoiceCtrl(1, kRotationUnitChoices, 2), nullptr);
  Register("ROTATION_CENTRE", new PrefChoiceCtrl(2, kPivotChoices, 3), nullptr);
  // Passes this registry itself, so that the function can register on it directly instead of
  // returning a table to loop over.
  RegisterActionControls(*this);
  // The ids come from the same rows that ViewCommandId searches, so the id it returns for one of
  // these view numbers is the one registered here.
  for (const BuiltinNumbered& row : kBuiltinViews) Register(row.id, new ViewportCtrl(row.value), nullptr);
  // Only the name is handed over, so adding a plain id takes one new string in kBuiltinPlain and
  // no change here.
  for (const char* id : kBuiltinPlain) RegisterPlain(id);
}
