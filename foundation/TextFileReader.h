// Whole-file reads and the line reader of the GUI definition files
// ("Subs.txt", "Panels.txt", "Docks.txt", "Menus.txt", the toolbox list).
// Files are opened with "rb" through NativeFOpen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

// Starts a comment in definition files: '#' normally; a reader that needs
// another sets it before reading and puts '#' back afterwards.
extern char DefinitionCommentChar;

// The whole file from its start, NUL-terminated; null when its length cannot
// be taken or memory runs out. The caller frees it with free().
char* ReadWholeFile(FILE* file);
// ReadWholeFile of the named file; null when it cannot be opened.
char* ReadFileText(const std::string& fileName);
char* ReadFileTextChecked(const std::string& fileName);
// Writes the text's bytes without terminator; false when the file cannot be
// written.
bool WriteFileText(const std::string& fileName, const char* text);

// Without leading and trailing tabs, line feeds, carriage returns and spaces.
std::string TrimString(const std::string& s);

// The second member for index 1, else the first (x or y extent).
int32_t& PairMember(std::pair<int32_t, int32_t>& pair, int index);

using DefinitionLineCallback = std::function<void(const std::string& line)>;
using DefinitionCodeCallback = std::function<void(char code, const std::string& text)>;

// Reports each line of a definition file that holds something besides blanks
// and comments: leading blanks skipped, the comment character outside double
// quotes cuts the line (with the spaces before it), quotes stay in the text.
// The quote state carries over line ends.
void TokenizeDefinitionText(const std::string& fileName, const DefinitionLineCallback& onLine);
void TokenizeDefinitionFile(FILE* file, const DefinitionLineCallback& onLine);
// The same over bytes in memory (NUL bytes are ordinary characters here),
// with the number of the line each report comes from, counted by line feeds.
using DefinitionNumberedLineCallback = std::function<void(const std::string& line, int lineNumber)>;
void TokenizeDefinitionBytes(const char* data, size_t size, const DefinitionNumberedLineCallback& onLine);
// The same lines as (first character, text from the fourth character on).
void TokenizeDefinitionCodes(const std::string& fileName, const DefinitionCodeCallback& onCode);

// Index of `name` among the names `nameAt` gives for 0, 1, 2 ... until it
// gives null; -1 when missing.
int IndexOfName(const std::function<const char*(int)>& nameAt, const char* name);
// Index of `name` in a null-terminated array of names; -1 when missing.
int IndexInList(const char* const* names, const char* name);
