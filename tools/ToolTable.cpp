/*
 * Holds the table with one row per tool and converts it to and from CSV text. Loading binds header
 * cells to columns by name, lets each column's binder fill a field of the row, then derives flags,
 * cursor ids, tool objects and hint text from the texts just read. Saving runs the other way: the
 * texts are rebuilt from the derived fields before the rows are written. The name arrays translate
 * between the file's words and the program's numbers, so their order must match the enums in the
 * header.
 */
#include "tools/ToolTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "foundation/CsvReader.h"
#include "gui/IconNames.h"
#include "panels/AppCommands.h"
#include "platform/win32/FilePath.h"
#include "render/CRecentPaths.h"
#include "tools/Cursor3D.h"
#include "tools/CToolSelect.h"
#include "tools/CToolTransform.h"

namespace {

// The position is the tool id: "MOVE" stands at 32, which is TOOL_MOVE. A list shorter than
// kToolCount would end in null entries, which ToolIdByName compares without a test.
const char* const kToolNames[kToolCount] = {
    "SELECT", "SELECT_RECT", "SELECT_LOOP", "CREATE_LATHE", "CREATE_LINE", "CREATE_BLOB", "CREATE_SLAB",
    "CREATE_LOFT", "CREATE_CUBE", "CREATE_CYLINDER", "CREATE_SPHERE", "CREATE_BONE", "CREATE_SKETCH",
    "CREATE_ACTION", "DRAW_CURVE_NEW", "DRAW_RE_CURVE", "DET_RE_CURVE", "TRIM_CURVE", "RULER_STRAIGHT_LINE",
    "RULER_SEMI_CIRCLE", "RULER_SEMI_ELLIPSE", "RULER_CIRCLE_ARC", "RULER_ELLIPSE_ARC", "RULER_BEZIER_CURVE",
    "RULER_SMOOTH", "RULER_MAGNET", "RULER_FAIR", "EDIT_BEZIER", "ADD_NODE", "REMOVE_NODE", "SPLIT_PATH",
    "NODE_TYPE", "MOVE", "ROTATE", "SCALE", "WIDGIT_EDIT", "WIDGIT_ROTATE", "PAINT", "SMOOTH_COL",
    "DROPPER_COLOUR", "PAN", "ORBIT", "ZOOM", "LOCATE", "BRUSH4", "ADD", "SUB", "CLAY", "GROOVE", "STEP",
    "MASK", "UNMASK", "SURF_PAINT", "SURF_SMOOTH", "TUBE", "SMOOTH", "POLISH", "SIZE", "PAINT_SIZE",
    "SMOOTH_SIZE", "PINCH", "INFLATE", "DEFLATE", "FLATTENLOCAL", "FLATTEN", "NOISE", "MASK_DIST",
    "MASK_ANGLEDIST", "MASK_ANGLE", "MASK_LIMIT"};

const char* const kActivityNames[] = {"SCENE", "OBJECT", "CURVE", "PAINT"};

// The position is the bit number: "BEZIER" stands at 18, and 1 << 18 is 0x40000, the value of
// TF_BEZIER. A name put in the middle would shift the bits after it.
const char* const kFlagNames[] = {"DRAW_CURVE",   "CONT_TOOL",   "DESEL_OBJ",  "NEED_OBJ",         "NEED_CURVE",
                                  "NEED_SEL",     "NEED_TEX",    "TRANSFORM",  "NO_CURVE",         "WIDGIT",
                                  "IMAGE_TOOL",   "NEED_3D",     "2D_MESHTOOL", "NEED_CURVE_OR_MESH", "3D_WARP",
                                  "3D_WARP_AT_VERT", "DYNA",     "NEED_VORLA_OBJ", "BEZIER"};
constexpr int kFlagCount = sizeof(kFlagNames) / sizeof(kFlagNames[0]);

const char* ToolNameAt(int i) { return GetToolName(i); }
const char* ActivityNameAt(int i) { return GetActivityName(i); }
// The bound supplies the null that ends the name search in DatumInt::FromText.
const char* IconNameAt(int i) { return i < kIconCellCount ? GetIconName(i) : nullptr; }

using NameFn = const char* (*)(int);

// A column's binding to one field of a row: the cell text in and out.
struct DatumA {
  virtual ~DatumA() = default;
  virtual std::string ToText(const CToolDesc& row, int repeat) const = 0;
  // False when the text had to be refused or bent to fit.
  virtual bool FromText(const std::string& text, CToolDesc& row, int repeat) const = 0;
};

// Int fields, read as a name of a table or as a decimal number.
struct DatumInt : DatumA {
  DatumInt(int32_t CToolDesc::*f, NameFn n) : field(f), names(n) {}
  std::string ToText(const CToolDesc& row, int) const override {
    const int32_t v = row.*field;
    if (!names) return std::to_string(v);
    // -1 marks a name that was not found, so it becomes an empty cell.
    if (v == -1) return std::string();
    const char* name = names(v);
    return name ? name : std::string();
  }
  // The field is written even when the answer is false. An unknown name leaves -1. Among numbers,
  // "12px" stores 12, "abc" stores 0 and "99999999999" stores INT32_MAX, all three reported as
  // invalid.
  bool FromText(const std::string& text, CToolDesc& row, int) const override {
    if (names) {
      row.*field = -1;
      for (int i = 0; const char* name = names(i); ++i)
        if (text == name) {
          row.*field = i;
          return true;
        }
      return false;
    }
    // Optional sign and leading digits; 0 when there are none.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) {
      row.*field = 0;
      return false;
    }
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
      row.*field = v < 0 ? INT32_MIN : INT32_MAX;
      return false;
    }
    row.*field = static_cast<int32_t>(v);
    return *end == 0;
  }
  int32_t CToolDesc::*field;
  // Null makes the column a plain number; otherwise the function must answer null past its last
  // name, or the search would not end.
  NameFn names;
};

