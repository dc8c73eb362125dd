/*
 * Checks CString's editing, searching, comparing, buffer access, formatting and splitting, largely
 * through tables of inputs and expected results. The tests share no state, so they can run in any
 * order. Many cases probe the limits: negative or oversized counts, positions past the end, empty
 * search texts and null pointers, which must give a clipped, empty or -1 result and not a fault.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/CString.h"

namespace {
// Each case edits a copy of `input` and gives the expected text.
struct EditCase {
  const char* name;
  const char* input;
  // Takes its string by value, so a lambda may change it freely. Replace, Insert, Remove and
  // Delete return a count and not the text, which is why their lambdas return s themselves.
  std::function<CString(CString)> edit;
  const char* expected;
};

TEST(MfcString, Edits) {
  // Counts that are too large are clipped and negative ones give an empty string. Replace goes on
  // searching behind the text it has inserted, so turning "a" into "aa" ends with four letters.
  // MakeUpper changes only ASCII letters and leaves the byte 0xE9 alone.
  const EditCase cases[] = {
      {"Left", "abcdef", [](CString s) { return s.Left(2); }, "ab"},
      {"Left beyond", "abc", [](CString s) { return s.Left(10); }, "abc"},
      {"Left negative", "abc", [](CString s) { return s.Left(-1); }, ""},
      {"Right", "abcdef", [](CString s) { return s.Right(2); }, "ef"},
      {"Right beyond", "abc", [](CString s) { return s.Right(9); }, "abc"},
      {"Mid", "abcdef", [](CString s) { return s.Mid(2); }, "cdef"},
      {"Mid count", "abcdef", [](CString s) { return s.Mid(1, 3); }, "bcd"},
      {"Mid past end", "abc", [](CString s) { return s.Mid(5, 2); }, ""},
      {"Mid count beyond", "abc", [](CString s) { return s.Mid(1, 99); }, "bc"},
      {"MakeUpper", "aB1z\xE9", [](CString s) { return s.MakeUpper(); }, "AB1Z\xE9"},
      {"MakeLower", "AbC", [](CString s) { return s.MakeLower(); }, "abc"},
      {"Trim", " \t x y \r\n", [](CString s) { return s.Trim(); }, "x y"},
      {"TrimLeft", "  x ", [](CString s) { return s.TrimLeft(); }, "x "},
      {"TrimRight", "  x ", [](CString s) { return s.TrimRight(); }, "  x"},
      {"Trim char", "--x-", [](CString s) { return s.Trim('-'); }, "x"},
      {"TrimRight set", "1.500", [](CString s) { return s.TrimRight("0"); }, "1.5"},
      {"Trim all", "   ", [](CString s) { return s.Trim(); }, ""},
      {"Replace text", "a.b.c", [](CString s) { s.Replace(".", "::"); return s; }, "a::b::c"},
      {"Replace grows no loop", "aa", [](CString s) { s.Replace("a", "aa"); return s; }, "aaaa"},
      {"Replace char", "a\\b\\c", [](CString s) { s.Replace('\\', '/'); return s; }, "a/b/c"},
      {"Replace empty old", "ab", [](CString s) { s.Replace("", "x"); return s; }, "ab"},
      {"Remove", " a b ", [](CString s) { s.Remove(' '); return s; }, "ab"},
      {"Insert char", "ac", [](CString s) { s.Insert(1, 'b'); return s; }, "abc"},
      {"Insert text past end", "ab", [](CString s) { s.Insert(9, "cd"); return s; }, "abcd"},
      {"Delete", "abcdef", [](CString s) { s.Delete(1, 2); return s; }, "adef"},
      {"Delete beyond", "abc", [](CString s) { s.Delete(2, 9); return s; }, "ab"},
      {"SpanIncluding", "123abc", [](CString s) { return s.SpanIncluding("0123456789"); }, "123"},
      {"SpanExcluding", "name=value", [](CString s) { return s.SpanExcluding("=;"); }, "name"},
      {"plus", "ab", [](CString s) { return s + "cd" + 'e'; }, "abcde"},
      {"plus left", "b", [](CString s) { return "a" + s; }, "ab"},
      {"append", "a", [](CString s) { s += CString("b"); s += 'c'; s += "d"; return s; }, "abcd"},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(c.edit(CString(c.input)).str(), c.expected) << c.name;
  }
}

// The steps build on each other: "a-b-c" becomes "a+b+c", then "abc", then "zzabc", then "zabc".
// Replace and Remove return how many places changed, Insert and Delete the new length.
TEST(MfcString, EditsReportCounts) {
  CString s = "a-b-c";
  EXPECT_EQ(s.Replace("-", "+"), 2);
  EXPECT_EQ(s.Replace('x', 'y'), 0);
  EXPECT_EQ(s.Remove('+'), 2);
  EXPECT_EQ(s.Insert(0, "zz"), 5);
  EXPECT_EQ(s.Delete(0), 4);
}

TEST(MfcString, Finds) {
  const CString s = "path/to/file.txt";
  struct Case {
    int got, expected;
  };
  // The slashes are at 4 and 7, and "txt" starts at 13, so a search for it from 14 finds nothing.
  // A start beyond the end or below zero gives -1, while an empty search text is found at 0.
  const Case cases[] = {
      {s.Find('/'), 4},
      {s.Find('/', 5), 7},
      {s.Find('q'), -1},
      {s.Find('/', 100), -1},
      {s.Find('/', -3), -1},
      {s.Find("to"), 5},
      {s.Find("t", 6), 13},
      {s.Find(""), 0},
      {s.Find("txt", 14), -1},
      {s.ReverseFind('/'), 7},
      {s.ReverseFind('#'), -1},
      {s.FindOneOf("./"), 4},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(MfcString, Comparisons) {
  // Only the sign of the result counts, not its size.
  EXPECT_EQ(CString("abc").Compare("abd") < 0, true);
  EXPECT_EQ(CString("b").Compare("a") > 0, true);
  EXPECT_EQ(CString("Same").Compare("Same"), 0);
  EXPECT_EQ(CString("LATHE").CompareNoCase("lathe"), 0);
  // Case decides the order here: by plain bytes 'a' (97) would come after 'B' (66).
  EXPECT_LT(CString("apple").CompareNoCase("BANANA"), 0);
  EXPECT_GT(CString("ab").CompareNoCase("A"), 0);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE("x" == CString("x"));
  EXPECT_TRUE(CString("x") != CString("y"));
  EXPECT_FALSE(CString("x") == CString("X"));
  EXPECT_TRUE(CString("\x80") > CString("a")) << "bytes compare unsigned, as strcmp";
  // Against literals the text decides, not where the pointers lie.
  const char* later = "b";
  const char* earlier = "a";
  EXPECT_TRUE(CString("a") < later);
  EXPECT_TRUE(later > CString("a"));
  EXPECT_FALSE(CString("b") <= earlier);
  EXPECT_TRUE(CString("b") >= "b");

  // The map sorts with CString's operator<, so this also shows that the text sets the key order.
  std::map<CString, int> byName = {{"b", 2}, {"a", 1}, {"c", 3}};
  EXPECT_EQ(byName.begin()->first, "a");
}

TEST(MfcString, AccessOutOfRangeIsSafe) {
  CString s = "ab";
  EXPECT_EQ(s.GetAt(1), 'b');
  EXPECT_EQ(s[0], 'a');
  // Index 2 is the length, just behind the last character, and reads as 0, as does a negative
  // index.
  EXPECT_EQ(s.GetAt(2), 0);
  EXPECT_EQ(s.GetAt(-1), 0);
  EXPECT_EQ(s.GetLength(), 2);
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(static_cast<const char*>(s), "");
  EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(CString('x', 3), "xxx");
  EXPECT_EQ(CString("abcdef", 3), "abc");
}

TEST(MfcString, BufferRoundTrip) {
  CString s = "old";
  // Room for ten characters; the eight of "new text" and the terminator fit. Until ReleaseBuffer
  // is called the stored length does not match what was written.
  char* p = s.GetBuffer(10);
  std::strcpy(p, "new text");
  // Without an argument the length is counted up to the terminator.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "new text");
  EXPECT_EQ(s.GetLength(), 8);

  // Asking for 0 characters keeps the existing text, so one letter can be changed in place.
  // ReleaseBuffer(3) then cuts the string to "New".
  p = s.GetBuffer(0);
  p[0] = 'N';
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, "New");

  p = s.GetBufferSetLength(2);
  s.ReleaseBuffer();
  EXPECT_EQ(s, "Ne");
}

TEST(MfcString, Format) {
  CString s;
  s.Format("%s=%d;%.2f", "n", -3, 1.5);
  EXPECT_EQ(s, "n=-3;1.50");
  s.Format("%s", std::string(1000, 'z').c_str());
  EXPECT_EQ(s.GetLength(), 1000) << "longer than any fixed buffer";
  s.AppendFormat("[%03d]", 7);
  EXPECT_EQ(s.Right(5), "[007]");
  // The argument points into the string's own buffer, so Format must finish the new text before it
  // gives up the old one. The length is the 1000 letters plus the five characters of "[007]".
  s.Format("%s", s.GetString());
  EXPECT_EQ(s.GetLength(), 1005) << "formatting from itself";
}

TEST(MfcString, Tokenize) {
  struct Case {
    const char* text;
    const char* delims;
    std::vector<std::string> tokens;
  };
  // Runs of delimiters count as one and those at either end are skipped, so no empty tokens
  // appear. With no delimiters the whole text is a single token.
  const Case cases[] = {
      {"1,2,3", ",", {"1", "2", "3"}},
      {",,a,,b,", ",", {"a", "b"}},
      {"x:1 y:2", ": ", {"x", "1", "y", "2"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"whole", "", {"whole"}},
  };
  for (const Case& c : cases) {
    const CString s = c.text;
    std::vector<std::string> got;
    int pos = 0;
    // Tokenize keeps its place in pos and sets it to -1 only when no token was found. The last
    // token still arrives with another value, so testing pos before using tok loses nothing.
    for (CString tok = s.Tokenize(c.delims, pos); pos != -1; tok = s.Tokenize(c.delims, pos)) got.push_back(tok.str());
    EXPECT_EQ(got, c.tokens) << c.text;
  }
}
}  // namespace
