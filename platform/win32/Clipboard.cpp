/*
 * Fetches the clipboard's URI list through GTK and decodes its entries into local file names,
 * added behind those the caller's vector already holds.
 */
#include "platform/win32/Clipboard.h"

#include <gtk/gtk.h>

#include "platform/win32/ToolkitWindows.h"

std::vector<std::string> ParseUriList(const std::string& text) {
  std::vector<std::string> files;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a newline and then runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The result is null for a URI that is not a local file or is malformed; otherwise the string
    // is ours to free.
    if (gchar* name = g_filename_from_uri(line.c_str(), nullptr, nullptr)) {
      files.emplace_back(name);
      g_free(name);
    }
  }
  return files;
}

void ReadClipboardFileList(std::vector<std::string>& files) {
  if (!ToolkitWindowsAvailable()) return;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkSelectionData* data =
      gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("text/uri-list"));
  if (!data) return;
  const gint length = gtk_selection_data_get_length(data);
  const guchar* bytes = gtk_selection_data_get_data(data);
  // GTK reports a failed retrieval as a negative length.
  if (bytes && length > 0) {
    const std::vector<std::string> names =
        ParseUriList(std::string(reinterpret_cast<const char*>(bytes), size_t(length)));
    files.insert(files.end(), names.begin(), names.end());
  }
  gtk_selection_data_free(data);
}
