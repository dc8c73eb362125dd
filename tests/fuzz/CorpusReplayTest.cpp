// Every file of every fuzz corpus goes through its fuzz target's own entry
// function, compiled into this program under a name of its own. An input
// that once crashed a reader stays in the corpus, so the fault cannot come
// back unnoticed; a target without a corpus fails here too.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using FuzzEntry = int (*)(const uint8_t*, size_t);
using FuzzInit = int (*)(int*, char***);

#define VORLA_FUZZ_TARGET(name)                                                \
  extern "C" int FuzzReplay_##name##_Run(const uint8_t* data, size_t size);   \
  extern "C" int FuzzReplay_##name##_Init(int* argc, char*** argv) __attribute__((weak));
#include "FuzzTargets.inc"
#undef VORLA_FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  FuzzEntry run;
  FuzzInit init;  // null where the target needs no set-up
};

#define VORLA_FUZZ_TARGET(name) {#name, FuzzReplay_##name##_Run, FuzzReplay_##name##_Init},
const FuzzTarget kTargets[] = {
#include "FuzzTargets.inc"
};
#undef VORLA_FUZZ_TARGET

void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

// The file being replayed, named on stderr when a target crashes or aborts:
// the process ends there and no test output would say which input it was.
char g_current[4096];

void NameCurrentInput(int signal) {
  static const char kPrefix[] = "\nfuzz corpus replay stopped by a signal on: ";
  ssize_t ignored = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  ignored = write(STDERR_FILENO, g_current, strnlen(g_current, sizeof g_current));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
  raise(signal);  // the handler was reset: the default action follows
}

void WatchSignals() {
  struct sigaction action {};
  action.sa_handler = NameCurrentInput;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigaction(s, &action, nullptr);
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The regular files of a corpus folder in name order; throws when the folder
// is missing.
std::vector<fs::path> CorpusFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Feeds the empty input, as the fuzzer does first, then every file.
void Replay(const FuzzTarget& target, const std::vector<fs::path>& files) {
  WatchSignals();
  if (target.init) {
    static char program[] = "corpus-replay";
    char* args[] = {program, nullptr};
    char** argv = args;
    int argc = 1;
    target.init(&argc, &argv);
  }
  static const uint8_t kNothing = 0;
  std::snprintf(g_current, sizeof g_current, "(empty input)");
  target.run(&kNothing, 0);
  for (const fs::path& file : files) {
    const std::vector<uint8_t> bytes = ReadBytes(file);
    std::snprintf(g_current, sizeof g_current, "%s", file.c_str());
    // The fuzzer hands over a buffer of exactly the input's size.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    target.run(copy.get(), bytes.size());
  }
  g_current[0] = 0;
}

const fs::path kCorpus = VORLA_FUZZ_CORPUS_DIR;

class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EveryFileGoesThroughTheTargetWithoutAFault) {
  const FuzzTarget& target = GetParam();
  const fs::path folder = kCorpus / target.name;
  ASSERT_TRUE(fs::is_directory(folder)) << "the fuzz target " << target.name << " has no corpus folder " << folder;
  const std::vector<fs::path> files = CorpusFiles(folder);
  ASSERT_FALSE(files.empty()) << "the corpus folder " << folder << " is empty";
  Replay(target, files);
}

INSTANTIATE_TEST_SUITE_P(Replay, FuzzCorpus, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

// The replay hands each file's bytes over whole and, when a target dies,
// names the input that killed it.
std::vector<uint8_t> g_fatalInput;

int AbortOnTheFatalInput(const uint8_t* data, size_t size) {
  if (size == g_fatalInput.size() && std::equal(data, data + size, g_fatalInput.begin())) abort();
  return 0;
}

TEST(FuzzCorpusDeathTest, ACrashOnACorpusFileFailsAndNamesTheFile) {
  const std::vector<fs::path> files = CorpusFiles(kCorpus / "SolidFile");
  ASSERT_GE(files.size(), 2u);
  const fs::path fatal = files[files.size() / 2];
  g_fatalInput = ReadBytes(fatal);
  ASSERT_FALSE(g_fatalInput.empty());
  const FuzzTarget dying{"SolidFile", AbortOnTheFatalInput, nullptr};
  EXPECT_DEATH(Replay(dying, files), "stopped by a signal on: .*" + fatal.filename().string());
  // Without the fatal file the same replay runs through.
  std::vector<fs::path> others = files;
  others.erase(std::find(others.begin(), others.end(), fatal));
  Replay(dying, others);
}

}  // namespace
