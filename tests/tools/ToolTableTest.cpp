// The tool table: the generic reader over "Tools.csv", the name tables, the
// derived fields, the installation's own file and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "panels/AppCommands.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/Cursor3D.h"
#include "tools/CToolSelect.h"
#include "tools/CToolTransform.h"

namespace {

// The 21 column names in file order. ToolID is the twelfth, which is why Rows() puts eleven commas
// before it.
const char* const kHeader =
    "LeftID,Activity,RotKey,MidID,RightID,ContinuationTool,VCtrl,VShift,VCtrlShift,ToolFlags,PostDragAction,ToolID,"
    "Icon,IconPosX,IconPosY,Cursor,ToolActivity,ToolAction,ToolTip,Hint,Tool\n";

// A fresh zero-filled table read from text; the report collects problems.
struct Read {
  // The reader takes a FILE*, so the text goes through a temporary file and is rewound before
  // reading. Name resolving and the ruler kinds follow in the order the program's own table is
  // loaded.
  explicit Read(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    ok = ReadToolTable(rows, f, &report);
    std::fclose(f);
    ResolveToolTableNames(rows, kToolCount, true, &report);
    SetRulerKinds(rows);
  }
  CToolDesc rows[kToolCount];
  DataFileReport report{"Tools.csv"};
  bool ok = false;
};

// 70 data lines with only the ToolID filled, so that a test can change one.
std::string Rows(int count = kToolCount) {
  // The first cell, LeftID, gets the row's own tool name and the twelfth gets T and the number.
  // Past 70 the names start over, so Rows(75) ends with the first five names again but with T70 to
  // T74.
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(GetToolName(i % kToolCount)) + ",,,,,,,,,,,T" + std::to_string(i) + "\n";
  return text;
}

TEST(ToolTableReader, HeaderCellsBindByExactNameWithARepeatIndex) {
  // "Tooltip" (small t) binds nothing; "ToolTip2" binds ToolTip.
  Read r("Tooltip,ToolTip2,LeftID\nignored,caption,MOVE\n");
  EXPECT_EQ(r.rows[0].ToolTip, "caption");
  // MOVE is the name of row 32, so the cell is stored as that number.
  EXPECT_EQ(r.rows[0].LeftID, 32);
  ASSERT_FALSE(r.report.Empty());
  EXPECT_NE(r.report.Problems()[0].find("line 1"), std::string::npos);
  EXPECT_NE(r.report.Problems()[0].find("Tooltip"), std::string::npos);
}

TEST(ToolTableReader, CellsAndDerivedFields) {
  Read r(std::string(kHeader) +
         ",,QWE,,,,,,,NEED_OBJ|DESEL_OBJ,,A,,,,,,,\"a, b\",\"say \"\"hi\"\" now\",\n"
         "NOT_A_TOOL,,,,,,,,,NEED_OBJ| DESEL_OBJ,,B,,,,MOVE,,,mi\"d\"q,,ToolMove\n" + Rows(68));
  const CToolDesc& a = r.rows[0];
  EXPECT_EQ(a.LeftID, 0) << "an empty cell leaves SELECT";
  EXPECT_EQ(a.HotKey, 'Q') << "the first character of RotKey";
  // NEED_OBJ is 0x8 and DESEL_OBJ is 0x4; together they give 0xC.
  EXPECT_EQ(a.Flags, 0xCu);
  EXPECT_EQ(a.ToolTip, "a, b") << "quotes group the comma and go";
  EXPECT_EQ(a.HintText.find('"'), std::string::npos);
  const CToolDesc& b = r.rows[1];
  EXPECT_EQ(b.LeftID, -1) << "a name that is no tool stores -1";
  EXPECT_EQ(b.Flags, 0x8u) << "a piece with a space adds nothing";
  EXPECT_EQ(b.ToolTip, "mi\"d\"q") << "quotes inside a cell stay";
  // The Cursor cell MOVE resolves to this cursor id.
  EXPECT_EQ(b.CursorId, 166);
  EXPECT_EQ(b.ToolObject, GetMoveTool());
  // Both damaged cells are named, each with its line.
  std::string all;
  for (const std::string& p : r.report.Problems()) all += p + "\n";
  EXPECT_NE(all.find("line 3: \"NOT_A_TOOL\" in column LeftID"), std::string::npos) << all;
  EXPECT_NE(all.find("line 3: \"NEED_OBJ| DESEL_OBJ\""), std::string::npos) << all;
}

TEST(ToolTableReader, RulerKindsAreFixedAndExtraLinesIgnored) {
  // Five lines more than the table holds; the reader stops at row 69 and the report stays empty.
  std::string text = kHeader + Rows(75);
  Read r(text);
  // The kinds depend on the row's position, not on a column: rows 18 to 26 take these values in
  // order and row 27 is back at 0. Note that 1, 2 and 7 do not occur.
  const int kinds[9] = {0, 3, 4, 5, 6, 8, 9, 10, 11};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.rows[18 + i].RulerKind, kinds[i]);
  EXPECT_EQ(r.rows[27].RulerKind, 0);
  EXPECT_EQ(r.rows[69].ToolID, "T69");
  EXPECT_TRUE(r.report.Empty()) << r.report.Problems()[0];
}

