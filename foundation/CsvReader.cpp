/*
 * Reads one CSV field per call, character by character, tracking whether a quote is open.
 */
#include "foundation/CsvReader.h"

int ReadCsvField(FILE* file, std::string& text) {
  std::string field;
  bool inQuotes = false;
  int code = 0;
  for (;;) {
    const int c = file ? std::fgetc(file) : EOF;
    if (c == EOF) {
      code = CSV_END_OF_ROW | CSV_END_OF_FILE;
      break;
    }
    if (!inQuotes) {
      if (c == '\r') continue;
      if (c == '\n') {
        code = CSV_END_OF_ROW;
        break;
      }
      if (c == ',') break;
    }
    if (c == '"') inQuotes = !inQuotes;
    field += static_cast<char>(c);
  }
  // The size test spares a lone quote. A field of just two quotes becomes empty and is not stored.
  if (field.size() > 1 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
  if (!field.empty()) {
    text = field;
    code |= CSV_FIELD_STORED;
  }
  return code;
}
