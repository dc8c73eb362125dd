/*
 * Feeds byte strings to ReadCsvField through an in-memory FILE and checks the returned code and
 * the text left behind. ReadAll drives the reader to the end of its input and collects one Field
 * per call, which the table cases compare in order. In the expected codes 1 means text was stored,
 * 2 that the row ended and 4 that the input ended, so 7 is a stored last field and 6 an end with
 * nothing stored.
 */
#include "foundation/CsvReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// An in-memory C file over `bytes` (which may hold NUL bytes).
class MemoryFile {
 public:
  // The stream reads straight from m_bytes, so the copy has to live as long as the FILE; the
  // destructor closes the file before the members go.
  explicit MemoryFile(const std::string& bytes) : m_bytes(bytes) {
    m_file = fmemopen(m_bytes.empty() ? nullptr : m_bytes.data(), m_bytes.size(), "rb");
    if (!m_file) m_file = std::tmpfile();  // fmemopen refuses size 0
  }
  ~MemoryFile() { std::fclose(m_file); }
  FILE* get() const { return m_file; }

 private:
  std::string m_bytes;
  FILE* m_file;
};

struct Field {
  int code;
  std::string text;  // the out text after the call
};

// Reads fields until the input ends, starting each call with the out text
// "<old>" so that unchanged text shows.
std::vector<Field> ReadAll(const std::string& bytes) {
  MemoryFile f(bytes);
  std::vector<Field> fields;
  // The bound stops a reader that never reports the end; the last field then lacks the end bit.
  for (int guard = 0; guard < 100000; ++guard) {
    std::string text = "<old>";
    const int code = ReadCsvField(f.get(), text);
    fields.push_back({code, text});
    if (code & CSV_END_OF_FILE) break;
  }
  return fields;
}

struct CsvCase {
  const char* name;
  std::string input;
  std::vector<Field> fields;
};

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class CsvTable : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvTable, FieldsAndCodes) {
  const CsvCase& c = GetParam();
  const std::vector<Field> got = ReadAll(c.input);
  ASSERT_EQ(got.size(), c.fields.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, c.fields[i].code) << "field " << i;
    EXPECT_EQ(got[i].text, c.fields[i].text) << "field " << i;
  }
}

// In "quoting" the empty third field returns 0 and leaves the old text, and the final newline
// leads to one more call that returns 6. The NUL case passes its length, 5, because a plain
// literal would be cut at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CsvTable,
    ::testing::Values(
        CsvCase{"quoting", "a,\"b,c\",,\"d\"\"e\"\n",
                {{1, "a"}, {1, "b,c"}, {0, "<old>"}, {3, "d\"\"e"}, {6, "<old>"}}},
        CsvCase{"crlf_rows", "a,\"b,c\",,\"d\"\"e\"\r\n",
                {{1, "a"}, {1, "b,c"}, {0, "<old>"}, {3, "d\"\"e"}, {6, "<old>"}}},
        CsvCase{"quoted_line_break", "\"x\r\ny\",z\nw",
                {{1, "x\r\ny"}, {3, "z"}, {7, "w"}}},
        CsvCase{"two_quotes_are_empty", "\"\",\n", {{0, "<old>"}, {2, "<old>"}, {6, "<old>"}}},
        CsvCase{"inner_quotes_switch_commas", "ab\"c,d\"e,f",
                {{1, "ab\"c,d\"e"}, {7, "f"}}},
        CsvCase{"unterminated_quote", "\"abc,def\nghi", {{7, "\"abc,def\nghi"}}},
        CsvCase{"lone_quote", "\"", {{7, "\""}}},
        CsvCase{"empty_input", "", {{6, "<old>"}}},
        CsvCase{"nul_bytes_kept", std::string("a\0b,c", 5), {{1, std::string("a\0b", 3)}, {7, "c"}}},
        CsvCase{"high_bytes", "\xA3\xFF,\x80", {{1, "\xA3\xFF"}, {7, "\x80"}}}));

TEST(CsvReader, DriverLoopSeesRowsAndTrailingEmptyRow) {
  MemoryFile f("CID,Name\nSAVE,Save\n");
  std::vector<std::vector<std::string>> rows;
  int code = 0;
  do {
    std::vector<std::string> row;
    // The inner loop also stops at the end of input, since codes 6 and 7 carry the row bit too.
    // After the last newline a call returns 6, which makes the third row with one empty text.
    do {
      std::string text;
      code = ReadCsvField(f.get(), text);
      row.push_back(text);
    } while (!(code & CSV_END_OF_ROW));
    rows.push_back(row);
  } while (!(code & CSV_END_OF_FILE));
  const std::vector<std::vector<std::string>> expected = {{"CID", "Name"}, {"SAVE", "Save"}, {""}};
  EXPECT_EQ(rows, expected);
}

TEST(CsvReader, VeryLongFieldIsReadWhole) {
  const std::string big(1 << 20, 'x');
  const std::vector<Field> got = ReadAll(big + ",y");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, big);
  EXPECT_EQ(got[1].text, "y");
}

TEST(CsvReader, RandomBytesAlwaysReachTheEnd) {
  std::mt19937 gen(7);
  const char alphabet[] = {'a', ',', '"', '\n', '\r', '\0', '\xA3', '\xFF'};
  for (int round = 0; round < 200; ++round) {
    std::string bytes(gen() % 300, ' ');
    for (char& c : bytes) c = alphabet[gen() % sizeof alphabet];
    const std::vector<Field> got = ReadAll(bytes);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().code & CSV_END_OF_FILE, CSV_END_OF_FILE);
    size_t stored = 0;
    // Fields without the stored bit still hold "<old>", whose five characters never came from the
    // input.
    for (const Field& f : got) stored += f.code & CSV_FIELD_STORED ? f.text.size() : 0;
    // Fields never hold more than the input minus separators.
    EXPECT_LE(stored, bytes.size());
  }
}

TEST(CsvReader, NullFileIsTheEndOfInput) {
  std::string text = "kept";
  EXPECT_EQ(ReadCsvField(nullptr, text), 6);
  EXPECT_EQ(text, "kept");
}

}  // namespace
