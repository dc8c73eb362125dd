#include "platform/mfc/CFileDialog.h"

#include <gtk/gtk.h>

#include "platform/win32/GtkStart.h"

#include <cstdio>
#include <deque>

namespace {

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

size_t NameStart(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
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
  if (!piece.empty()) pieces.push_back(piece);
  // Pairs of name and pattern list; an empty name ends the list ("||").
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i].empty()) break;
    Filter f;
    f.name = Trim(pieces[i]);
    std::string pattern;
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

std::string CFileDialog::WithDefaultExt(const std::string& path, const std::string& ext) {
  if (ext.empty() || path.empty()) return path;
  const std::string name = path.substr(NameStart(path));
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + ext;
}

CString CFileDialog::GetFileName() const { return CString(m_path.substr(NameStart(m_path))); }

CString CFileDialog::GetFileExt() const {
  const std::string name = m_path.substr(NameStart(m_path));
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}

INT_PTR CFileDialog::DoModal() {
  if (!Answers().empty()) {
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

bool CFileDialog::RunGtk() {
  if (!GtkInitKeepingLocale()) return false;
  const bool open = m_bOpenFileDialog != FALSE;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      open ? "Open" : "Save As", nullptr, open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE,
      "_Cancel", GTK_RESPONSE_CANCEL, open ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (!open && (m_flags & OFN_OVERWRITEPROMPT)) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  for (const Filter& f : ParseFilter(m_filter.c_str())) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& pattern : f.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }

  if (!m_initialName.empty()) {
    std::string initial = m_initialName;
    for (char& c : initial)
      if (c == '\\') c = '/';
    const size_t start = NameStart(initial);
    if (start > 0) {
      gchar* folder = g_canonicalize_filename(initial.substr(0, start).c_str(), nullptr);
      gtk_file_chooser_set_current_folder(chooser, folder);
      g_free(folder);
    }
    const std::string name = initial.substr(start);
    if (!open && !name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
  }

  bool accepted = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
      m_path = WithDefaultExt(chosen, m_defaultExt);
      g_free(chosen);
      accepted = true;
    }
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return accepted;
}
