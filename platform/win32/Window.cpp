/*
 * Backs Win32 window and message calls with SDL2. An HWND is the SDL_Window pointer itself, and
 * the window procedure and style are attached to it as window data. SDL events become messages in
 * one shared queue, from which PeekMessage and GetMessage take them and DispatchMessage passes
 * them to the window's procedure. On X11 the code also watches for a lost display, which runs a
 * callback and ends the process, and recognises a window destroyed from outside.
 */
#include "platform/win32/Window.h"

#include "platform/win32/InputMessages.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <deque>
#include <map>

namespace {

constexpr const char* kStyleKey = "vorla.style";
constexpr const char* kProcKey = "vorla.proc";

SDL_Window* Sdl(HWND h) { return static_cast<SDL_Window*>(h); }

std::deque<MSG>& Queue() {
  static std::deque<MSG> q;
  return q;
}

bool g_clipped = false;

HWND WindowOfId(Uint32 id) { return static_cast<HWND>(SDL_GetWindowFromID(id)); }

WNDPROC ProcOf(HWND h) { return h ? reinterpret_cast<WNDPROC>(SDL_GetWindowData(Sdl(h), kProcKey)) : nullptr; }

// An event for a window that no longer exists yields a null handle, which has no procedure, and is
// dropped. WM_QUIT belongs to no window and must pass.
void Post(HWND h, UINT message, WPARAM w, LPARAM l) {
  if (ProcOf(h) || message == WM_QUIT) Queue().push_back(MSG{h, message, w, l});
}

// One SDL event as the messages Windows would send.
void Translate(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    Post(nullptr, WM_QUIT, 0, 0);
    return;
  }
  if (e.type == SDL_MOUSEMOTION) {
    for (const MSG& m : TranslateInputEvent(e)) Post(m.hwnd, m.message, m.wParam, m.lParam);
    return;
  }
  if (e.type != SDL_WINDOWEVENT) return;
  HWND h = WindowOfId(e.window.windowID);
  switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(h, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: Post(h, WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED: Post(h, WM_SIZE, SIZE_MINIMIZED, 0); break;
    // Maximizing is reported as SIZE_RESTORED too, so a handler sees only minimized or not.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: Post(h, WM_SIZE, SIZE_RESTORED, 0); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // A finished resize: the host re-reads its rectangles.
      Post(h, WM_SIZE, SIZE_RESTORED, 0);
      Post(h, WM_EXITSIZEMOVE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Post(h, WM_ACTIVATEAPP, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Post(h, WM_ACTIVATEAPP, 0, 0); break;
    default: break;
  }
}

void Pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

}  // namespace

BOOL GetClientRect(HWND hWnd, RECT* rect) {
  if (!hWnd || !rect) return FALSE;
  int w = 0, h = 0;
  SDL_GetWindowSize(Sdl(hWnd), &w, &h);
  *rect = RECT{0, 0, w, h};
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, RECT* rect) {
  if (!hWnd || !rect) return FALSE;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(Sdl(hWnd), &x, &y);
  // SDL's position and size leave out the frame. A window at (100, 50) of 800 by 600 gives right
  // 900 and bottom 650.
  SDL_GetWindowSize(Sdl(hWnd), &w, &h);
  *rect = RECT{x, y, x + w, y + h};
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* point) {
  if (!hWnd || !point) return FALSE;
  int x = 0, y = 0;
  SDL_GetWindowPosition(Sdl(hWnd), &x, &y);
  point->x += x;
  point->y += y;
  return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  if (!hWnd) return FALSE;
  if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(Sdl(hWnd), x, y);
  // A size that is zero or negative in either direction leaves the window's size as it is.
  if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) SDL_SetWindowSize(Sdl(hWnd), cx, cy);
  if (flags & SWP_SHOWWINDOW) SDL_ShowWindow(Sdl(hWnd));
  return TRUE;
}

LONG GetWindowLong(HWND hWnd, int index) {
  if (!hWnd || index != GWL_STYLE) return 0;
  // The style is stored in the pointer value itself, so nothing is allocated; a window without one
  // reads as 0.
  return (LONG)(intptr_t)SDL_GetWindowData(Sdl(hWnd), kStyleKey);
}

LONG SetWindowLong(HWND hWnd, int index, LONG value) {
  if (!hWnd || index != GWL_STYLE) return 0;
  const LONG old = GetWindowLong(hWnd, index);
  SDL_SetWindowData(Sdl(hWnd), kStyleKey, (void*)(intptr_t)value);
  // A popup has no frame; the framed styles have one.
  SDL_SetWindowBordered(Sdl(hWnd), ((DWORD)value & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
  return old;
}

// Only whether a rectangle is given counts, not its coordinates: the grab holds the pointer in the
// whole window that has the mouse.
BOOL ClipCursor(const RECT* rect) {
  g_clipped = rect != nullptr;
  if (SDL_Window* w = SDL_GetMouseFocus()) SDL_SetWindowGrab(w, g_clipped ? SDL_TRUE : SDL_FALSE);
  return TRUE;
}

// No count of nested calls is kept; the last call decides. The result follows the Win32 sign:
// negative means hidden.
int ShowCursor(BOOL show) {
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return show ? 0 : -1;
}

BOOL IsIconic(HWND hWnd) { return hWnd && (SDL_GetWindowFlags(Sdl(hWnd)) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE; }

HWND CreateWindowWithProc(const char* title, DWORD style, int width, int height, WNDPROC proc) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // SDL wants the context attributes before the window is created.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (!(style & WS_VISIBLE)) flags |= SDL_WINDOW_HIDDEN;
  SDL_Window* w = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (!w) return nullptr;
  // Events raised by the creation wait in SDL's queue and are translated later, when the procedure
  // is already attached.
  SDL_SetWindowData(w, kProcKey, reinterpret_cast<void*>(proc));
  SDL_SetWindowData(w, kStyleKey, (void*)(intptr_t)(LONG)style);
  return static_cast<HWND>(w);
}

BOOL DestroyWindow(HWND hWnd) {
  if (!hWnd) return FALSE;
  auto& q = Queue();
  // Messages still queued for this window must go first, because dispatching one would look up the
  // procedure on a freed SDL_Window.
  for (auto it = q.begin(); it != q.end();) it = it->hwnd == hWnd ? q.erase(it) : it + 1;
  SDL_DestroyWindow(Sdl(hWnd));
  return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = ProcOf(hWnd);
  return proc ? proc(hWnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Joins the end of the queue, so messages posted earlier are still delivered first.
void PostQuitMessage(int exitCode) { Queue().push_back(MSG{nullptr, WM_QUIT, (WPARAM)exitCode, 0}); }

BOOL PeekMessage(MSG* msg) {
  // Runs even when msg is null, so SDL's events are collected in any case.
  Pump();
  if (Queue().empty() || !msg) return FALSE;
  *msg = Queue().front();
  Queue().pop_front();
  return TRUE;
}

BOOL GetMessage(MSG* msg) {
  // Loops because an event may translate to no message at all. For WM_QUIT the result is FALSE,
  // but msg is filled, with the exit code in wParam.
  while (Queue().empty()) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 100)) continue;
    Translate(e);
  }
  *msg = Queue().front();
  Queue().pop_front();
  return msg->message != WM_QUIT;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

void (*g_displayLost)() = nullptr;

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib ends the process when this returns; it does not.
int OnDisplayLost(Display*) {
  // Set before the callback, so that a further display error raised inside it does not run it
  // again.
  static bool once = false;
  if (!once) {
    once = true;
    if (g_displayLost) g_displayLost();
  }
  // Skips exit handlers and static destructors, which might still use the dead display.
  _exit(1);
}

// A request about a window that another program destroyed fails with
// BadWindow or BadDrawable before its DestroyNotify arrives; Xlib's own
// handler would end the process there, before the scene is saved. Such an
// error is let pass (the DestroyNotify follows); other errors go to the
// handler that was there before.
XErrorHandler g_previousErrorHandler = nullptr;
int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return g_previousErrorHandler ? g_previousErrorHandler(display, error) : 0;
}
#endif

}  // namespace

void WatchForLostWindows(void (*displayLost)()) {
  // Must come first, since KeepDisplayLostHandler does nothing while the callback is null. SDL
  // leaves system window events off by default, and IsWindowDestroyedEvent depends on them.
  g_displayLost = displayLost;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  KeepDisplayLostHandler();
}

void KeepDisplayLostHandler() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!g_displayLost) return;
  XSetIOErrorHandler(OnDisplayLost);
  const XErrorHandler previous = XSetErrorHandler(OnXError);
  // May be called again after another library has set its own handlers. If OnXError was still in
  // place it is not saved, or it would later call itself without end.
  if (previous != OnXError) g_previousErrorHandler = previous;
#endif
}

bool IsWindowDestroyedEvent(const SDL_Event& e, HWND window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (e.type != SDL_SYSWMEVENT || !window || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return false;
  SDL_SysWMinfo info;
  // SDL fills the structure only when the caller's version is set in it.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Sdl(window), &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // The notice may concern another window, so the X11 ids are compared.
  return x.xdestroywindow.window == info.info.x11.window;
#else
  (void)e;
  (void)window;
  return false;
#endif
}
