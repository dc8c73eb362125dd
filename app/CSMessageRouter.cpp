/*
 * Delivers text lines to one current listener and can write the same lines to a script file that
 * is later read back. SetListener chooses the target, then lines go through Send, which records
 * before it dispatches; Execute wraps both for a single "!target:rest" line and puts the previous
 * target back. Replay reads one line per PlaybackStep, handles the control words itself and sends
 * the rest with the block prefix that recording stripped. The replaying flag in the shared replay
 * state keeps replayed lines from being recorded again.
 */
#include "app/CSMessageRouter.h"

#include "panels/ButtonWidgets.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/AppServices.h"
#include "app/CPlayback.h"
#include "app/CSMessageListener.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "gui/CGuiManager.h"
#include "foundation/StringUtil.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"
#include "tools/CSView.h"

namespace {

const char kSetListener[] = "SetListener:";
const char kStart[] = "START:";
const char kEnd[] = "END:";
const char kStartInstant[] = "startInstant";
const char kEndInstant[] = "endInstant";
const char kScriptSpeed[] = "ScriptSpeed:";

const char kScriptFilter[] = "TXT (*.txt) |*.txt|All Files (*.*) |*.*||";
// Recording and playback share this entry, so either dialog starts from the script path last
// chosen in the other.
const int kScriptPathEntry = 10;

CSMessageRouter* g_router = nullptr;

bool BeginsWith(const std::string& s, const char* prefix) {
  // compare clamps the count to the length of s, so a line shorter than the prefix is simply
  // unequal.
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Num(float f) { return FloatToString(f, 6); }

std::string Num(int32_t i) { return std::to_string(i); }

void ReportScriptFailure(const char* what, const std::string& path) {
  const std::string text = std::string(what) + "\n\n" + path;
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// What the argument parsers split lists and point lists on.
bool IsArgumentSeparator(char c) { return c == ',' || c == ':'; }

}  // namespace

SReplayState& GetReplayState() {
  static SReplayState state;
  return state;
}

CSMessageRouter* GetMessageRouter() { return g_router; }

CSMessageRouter::CSMessageRouter() {
  if (!g_router) g_router = this;
}

CSMessageRouter::~CSMessageRouter() {
  ClosePlayback();
  // Destroying a second router leaves the published one reachable.
  if (g_router == this) g_router = nullptr;
}

void CSMessageRouter::AddListener(const std::string& name, CSMessageListener* listener) {
  if (listener) m_listeners.emplace(name, listener);
}

// Raw listener pointers live in the map, the current target, the instant stack and the replay
// state. All four are cleared here, because a listener can be destroyed while an instant message
// is still in progress.
void CSMessageRouter::RemoveListener(CSMessageListener* listener) {
  for (auto it = m_listeners.begin(); it != m_listeners.end();) {
    if (it->second == listener)
      it = m_listeners.erase(it);
    else
      ++it;
  }
  if (m_current == listener) m_current = nullptr;
  // The entries are set to null, not erased: each running Execute pops exactly one entry when it
  // leaves.
  for (CSMessageListener*& saved : m_instantSaved)
    if (saved == listener) saved = nullptr;
  SReplayState& state = GetReplayState();
  if (state.savedListener == listener) state.savedListener = nullptr;
}

CSMessageListener* CSMessageRouter::FindListener(const std::string& name) const {
  const auto it = m_listeners.find(name);
  return it == m_listeners.end() ? nullptr : it->second;
}

// If "Leg" and "Leg_1" are taken, "Leg" yields "Leg_2". An empty base stays empty.
std::string CSMessageRouter::MakeUniqueName(const std::string& base) const {
  if (base.empty()) return std::string();
  if (!FindListener(base)) return base;
  for (int n = 1;; ++n) {
    std::string name = base + "_" + std::to_string(n);
    if (!FindListener(name)) return name;
  }
}

// Takes a registered name, "?View:name" or a "?" word for something selected. The text is
// recorded, not the listener found, so a replay resolves it against the selection of that moment.
// An unknown name or word keeps the current listener, while a known "?" word with nothing behind
// it sets null, and Send then drops lines.
void CSMessageRouter::SetListener(const std::string& target) {
  RecordLine(kSetListener + target);
  if (!target.empty() && target[0] == '?') {
    const std::string word = target.substr(1);
    const size_t colon = word.find(':');
    if (colon == std::string::npos) {
      static const struct {
        const char* word;
        SelectionKind kind;
      } kinds[] = {{"SelectedMulti", SelectionKind::Multi},       {"SelectedObject", SelectionKind::Object},
                   {"SelectedCurve", SelectionKind::Curve},       {"SelectedItem", SelectionKind::Item},
                   {"ScratchCurve", SelectionKind::ScratchCurve}, {"SelectedTexture", SelectionKind::Texture}};
      if (word == "CurView") {
        // The view whose button was pressed; from the main menu (or when
        // that view is no longer shown) the view being navigated, else the
        // first view shown: never a view the person cannot see.
        CViewLayout* layout = GetViewLayout();
        // Only addresses are compared, so a remembered view that is no longer in the layout is not
        // touched; null gives null.
        auto shown = [layout](CSMessageListener* view) -> CSMessageListener* {
          for (int i = 0; view && layout && i < layout->GetActiveCount(); ++i)
            if (static_cast<CSMessageListener*>(layout->GetActiveView(i)) == view) return view;
          return nullptr;
        };
        m_current = LastClickedButtonView();
        if (layout) {
          if (!shown(m_current)) m_current = shown(layout->navigatingView);
          if (!m_current) m_current = layout->GetActiveView(0);
        }
        return;
      }
      for (const auto& k : kinds) {
        if (word == k.word) {
          CScene* scene = GetScene();
          m_current = scene ? scene->ResolveSelectionListener(k.kind) : nullptr;
          return;
        }
      }
      return;
    }
    if (word.compare(0, colon, "View") == 0) {
      CViewLayout* layout = GetViewLayout();
      m_current = layout ? layout->FindViewByName(word.substr(colon + 1)) : nullptr;
    }
    return;
  }
  if (CSMessageListener* listener = FindListener(target)) m_current = listener;
}

// "!Misc:Option:1" sends "Option:1" to "Misc": the split is at the first colon, and later colons
// belong to the line sent. A line without '!' goes to the current listener unchanged.
void CSMessageRouter::Execute(const std::string& line) {
  if (line.empty() || line[0] != '!') {
    Send(line);
    return;
  }
  // The saved listener comes back however the handler leaves.
  m_instantSaved.push_back(m_current);
  // A stack is needed because a handler may call Execute again before this call returns. The
  // destructor also runs when a handler throws.
  struct RestoreSaved {
    CSMessageRouter* router;
    ~RestoreSaved() {
      router->m_current = router->m_instantSaved.back();
      router->m_instantSaved.pop_back();
    }
  } restoreSaved{this};
  const size_t colon = line.find(':');
  std::string target, rest;
  if (colon == std::string::npos) {
    target = line.substr(1);
    rest = line;
  } else {
    target = line.substr(1, colon - 1);
    rest = line.substr(colon + 1);
  }
  // The two markers let a replay restore the target as this call does. The empty line after them
  // is just a separator, which PlaybackStep skips.
  RecordLine(kStartInstant);
  SetListener(target);
  Send(rest);
  RecordLine(kEndInstant);
  RecordLine(std::string());
}

bool CSMessageRouter::Send(const std::string& line) {
  if (!m_current) return false;
  // Recorded before the dispatch, so that lines the handler sends in turn follow this one in the
  // script, in the order a replay needs.
  RecordLine(line);
  // Such a number would end up in the model, its saved file and every
  // export. Names and other texts are the commands' own: only what a
  // command reads as a number is judged.
  try {
    RefuseNonFiniteArguments judged;
    m_current->Dispatch(line);
  } catch (const NonFiniteArgument&) {
    return false;
  }
  return true;
}

// Blocks do not nest: an open block is ended first. The name then becomes the command word of the
// values sent until EndBlock.
void CSMessageRouter::StartBlock(const std::string& name) {
  EndOpenBlock();
  m_blockName = name;
  Send(kStart + name);
}

void CSMessageRouter::EndBlock() {
  // The END line carries the name, so the name is cleared after the send.
  Send(kEnd + m_blockName);
  m_blockName.clear();
}

void CSMessageRouter::EndOpenBlock() {
  if (!m_blockName.empty()) EndBlock();
}

std::string CSMessageRouter::Prefix() const { return m_blockName + ":"; }

void CSMessageRouter::SendText(const std::string& text) { Send(Prefix() + text); }

void CSMessageRouter::SendFloat(float f) { Send(Prefix() + Num(f)); }

void CSMessageRouter::SendIntPair(int32_t a, int32_t b) { Send(Prefix() + Num(a) + "," + Num(b)); }

void CSMessageRouter::SendFloatPair(float x, float y) { Send(Prefix() + Num(x) + "," + Num(y)); }

// Block "Pts" with two points gives "Pts:x1,y1:x2,y2", with ':' between points and ',' inside one.
// Without points the block name is sent alone.
void CSMessageRouter::SendPointList(const std::vector<CVec2>& points) {
  std::string line = m_blockName;
  for (const CVec2& p : points) line += ":" + Num(p.x) + "," + Num(p.y);
  Send(line);
}

void CSMessageRouter::SendVector3(float x, float y, float z) {
  // Without an open block the prefix is a bare ":", which would give a line with an empty command
  // word.
  if (m_blockName.empty()) return;
  Send(Prefix() + Num(x) + "," + Num(y) + "," + Num(z));
}

void CSMessageRouter::SendMatrix(const float m[16]) {
  if (m_blockName.empty()) return;
  std::string line = Prefix();
  for (int i = 0; i < 16; ++i) line += (i ? "," : "") + Num(m[i]);
  Send(line);
}

void CSMessageRouter::RecordLine(const std::string& line) {
  if (m_recordFileName.empty() || GetReplayState().replaying) return;
  std::string text = line;
  const std::string prefix = Prefix();
  // Inside block "Move" the line "Move:1,2" is written as "1,2"; replay puts the prefix back from
  // the START line. Lines that do not begin with the prefix are written whole.
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  text += '\n';
  // The file is opened and closed for each line, so what was recorded so far is on disk if the
  // program ends abruptly. A failing fclose counts as a failed write, since buffered data may be
  // written only then.
  FILE* f = NativeFOpen(m_recordFileName, "ab");
  bool written = false;
  if (f) {
    written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    written = (std::fclose(f) == 0) && written;
  }
  if (!written) {
    // Report once and stop, rather than losing every later line silently.
    const std::string path = m_recordFileName;
    // Cleared before the message box, whose message loop can let further lines arrive while it is
    // open.
    m_recordFileName.clear();
    ReportScriptFailure("Unable to write the script file. Recording has stopped.", path);
  }
}

void CSMessageRouter::StartRecording() {
  CFileDialog dialog(FALSE, "txt", CRecentPaths::GetPath(kScriptPathEntry).c_str(),
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kScriptFilter);
  if (dialog.DoModal() != IDOK) return;
  const std::string path = dialog.GetPathName().str();
  CRecentPaths::SetPath(kScriptPathEntry, path);
  // Opening with "wb" empties an existing file; RecordLine then appends. Cancelling the dialog
  // above leaves a running recording as it was, but a failure here ends it.
  FILE* f = NativeFOpen(path, "wb");
  if (!f || std::fclose(f) != 0) {
    m_recordFileName.clear();
    ReportScriptFailure("Unable to create the script file.", path);
    return;
  }
  m_recordFileName = path;
  // The options that steer later lines are written first, each as an
  // instant line to the "Misc" listener, so that a replay starts from them.
  for (const std::string& line : CMisc::OptionSettingLines()) {
    RecordLine(kStartInstant);
    RecordLine(kSetListener + std::string("Misc"));
    RecordLine(line);
    RecordLine(kEndInstant);
    RecordLine(std::string());
  }
}

void CSMessageRouter::ChoosePlaybackFile() {
  CFileDialog dialog(TRUE, "txt", CRecentPaths::GetPath(kScriptPathEntry).c_str(),
                     OFN_HIDEREADONLY, kScriptFilter);
  if (dialog.DoModal() != IDOK) return;
  const std::string path = dialog.GetPathName().str();
  CRecentPaths::SetPath(kScriptPathEntry, path);
  StartPlayback(path);
}

void CSMessageRouter::ClosePlayback() {
  if (m_playback) std::fclose(m_playback);
  m_playback = nullptr;
}

bool CSMessageRouter::StartPlayback(const std::string& path) {
  ClosePlayback();
  SReplayState& state = GetReplayState();
  m_playback = NativeFOpen(path, "rb");
  if (!m_playback) {
    state.replaying = false;
    GetPlayback().Show(false);
    ReportScriptFailure("Unable to open the script file.", path);
    return false;
  }
  state.lineCounter = 0;
  state.replaying = true;
  GetPlayback().Show(true);
  return true;
}

// Needs an open m_playback. False means the end was reached before any character, so a last line
// without '\n' is still delivered and an empty line counts as a line. An overlong line is read to
// its end, with the excess dropped, so that its tail is not taken for a new line.
bool CSMessageRouter::ReadScriptLine(std::string& line) {
  line.clear();
  int c = std::getc(m_playback);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < kMaxScriptLine) line += static_cast<char>(c);
    c = std::getc(m_playback);
  }
  return true;
}

