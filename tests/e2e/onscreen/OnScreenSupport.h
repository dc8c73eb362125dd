// What the on-screen tests share: the real program started with a scratch
// home and queued file-dialog answers, outside commands (xdotool, assimp),
// waiting on conditions, and a reader of the model file's chunks.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/e2e/SpawnVorla.h"

extern "C" char** environ;

namespace onscreen {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// The real program with a scratch home. On the X display (headless = false)
// or on the offscreen driver (headless = true, as a replay runs in CI).
class Program {
 public:
  ~Program() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool Start(const fs::path& home, const std::vector<std::string>& args, const std::vector<std::string>& answers,
             bool headless = false) {
    m_home = home;
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "SDL_VIDEODRIVER" || name == "VORLA_DIALOG_ANSWERS" ||
          name == "VORLA_NONINTERACTIVE")
        continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    // No dialog waits for a person: file dialogs take the queued answers.
    // An interactive run shows every box and dialog on the display.
    if (!interactive) env.push_back("VORLA_NONINTERACTIVE=1");
    // GTK's dialogs keep their settings in memory, not in a session bus.
    env.push_back("GSETTINGS_BACKEND=memory");
    if (headless) env.push_back("SDL_VIDEODRIVER=offscreen");
    std::string joined;
    for (const std::string& a : answers) joined += a + "\n";
    env.push_back("VORLA_DIALOG_ANSWERS=" + joined);
    return SpawnVorla(args, env, (home / "stderr.txt").string(), m_pid);
  }
  bool Running() {
    if (m_pid <= 0 || m_reaped) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_reaped = true;
      m_status = status;
      return false;
    }
    return true;
  }
  void Signal(int sig) {
    if (Running()) kill(m_pid, sig);
  }
  // True when the program ended within the time; its wait status in `status`.
  bool WaitForExit(std::chrono::milliseconds limit, int& status) {
    const bool ended = WaitFor([&] { return !Running(); }, limit);
    status = m_status;
    return ended;
  }
  // Waits until the program catches SIGTERM: from then on a signal asks
  // it to close (SDL turns it into its quit request).
  bool WaitForQuitHandler(std::chrono::milliseconds limit) {
    const std::string status = "/proc/" + std::to_string(m_pid) + "/status";
    return WaitFor(
        [&] {
          std::ifstream in(status);
          for (std::string line; std::getline(in, line);)
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1)
              return true;
          return false;
        },
        limit);
  }
  std::string Log() const { return ReadFile(m_home / "stderr.txt"); }

  // Set before Start: the program asks its questions on the display.
  bool interactive = false;

 private:
  fs::path m_home;
  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_status = 0;
};

// Waits until the file exists and its size stayed the same for a moment
// (the program may still be writing it).
inline bool WaitForWholeFile(const fs::path& p, std::chrono::milliseconds limit) {
  std::uintmax_t last = static_cast<std::uintmax_t>(-1);
  return WaitFor(
      [&] {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(p, ec);
        const bool steady = !ec && size > 0 && size == last;
        last = ec ? static_cast<std::uintmax_t>(-1) : size;
        return steady;
      },
      limit);
}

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

}  // namespace onscreen
