/*
 * Turns button clicks into the pause flag and speed that a replay reads. Clicks and Show end in
 * ReportState, which prints the state when no real window can display it.
 */
#include "app/CPlayback.h"

#include <cstdio>

#include "foundation/StringUtil.h"

void CPlayback::OnPause() {
  paused = true;
  ReportState();
}

void CPlayback::OnPlay() {
  paused = false;
  speed = 1.0f;
  ReportState();
}

// Changes the speed but not the pause, so a paused replay stays paused; Play clears both.
void CPlayback::OnSlow() {
  speed = 0.1f;
  ReportState();
}

void CPlayback::OnFast() {
  speed = 50.0f;
  ReportState();
}

void CPlayback::CreateWindow() {
  // The buttons hold this pointer, so the object must not move afterwards.
  m_window.Create("Playback Control", {{"Pause", [this] { OnPause(); }},
                                       {"Play", [this] { OnPlay(); }},
                                       {"Slow", [this] { OnSlow(); }},
                                       {"Fast", [this] { OnFast(); }}});
  m_window.Show(visible);
}

void CPlayback::Show(bool show) {
  const bool changed = show != visible;
  visible = show;
  m_window.Show(show);
  if (showWindow) showWindow(show);
  // Repeated calls with the same value report nothing.
  if (changed && show) ReportState();
}

std::string CPlayback::DescribeState() const {
  return std::string(paused ? "paused" : "playing") + ", speed " + FloatToStringTrimmed(speed);
}

void CPlayback::ReportState() const {
  // A window shows the state itself; headless, say it.
  if (!m_window.IsCreated() || ToolkitWindowsAvailable()) return;
  std::fprintf(stderr, "Playback Control: %s\n", DescribeState().c_str());
  std::fflush(stderr);
}

CPlayback& GetPlayback() {
  static CPlayback playback;
  return playback;
}
