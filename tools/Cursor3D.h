// Brush cursors: a ring in the 3D view around the point under the mouse that
// shows the size and falloff of the brush in use (the warp cursor of the
// sculpt brushes, the paint and smooth cursors of texture painting), and the
// size tools with which the user drags out a new radius. A size drag goes to
// "Misc" as blocks "<name>Start" and "<name>Size"; a hook of the cursor on the
// "Misc" hooks turns them into its size, so a replayed script sizes the same.
#pragma once
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Vec.h"
#include "platform/win32/win32.h"
#include "tools/CTool.h"

class CS3DView;
class CSView;

class Cursor3D {
 public:
  // Adds itself to the cursor list.
  Cursor3D();
  virtual ~Cursor3D();
  virtual bool IsActive() = 0;
  virtual void SetSize(float size) {}
  virtual void Place(CS3DView* view, POINT mouse) {}
  // Readies a size drag in a texture map view; false when the cursor has no
  // size there.
  virtual bool PlaceOnMap() { return false; }

  void SetName(const std::string& cursorName);
  // The "Misc" messages of a size drag; true when consumed.
  bool HandleSizeMessage(const std::string& command, const std::string& argument);

  bool sizing = false;
  float size = 0.5f;
  CVec3 position{0, 0, 0};
  CSView* view = nullptr;
  CSView* lastView = nullptr;
  CVec3 direction{0, 0, 0};
  DWORD profileColour = 0xFFFFFFFFu;
  DWORD ringColour = 0xFF888888u;
  SRay pickRay;
  std::string name;
  std::string startCommand;
  std::string sizeCommand;
  CVec3 startPoint{0, 0, 0};
};

class CursorWarp : public Cursor3D {
 public:
  CursorWarp();
  bool IsActive() override;
};

class CursorPaint : public Cursor3D {
 public:
  explicit CursorPaint(int record);
  bool IsActive() override { return sizing; }
  void SetSize(float d) override;
  void Place(CS3DView* view, POINT mouse) override;
  bool PlaceOnMap() override;
  // The texel scale from a texture-space scale and the texture's size.
  void SetTexelScale(float textureScale, int width, int height);

  int brushRecord;
  float texelScale = 1;
  float brushSize = 0;  // the last size handed to the brush record, in texels
};

// The size tool of one cursor.
class CToolCursor : public CTool {
 public:
  CToolCursor(const std::string& name, Cursor3D* cursor);
  void OnDragStart3D(CSView* view) override;
  void OnDrag3D(CSView* view) override;
  void OnDragEnd3D(CSView* view) override;
  // In a texture map view the drag measures in the map's own units.
  void OnDragStart2D(CSView* view) override;
  void OnDrag2D(CSView* view) override;
  void OnDragEnd2D(CSView* view) override;
  Cursor3D* cursor;
  bool mapDrag = false;
};

std::vector<Cursor3D*>& GetCursorList();
CursorWarp* GetWarpCursor();
CursorPaint* GetPaintCursor();
CursorPaint* GetSmoothCursor();
CToolCursor* GetWarpSizeTool();
CToolCursor* GetPaintSizeTool();
CToolCursor* GetSmoothSizeTool();

// The world radius of the sculpt brushes.
float GetWarpCursorSize();
void UpdateCursorsUnderMouse(CS3DView* view, POINT mouse);
void PlaceCursorAtMouse(Cursor3D* cursor, CS3DView* view, POINT mouse);
void ResetCursorVisibility();
void ClearChangedCursors();
bool AnyCursorActive();
void DrawBrushCursors(CS3DView* view);
// The ring's line list for a cursor (for drawing, and for tests).
struct CursorLine {
  CVec3 a, b;
  DWORD colour;
};
void BuildCursorRing(const CVec3& position, float r, const CVec3& eye, const CVec3& lookAt, const CVec3& up,
                     DWORD profileColour, DWORD ringColour, bool withProfile, std::vector<CursorLine>& out);
