// What the on-screen tests share: the real program started with a scratch
// home and queued file-dialog answers, outside commands (xdotool, assimp),
// waiting on conditions, its main window and its other windows on the
// display, and a reader of the model file's chunks.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/SpawnVorla.h"

extern "C" char** environ;

namespace onscreen {

using namespace e2e;

// Runs a command to its end; its standard output, or "" on failure.
inline std::string Command(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// The real program with a scratch home. On the X display (headless = false)
// or on the offscreen driver (headless = true, as a replay runs in CI).
class Program : public VorlaProcess {
 public:
  bool Start(const fs::path& home, const std::vector<std::string>& args, const std::vector<std::string>& answers,
             bool headless = false) {
    fs::create_directories(home / "Documents");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "SDL_VIDEODRIVER" || name == "VORLA_DIALOG_ANSWERS" ||
          name == "VORLA_NONINTERACTIVE")
        continue;
      env.push_back(entry);
    }
    for (const std::string& entry : HomeEnvironment(home)) env.push_back(entry);
    // No dialog waits for a person: file dialogs take the queued answers.
    // An interactive run shows every box and dialog on the display.
    if (!interactive) env.push_back("VORLA_NONINTERACTIVE=1");
    // GTK's dialogs keep their settings in memory, not in a session bus.
    env.push_back("GSETTINGS_BACKEND=memory");
    if (headless) env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back(DialogAnswers(answers));
    return Spawn(home, args, env);
  }

  // Set before Start: the program asks its questions on the display.
  bool interactive = false;
};

// An empty folder to be the program's home, named after the test.
inline fs::path ScratchHome(const std::string& name) {
  const fs::path home = fs::temp_directory_path() / ("vorla-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  return home;
}

// The text in the file, which is made anew; the file's path.
inline fs::path WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
  return file;
}

// A script that leaves one item in the scene, so that there is work to lose.
constexpr const char* kOneItem =
    "SetListener:?ScratchCurve\nDrawing:Prepare\nAddPoint:0,0,0\nAddPoint:1,1,0\nDrawing:CleanUp\n"
    "SetListener:Misc\nCreate:Sketch\n";

inline uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// One top-level chunk of a model file: its id and its whole bytes.
struct Chunk {
  uint32_t id = 0;
  std::string bytes;
};

// The root's children in order; empty when the file is not a whole model
// file (wrong tag, a size that runs past the end, or bytes left over).
inline std::vector<Chunk> ModelChunks(const std::string& b) {
  std::vector<Chunk> out;
  if (b.size() < 16 || b.compare(0, 4, "Vorl") != 0 || U32(b, 8) != b.size() || U32(b, 12) > b.size()) return {};
  size_t at = U32(b, 12);
  while (at + 16 <= b.size()) {
    const uint32_t size = U32(b, at + 8);
    if (size < 16 || at + size > b.size()) return {};
    out.push_back(Chunk{U32(b, at), b.substr(at, size)});
    at += size;
  }
  if (at != b.size()) return {};
  return out;
}

// Scene items are the chunks of the 0xED17 family.
inline bool IsItemChunk(uint32_t id) { return (id >> 16) == 0xED17; }

inline std::vector<uint32_t> ItemKinds(const std::vector<Chunk>& chunks) {
  std::vector<uint32_t> kinds;
  for (const Chunk& c : chunks)
    if (IsItemChunk(c.id)) kinds.push_back(c.id);
  return kinds;
}

inline std::vector<std::string> ItemBytes(const std::vector<Chunk>& chunks) {
  std::vector<std::string> items;
  for (const Chunk& c : chunks)
    if (IsItemChunk(c.id)) items.push_back(c.bytes);
  return items;
}

// Equal bytes, or where and how they first differ (a whole mesh chunk is
// too long for a failure message).
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(at);
}

// A picture of a window: 8-bit RGB rows, top row first.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint8_t>(rgb[i]) << 16 | static_cast<uint8_t>(rgb[i + 1]) << 8 | static_cast<uint8_t>(rgb[i + 2]);
  }
  // The pixels of the rectangle as one text, for comparing areas.
  std::string Area(int x, int y, int w, int h) const {
    std::string out;
    for (int row = y; row < y + h; ++row) out += rgb.substr((static_cast<size_t>(row) * width + x) * 3, w * 3);
    return out;
  }
};

// Distinct colours in a rectangle: drawn text and panels give many, an
// undrawn window one.
inline size_t Colours(const Picture& p, int x, int y, int w, int h) {
  std::set<uint32_t> seen;
  for (int row = y; row < y + h && row < p.height; ++row)
    for (int col = x; col < x + w && col < p.width; ++col) seen.insert(p.At(col, row));
  return seen.size();
}

// The window as it is on the display now; empty when it cannot be taken.
inline Picture Shoot(const std::string& window) {
  const std::string ppm = Command({"import", "-silent", "-window", window, "-depth", "8", "ppm:-"});
  Picture p;
  std::istringstream in(ppm);
  std::string magic;
  int maxValue = 0;
  in >> magic >> p.width >> p.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) return Picture{};
  p.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
  if (p.rgb.size() != static_cast<size_t>(p.width) * p.height * 3) return Picture{};
  return p;
}