struct DatumText : DatumA {
  explicit DatumText(std::string CToolDesc::*f) : field(f) {}
  std::string ToText(const CToolDesc& row, int) const override { return row.*field; }
  bool FromText(const std::string& text, CToolDesc& row, int) const override {
    row.*field = text;
    return true;
  }
  std::string CToolDesc::*field;
};

// Binders are shared pointers so that the columns can be copied out of the initializer list in
// ToolColumns.
struct ToolColumn {
  const char* name;
  std::shared_ptr<DatumA> binder;
  const char* what;  // what an unknown name in it is, for the report
};

ToolColumn MakeIntColumn(const char* name, int32_t CToolDesc::*field, NameFn names, const char* what) {
  return {name, std::make_shared<DatumInt>(field, names), what};
}
ToolColumn MakeStringColumn(const char* name, std::string CToolDesc::*field) {
  return {name, std::make_shared<DatumText>(field), nullptr};
}

// This order is the order of the cells in a written file. Reading goes by the header names, so a
// file may have its columns in another order. Fields without an entry here, such as RulerKind, are
// not stored in the file.
const std::vector<ToolColumn>& ToolColumns() {
  static const std::vector<ToolColumn> columns = {
      MakeIntColumn("LeftID", &CToolDesc::LeftID, ToolNameAt, "tool"),
      MakeIntColumn("Activity", &CToolDesc::Activity, ActivityNameAt, "activity"),
      MakeStringColumn("RotKey", &CToolDesc::RotKey),
      MakeIntColumn("MidID", &CToolDesc::MidID, ToolNameAt, "tool"),
      MakeIntColumn("RightID", &CToolDesc::RightID, ToolNameAt, "tool"),
      MakeIntColumn("ContinuationTool", &CToolDesc::ContinuationTool, ToolNameAt, "tool"),
      MakeIntColumn("VCtrl", &CToolDesc::VCtrl, ToolNameAt, "tool"),
      MakeIntColumn("VShift", &CToolDesc::VShift, ToolNameAt, "tool"),
      MakeIntColumn("VCtrlShift", &CToolDesc::VCtrlShift, ToolNameAt, "tool"),
      MakeStringColumn("ToolFlags", &CToolDesc::ToolFlags),
      MakeStringColumn("PostDragAction", &CToolDesc::PostDragAction),
      MakeStringColumn("ToolID", &CToolDesc::ToolID),
      MakeIntColumn("Icon", &CToolDesc::Icon, IconNameAt, "icon"),
      MakeIntColumn("IconPosX", &CToolDesc::IconPosX, nullptr, "number"),
      MakeIntColumn("IconPosY", &CToolDesc::IconPosY, nullptr, "number"),
      MakeStringColumn("Cursor", &CToolDesc::Cursor),
      MakeStringColumn("ToolActivity", &CToolDesc::ToolActivity),
      MakeStringColumn("ToolAction", &CToolDesc::ToolAction),
      MakeStringColumn("ToolTip", &CToolDesc::ToolTip),
      MakeStringColumn("Hint", &CToolDesc::Hint),
      MakeStringColumn("Tool", &CToolDesc::Tool),
  };
  return columns;
}

