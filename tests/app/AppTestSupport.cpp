#include "AppTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "app/CVorlaApp.h"
#include "app/CPlayback.h"
#include "app/CSMessageRouter.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CRecentPaths.h"

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  m_path = std::filesystem::temp_directory_path() /
           ("vorla_app_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(m_path);
  std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void ResetProcessState() {
  GetReplayState() = SReplayState();
  CPlayback& playback = GetPlayback();
  playback.paused = false;
  playback.speed = 1.0f;
  playback.Show(false);
  GetAppLoopState() = SAppLoopState();
  CFileDialog::ClearQueuedAnswers();
  // No folder switching and no remembered paths carry over between tests.
  static const std::filesystem::path startFolder = std::filesystem::current_path();
  std::error_code ec;
  std::filesystem::current_path(startFolder, ec);
  SetInstallFolder("");
  SetUserDataFolder("");
  for (int slot = 0; slot < CRecentPaths::kSlots; ++slot) CRecentPaths::SetPath(slot, "");
}
