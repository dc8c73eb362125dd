// Field reader of the comma-separated tables ("AppCmds.csv", "Tools.csv").
// Double quotes group commas and line breaks; the outer quotes of a field go,
// doubled quotes inside stay as they are; carriage returns outside quotes are
// dropped.
#pragma once
#include <cstdio>
#include <string>

// Result bits of ReadCsvField.
enum : int {
  CSV_FIELD_STORED = 1,  // the field was not empty and went into the out text
  CSV_END_OF_ROW = 2,    // a line feed (or the end of the input) ended it
  CSV_END_OF_FILE = 4,   // the input ended (a read error counts as the end)
};

// Reads the next field. The out text changes only when the field is not
// empty. So 0 means a comma ended an empty field, 2 a line feed and 6 the
// end of the input; bit 0 is added when text was stored.
int ReadCsvField(FILE* file, std::string& text);