// True means a line was consumed, even a blank one or one starting with '/'. A pause returns false
// with the script kept open, so the next call goes on at the same place; the end of the file
// closes it and leaves replay mode.
bool CSMessageRouter::PlaybackStep() {
  if (GetPlayback().paused) return false;
  SReplayState& state = GetReplayState();
  std::string line;
  if (m_playback && ReadScriptLine(line)) {
    ++state.lineCounter;
    if (!line.empty() && line[0] != '/') ExecuteScriptLine(line);
    return true;
  }
  ClosePlayback();
  state.replaying = false;
  GetPlayback().Show(false);
  return false;
}

// Control words are matched first and take their text as it stands, so names after "SetListener:"
// or "START:" keep their blanks. Blanks are stripped from data lines alone, and just those lines
// count towards the redraw pacing.
void CSMessageRouter::ExecuteScriptLine(const std::string& rawLine) {
  std::string line;
  line.reserve(rawLine.size());
  for (char c : rawLine)
    if (c != '\r' && c != '\n') line += c;
  if (line.empty()) return;
  SReplayState& state = GetReplayState();
  if (BeginsWith(line, kSetListener)) {
    SetListener(line.substr(std::strlen(kSetListener)));
  } else if (BeginsWith(line, kScriptSpeed)) {
    state.scriptSpeed = ParseInt(line.substr(std::strlen(kScriptSpeed)));
  } else if (BeginsWith(line, kStart)) {
    // After "START:Move" a script line "1,2" is sent as "Move:1,2", until an END line clears the
    // prefix.
    state.blockPrefix = line.substr(std::strlen(kStart)) + ":";
    Send(line);
  } else if (BeginsWith(line, kEnd)) {
    state.blockPrefix.clear();
    Send(line);
  } else if (BeginsWith(line, kStartInstant)) {
    state.instantPending = true;
    state.savedListener = m_current;
  } else if (BeginsWith(line, kEndInstant)) {
    if (state.instantPending) {
      state.instantPending = false;
      m_current = state.savedListener;
    }
  } else {
    const std::string data = StripScriptBlanks(line, !state.blockPrefix.empty());
    if (data.empty()) return;
    // Send returns false both without a listener and for a refused number. The listener is noted
    // beforehand, as the handler may change m_current, so that the box appears for a refused
    // number alone.
    CSMessageListener* listener = m_current;
    if (!Send(state.blockPrefix + data) && listener) {
      const std::string text = "Line " + std::to_string(state.lineCounter) +
                               " of the script was not run: it holds a number that is not finite.\n\n" + line;
      AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    ThrottlePlaybackRedraw();
  }
}

// With scriptSpeed 3 and speed 1 the threshold is 4 and each line adds 1, so a frame is drawn
// every fourth line; at speed 2 each line adds 0.5 and it takes eight. The lower bound on speed
// avoids dividing by zero.
void CSMessageRouter::ThrottlePlaybackRedraw() {
  SReplayState& state = GetReplayState();
  if (state.redrawAccumulator >= static_cast<float>(state.scriptSpeed) + 1.0f) {
    state.redrawAccumulator = 0.0f;
    AppService::ClearNavigatingView();
    AppService::RequestRedraw(7);
    AppService::DrawFrame();
  }
  const float speed = GetPlayback().speed;
  state.redrawAccumulator += 1.0f / (speed > 1e-9f ? speed : 1e-9f);
}

// "Set Name: Leg 2 , 3 " becomes "SetName: Leg 2,3". Inside a block the command word comes from
// the prefix, so the whole line is treated as argument. Without a colon and outside a block the
// line is all command and loses every blank.
std::string StripScriptBlanks(const std::string& line, bool wholeLineIsArgument) {
  size_t argStart = 0;
  if (!wholeLineIsArgument) {
    const size_t colon = line.find(':');
    argStart = colon == std::string::npos ? line.size() : colon + 1;
  }
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < argStart; ++i)
    if (line[i] != ' ') out += line[i];
  const size_t n = line.size();
  size_t i = argStart;
  while (i < n) {
    if (line[i] != ' ') {
      out += line[i++];
      continue;
    }
    size_t end = i;
    while (end < n && line[end] == ' ') ++end;
    // The colon that ends the command word is not an argument separator: a
    // name may begin with a blank.
    const bool atLineStart = i == 0;
    const bool atLineEnd = end == n;
    const bool afterSeparator = i > argStart && IsArgumentSeparator(line[i - 1]);
    const bool beforeSeparator = end < n && IsArgumentSeparator(line[end]);
    if (!atLineStart && !atLineEnd && !afterSeparator && !beforeSeparator) out.append(line, i, end - i);
    i = end;
  }
  return out;
}
