/*
 * Answers a request for a file path from a queue of prepared answers, by cancelling when no one
 * can be asked, or by showing the GTK chooser, tried in that order. The filter text is parsed into
 * GTK filters, each carrying the extension of its first pattern, which then completes or replaces
 * the extension of a name being saved. The chosen path stays in m_path for the getters, and a
 * cancelled dialog leaves the earlier path there. The queue is shared by all dialogs and has no
 * lock.
 */
#include "platform/mfc/CFileDialog.h"

#include <gtk/gtk.h>

#include "platform/win32/FilePath.h"
#include "platform/win32/GtkModal.h"
#include "platform/win32/GtkStart.h"
#include "platform/win32/MessageBox.h"

#include <cctype>
#include <cstdio>
#include <deque>

namespace {

// A static inside the function is built on first use, so answers can be queued even while other
// globals are still being constructed.
std::deque<std::string>& Answers() {
  static std::deque<std::string> answers;
  return answers;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Index of the first character after the last slash of either kind: 7 for "models/a.obj", 0
// without a slash, and the full length when the path ends in one, so substr gives an empty name.
size_t NameStart(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

// The question asked before a save replaces the file at `path`.
std::string OverwriteQuestion(const std::string& path) {
  return path.substr(NameStart(path)) + " already exists.\nDo you want to replace it?";
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, void* parent)
    : m_bOpenFileDialog(openFileDialog),
      m_flags(flags),
      m_defaultExt(defaultExt ? defaultExt : ""),
      m_initialName(fileName ? fileName : ""),
      m_filter(filter ? filter : "") {}

void CFileDialog::QueueAnswer(const std::string& path) { Answers().push_back(path); }

void CFileDialog::ClearQueuedAnswers() { Answers().clear(); }

// "Scene |*.vrl; *.obj|All|*.*||" gives "Scene" with two patterns and "All" with one. A last name
// without a pattern list is dropped.
std::vector<CFileDialog::Filter> CFileDialog::ParseFilter(const char* filter) {
  std::vector<Filter> filters;
  if (!filter) return filters;
  std::vector<std::string> pieces;
  std::string piece;
  for (const char* p = filter; *p; ++p) {
    if (*p == '|') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += *p;
    }
  }
  // Text that lacks the closing bar still yields its last piece.
  if (!piece.empty()) pieces.push_back(piece);
  // Pairs of name and pattern list; an empty name ends the list ("||").
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i].empty()) break;
    Filter f;
    f.name = Trim(pieces[i]);
    std::string pattern;
    // The added semicolon ends the last pattern, so it is stored by the same branch as the others.
    for (char c : pieces[i + 1] + ";") {
      if (c == ';') {
        pattern = Trim(pattern);
        if (!pattern.empty()) f.patterns.push_back(pattern);
        pattern.clear();
      } else {
        pattern += c;
      }
    }
    filters.push_back(f);
  }
  return filters;
}

// Looks for a dot in the name alone: with "vrl", "dir.v2/scene" becomes "dir.v2/scene.vrl", while
// "scene.old" is left as it is.
std::string CFileDialog::WithDefaultExt(const std::string& path, const std::string& ext) {
  if (ext.empty() || path.empty()) return path;
  const std::string name = path.substr(NameStart(path));
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + ext;
}

CString CFileDialog::GetFileName() const { return CString(m_path.substr(NameStart(m_path))); }

// Takes what follows the last dot of the name, so "a.tar.gz" gives "gz" and a dot in a folder name
// is ignored.
CString CFileDialog::GetFileExt() const {
  const std::string name = m_path.substr(NameStart(m_path));
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}

INT_PTR CFileDialog::DoModal() {
  // Counted before the queue is looked at, so questions answered from it count too.
  CountQuestionAsked();
  if (!Answers().empty()) {
    // A queued path gets the default extension but no overwrite question, even in a save dialog.
    m_path = WithDefaultExt(Answers().front(), m_defaultExt);
    Answers().pop_front();
    return IDOK;
  }
  if (IsNonInteractive()) {
    std::fprintf(stderr, "%s dialog: no answer given, cancelled\n", m_bOpenFileDialog ? "Open" : "Save");
    return IDCANCEL;
  }
  return RunGtk() ? IDOK : IDCANCEL;
}

// Turns each letter into a set of both cases: "*.vrl" becomes "*.[vV][rR][lL]". Digits and
// punctuation are copied.
std::string CFileDialog::CaseFreePattern(const std::string& pattern) {
  // "*.*" is every file on Windows, names without a dot too.
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    // isalpha is undefined for negative values, which a plain char can hold for bytes above 127.
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// Takes everything after "*.", so "*.tar.gz" gives "tar.gz". "*.*" and "*.ob?" name no single
// extension and give an empty string.
std::string CFileDialog::PatternExtension(const std::string& pattern) {
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return std::string();
  const std::string ext = pattern.substr(2);
  return ext.find_first_of("*?[") == std::string::npos ? ext : std::string();
}

std::string CFileDialog::WithExtension(const std::string& name, const std::string& ext) {
  if (ext.empty() || name.empty()) return name;
  const size_t start = NameStart(name);
  const size_t dot = name.rfind('.');
  // A dot before the name belongs to a folder and is kept: "v1.2/scene" with "obj" becomes
  // "v1.2/scene.obj", and "scene.vrl" becomes "scene.obj".
  const std::string stem = dot == std::string::npos || dot < start ? name : name.substr(0, dot);
  return stem + "." + ext;
}

namespace {

constexpr const char* kExtensionKey = "vorla-extension";

std::string ExtensionOf(GtkFileFilter* filter) {
  const char* ext = filter ? static_cast<const char*>(g_object_get_data(G_OBJECT(filter), kExtensionKey)) : nullptr;
  return ext ? ext : "";
}

// A save dialog's proposed name follows the chosen type.
void OnFilterChanged(GObject* object, GParamSpec*, gpointer) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
  const std::string ext = ExtensionOf(gtk_file_chooser_get_filter(chooser));
  // A type such as "*.*" carries no extension, so the typed name stays as it is.
  if (ext.empty()) return;
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  if (name && *name) {
    const std::string renamed = CFileDialog::WithExtension(name, ext);
    gtk_file_chooser_set_current_name(chooser, renamed.c_str());
  }
  g_free(name);
}

}  // namespace