// The visible windows of that name (a pattern), as xdotool gives their ids.
inline std::vector<std::string> VisibleWindows(const std::string& name) {
  std::istringstream lines(Command({"xdotool", "search", "--onlyvisible", "--name", name}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

// The display's width and height; zeros when xdotool cannot tell.
inline std::pair<int, int> ScreenSize() {
  int width = 0, height = 0;
  std::istringstream(Command({"xdotool", "getdisplaygeometry"})) >> width >> height;
  return {width, height};
}

// Where a window stands on the screen and its size, as xdotool gives them.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

inline Geometry GeometryOf(const std::string& id) {
  std::istringstream lines(Command({"xdotool", "getwindowgeometry", "--shell", id}));
  Geometry g;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) g.width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) g.height = std::stoi(line.substr(7));
  }
  return g;
}

// The program's main window on the X display; every position is relative
// to the window, so the test does not depend on where the window sits.
class Window {
 public:
  bool Find() {
    const std::string found = Command({"xdotool", "search", "--onlyvisible", "--name", "^Vorla 3D$"});
    if (found.empty()) return false;
    m_id = found.substr(0, found.find('\n'));
    return Measure();
  }
  // Waits until the program shows its window; false when it ends first.
  bool Open(Program& vorla, std::chrono::milliseconds limit = 60s) {
    return WaitFor([&] { return Find() || !vorla.Running(); }, limit) && vorla.Running();
  }
  bool Measure() {
    std::istringstream lines(Command({"xdotool", "getwindowgeometry", "--shell", m_id}));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    return width > 0 && height > 0;
  }
  // The pointer over (x, y) of the window; without a window manager the
  // keyboard follows the pointer.
  void MoveTo(int x, int y) { Run({"mousemove", "--window", m_id, std::to_string(x), std::to_string(y), "sleep", "0.1"}); }
  void Click(int x, int y, int button = 1) {
    MoveTo(x, y);
    Run({"click", std::to_string(button), "sleep", "0.2"});
  }
  // A drag through the points with the button held, one move at a time.
  void Drag(const std::vector<std::pair<int, int>>& points, int button = 1,
            const std::function<void(size_t)>& between = nullptr) {
    MoveTo(points.front().first, points.front().second);
    Run({"mousedown", std::to_string(button), "sleep", "0.15"});
    for (size_t i = 1; i < points.size(); ++i) {
      if (between) between(i);
      Run({"mousemove", "--window", m_id, std::to_string(points[i].first), std::to_string(points[i].second), "sleep",
           "0.08"});
    }
    Run({"sleep", "0.1", "mouseup", std::to_string(button), "sleep", "0.2"});
  }
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) Run({"key", k, "sleep", "0.1"});
  }
  // A quick Ctrl chord, let go at once whether or not the program has read
  // it yet; then waits until `done` holds (or the time is out).
  bool WithCtrl(const std::string& key, const std::function<bool()>& done) {
    Run({"key", "ctrl+" + key});
    return WaitFor(done, 30s);
  }
  void Resize(int w, int h) { Run({"windowsize", m_id, std::to_string(w), std::to_string(h), "sleep", "0.3"}); }
  // Resizes the window and waits until it has the size.
  bool ResizeTo(int w, int h) {
    Resize(w, h);
    return WaitFor([&] { return Measure() && width == w && height == h; }, 10s);
  }
  // Waits until the views are drawn: the window's middle is no longer black.
  bool WaitForDrawnMiddle() {
    return WaitFor(
        [&] {
          const std::string p = Area(width / 2, height / 2);
          return !p.empty() && p.find("#000000") == std::string::npos;
        },
        60s);
  }
  // Waits until two pictures of the window, `pause` apart, are the same
  // (and `wanted` holds for it); the last picture in `shot`.
  bool WaitForSettled(Picture& shot, std::chrono::milliseconds pause, std::chrono::milliseconds limit,
                      const std::function<bool(const Picture&)>& wanted = nullptr) {
    return WaitFor(
        [&] {
          const Picture a = Shoot(m_id);
          std::this_thread::sleep_for(pause);
          shot = Shoot(m_id);
          return a.width > 0 && a.rgb == shot.rgb && (!wanted || wanted(shot));
        },
        limit);
  }
  // A key (or chord) with the pointer over the window's views.
  void Press(const std::string& key) {
    MoveTo(width / 3, height / 2);
    Run({"key", key});
  }
  // A visible window of this name other than the main window, such as a
  // box the program shows; empty when none shows within the time.
  std::string WaitForOther(const std::string& name, Program& vorla, std::chrono::milliseconds limit = 20s) const {
    std::string found;
    WaitFor(
        [&] {
          for (const std::string& id : VisibleWindows(name))
            if (id != m_id) found = id;
          return !found.empty() || !vorla.Running();
        },
        limit);
    return found;
  }
  // Whether the window went from the display within the time.
  static bool Gone(const std::string& id) {
    return WaitFor(
        [&] {
          const std::vector<std::string> ids = VisibleWindows(".");
          return std::find(ids.begin(), ids.end(), id) == ids.end();
        },
        20s);
  }
  // Keys to another window: without a window manager the keyboard follows
  // the pointer.
  static void KeysTo(const std::string& id, const std::string& keys) {
    Run({"mousemove", "--window", id, "10", "10", "sleep", "0.3", "key", keys, "sleep", "0.2"});
  }
  // A file chooser's name field: `select` takes what is there (Ctrl+A, or
  // Ctrl+L for the location), the name is typed and Return takes it.
  static void ChooseFile(const std::string& chooser, const std::string& select, const fs::path& file) {
    Run({"mousemove", "--window", chooser, "20", "20", "sleep", "0.3", "key", select, "type", "--delay", "20",
         file.string()});
    Run({"sleep", "0.3", "key", "Return"});
  }
  // The pixels of a small area of the window as drawn now, as text.
  std::string Area(int x, int y, int w = 1, int h = 1) {
    const std::string text =
        Command({"import", "-silent", "-window", m_id, "-crop",
                 std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y),
                 "-depth", "8", "txt:-"});
    const size_t header = text.find('\n');
    return header == std::string::npos ? std::string() : text.substr(header + 1);
  }
  // The entry of a main-menu title at (titleX, 8) on the row at rowY: the row
  // is clicked once the menu is drawn over it (a busy machine may take a
  // while), so the click never falls through to what lies below.
  bool ChooseMenu(int titleX, int rowX, int rowY) {
    const std::string below = Area(rowX - 20, rowY - 5, 40, 10);
    Click(titleX, 8);
    const bool shown = WaitFor([&] { return Area(rowX - 20, rowY - 5, 40, 10) != below; }, 20s);
    if (shown) Click(rowX, rowY);
    return shown;
  }
  static void Run(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Command(args);
  }

  std::string m_id;
  int width = 0, height = 0;
};