// A header cell: the name before its first digit and the repeat index the
// digits give (-1 without digits).
int BindCsvColumn(const std::string& header, int& repeat) {
  const size_t digit = header.find_first_of("0123456789");
  std::string name = header;
  repeat = -1;
  if (digit != std::string::npos) {
    name = header.substr(0, digit);
    repeat = std::atoi(header.c_str() + digit);
  }
  const auto& columns = ToolColumns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (name == columns[i].name) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<CToolDesc[]>& TableStorage() {
  static std::unique_ptr<CToolDesc[]> table;
  return table;
}

}  // namespace

// The rows are allocated once and stay in place, so pointers to them remain valid. Until a file is
// read they hold the defaults of CToolDesc, in which the tool ids are 0, that is SELECT.
CToolDesc* GetToolTable() {
  auto& table = TableStorage();
  if (!table) table = std::make_unique<CToolDesc[]>(kToolCount);
  return table.get();
}

CToolDesc* GetToolRow(int id) { return id >= 0 && id < kToolCount ? &GetToolTable()[id] : nullptr; }

int ValidToolId(int id) { return id >= 0 && id < kToolCount ? id : TOOL_SELECT; }

const char* GetToolName(int id) { return id >= 0 && id < kToolCount ? kToolNames[id] : nullptr; }

const char* GetActivityName(int index) { return index >= 0 && index < 4 ? kActivityNames[index] : nullptr; }

const char* GetToolFlagName(int bit) { return bit >= 0 && bit < kFlagCount ? kFlagNames[bit] : nullptr; }

int ToolIdByName(const std::string& name) {
  for (int i = 0; i < kToolCount; ++i)
    if (name == kToolNames[i]) return i;
  return -1;
}

// Each id appears once, which lets GetToolCursorName go back from the id to a single name.
const std::map<std::string, int>& GetToolCursorIds() {
  static const std::map<std::string, int> ids = {
      {"CREATE_LATHE", 159}, {"CREATE_LINE", 160}, {"CREATE_LOFT", 161}, {"SELECT", 162},
      {"DRAW_CURVE_NEW", 163}, {"DRAW_REDRAW_CURVE", 164}, {"DETAILED_REDRAW_CURVE", 165}, {"MOVE", 166},
      {"ROTATE", 167}, {"SCALE", 168}, {"WIDGIT_EDIT", 169}, {"PAINT", 170}, {"SMOOTH", 171},
      {"DROPPER_COLOUR", 172}, {"DROPPER_SMAT", 173}, {"DROPPER_MSURF", 174}, {"PAN", 175}, {"ORBIT", 176},
      {"ZOOM", 177}, {"WIDGIT_ROTATE", 180}, {"MESH_CURVE", 181}, {"MESH_MOVE", 182}, {"MESH_DEL", 183},
      {"TRIM", 184}, {"RULE", 185}, {"MESH_Q_POINT", 186}, {"MESH_Q_EDGE", 187}, {"MESH_Q_FACE", 188},
      {"SELECT_ADD", 189}, {"SELECT_SUB", 190}, {"WARP_ADD", 191}, {"WARP_SUB", 192}, {"WARP_SMOOTH", 193},
      {"WARP_SIZE", 194}, {"WARP_PINCH", 195}, {"CREATE_BONE", 196}};
  return ids;
}

// The pointer refers to a key of the static map and stays valid after the call.
const char* GetToolCursorName(int resourceId) {
  for (const auto& [name, id] : GetToolCursorIds())
    if (id == resourceId) return name.c_str();
  return nullptr;
}

// The tool objects are fetched on the first call and kept, so they must outlive the table rows
// that point to them.
const std::map<std::string, CTool*>& GetToolObjects() {
  static const std::map<std::string, CTool*> objects = {
      {"ToolSelect", GetSelectTool()},          {"ToolMove", GetMoveTool()},
      {"ToolRotate", GetRotateTool()},          {"ToolScale", GetScaleTool()},
      {"ToolLocate", GetTransformTools()},      {"ToolWarpCursor", GetWarpSizeTool()},
      {"ToolPaintCursor", GetPaintSizeTool()},  {"ToolSmoothCursor", GetSmoothSizeTool()}};
  return objects;
}

