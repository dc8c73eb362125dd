/*
 * Installs three small text files under the user's data folder, so that the desktop knows the
 * model type, opens it with the program and draws its thumbnails. RegisterModelFileType drives the
 * work: it builds each text, writes it only where it differs and stops at the first failure. A
 * changed MIME package, or a database that lacks the type, then leads to a run of
 * update-mime-database. The three texts take the type name from kModelMimeType, which ties them
 * together.
 */
#include "platform/shell/ShellRegistration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

const char* const kModelMimeType = "application/x-vorla3d-model";

namespace fs = std::filesystem;

namespace {

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes through a temporary file renamed over the old one; nothing is
// written when the text is already there.
bool WriteIfChanged(const fs::path& path, const std::string& text, bool& changed, std::string* error) {
  changed = false;
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && ReadWholeFile(path) == text) return true;
  // A failure here is not reported by itself: opening the temporary file then fails and supplies
  // the error.
  fs::create_directories(path.parent_path(), ec);
  // The temporary file sits beside its target, because a rename replaces a file in one step only
  // within one file system.
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the buffer, so a full disk shows in the stream state while
    // the old file is still in place.
    out.close();
    if (!out) {
      if (error) *error = "cannot write " + temporary.string();
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    if (error) *error = "cannot write " + path.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  changed = true;
  return true;
}

// True when the MIME database under `mimeFolder` already knows our type.
bool DatabaseKnowsModelType(const fs::path& mimeFolder) {
  // A missing file yields no lines and so counts as a database without the type.
  std::ifstream types(mimeFolder / "types");
  std::string line;
  while (std::getline(types, line))
    if (line == kModelMimeType) return true;
  return false;
}

}  // namespace

std::string UserDataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, as the XDG rules ask, and HOME is used instead.
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/.local/share";
}

std::string ModelMimePackageText() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kModelMimeType +
         "\">\n"
         "    <comment>Quorvane Vorla 3D Model</comment>\n"
         "    <glob pattern=\"*.vrl\"/>\n"
         "    <magic priority=\"60\">\n"
         "      <match type=\"string\" offset=\"0\" value=\"Vorl\"/>\n"
         "    </magic>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// The two passes must keep this order, since a reader undoes the string escapes first and the
// quoting second. For a$b the first pass gives "a\$b" and the second "a\\$b"; a single backslash
// ends up as four, and 50% becomes "50%%".
std::string QuoteDesktopExecArgument(const std::string& argument) {
  // Quoting first: inside double quotes '"', '`', '$' and '\' take a backslash;
  // '%' is doubled so it is no field code.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Then the escapes of every string value of the file.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

// The %f stays outside the quoted path, since a field code is not expanded inside quotes; the
// launcher puts the file to open there.
std::string ModelDesktopEntryText(const std::string& programPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vorla 3D\n"
         "Comment=Model, sculpt, paint and render in 3D\n"
         "Exec=" +
         QuoteDesktopExecArgument(programPath) +
         " %f\n"
         "MimeType=" +
         kModelMimeType +
         ";\n"
         "Terminal=false\n"
         "Categories=Graphics;3DGraphics;\n";
}

std::string ModelThumbnailerText() {
  return std::string(
             "[Thumbnailer Entry]\n"
             "TryExec=vorla-thumbnailer\n"
             "Exec=vorla-thumbnailer -s %s %i %o\n"
             "MimeType=") +
         kModelMimeType + ";\n";
}

int RunProgramAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers refer to the strings in `argv`, which outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Its output is not ours to show.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait with EINTR; waiting again still collects the child, which
  // would otherwise stay a zombie.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RegisterModelFileType(const std::string& dataHome, const std::string& programPath, std::string* error) {
  if (dataHome.empty()) {
    if (error) *error = "no data folder to register the model file type in";
    return false;
  }
  const fs::path root(dataHome);
  // Only the package feeds the MIME database, so `changed` for the other two files is not looked
  // at.
  bool packageChanged = false, changed = false;
  if (!WriteIfChanged(root / "mime" / "packages" / "vorla3d.xml", ModelMimePackageText(), packageChanged, error))
    return false;
  if (!WriteIfChanged(root / "applications" / "vorla3d.desktop", ModelDesktopEntryText(programPath), changed, error))
    return false;
  if (!WriteIfChanged(root / "thumbnailers" / "vorla.thumbnailer", ModelThumbnailerText(), changed, error))
    return false;
  // The second test covers an earlier run that wrote the package but could not update the
  // database: the text is then unchanged, yet the type is still unknown.
  if (packageChanged || !DatabaseKnowsModelType(root / "mime")) {
    const std::string mimeFolder = (root / "mime").string();
    if (RunProgramAndWait({"update-mime-database", mimeFolder}) != 0) {
      if (error) *error = "update-mime-database " + mimeFolder + " failed";
      return false;
    }
  }
  return true;
}
