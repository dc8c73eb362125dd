// Registration of the model file type with the desktop: the files written
// under the data folder, the quoting of the program path (checked by GIO
// launching it), and the MIME database update run without a shell.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/shell/ShellFolders.h"
#include "platform/shell/ShellRegistration.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up in the tests
// as a failed find or comparison, not as an exception.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // A null value unsets the variable for the scope, which differs from setting it to an empty
  // string.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // The old value is copied before the change below, because the pointer from getenv may stop
    // being valid once the variable is set again. m_had keeps a variable that was set but empty
    // apart from one that was unset.
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

// Each test works in a fresh temporary folder that is removed with all its contents afterwards, so
// no registration reaches the user's own data folder or another test.
class ShellRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorla-shell-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer. root is
    // assigned only once the folder exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(ShellRegistrationTest, WritesTheThreeEntriesAndUpdatesTheMimeDatabase) {
  const fs::path data = root / "share";
  std::string error;
  ASSERT_TRUE(RegisterModelFileType(data.string(), "/opt/vorla/vorla", &error)) << error;

  const std::string package = Read(data / "mime/packages/vorla3d.xml");
  EXPECT_NE(package.find("<mime-type type=\"application/x-vorla3d-model\">"), std::string::npos);
  EXPECT_NE(package.find("<glob pattern=\"*.vrl\"/>"), std::string::npos);
  EXPECT_NE(package.find("<match type=\"string\" offset=\"0\" value=\"Vorl\"/>"), std::string::npos);

  const std::string desktop = Read(data / "applications/vorla3d.desktop");
  // The newlines on both sides make this match a whole line, so anything added before or after the
  // command would fail.
  EXPECT_NE(desktop.find("\nExec=\"/opt/vorla/vorla\" %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nMimeType=application/x-vorla3d-model;\n"), std::string::npos);

  EXPECT_EQ(Read(data / "thumbnailers/vorla.thumbnailer"),
            "[Thumbnailer Entry]\nTryExec=vorla-thumbnailer\nExec=vorla-thumbnailer -s %s %i %o\n"
            "MimeType=application/x-vorla3d-model;\n");

  // update-mime-database compiled the package into the database.
  const std::string globs = Read(data / "mime/globs2");
  // Each line of globs2 starts with a weight, which the searched text leaves out.
  EXPECT_NE(globs.find("application/x-vorla3d-model:*.vrl"), std::string::npos) << globs;
  EXPECT_NE(Read(data / "mime/magic").find("Vorl"), std::string::npos);
}

TEST_F(ShellRegistrationTest, UnchangedEntriesAreLeftAlone) {
  const fs::path data = root / "share";
  ASSERT_TRUE(RegisterModelFileType(data.string(), "/opt/vorla/vorla", nullptr));
  const auto packageTime = fs::last_write_time(data / "mime/packages/vorla3d.xml");
  // update-mime-database generates this file, so its time tells whether the tool ran again.
  const auto databaseTime = fs::last_write_time(data / "mime/types");
  const auto desktopTime = fs::last_write_time(data / "applications/vorla3d.desktop");
  // Without a pause, a rewrite could get the same timestamp as the first write and pass as
  // untouched.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  ASSERT_TRUE(RegisterModelFileType(data.string(), "/opt/vorla/vorla", nullptr));
  EXPECT_EQ(fs::last_write_time(data / "mime/packages/vorla3d.xml"), packageTime);
  EXPECT_EQ(fs::last_write_time(data / "mime/types"), databaseTime);
  EXPECT_EQ(fs::last_write_time(data / "applications/vorla3d.desktop"), desktopTime);

  // A moved program rewrites only its entry.
  ASSERT_TRUE(RegisterModelFileType(data.string(), "/home/me/vorla/vorla", nullptr));
  EXPECT_NE(Read(data / "applications/vorla3d.desktop").find("Exec=\"/home/me/vorla/vorla\" %f"), std::string::npos);
  EXPECT_EQ(fs::last_write_time(data / "mime/types"), databaseTime);
}