TEST(ToolTableReader, DamagedFilesAreReportedAndTheRestLoads) {
  // A missing column, a number out of range and a short file: each is named
  // with its line; the rows that are there still load.
  Read r("LeftID,ToolID,IconPosX\nMOVE,A,99999999999\nROTATE,B,12\n");
  EXPECT_EQ(r.rows[0].LeftID, 32);
  EXPECT_EQ(r.rows[1].ToolID, "B");
  EXPECT_EQ(r.rows[1].IconPosX, 12);
  // The number is larger than 2147483647, so it is held at that limit as well as reported.
  EXPECT_EQ(r.rows[0].IconPosX, INT32_MAX);
  std::string all;
  for (const std::string& p : r.report.Problems()) all += p + "\n";
  EXPECT_NE(all.find("line 1: the column Activity is missing"), std::string::npos) << all;
  EXPECT_NE(all.find("line 2: \"99999999999\" in column IconPosX"), std::string::npos) << all;
  // Two data lines were read, and the count is reported against the full 70.
  EXPECT_NE(all.find("holds 2 of the 70 tool rows"), std::string::npos) << all;
}

TEST(ToolTableReader, FlagTexts) {
  EXPECT_EQ(ParseToolFlags("NEED_OBJ|DESEL_OBJ"), 0xCu);
  EXPECT_EQ(ParseToolFlags("NEED_OBJ| DESEL_OBJ"), 0x8u);
  EXPECT_EQ(ParseToolFlags("NONE"), 0u);
  // Two bits, 0x40000 and 0x4000, joined.
  EXPECT_EQ(ParseToolFlags("3D_WARP|BEZIER"), 0x44000u);
  // The names come out from the lowest bit up, so parsing NEED_OBJ|DESEL_OBJ and formatting it
  // again swaps the two.
  EXPECT_EQ(FormatToolFlags(0xCu), "DESEL_OBJ|NEED_OBJ");
  EXPECT_EQ(FormatToolFlags(0), "");
}

// The written file, worked out by hand from the layout: a header of the 21
// names, each followed by a comma, then a line per row; CR LF ends each line.
TEST(ToolTableWriter, WritesTheHeaderAndTheRowsAsCells) {
  // Only a few fields of row 0 are set. The others show how a zero is written: a tool column reads
  // SELECT, the activity SCENE, the icon CIRCLE, and empty texts stay empty cells.
  CToolDesc rows[kToolCount];
  rows[0].LeftID = 32;
  rows[0].HotKey = 'M';
  rows[0].Flags = 0x20;
  rows[0].HintText = "drag";
  rows[0].CursorId = 166;
  rows[0].ToolObject = GetMoveTool();
  ResolveToolTableNames(rows, kToolCount, false);
  FILE* f = std::tmpfile();
  ASSERT_TRUE(WriteToolTable(rows, f));
  std::rewind(f);
  std::string bytes(4096 * 4, '\0');
  // The string is cut to the number of bytes really read, so the comparisons do not see the zero
  // filling.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  const std::string header =
      "LeftID,Activity,RotKey,MidID,RightID,ContinuationTool,VCtrl,VShift,VCtrlShift,ToolFlags,PostDragAction,"
      "ToolID,Icon,IconPosX,IconPosY,Cursor,ToolActivity,ToolAction,ToolTip,Hint,Tool,\r\n";
  const std::string row0 = "MOVE,SCENE,M,SELECT,SELECT,SELECT,SELECT,SELECT,SELECT,NEED_SEL,,,CIRCLE,0,0,MOVE,,,,\"drag\",ToolMove,\r\n";
  // This must hold first: substr throws when its start lies past the end of the string.
  ASSERT_GE(bytes.size(), header.size() + row0.size());
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(bytes.substr(header.size(), row0.size()), row0);
}

