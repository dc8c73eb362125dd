// The tool table: 70 rows, one per tool, read from "Tools.csv". The row index
// is the tool's id; a row says which tool each mouse button and modifier key
// turns the tool into, what it needs selected, its cursor, captions, the bus
// line sent after a drag, the menus shown while it is selected and the tool
// object that takes over its drags.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Cursor.h"

class CTool;
class DataFileReport;
class ToolCtrl;

constexpr int kToolCount = 70;

enum ToolId : int32_t {
  TOOL_SELECT = 0,
  TOOL_SELECT_RECT = 1,
  TOOL_SELECT_LOOP = 2,
  TOOL_CREATE_LATHE = 3,
  TOOL_CREATE_SKETCH = 12,
  TOOL_DRAW_CURVE_NEW = 14,
  TOOL_DET_RE_CURVE = 16,
  TOOL_RULER_FIRST = 18,
  TOOL_RULER_LAST = 26,
  TOOL_MOVE = 32,
  TOOL_ROTATE = 33,
  TOOL_SCALE = 34,
  TOOL_WIDGIT_EDIT = 35,
  TOOL_WIDGIT_ROTATE = 36,
  TOOL_PAINT = 37,
  TOOL_PAN = 40,
  TOOL_ORBIT = 41,
  TOOL_ZOOM = 42,
  TOOL_LOCATE = 43,
  TOOL_SIZE = 57,
  TOOL_PAINT_SIZE = 58,
  TOOL_SMOOTH_SIZE = 59,
};

enum ToolFlag : uint32_t {
  TF_NONE = 0,
  TF_DRAW_CURVE = 0x1,
  TF_CONT_TOOL = 0x2,
  TF_DESEL_OBJ = 0x4,
  TF_NEED_OBJ = 0x8,
  TF_NEED_CURVE = 0x10,
  TF_NEED_SEL = 0x20,
  TF_NEED_TEX = 0x40,
  TF_TRANSFORM = 0x80,
  TF_NO_CURVE = 0x100,
  TF_WIDGIT = 0x200,
  TF_IMAGE_TOOL = 0x400,
  TF_NEED_3D = 0x800,
  TF_2D_MESHTOOL = 0x1000,
  TF_NEED_CURVE_OR_MESH = 0x2000,
  TF_3D_WARP = 0x4000,
  TF_3D_WARP_AT_VERT = 0x8000,
  TF_DYNA = 0x10000,
  TF_NEED_VORLA_OBJ = 0x20000,
  TF_BEZIER = 0x40000,
  // Rows that save the selection for undo before an interactive drag.
  TF_SAVES_SELECTION = TF_NEED_OBJ | TF_NEED_CURVE | TF_NEED_SEL | TF_NEED_CURVE_OR_MESH,
};

enum ToolActivityKind : int32_t { ACTIVITY_SCENE = 0, ACTIVITY_OBJECT = 1, ACTIVITY_CURVE = 2, ACTIVITY_PAINT = 3 };

struct CToolDesc {
  int32_t LeftID = 0;
  int32_t MidID = 0;
  int32_t RightID = 0;
  char HotKey = 0;
  std::string RotKey;
  std::string ToolID;
  std::string ToolTip;
  std::string HintText;
  std::string Hint;
  int32_t Icon = 0;
  int32_t IconPosX = 0;
  int32_t IconPosY = 0;
  int32_t CursorId = 0;
  HCURSOR CursorHandle = nullptr;
  std::string Cursor;
  std::string ToolActivity;
  std::string ToolAction;
  int32_t ContinuationTool = 0;
  int32_t VCtrl = 0;
  int32_t VShift = 0;
  int32_t VCtrlShift = 0;
  uint32_t Flags = 0;
  std::string ToolFlags;
  int32_t RulerKind = 0;
  std::string PostDragAction;
  int32_t Activity = 0;
  CTool* ToolObject = nullptr;
  std::string Tool;
  ToolCtrl* Control = nullptr;
};

// The program-wide table; created on first use, always 70 rows.
CToolDesc* GetToolTable();
// The row of an id, none outside 0..69 (a name missing from the file reads
// as -1 and must never index the table).
CToolDesc* GetToolRow(int id);
// An id that names a row, or SELECT for one that does not.
int ValidToolId(int id);

// Name tables. Each answers null past its end.
const char* GetToolName(int id);
const char* GetActivityName(int index);
const char* GetToolFlagName(int bit);  // bit index 0..18; "NONE" is not listed
const std::map<std::string, int>& GetToolCursorIds();
const char* GetToolCursorName(int resourceId);
const std::map<std::string, CTool*>& GetToolObjects();
const char* GetToolObjectName(const CTool* tool);
int ToolIdByName(const std::string& name);

// A piece that is no flag name adds nothing (and clears *allKnown).
uint32_t ParseToolFlags(const std::string& text, bool* allKnown = nullptr);
std::string FormatToolFlags(uint32_t bits);
// LeftID of the first row whose ToolID equals the text exactly; -1 when none.
int FindToolByID(const std::string& text);
// The flags of a row; 0 for an id that names none.
uint32_t GetToolFlags(int id);

// Reads "Tools.csv" from the installation folder and sets the ruler kinds.
void LoadToolTable();
// Reads or writes the 70 rows as the named file in the installation folder;
// false when the file cannot be opened. Problems of a file being read go to
// the report (one message for the file is shown by LoadToolTable).
bool TransferToolTable(CToolDesc* table, const std::string& fileName, bool read, DataFileReport* report = nullptr);
// The same over an open file, without changing folders.
bool ReadToolTable(CToolDesc* table, FILE* file, DataFileReport* report);
bool WriteToolTable(CToolDesc* table, FILE* file);
// Reading: derived fields from the texts; writing: texts from the fields.
void ResolveToolTableNames(CToolDesc* table, int rowCount, bool read, DataFileReport* report = nullptr);
void SetRulerKinds(CToolDesc* table);
