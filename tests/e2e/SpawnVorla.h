// Starts the real program (VORLA_BINARY) and follows it to its end: what the
// end-to-end tests share, whether the program runs headless or on a display.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Starts the program with its arguments and a whole environment; its
// standard error goes to the log file.
inline bool SpawnVorla(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& log,
                       pid_t& pid) {
  std::vector<std::string> argv = {VORLA_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc = posix_spawn(&pid, VORLA_BINARY, &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Asks `done` every `every` until it holds or the time is out; its last answer.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit,
                    std::chrono::milliseconds every = 100ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(every);
  }
  return done();
}

// Waits until the file exists and its size stayed the same for a moment
// (the program may still be writing it). Should `ended` hold first (the
// writer is gone), whether the file is there at all.
inline bool WaitForWholeFile(const fs::path& p, std::chrono::milliseconds limit,
                             const std::function<bool()>& ended = nullptr) {
  std::uintmax_t last = static_cast<std::uintmax_t>(-1);
  bool whole = false, over = false;
  WaitFor(
      [&] {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(p, ec);
        whole = !ec && size > 0 && size == last;
        last = ec ? static_cast<std::uintmax_t>(-1) : size;
        over = !whole && ended && ended();
        return whole || over;
      },
      limit, 200ms);
  return whole || (over && fs::exists(p));
}

// One run of the program in a scratch home, whose standard error goes to
// "stderr.txt" there; killed when the test is over should it still run.
class VorlaProcess {
 public:
  VorlaProcess() = default;
  VorlaProcess(const VorlaProcess&) = delete;
  VorlaProcess& operator=(const VorlaProcess&) = delete;
  ~VorlaProcess() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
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
  pid_t Pid() const { return m_pid; }
  // True when the program ended within the time; its wait status in `status`.
  bool WaitForExit(std::chrono::milliseconds limit, int& status) {
    const bool ended = WaitFor([&] { return !Running(); }, limit, 50ms);
    status = m_status;
    return ended;
  }
  // The signal, then the program's end within the time.
  bool Close(int sig, int& status, std::chrono::milliseconds limit = 30s) {
    Signal(sig);
    return WaitForExit(limit, status);
  }
  bool Close(int sig, std::chrono::milliseconds limit = 30s) {
    int status = 0;
    return Close(sig, status, limit);
  }
  // Waits until the program catches SIGTERM (SDL has turned it into its
  // quit request): from then on a signal asks the program to close.
  bool WaitForQuitHandler(std::chrono::milliseconds limit) {
    const std::string status = "/proc/" + std::to_string(m_pid) + "/status";
    bool caught = false;
    WaitFor(
        [&] {
          std::ifstream in(status);
          for (std::string line; std::getline(in, line);)
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1)
              caught = true;
          return caught || !Running();
        },
        limit, 50ms);
    return caught;
  }
  // Waits until standard error holds the text (start-up on a software
  // renderer takes a while on a busy machine).
  bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) {
    WaitFor([&] { return Log().find(text) != std::string::npos || !Running(); }, limit);
    return Log().find(text) != std::string::npos;
  }
  // Waits until the program has written the file whole; should it end
  // first, whether the file is there.
  bool WaitForFile(const fs::path& p, std::chrono::milliseconds limit) {
    return WaitForWholeFile(p, limit, [&] { return !Running(); });
  }
  std::string Log() const { return ReadFile(m_home / "stderr.txt"); }

 protected:
  // HOME and the XDG folders, all in the scratch home.
  static std::vector<std::string> HomeEnvironment(const fs::path& home) {
    return {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(), "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_RUNTIME_DIR=" + (home / "run").string()};
  }
  // The file dialogs' answers, one a line, in the order the program asks.
  static std::string DialogAnswers(const std::vector<std::string>& answers) {
    std::string joined;
    for (const std::string& a : answers) joined += a + "\n";
    return "VORLA_DIALOG_ANSWERS=" + joined;
  }
  bool Spawn(const fs::path& home, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    m_home = home;
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    return SpawnVorla(args, env, (home / "stderr.txt").string(), m_pid);
  }

 private:
  fs::path m_home;
  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_status = 0;
};

// The program headless (the offscreen driver, nobody to ask) with no more
// of the test's environment than the graphics driver's choice.
class VorlaRun : public VorlaProcess {
 public:
  explicit VorlaRun(const fs::path& home) : m_dir(home) {}

  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& answers,
             const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = HomeEnvironment(m_dir);
    for (const char* entry : {"SDL_VIDEODRIVER=offscreen", "VORLA_NONINTERACTIVE=1", "PATH=/usr/bin:/bin"})
      env.push_back(entry);
    for (const char* name : {"GALLIUM_DRIVER", "LIBGL_ALWAYS_SOFTWARE"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    // An extra setting takes the place of one of the same name.
    for (const std::string& extra : extraEnv) {
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      env.push_back(extra);
    }
    if (!answers.empty()) env.push_back(DialogAnswers(answers));
    return Spawn(m_dir, args, env);
  }
  // Starts the program on the script with the dialogs' answers; true once
  // it has written `saved` whole.
  bool Saves(const fs::path& script, const std::vector<fs::path>& answers, const fs::path& saved,
             std::chrono::milliseconds limit = 60s) {
    std::vector<std::string> texts;
    for (const fs::path& a : answers) texts.push_back(a.string());
    return Start({script.string()}, texts) && WaitForFile(saved, limit);
  }

 private:
  fs::path m_dir;
};

}  // namespace e2e
