/*
 * Forwards plain function calls to the application, view layout and "Misc" objects, looking each
 * one up anew at the call so that a null answer simply drops it. Frame requests and idle wishes go
 * to the loop state and need no application object. The passing and the lasting status note share
 * one function-local static.
 */
#include "app/AppServices.h"

#include <chrono>
#include <cstdio>

#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"

namespace AppService {

void DrawFrame() {
  if (CVorlaApp* app = GetVorlaApp()) app->DrawFrame();
}

void RequestFrame(const char* reason) { GetAppLoopState().RequestFrame(reason); }

void WantMoreIdle() { GetAppLoopState().moreIdleWanted = true; }

void RequestIdleFrame() {
  if (CVorlaApp* app = GetVorlaApp()) app->RequestIdleFrame();
  else WantMoreIdle();
}

void RequestRedraw(DWORD mask) { ::RequestRedraw(mask); }

void IdleStep() {
  if (CVorlaApp* app = GetVorlaApp()) app->IdleStep();
}

UINT_PTR SetViewTimer(UINT_PTR id, UINT period) {
  CVorlaApp* app = GetVorlaApp();
  return app ? app->SetViewTimer(id, period) : 0;
}

void KillViewTimer(UINT_PTR id) {
  if (CVorlaApp* app = GetVorlaApp()) app->KillViewTimer(id);
}

namespace {
constexpr std::chrono::seconds kStatusNoteTime{10};
struct SStatusNotes {
  // The passing note and when it goes at the latest.
  std::string passing;
  std::chrono::steady_clock::time_point until;
  // The lasting note.
  std::string lasting;
};
// Built on the first call, so it is ready however early a note is set.
SStatusNotes& Notes() {
  static SStatusNotes notes;
  return notes;
}
}  // namespace

// Nothing fires when the time is up: CurrentStatusNote drops the text when it is next asked after
// the deadline.
void ShowStatusNote(const std::string& text) {
  Notes().passing = text;
  Notes().until = std::chrono::steady_clock::now() + kStatusNoteTime;
  std::fprintf(stderr, "%s\n", text.c_str());
  ::RequestRedraw(kRedrawGui);
  RequestFrame("StatusNote");
}

std::string CurrentStatusNote() {
  SStatusNotes& notes = Notes();
  // A note set at second 0 is already gone for a call at second 10.
  if (!notes.passing.empty() && std::chrono::steady_clock::now() >= notes.until) notes.passing.clear();
  return notes.passing;
}

void ClearStatusNote() {
  if (Notes().passing.empty()) return;
  Notes().passing.clear();
  ::RequestRedraw(kRedrawGui);
}

void ClearNavigatingView() {
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = nullptr;
}

void RebuildSceneTree() {
  if (CMisc* misc = GetMisc()) misc->RebuildSceneTree();
}

bool MiscOption(int option) { return CMisc::Option(option); }

void SetMiscOption(int option, bool on) {
  // The byte alone: no redraw, no extra steps.
  BYTE* options = CMisc::Options();
  // A null table or an index outside 0 to kOptionCount - 1 is ignored.
  if (options && option >= 0 && option < CMisc::kOptionCount) options[option] = on ? 1 : 0;
}

void SetStatusNote(const std::string& text) {
  // The same text again costs no redraw.
  if (Notes().lasting == text) return;
  Notes().lasting = text;
  RequestRedraw(7);
}

const std::string& StatusNote() { return Notes().lasting; }

}  // namespace AppService
