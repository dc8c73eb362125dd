// "AppCmds.csv" and the GUI definition files, from bytes written here.
#include <gtest/gtest.h>

#include <cstdio>

#include "panels/AppCommands.h"

namespace {

// Feeds short texts to the two readers of one AppCommands and collects their complaints in a
// shared report. CSV tests register their controls first, since a row only fills a control that
// exists; definition tests call BeginGuiDefinitions before their first read.
class CommandFiles : public ::testing::Test {
 protected:
  void ReadCsv(const std::string& bytes) {
    // The stream reads straight from the string's memory, which must outlive it. Casting away
    // const is harmless because the mode only reads.
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    ASSERT_NE(f, nullptr);
    commands.ReadCommandCsv(f, report);
    std::fclose(f);
  }
  void ReadDefinition(const std::string& bytes) { commands.ReadGuiDefinition(bytes.data(), bytes.size(), report); }
  // Gives null both for an unknown identifier and for a control that is not a menu.
  AppMenu* Menu(const std::string& id) {
    AppControl* c = commands.Find(id);
    return c ? c->AsMenu() : nullptr;
  }

  AppCommands commands;
  DataFileReport report{"test.file"};
};

const char kHeader[] = "CID,Name,Icon,Shortcut,Tip,GenericControl\n";

// An empty icon cell leaves the index at -1, and Ctrl+N splits into the Ctrl flag and 78, the code
// of a capital N.
TEST_F(CommandFiles, CsvRowFillsTheControl) {
  AppControl* c = commands.RegisterPlain("NEW");
  ReadCsv(std::string(kHeader) + "NEW,New Scene,,Ctrl+N,Start again,\n");
  EXPECT_EQ(c->name, "New Scene");
  EXPECT_EQ(c->iconIndex, -1);
  EXPECT_EQ(c->shortcutCtrl, 1);
  EXPECT_EQ(c->shortcutKey, 78);
  EXPECT_EQ(c->tip, "Start again");
  EXPECT_EQ(c->genericControl, "");
  EXPECT_TRUE(report.Empty());
}

// The second row's empty cells write nothing: the name and the NUM kind from the first row
// survive.
TEST_F(CommandFiles, CsvQuotesAndEmptyIdentifierCells) {
  AppControl* a = commands.RegisterPlain("A");
  ReadCsv(std::string(kHeader) + "A,\"Cut, copy\",,,,NUM\n,,,,Second tip,\n");
  EXPECT_EQ(a->name, "Cut, copy");
  EXPECT_EQ(a->genericControl, "NUM");
  EXPECT_EQ(a->tip, "Second tip") << "an empty identifier goes on with the row before";
}

// The header starts with a registered identifier on purpose: were it read as a row, it would reach
// the same control.
TEST_F(CommandFiles, CsvHeaderIsSkippedWhateverItHolds) {
  AppControl* a = commands.RegisterPlain("A");
  ReadCsv("A,Header name\nA,Real name\n");
  EXPECT_EQ(a->name, "Real name");
}

// The row after NOPE has no identifier and continues the skipped row, so it is dropped too and
// adds no second problem.
TEST_F(CommandFiles, CsvUnknownIdentifierSkipsItsRowOnly) {
  AppControl* a = commands.RegisterPlain("A");
  AppControl* b = commands.RegisterPlain("B");
  ReadCsv(std::string(kHeader) + "A,Alpha\nNOPE,Wrong,,F2,Wrong tip\n,Also wrong\nB,Beta\n");
  EXPECT_EQ(a->name, "Alpha") << "the unknown row writes nothing through the row before";
  EXPECT_EQ(a->shortcutKey, 0);
  EXPECT_EQ(a->tip, "");
  EXPECT_EQ(b->name, "Beta");
  ASSERT_EQ(report.Problems().size(), 1u);
  EXPECT_NE(report.Problems()[0].find("test.file, line 3"), std::string::npos) << report.Problems()[0];
  EXPECT_NE(report.Problems()[0].find("NOPE"), std::string::npos);
}

// Only the overlong cell is lost: the earlier name stays, and the tip later in the same row is
// still taken.
TEST_F(CommandFiles, CsvOverlongCellIsRefused) {
  AppControl* a = commands.RegisterPlain("A");
  ReadCsv(std::string(kHeader) + "A,Short\nA," + std::string(5000, 'x') + ",,,Tip\n");
  EXPECT_EQ(a->name, "Short");
  EXPECT_EQ(a->tip, "Tip");
  EXPECT_EQ(report.Problems().size(), 1u);
}

// Modifiers add up over the rows, so Ctrl stays set after Shift+S, while the text is replaced by
// the newest.
TEST_F(CommandFiles, CsvSecondRowAddsModifiers) {
  AppControl* a = commands.RegisterPlain("A");
  ReadCsv(std::string(kHeader) + "A,,,Ctrl+S\nA,,,Shift+S\n");
  EXPECT_EQ(a->shortcutCtrl, 1);
  EXPECT_EQ(a->shortcutShift, 1);
  EXPECT_EQ(a->shortcutText, "Shift+S");
}

// Leading blanks and tabs are dropped. A label entry has text but a null control, so code walking
// the entries must test for that.
TEST_F(CommandFiles, DefinitionMenuWithEntriesSeparatorAndLabel) {
  commands.BeginGuiDefinitions();
  commands.RegisterPlain("NEW");
  commands.RegisterPlain("OPEN");
  ReadDefinition("FILE\n{\n  NEW\n\tOPEN\n-\n<Recent>\n}\n");
  AppMenu* menu = Menu("FILE");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->entries.size(), 4u);
  EXPECT_EQ(menu->entries[0].control, commands.Find("NEW"));
  EXPECT_EQ(menu->entries[1].control, commands.Find("OPEN"));
  EXPECT_EQ(menu->entries[2].control, commands.Find("-"));
  EXPECT_EQ(menu->entries[3].control, nullptr);
  EXPECT_EQ(menu->entries[3].label, "Recent");
  EXPECT_TRUE(report.Empty());
}

