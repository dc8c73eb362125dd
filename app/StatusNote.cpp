/*
 * Keeps one note and the time it was posted in a single shared state; posting overwrites both and
 * asks for a redraw, while reading first drops a note that has outlived its time.
 */
#include "app/StatusNote.h"

#include <chrono>
#include <cstdio>

#include "app/AppServices.h"

namespace AppService {

namespace {
struct StatusNoteState {
  std::string text;
  std::chrono::steady_clock::time_point posted;
};
StatusNoteState& Note() {
  static StatusNoteState note;
  return note;
}
}  // namespace

void PostStatusNote(const std::string& text) {
  Note() = {text, std::chrono::steady_clock::now()};
  std::fprintf(stderr, "%s\n", text.c_str());
  RequestRedraw(7);
  RequestFrame("StatusNote");
}

std::string StatusNote() {
  StatusNoteState& note = Note();
  // Expiry is tested only when the note is read.
  if (!note.text.empty() && std::chrono::steady_clock::now() - note.posted > std::chrono::seconds(kStatusNoteSeconds))
    note.text.clear();
  return note.text;
}

void ClearStatusNote() { Note().text.clear(); }

}  // namespace AppService