const char* GetToolObjectName(const CTool* tool) {
  if (!tool) return nullptr;
  for (const auto& [name, object] : GetToolObjects())
    if (object == tool) return name.c_str();
  return nullptr;
}

// Pieces are compared exactly, without trimming spaces or folding case. "NEED_OBJ|WIDGIT" gives
// 0x8 | 0x200 = 0x208. An empty text is one empty piece and counts as unknown, which is why
// ResolveToolTableNames tests for empty text before it reports.
uint32_t ParseToolFlags(const std::string& text, bool* allKnown) {
  uint32_t bits = 0;
  if (allKnown) *allKnown = true;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    const std::string piece = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    bool known = piece == "NONE";
    for (int b = 0; b < kFlagCount; ++b)
      if (piece == kFlagNames[b]) {
        bits |= 1u << b;
        known = true;
      }
    if (!known && allKnown) *allKnown = false;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return bits;
}

// Names come out from the lowest bit up, whatever order they were read in. No bits give an empty
// text rather than "NONE", and bits beyond the name list are dropped.
std::string FormatToolFlags(uint32_t bits) {
  std::string text;
  for (int b = 0; b < kFlagCount; ++b) {
    if (!(bits & (1u << b))) continue;
    if (!text.empty()) text += '|';
    text += kFlagNames[b];
  }
  return text;
}

// The answer is the row's LeftID, not its index, so it can name another tool. It can also be -1
// for a matching row whose LeftID was not resolved.
int FindToolByID(const std::string& text) {
  CToolDesc* table = GetToolTable();
  for (int i = 0; i < kToolCount; ++i)
    if (table[i].ToolID == text) return table[i].LeftID;
  return -1;
}

uint32_t GetToolFlags(int id) {
  const CToolDesc* row = GetToolRow(id);
  return row ? row->Flags : 0;
}

// Kinds have gaps, so they cannot be computed from the row: row 18 gets 0, row 19 gets 3 and row
// 23 gets 8.
void SetRulerKinds(CToolDesc* table) {
  static const int32_t kKinds[9] = {0, 3, 4, 5, 6, 8, 9, 10, 11};
  for (int i = 0; i < 9; ++i) table[TOOL_RULER_FIRST + i].RulerKind = kKinds[i];
}

void ResolveToolTableNames(CToolDesc* table, int rowCount, bool read, DataFileReport* report) {
  for (int i = 0; i < rowCount; ++i) {
    CToolDesc& row = table[i];
    const int line = i + 2;
    if (read) {
      // Just the first character is kept, so a longer RotKey is cut to one character when the
      // table is written.
      row.HotKey = row.RotKey.empty() ? 0 : row.RotKey[0];
      row.ToolObject = nullptr;
      if (!row.Tool.empty()) {
        const auto& objects = GetToolObjects();
        if (auto it = objects.find(row.Tool); it != objects.end()) row.ToolObject = it->second;
        else if (report) report->Add(line, "\"" + row.Tool + "\" is not a tool object");
      }
      row.CursorId = 0;
      if (!row.Cursor.empty()) {
        const auto& ids = GetToolCursorIds();
        if (auto it = ids.find(row.Cursor); it != ids.end()) row.CursorId = it->second;
        else if (report) report->Add(line, "\"" + row.Cursor + "\" is not a cursor name");
      }
      // Every quote is removed here and one pair is put back on writing, so repeated loading and
      // saving does not pile them up.
      row.HintText.clear();
      for (char c : row.Hint)
        if (c != '"') row.HintText += c;
      bool known = true;
      row.Flags = ParseToolFlags(row.ToolFlags, &known);
      if (report && !known && !row.ToolFlags.empty())
        report->Add(line, "\"" + row.ToolFlags + "\" holds a name that is not a tool flag");
    } else {
      row.RotKey = row.HotKey ? std::string(1, row.HotKey) : std::string();
      const char* object = GetToolObjectName(row.ToolObject);
      row.Tool = object ? object : "";
      // With id 0 the Cursor text is left as it stands, so a name that was not recognised on
      // reading is written back. A Tool name without an object, by contrast, becomes empty.
      if (row.CursorId != 0) {
        const char* cursor = GetToolCursorName(row.CursorId);
        row.Cursor = cursor ? cursor : "";
      }
      row.Hint = "\"" + row.HintText + "\"";
      row.ToolFlags = FormatToolFlags(row.Flags);
    }
  }
}