bool CFileDialog::RunGtk() {
  // If GTK cannot start, DoModal reports this as a cancel.
  if (!GtkInitKeepingLocale()) return false;
  const bool open = m_bOpenFileDialog != FALSE;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      open ? "Open" : "Save As", nullptr, open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE,
      "_Cancel", GTK_RESPONSE_CANCEL, open ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);

  // Names match in any case, as they do on Windows: "scene.VRL" is a "*.vrl".
  for (const Filter& f : ParseFilter(m_filter.c_str())) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& pattern : f.patterns) gtk_file_filter_add_pattern(filter, CaseFreePattern(pattern).c_str());
    const std::string ext = f.patterns.empty() ? std::string() : PatternExtension(f.patterns[0]);
    // The filter owns this copy and frees it with g_free when it is destroyed, since ext ends with
    // this round of the loop.
    if (!ext.empty()) g_object_set_data_full(G_OBJECT(filter), kExtensionKey, g_strdup(ext.c_str()), g_free);
    gtk_file_chooser_add_filter(chooser, filter);
  }

  // The dialog always opens on a folder (never on the recent files): the
  // folder of the proposed name, else the current folder.
  std::string initial = m_initialName;
  for (char& c : initial)
    if (c == '\\') c = '/';
  const size_t start = NameStart(initial);
  const std::string name = initial.substr(start);
  std::string folder = start > 0 ? NativePath(initial.substr(0, start)) : std::string(".");
  gchar* absolute = g_canonicalize_filename(folder.c_str(), nullptr);
  // A folder that does not exist is replaced by the current one, while the proposed name is kept.
  if (!g_file_test(absolute, G_FILE_TEST_IS_DIR)) {
    g_free(absolute);
    absolute = g_get_current_dir();
  }
  gtk_file_chooser_set_current_folder(chooser, absolute);
  const std::string existing = name.empty() ? std::string() : NativePath(std::string(absolute) + "/" + name);
  g_free(absolute);
  if (!name.empty()) {
    // An existing file is selected in the chooser; a name that does not exist yet can only be
    // proposed, and only when saving.
    if (g_file_test(existing.c_str(), G_FILE_TEST_IS_REGULAR)) gtk_file_chooser_set_filename(chooser, existing.c_str());
    if (!open) gtk_file_chooser_set_current_name(chooser, existing.substr(NameStart(existing)).c_str());
  }
  // Connected after the filters and the name are set, so the setup itself cannot change the
  // proposed name's extension.
  if (!open) g_signal_connect(chooser, "notify::filter", G_CALLBACK(OnFilterChanged), nullptr);

  // The loop stores each candidate in m_path before it is confirmed; this copy puts the old path
  // back if the user gives up.
  const std::string before = m_path;
  bool accepted = false;
  // Runs until a path is accepted or the chooser is cancelled. The overwrite question is for
  // saving with OFN_OVERWRITEPROMPT when the path exists, and its default button is No.
  while (!accepted && RunModalGtkDialog(GTK_DIALOG(dialog), nullptr) == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    if (!chosen) break;
    // A name typed without an extension takes the chosen type's.
    std::string ext = ExtensionOf(gtk_file_chooser_get_filter(chooser));
    if (ext.empty()) ext = m_defaultExt;
    // The question must be asked about the completed name: typing "scene" may mean replacing
    // "scene.vrl".
    m_path = WithDefaultExt(chosen, ext);
    g_free(chosen);
    // The program asks itself, once the chooser is closed: a box of the
    // chooser's own would sit over it unseen. No goes back to the chooser.
    accepted = open || !(m_flags & OFN_OVERWRITEPROMPT) || !g_file_test(m_path.c_str(), G_FILE_TEST_EXISTS) ||
               MessageBox(nullptr, OverwriteQuestion(m_path).c_str(), "Confirm Save As",
                          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
    if (!accepted) {
      // The chooser comes back where it was, with the name it gave.
      gchar* folder = g_path_get_dirname(m_path.c_str());
      gtk_file_chooser_set_current_folder(chooser, folder);
      g_free(folder);
      gtk_file_chooser_set_current_name(chooser, m_path.substr(NameStart(m_path)).c_str());
    }
  }
  if (!accepted) m_path = before;
  // The pending events are then handled, so that GTK can take the window off the screen before the
  // caller carries on.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return accepted;
}
