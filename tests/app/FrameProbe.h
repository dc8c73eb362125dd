// Watches what the idle loop reads: the frame requests kept in the loop state
// and the GUI's redraw word. Makes the redraw word's owner when none exists
// yet (a test without the root object), so make it after any root object.
#pragma once
#include <memory>
#include <string>

#include "app/CVorlaApp.h"
#include "gui/CGUIRectManager.h"

class FrameProbe {
 public:
  FrameProbe() {
    if (!GetGUIRectManager()) m_rects = std::make_unique<CGUIRectManager>();
    Clear();
  }
  FrameProbe(const FrameProbe&) = delete;
  FrameProbe& operator=(const FrameProbe&) = delete;

  // Forgets what was asked so far.
  void Clear() {
    if (CGUIRectManager* rects = GetGUIRectManager()) rects->pendingRedraw = 0;
    SAppLoopState& loop = GetAppLoopState();
    m_frames = loop.frameRequests;
    loop.lastFrameReason.clear();
    loop.moreIdleWanted = false;
  }
  // The redraw bits asked since the last Clear.
  DWORD Redraw() const {
    CGUIRectManager* rects = GetGUIRectManager();
    return rects ? rects->pendingRedraw : 0;
  }
  // Frames asked since the last Clear, and the reason of the last one.
  int Frames() const { return GetAppLoopState().frameRequests - m_frames; }
  const std::string& Reason() const { return GetAppLoopState().lastFrameReason; }
  // Whether an idle frame (or another idle pass) was asked.
  bool IdleAsked() const { return GetAppLoopState().moreIdleWanted; }

 private:
  std::unique_ptr<CGUIRectManager> m_rects;
  int m_frames = 0;
};