bool ReadToolTable(CToolDesc* table, FILE* file, DataFileReport* report) {
  if (!file) return false;
  const auto& columns = ToolColumns();
  std::vector<int> bound;  // column index per cell position, -1 unbound
  std::vector<bool> seen(columns.size(), false);
  int line = 0, position = 0;
  int lastRowLine = 0;
  for (;;) {
    std::string text;
    const int code = ReadCsvField(file, text);
    const bool stored = (code & CSV_FIELD_STORED) != 0;
    if (line == 0) {
      if (stored) {
        int repeat;
        const int column = BindCsvColumn(text, repeat);
        // New positions start as -1, so a header cell that was not stored leaves its column
        // unbound.
        if (static_cast<int>(bound.size()) <= position) bound.resize(position + 1, -1);
        bound[position] = column;
        if (column >= 0) seen[column] = true;
        else if (report) report->Add(1, "\"" + text + "\" is not a column of the tool table");
      }
    } else if (line - 1 < kToolCount && stored && position < static_cast<int>(bound.size()) &&
               bound[position] >= 0) {
      const ToolColumn& column = columns[bound[position]];
      lastRowLine = line;
      if (!column.binder->FromText(text, table[line - 1], 0) && report)
        report->Add(line + 1, std::string("\"") + text + "\" in column " + column.name + " is not a valid " +
                                  column.what);
    }
    // Counted before the row end is tested, so position > 1 below means that the row had at least
    // two cells. An empty last line therefore does not count as a tool row.
    ++position;
    if (code & CSV_END_OF_ROW) {
      if (line == 0 && report)
        for (size_t c = 0; c < columns.size(); ++c)
          if (!seen[c]) report->Add(1, std::string("the column ") + columns[c].name + " is missing");
      if (line > 0 && line - 1 < kToolCount && position > 1) lastRowLine = line;
      ++line;
      position = 0;
    }
    // Tested after the cell has been handled, so the last cell is not lost when the file ends with
    // it.
    if (code & CSV_END_OF_FILE) break;
  }
  if (report && lastRowLine < kToolCount)
    report->Add(lastRowLine + 1, "the file holds " + std::to_string(lastRowLine) + " of the " +
                                     std::to_string(kToolCount) + " tool rows");
  return true;
}

// Expects the texts to be rebuilt by ResolveToolTableNames first, as TransferToolTable does. Cells
// are written as they are; the quotes around Hint come from that step. The text is gathered first
// so that one fwrite shows whether everything was accepted.
bool WriteToolTable(CToolDesc* table, FILE* file) {
  if (!file) return false;
  const auto& columns = ToolColumns();
  std::string out;
  for (const ToolColumn& column : columns) out += std::string(column.name) + ",";
  out += "\r\n";
  for (int i = 0; i < kToolCount; ++i) {
    for (const ToolColumn& column : columns) out += column.binder->ToText(table[i], 0) + ",";
    out += "\r\n";
  }
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

// Names are resolved before a write, because the file is made from the texts, and after a read,
// because the fields come from them. The read side resolves even when the file could not be
// opened, so the derived fields still match the texts in the table.
bool TransferToolTable(CToolDesc* table, const std::string& fileName, bool read, DataFileReport* report) {
  ChangeToInstallFolder();
  if (!read) ResolveToolTableNames(table, kToolCount, false);
  FILE* file = NativeFOpen(fileName.c_str(), read ? "rb" : "wb");
  bool ok = false;
  if (file) {
    ok = read ? ReadToolTable(table, file, report) : WriteToolTable(table, file);
    // fclose stands first so that it runs even after a failed transfer. Its own result counts too,
    // since buffered output can fail as late as the close.
    ok = (std::fclose(file) == 0) && ok;
  } else if (report) {
    report->Add(1, "the file cannot be opened");
  }
  if (read) ResolveToolTableNames(table, kToolCount, true, report);
  ChangeToUserDataFolder();
  return ok;
}

// The ruler kinds are set here because the file has no column for them. A failed read leaves the
// table in place with its earlier values. LoadToolCursors depends on the cursor ids derived here,
// so it must run afterwards.
void LoadToolTable() {
  CToolDesc* table = GetToolTable();
  DataFileReport report("Tools.csv");
  TransferToolTable(table, "Tools.csv", true, &report);
  SetRulerKinds(table);
  report.Show();
}
