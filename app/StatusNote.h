// A line for the status strip saying why a command changed nothing. It shows
// in place of the tool's hint until another tool is chosen, a new note comes
// or kStatusNoteSeconds have passed; it is also written to the log.
#pragma once

#include <string>

namespace AppService {
inline constexpr int kStatusNoteSeconds = 10;
void PostStatusNote(const std::string& text);
// The note still showing, or empty.
std::string StatusNote();
void ClearStatusNote();
}  // namespace AppService
