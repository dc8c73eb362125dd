// Listeners, items and files shared by the app tests.
#pragma once
#include <SDL2/SDL.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CEditItem.h"
#include "app/CVorlaApp.h"
#include "platform/d3d9/d3d9.h"
#include "tests/app/PlainTestItem.h"
#include "app/CSMessageListener.h"

// Logs every line it receives as "command|argument".
class LoggingListener : public CSMessageListener {
 public:
  explicit LoggingListener(std::string name = "INVALID", std::vector<std::string>* sharedLog = nullptr)
      : m_name(std::move(name)), m_shared(sharedLog) {}
  int OnMessage(const std::string& command, const std::string& argument) override {
    const std::string entry = command + "|" + argument;
    log.push_back(entry);
    if (m_shared) m_shared->push_back(m_name + ">" + entry);
    return 7;
  }
  std::string GetName() override { return m_name; }

  std::vector<std::string> log;

 private:
  std::string m_name;
  std::vector<std::string>* m_shared;
};

// A scene item with a value and a log, enough to clone and restore.
class TestItem : public PlainTestItem {
 public:
  explicit TestItem(int value = 0, std::vector<std::string>* sharedLog = nullptr)
      : value(value), m_shared(sharedLog) {}
  int OnMessage(const std::string& command, const std::string& argument) override {
    if (m_shared) m_shared->push_back(std::to_string(value) + ">" + command + "|" + argument);
    return 0;
  }
  CEditItem* Clone() override {
    TestItem* copy = new TestItem(value, m_shared);
    copy->CopyBaseFrom(*this);
    return copy;
  }
  void Rebuild(CEditItem* requester, bool full) override {
    ++rebuilds;
    needsRebuild = 0;
  }

  int value;
  int rebuilds = 0;

 private:
  std::vector<std::string>* m_shared;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::string Path(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Root() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& text);
// A model file's bytes without its thumbnail chunk (a picture of the
// screen), for comparing two saves of the same model.
std::string WithoutThumbnail(const std::string& file);
// Resets the process-wide replay state, the playback window and the services.
void ResetProcessState();
// The application device's back buffer as ARGB pixels, row by row; empty
// without a device.
std::vector<DWORD> ReadBackBuffer(UINT& width, UINT& height);

// The real application object, started headless as the program starts, with
// a scratch home folder so no user settings reach the test.
class RunningAppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Draws the tests' five-point profile in the front plane by script, as a
  // drawing tool's stroke would, and makes a `kind` ("Lathe", "Loft"...) of it.
  void CreateFromScriptedProfile(const std::string& kind);
  // The window takes the size, as a person's drag of its border does, and
  // the program draws a frame at it.
  void ResizeWindow(int width, int height);
  // A quick chord: every press and release is in SDL's queue before the
  // window handles the first, as when a person types faster than a slow
  // frame. The window takes them in order through its own event handling.
  void PressChord(std::initializer_list<SDL_Scancode> modifiers, SDL_Scancode key);

  TempFolder home;
  CVorlaApp app;
};