// The installation's table: every row is whole and every name it uses
// resolves (tools, icons, cursors, tool objects, and the menus of the
// definition files).
TEST(InstalledToolTable, EveryNameResolves) {
  // A table of its own, so the program-wide one is left alone.
  CToolDesc rows[kToolCount];
  DataFileReport report("Tools.csv");
  FILE* f = std::fopen(tooltest::DataPath("Tools.csv").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(ReadToolTable(rows, f, &report));
  std::fclose(f);
  ResolveToolTableNames(rows, kToolCount, true, &report);
  EXPECT_TRUE(report.Empty()) << report.Problems()[0];

  // ToolActivity and ToolAction name menus, so the four definition files are read into one
  // registry before the rows are checked against it.
  AppCommands commands;
  DataFileReport defs("definitions");
  commands.BeginGuiDefinitions();
  for (const char* name : {"Subs.txt", "Panels.txt", "Docks.txt", "Menus.txt"}) {
    FILE* d = std::fopen(tooltest::DataPath(name).c_str(), "rb");
    ASSERT_NE(d, nullptr) << name;
    std::string bytes(1 << 20, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), d));
    std::fclose(d);
    commands.ReadGuiDefinition(bytes.data(), bytes.size(), defs);
  }
  std::set<std::string> ids;
  for (int i = 0; i < kToolCount; ++i) {
    const CToolDesc& r = rows[i];
    SCOPED_TRACE(GetToolName(i));
    EXPECT_EQ(r.ToolID, GetToolName(i));
    // insert answers false in second when the id is already in the set, so this catches a repeated
    // ToolID.
    EXPECT_TRUE(ids.insert(r.ToolID).second);
    for (int32_t t : {r.LeftID, r.MidID, r.RightID, r.VCtrl, r.VShift, r.VCtrlShift, r.ContinuationTool})
      EXPECT_TRUE(t >= 0 && t < kToolCount);
    // Each installed row selects itself, so "SetTool" with a ToolID ends on the row of that name.
    EXPECT_EQ(r.LeftID, i);
    EXPECT_GT(r.Icon, 0);
    EXPECT_NE(r.CursorId, 0);
    EXPECT_GE(r.Activity, 0);
    EXPECT_FALSE(r.ToolTip.empty());
    EXPECT_FALSE(r.HintText.empty());
    for (const std::string& menu : {r.ToolActivity, r.ToolAction})
      if (!menu.empty()) {
        AppControl* c = commands.Find(menu);
        EXPECT_TRUE(c && c->AsMenu()) << menu;
      }
    // A row may leave the Tool column empty; only a name that is given must lead to an object.
    if (!r.Tool.empty()) EXPECT_NE(r.ToolObject, nullptr);
  }
  // The rows the tools need.
  EXPECT_EQ(rows[0].ToolObject, GetSelectTool());
  EXPECT_EQ(rows[43].ToolObject, GetTransformTools());
  // These are the three rows that size a brush, and their action after the drag must mention
  // "SizeStop".
  for (int i : {57, 58, 59}) EXPECT_NE(rows[i].PostDragAction.find("SizeStop"), std::string::npos);
  EXPECT_EQ(rows[57].ToolObject, GetWarpSizeTool());
  EXPECT_TRUE(rows[45].Flags & TF_3D_WARP);
  EXPECT_TRUE(rows[66].Flags & TF_3D_WARP_AT_VERT);
  EXPECT_TRUE(rows[37].Flags & TF_IMAGE_TOOL);
}

TEST(ToolNames, TablesEndWhereTheyShould) {
  EXPECT_STREQ(GetToolName(69), "MASK_LIMIT");
  // One past the end and below zero both answer null, while ValidToolId below turns a bad id into
  // 0, the id of SELECT.
  EXPECT_EQ(GetToolName(70), nullptr);
  EXPECT_EQ(GetToolName(-1), nullptr);
  EXPECT_STREQ(GetActivityName(3), "PAINT");
  EXPECT_EQ(GetActivityName(4), nullptr);
  EXPECT_EQ(GetToolCursorIds().size(), 36u);
  EXPECT_EQ(GetToolCursorIds().count("CREATE_BONE"), 1u);
  EXPECT_EQ(GetToolCursorName(178), nullptr);
  EXPECT_EQ(GetToolRow(-1), nullptr);
  EXPECT_EQ(GetToolRow(70), nullptr);
  EXPECT_EQ(ValidToolId(-1), 0);
}

}  // namespace
