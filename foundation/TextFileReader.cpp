/*
 * Loads and saves whole files and cuts definition text into lines stripped of comments. The
 * file-based readers load everything into one heap buffer, walk it with a shared line scanner and
 * free it after the last callback; the in-memory reader runs the same scanner over the caller's
 * bytes. A file that cannot be read produces no callbacks and no error. Two name lookups by linear
 * search complete the set.
 */
#include "foundation/TextFileReader.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/FilePath.h"

char DefinitionCommentChar = '#';

// The file stays open and belongs to the caller. An empty file gives an empty string, not null.
char* ReadWholeFile(FILE* file) {
  if (!file || std::fseek(file, 0, SEEK_END) != 0) return nullptr;
  const long length = std::ftell(file);
  if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!buffer) return nullptr;
  // A file that shrank meanwhile ends at what could be read.
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), file);
  buffer[got] = '\0';
  return buffer;
}

char* ReadFileText(const std::string& fileName) {
  FILE* file = NativeFOpen(fileName, "rb");
  if (!file) return nullptr;
  char* buffer = ReadWholeFile(file);
  std::fclose(file);
  return buffer;
}

char* ReadFileTextChecked(const std::string& fileName) { return ReadFileText(fileName); }

bool WriteFileText(const std::string& fileName, const char* text) {
  FILE* file = NativeFOpen(fileName, "wb");
  if (!file) return false;
  // Null text counts as length 0 and leaves an empty file, as opening with "wb" has already cut
  // the old contents.
  const size_t n = text ? std::strlen(text) : 0;
  const bool ok = std::fwrite(text, 1, n, file) == n;
  // Buffered bytes may reach the disk only at the close, so its result counts too. The close comes
  // first in the expression so that it also runs after a short write.
  return std::fclose(file) == 0 && ok;
}

std::string TrimString(const std::string& s) {
  static const char kWhite[] = "\t\n\r ";
  const size_t first = s.find_first_not_of(kWhite);
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(kWhite);
  return s.substr(first, last - first + 1);
}

int32_t& PairMember(std::pair<int32_t, int32_t>& pair, int index) { return index == 1 ? pair.second : pair.first; }

namespace {

// Walks the lines of a definition text; `report` gets the start and length of
// each line worth reporting.
template <class Report>
void WalkDefinitionLines(const char* data, size_t n, Report report) {
  // Read once per walk, so a callback that changes the global affects only later walks.
  const char comment = DefinitionCommentChar;
  constexpr size_t kNone = static_cast<size_t>(-1);
  bool inQuotes = false;
  size_t i = 0;
  int lineNumber = 1;
  while (i < n) {
    while (i < n && (data[i] == ' ' || data[i] == '\t')) ++i;
    const size_t start = i;
    size_t cut = kNone;
    size_t spaceRun = kNone;  // first space of the run just before i
    while (i < n && data[i] != '\r' && data[i] != '\n') {
      const char c = data[i];
      // Every quote counts, those in a comment too, so an odd one there
      // carries into the following lines.
      if (c == '"') inQuotes = !inQuotes;
      if (cut == kNone) {
        // In 'ab  # x' the run of spaces starts at 2 and the '#' is at 4, so the cut is 2 and 'ab'
        // is reported. A tab ends the run and would stay in the text, as do trailing spaces on a
        // line without a comment.
        if (c == comment && !inQuotes) cut = spaceRun != kNone ? spaceRun : i;
        if (c == ' ') {
          if (spaceRun == kNone) spaceRun = i;
        } else {
          spaceRun = kNone;
        }
      }
      ++i;
    }
    const size_t end = cut != kNone ? cut : i;
    // The second test matters when an open quote carries over from an earlier line: '#' then makes
    // no cut, but a line starting with it is still dropped.
    if (end > start && data[start] != comment) report(data + start, end - start, lineNumber);
    if (i < n) {
      // In a CR LF pair the CR ends the line and the LF ends an empty one that is not reported, so
      // the pair counts once.
      if (data[i] == '\n') ++lineNumber;
      ++i;  // the single CR or LF that ended the line
    }
  }
}

// Takes ownership of the buffer, which must come from malloc.
void TokenizeBuffer(char* buffer, const DefinitionLineCallback& onLine) {
  if (!buffer) return;
  // The text ends at the terminator, or at the first NUL byte in the file.
  WalkDefinitionLines(buffer, std::strlen(buffer),
                      [&](const char* p, size_t length, int) { onLine(std::string(p, length)); });
  std::free(buffer);
}

}  // namespace

void TokenizeDefinitionBytes(const char* data, size_t size, const DefinitionNumberedLineCallback& onLine) {
  if (!data) return;
  WalkDefinitionLines(data, size,
                      [&](const char* p, size_t length, int line) { onLine(std::string(p, length), line); });
}

void TokenizeDefinitionText(const std::string& fileName, const DefinitionLineCallback& onLine) {
  TokenizeBuffer(ReadFileText(fileName), onLine);
}

void TokenizeDefinitionFile(FILE* file, const DefinitionLineCallback& onLine) {
  TokenizeBuffer(ReadWholeFile(file), onLine);
}

void TokenizeDefinitionCodes(const std::string& fileName, const DefinitionCodeCallback& onCode) {
  TokenizeBuffer(ReadFileText(fileName), [&](const std::string& line) {
    // Reported lines are never empty, so line[0] exists. 'B: x' gives 'B' and 'x'; three
    // characters or fewer give an empty text.
    onCode(line[0], line.size() > 3 ? line.substr(3) : std::string());
  });
}

int IndexOfName(const std::function<const char*(int)>& nameAt, const char* name) {
  if (!name) return -1;
  // Only a match or a null from nameAt ends the search.
  for (int i = 0;; ++i) {
    const char* candidate = nameAt(i);
    if (!candidate) return -1;
    if (std::strcmp(candidate, name) == 0) return i;
  }
}

int IndexInList(const char* const* names, const char* name) {
  if (!names || !name) return -1;
  for (int i = 0; names[i]; ++i) {
    if (std::strcmp(names[i], name) == 0) return i;
  }
  return -1;
}