// Starts the program on the display with a script that turns on "Script"
// "Record", whose file is the first dialog answer (`answers` follow), and
// waits for its window and for the recording.
inline void StartRecording(Program& vorla, Window& window, const fs::path& home, const fs::path& recorded,
                           const std::vector<std::string>& answers = {}) {
  const fs::path script = WriteFile(home / "start.txt", "SetListener:Misc\nScript:Record\n");
  std::vector<std::string> all = {recorded.string()};
  all.insert(all.end(), answers.begin(), answers.end());
  ASSERT_TRUE(vorla.Start(home, {script.string()}, all));
  ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(recorded); }, 30s)) << "the replay started the recording\n"
                                                                  << vorla.Log();
}

// The replay's window shows while the start script runs and goes when it
// has run to its end; then the program settles.
inline void WaitForReplayEnd(Program& vorla) {
  WaitFor([] { return !VisibleWindows("^Playback Control$").empty(); }, 20s);
  ASSERT_TRUE(WaitFor([] { return VisibleWindows("^Playback Control$").empty(); }, 60s)) << vorla.Log();
  std::this_thread::sleep_for(1s);
}

// Exit (Ctrl+Q), Yes (the default button, Return), and the Save As dialog
// takes the name typed in full; the program ends.
inline void ExitSavingAs(Program& vorla, Window& window, const fs::path& file) {
  window.Press("ctrl+q");
  const std::string exit = window.WaitForOther("^Vorla 3D$", vorla);
  ASSERT_FALSE(exit.empty()) << "Exit asked nothing on screen\n" << vorla.Log();
  Window::KeysTo(exit, "Return");
  const std::string save = window.WaitForOther("^Save As$", vorla);
  ASSERT_FALSE(save.empty()) << vorla.Log();
  Window::ChooseFile(save, "ctrl+a", file);
  int status = 0;
  ASSERT_TRUE(vorla.WaitForExit(30s, status)) << vorla.Log();
}

// A fixture of one program on the display: its scratch home, named after
// the suite and the test and removed when the test passed, and its window.
class ProgramOnScreen : public ::testing::Test {
 protected:
  explicit ProgramOnScreen(std::string name) : m_name(std::move(name)) {}
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    home = ScratchHome(m_name + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    vorla.Signal(SIGKILL);
    int status = 0;
    vorla.WaitForExit(10s, status);
    if (!HasFailure()) fs::remove_all(home);
  }
  // Starts the program with the dialogs' answers and waits for its window
  // and until a terminate request asks it to close.
  void StartOnDisplay(const std::vector<std::string>& args, const std::vector<std::string>& answers = {},
                      std::chrono::milliseconds quitHandler = 10s) {
    ASSERT_TRUE(vorla.Start(home, args, answers));
    ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
    ASSERT_TRUE(vorla.WaitForQuitHandler(quitHandler)) << vorla.Log();
  }

  fs::path home;
  Program vorla;
  Window window;

 private:
  std::string m_name;
};

}  // namespace onscreen