TEST_F(ShellRegistrationTest, FailuresAreReported) {
  std::string error;
  // An empty data folder is what UserDataHome gives when neither of its variables is set.
  EXPECT_FALSE(RegisterModelFileType("", "/opt/vorla/vorla", &error));
  EXPECT_FALSE(error.empty());

  // A file where a folder belongs.
  std::ofstream(root / "blocked").close();
  error.clear();
  EXPECT_FALSE(RegisterModelFileType((root / "blocked").string(), "/opt/vorla/vorla", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

  // No update-mime-database to be found.
  {
    // This folder is never created, so the search through PATH finds nothing. The closing brace
    // restores PATH, which the successful retry below depends on.
    ScopedEnv path("PATH", (root / "empty").c_str());
    error.clear();
    EXPECT_FALSE(RegisterModelFileType((root / "share").string(), "/opt/vorla/vorla", &error));
    EXPECT_NE(error.find("update-mime-database"), std::string::npos) << error;
  }
  // The next start finishes the job.
  EXPECT_TRUE(RegisterModelFileType((root / "share").string(), "/opt/vorla/vorla", &error)) << error;
  // The type can be listed here only if the retry really built the database, even though the
  // failed attempt may already have written its package.
  EXPECT_NE(Read(root / "share/mime/types").find("application/x-vorla3d-model"), std::string::npos);
}

// The program path reaches the program unchanged, however odd its folder:
// GIO reads the desktop entry and starts the program with a file.
TEST_F(ShellRegistrationTest, ProgramPathSurvivesTheDesktopEntry) {
  // Each name holds a character that is special to the shell, to Exec quoting or to the line
  // format of the entry, with one plain name for comparison.
  const char* folders[] = {"plain", "with space", "quote\"d", "dollar$HOME", "back`tick`", "back\\slash",
                           "semi;colon&amp", "tab\there", "new\nline", "it's"};
  for (const char* name : folders) {
    SCOPED_TRACE(name);
    const fs::path folder = root / name;
    fs::create_directories(folder);
    const fs::path program = folder / "vorla";
    const fs::path result = root / "launched.txt";
    // A result left by the previous folder would end the wait below at once.
    fs::remove(result);
    {
      // The inner block closes the script before it is launched; Linux refuses to execute a file
      // that is still open for writing.
      std::ofstream script(program);
      script << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$1\" > '" << result.string() << "'\n";
    }
    // The script has to be executable before GIO loads the entry, which can be turned down when
    // its program is not found.
    fs::permissions(program, fs::perms::owner_all);
    const fs::path entry = root / "vorla3d.desktop";
    // The temporary stream is closed at the end of this statement, so the entry is complete on
    // disk when GIO reads it.
    std::ofstream(entry) << ModelDesktopEntryText(program.string());

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << Read(entry);
    GFile* model = g_file_new_for_path((root / "my model.vrl").c_str());
    // A one-node list on the stack is enough for the call and needs no freeing. The model file
    // itself is never created, as only its path is passed on.
    GList files{model, nullptr, nullptr};
    GError* launchError = nullptr;
    const gboolean launched = g_app_info_launch(G_APP_INFO(info), &files, nullptr, &launchError);
    EXPECT_TRUE(launched) << (launchError ? launchError->message : "");
    if (launchError) g_error_free(launchError);
    g_object_unref(model);
    g_object_unref(info);
    // Launching does not wait for the program, so the result is polled for up to 500 × 10 ms, or 5
    // s.
    for (int i = 0; i < 500 && !fs::exists(result); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file before printf fills it, so its existence alone does not mean the
    // text is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Read(result), program.string() + "|" + (root / "my model.vrl").string());
  }
}

// The escapes as the desktop entry format lays them down: quoting first,
// then the string escapes of the file. ('%' is also checked here: GIO
// refuses a program path holding one before it expands "%%".)
TEST(DesktopExecQuoteTest, FollowsTheDesktopEntryRules) {
  // A backslash shows both stages: quoting makes it two, then the string escape doubles each,
  // giving four. A quote becomes \" and then \\", while a newline passes through quoting and turns
  // into \n only in the second stage.
  struct Case {
    const char* path;
    const char* value;
  } cases[] = {
      {"/opt/vorla/vorla", "\"/opt/vorla/vorla\""},
      {"/a b/vorla", "\"/a b/vorla\""},
      {"/50%/vorla %f", "\"/50%%/vorla %%f\""},
      {"/q\"/vorla", "\"/q\\\\\"/vorla\""},
      {"/d$/vorla", "\"/d\\\\$/vorla\""},
      {"/b\\/vorla", "\"/b\\\\\\\\/vorla\""},
      {"/n\n/vorla", "\"/n\\n/vorla\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteDesktopExecArgument(c.path), c.value) << c.path;
}

TEST(RunProgramTest, RunsWithExactlyItsArgumentsAndGivesTheExitStatus) {
  struct Case {
    // The first element is the program, looked up through PATH. After sh -c and its script, the
    // next word becomes $0, so the text under test arrives as $1.
    std::vector<std::string> argv;
    int status;
  } cases[] = {
      {{"true"}, 0},
      {{"false"}, 1},
      {{"sh", "-c", "exit 7"}, 7},
      // No shell between: the argument arrives as one word, unexpanded.
      {{"sh", "-c", "test \"$1\" = 'a; b $HOME'", "sh", "a; b $HOME"}, 0},
      {{"no-such-program-for-vorla"}, -1},
      {{}, -1},
      {{"sh", "-c", "kill -9 $$"}, -1},
  };
  // An exit status comes back as it is, such as 7; -1 stands for having none, whether the program
  // was not found, the list was empty or a signal killed it.
  for (const Case& c : cases) EXPECT_EQ(RunProgramAndWait(c.argv), c.status) << ::testing::PrintToString(c.argv);
}

TEST(UserDataHomeTest, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* dataHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/data/home", "/home/u", "/data/home"},
      {"relative/path", "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {nullptr, nullptr, ""},
  };
  // A relative or empty XDG_DATA_HOME counts as unset, and with HOME unset too the answer is
  // empty.
  for (const Case& c : cases) {
    // Both variables are restored at the end of each pass, so no case sees the values of the one
    // before.
    ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(UserDataHome(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
  }
}

}  // namespace
