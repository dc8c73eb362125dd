// The comma-separated field reader and the definition-file line reader (with
// the usual "#" and the GUI files' 0xA3 comment character) over the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/CsvReader.h"
#include "foundation/TextFileReader.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("table.csv", data, size);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) abort();

  // Every field but the last ends at a byte of its own, so more fields than
  // bytes would mean the reader stopped moving.
  std::string text;
  size_t fields = 0;
  while (!(ReadCsvField(file, text) & CSV_END_OF_FILE)) {
    if (++fields > size) abort();
  }

  for (char comment : {'#', '\xA3'}) {
    DefinitionCommentChar = comment;
    size_t lines = 0;
    rewind(file);
    TokenizeDefinitionFile(file, [&](const std::string& line) {
      if (line.empty() || line[0] == comment || ++lines > size) abort();
    });
    TokenizeDefinitionCodes(path, [&](char code, const std::string&) {
      if (code == comment || code == ' ' || code == '\t') abort();
    });
  }
  DefinitionCommentChar = '#';
  fclose(file);
  return 0;
}
