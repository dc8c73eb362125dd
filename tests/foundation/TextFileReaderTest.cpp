/*
 * Runs the definition tokenizers, the whole-file helpers and the small string and name lookups on
 * known input. Most file tests write their bytes to a TempFile, read them back by path or through
 * an open FILE, and compare what the callback or the returned buffer holds. The comment character
 * is a global that the tokenizer reads, so Lines sets it before a run and puts it back afterwards.
 * Buffers returned by the readers belong to the caller and are released with free.
 */
#include "foundation/TextFileReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A scratch file removed at the end of the test.
class TempFile {
 public:
  // mkstemp replaces the X characters inside name itself, so the path is copied after the call.
  // The bytes are written and the descriptor closed here, before a reader opens the file by path.
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/vorla_text_XXXXXX";
    const int fd = mkstemp(name);
    m_path = name;
    if (fd >= 0) {
      if (!bytes.empty()) (void)!write(fd, bytes.data(), bytes.size());
      close(fd);
    }
  }
  ~TempFile() { std::remove(m_path.c_str()); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Returns the lines reported for the given bytes. The saved comment character is restored so that
// a case using another one does not change the tests that run after it.
std::vector<std::string> Lines(const std::string& bytes, char comment = '#') {
  TempFile file(bytes);
  const char saved = DefinitionCommentChar;
  DefinitionCommentChar = comment;
  std::vector<std::string> lines;
  TokenizeDefinitionText(file.path(), [&](const std::string& line) { lines.push_back(line); });
  DefinitionCommentChar = saved;
  return lines;
}

// input is a std::string, not a C string, so that a case can hold a zero byte in the middle of its
// text.
struct LinesCase {
  const char* name;
  std::string input;
  char comment;
  std::vector<std::string> lines;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class DefinitionLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(DefinitionLines, ReportsLinesWithoutBlanksAndComments) {
  const LinesCase& c = GetParam();
  EXPECT_EQ(Lines(c.input, c.comment), c.lines);
}

// Quote state runs on across lines and is also switched by quotes inside comments. In
// quote_in_comment_counts the quote before hi opens a string, so the # on the next line is plain
// text and B # c" comes out whole; its own quote closes the string and # d is cut again. A line
// that starts with the comment character is dropped even while a quote is open, as #def" shows.
// Only spaces are removed before a comment, so a tab there stays.
INSTANTIATE_TEST_SUITE_P(
    Files, DefinitionLines,
    ::testing::Values(
        LinesCase{"comment_after_spaces", "  ITEM_A   # comment\n", '#', {"ITEM_A"}},
        LinesCase{"comment_inside_quotes", "\"a # b\" # c\n", '#', {"\"a # b\""}},
        LinesCase{"comment_only_and_blank_lines", "# only\n   \n\t\n", '#', {}},
        LinesCase{"crlf_lines_once", "ONE\r\nTWO\r\n", '#', {"ONE", "TWO"}},
        LinesCase{"last_line_without_end", "ONE\nTWO", '#', {"ONE", "TWO"}},
        LinesCase{"trailing_blanks_stay", "ITEM  \n", '#', {"ITEM  "}},
        LinesCase{"tab_ends_space_run", "ITEM\t#c\nNEXT \t #c\n", '#', {"ITEM\t", "NEXT \t"}},
        LinesCase{"pound_comment_char", "ITEM#1 \xA3 note\n\xA3 all\n", '\xA3', {"ITEM#1"}},
        LinesCase{"hash_is_text_with_pound", "# not a comment\n", '\xA3', {"# not a comment"}},
        LinesCase{"quotes_carry_over_lines", "\"abc\n#def\"\nX # y\n", '#', {"\"abc", "X"}},
        LinesCase{"quote_in_comment_counts", "A # say \"hi\nB # c\"\nC # d\n", '#', {"A", "B # c\"", "C"}},
        LinesCase{"quote_in_comment_line_counts", "# \"\nE # x\"\nD # e\n", '#', {"E # x\"", "D"}},
        LinesCase{"braces_menu", "MENU {\n  SAVE\n}\n", '#', {"MENU {", "SAVE", "}"}},
        LinesCase{"nul_ends_text", std::string("A\nB\0C\nD", 7), '#', {"A", "B"}},
        LinesCase{"empty_file", "", '#', {}}));

TEST(DefinitionReader, MissingFileReportsNothing) {
  // Both tokenizers share one counter, so a single call from either of them fails the test.
  int calls = 0;
  TokenizeDefinitionText("/nonexistent/vorla/Menus.txt", [&](const std::string&) { ++calls; });
  TokenizeDefinitionCodes("/nonexistent/vorla/Menus.txt", [&](char, const std::string&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ReadFileText("/nonexistent/vorla/Menus.txt"), nullptr);
  EXPECT_EQ(ReadFileTextChecked("/nonexistent/vorla/Menus.txt"), nullptr);
}

TEST(DefinitionReader, CodesGiveFirstCharacterAndTextFromTheFourth) {
  // In "M, File" the comma and the space are skipped and the text starts at index 3. Lines of two
  // or three characters have nothing there and give an empty text, not an error.
  TempFile file("M, File\nab\nxyz\nK:=value # c\n");
  std::vector<std::pair<char, std::string>> codes;
  TokenizeDefinitionCodes(file.path(), [&](char c, const std::string& t) { codes.emplace_back(c, t); });
  const std::vector<std::pair<char, std::string>> expected = {{'M', "File"}, {'a', ""}, {'x', ""}, {'K', "value"}};
  EXPECT_EQ(codes, expected);
}

TEST(DefinitionReader, OpenFileIsReadFromItsStart) {
  TempFile file("FIRST\nSECOND\n");
  FILE* f = std::fopen(file.path().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Offset 8 lies inside SECOND, since FIRST and its line end take six bytes. Reading from there
  // would lose the first line.
  std::fseek(f, 8, SEEK_SET);
  std::vector<std::string> lines;
  TokenizeDefinitionFile(f, [&](const std::string& line) { lines.push_back(line); });
  std::fclose(f);
  EXPECT_EQ(lines, (std::vector<std::string>{"FIRST", "SECOND"}));
}

TEST(DefinitionReader, RandomBytesNeverCrash) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 gen(11);
  const char alphabet[] = {'a', ' ', '\t', '"', '#', '\n', '\r', '\0', '\xA3', '\xFF'};
  for (int round = 0; round < 100; ++round) {
    std::string bytes(gen() % 400, ' ');
    for (char& c : bytes) c = alphabet[gen() % sizeof alphabet];
    for (const std::string& line : Lines(bytes)) {
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line[0], ' ');
      EXPECT_NE(line[0], '#');
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
  }
}

TEST(ReadWholeFile, WholeContentsNulTerminatedWhateverThePosition) {
  // The explicit length keeps the bytes after the inner zero. The check below reads six bytes, the
  // five of the file plus the terminator that ReadWholeFile adds.
  const std::string bytes("ab\0cd", 5);
  TempFile file(bytes);
  FILE* f = std::fopen(file.path().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 3, SEEK_SET);
  char* buffer = ReadWholeFile(f);
  std::fclose(f);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(buffer, 6), std::string("ab\0cd\0", 6));
  std::free(buffer);
}

TEST(WriteFileText, WritesBytesWithoutTerminator) {
  TempFile file("");
  ASSERT_TRUE(WriteFileText(file.path(), "one\ntwo"));
  char* buffer = ReadFileText(file.path());
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "one\ntwo");
  std::free(buffer);
  // A missing folder makes the write fail; it is not created.
  EXPECT_FALSE(WriteFileText("/nonexistent/vorla/out.txt", "x"));
}

TEST(TrimString, RemovesTheFourWhiteCharactersAtBothEnds) {
  EXPECT_EQ(TrimString("\tx\t"), "x");
  EXPECT_EQ(TrimString(" \r\n a b \n\r "), "a b");
  EXPECT_EQ(TrimString(" \t\r\n"), "");
  EXPECT_EQ(TrimString("\vx\f"), "\vx\f");  // only tab, LF, CR and space
}

TEST(PairMember, IndexOneIsSecondElseFirst) {
  std::pair<int32_t, int32_t> extent{3, 4};
  // The result is a reference into the pair, so assigning to it changes extent. Index 2 is not an
  // error and falls back to first.
  PairMember(extent, 1) = 7;
  PairMember(extent, 0) = 5;
  EXPECT_EQ(extent, (std::pair<int32_t, int32_t>{5, 7}));
  EXPECT_EQ(&PairMember(extent, 2), &extent.first);
}

TEST(NameIndex, ExactWholeNameOrMinusOne) {
  // The closing nullptr ends the search in both functions, since neither is given a length.
  // Looking for CLOSE walks over indices 0 to 2 and stops at 3.
  const char* const names[] = {"SAVE", "SAVE_AS", "OPEN", nullptr};
  EXPECT_EQ(IndexInList(names, "SAVE_AS"), 1);
  EXPECT_EQ(IndexInList(names, "save"), -1);
  EXPECT_EQ(IndexInList(names, "SAV"), -1);
  auto at = [&](int i) { return names[i]; };
  EXPECT_EQ(IndexOfName(at, "OPEN"), 2);
  EXPECT_EQ(IndexOfName(at, "CLOSE"), -1);
}

}  // namespace