TEST_F(CommandFiles, DefinitionBraceOnTheHeaderLine) {
  commands.BeginGuiDefinitions();
  ReadDefinition("FILE{\nX\n}\nEDIT {\n}\n");
  EXPECT_NE(Menu("FILE"), nullptr);
  EXPECT_NE(Menu("EDIT "), nullptr) << "the blank before the brace stays in the name";
  EXPECT_EQ(Menu("FILE")->entries.size(), 1u);
}

// Byte 163 begins a comment that runs to the end of its line. Both branches of the #ifdef are
// skipped, and so is a line with # in its middle, which leaves A as the only entry.
TEST_F(CommandFiles, DefinitionCommentsAndSkippedBlocks) {
  commands.BeginGuiDefinitions();
  const std::string pound(1, static_cast<char>(163));
  ReadDefinition("M\n{\nA " + pound + " a comment\n" + pound + "B\n#ifdef X\nC\n#else\nD\n#endif\n#define Y\nE#F\n}\n");
  AppMenu* m = Menu("M");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->entries.size(), 1u);
  EXPECT_EQ(m->entries[0].control->id, "A");
  EXPECT_FALSE(commands.Contains("C"));
  EXPECT_FALSE(commands.Contains("D"));
}

// The label <top> takes entry 0, which puts INNER at index 1. The kind belongs to the menu whose
// block holds <dialog>; the nested menu does not inherit it.
TEST_F(CommandFiles, DefinitionNestedMenuAndPanelKind) {
  commands.BeginGuiDefinitions();
  ReadDefinition("OUTER\n{\n<top>\nINNER\n{\nA\n}\n<dialog>\n<Top>\n}\n");
  AppMenu* outer = Menu("OUTER");
  AppMenu* inner = Menu("INNER");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->entries[1].control, inner);
  EXPECT_EQ(outer->GetPanelKind(), "dialog");
  EXPECT_EQ(inner->GetPanelKind(), "");
}

// The first mention creates the control and the second finds it again, so both entries hold the
// same pointer.
TEST_F(CommandFiles, DefinitionUnknownIdentifierBecomesOnePlainControl) {
  commands.BeginGuiDefinitions();
  ReadDefinition("M\n{\nWIDGET_ONLY\nWIDGET_ONLY\n}\n");
  AppMenu* m = Menu("M");
  ASSERT_EQ(m->entries.size(), 2u);
  EXPECT_EQ(m->entries[0].control, m->entries[1].control);
}

// STRAY, the brace and the label give one problem each, and reading then carries on to M.
TEST_F(CommandFiles, DefinitionEntryOrBraceOutsideABlockIsReportedAndSkipped) {
  commands.BeginGuiDefinitions();
  ReadDefinition("STRAY\n}\n<label>\nM\n{\nA\n}\n");
  EXPECT_NE(Menu("M"), nullptr);
  EXPECT_FALSE(commands.Contains("STRAY"));
  ASSERT_EQ(report.Problems().size(), 3u);
  EXPECT_NE(report.Problems()[0].find("line 1"), std::string::npos);
  EXPECT_NE(report.Problems()[1].find("line 2"), std::string::npos);
}

TEST_F(CommandFiles, DefinitionUnclosedMenuIsReportedAndClosed) {
  commands.BeginGuiDefinitions();
  ReadDefinition("M\n{\nA\n");
  ASSERT_EQ(report.Problems().size(), 1u);
  EXPECT_NE(report.Problems()[0].find("line 1"), std::string::npos);
  ReadDefinition("N\n{\nB\n}\n");
  EXPECT_EQ(Menu("M")->entries.size(), 1u) << "the next file does not go into it";
}

TEST_F(CommandFiles, DefinitionUtf8PoundLeavesNoStrayByte) {
  commands.BeginGuiDefinitions();
  // The blank after \xA3 matters: a hex escape takes every hex digit that follows, so it would
  // swallow the c of "comment".
  ReadDefinition("M\n{\nA \xC2\xA3 comment\n}\n");
  ASSERT_EQ(Menu("M")->entries.size(), 1u);
  EXPECT_EQ(Menu("M")->entries[0].control->id, "A");
  EXPECT_EQ(report.Problems().size(), 1u);
}

// The long line is dropped whole instead of being cut into an entry, and reading resumes with A on
// the next line.
TEST_F(CommandFiles, DefinitionOverlongLineIsRefused) {
  commands.BeginGuiDefinitions();
  ReadDefinition("M\n{\n" + std::string(1000, 'X') + "\nA\n}\n");
  ASSERT_EQ(Menu("M")->entries.size(), 1u);
  ASSERT_EQ(report.Problems().size(), 1u);
  EXPECT_NE(report.Problems()[0].find("line 3"), std::string::npos);
}

}  // namespace
