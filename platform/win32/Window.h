// Windows of the program as SDL windows: the handle is the SDL_Window. Only
// what the device host asks of them: rectangles, placement, the style word,
// the cursor clip, and the messages of its own window.
#pragma once
#include "platform/win32/win32.h"

union SDL_Event;

#define GWL_STYLE (-16)
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_SHOWWINDOW 0x0040u
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)

// Messages the host's own window handles.
#define WM_SIZE 0x0005u
#define WM_ACTIVATEAPP 0x001Cu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_GETMINMAXINFO 0x0024u
#define WM_SETCURSOR 0x0020u
#define WM_NCHITTEST 0x0084u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_MOUSEMOVE 0x0200u
#define WM_ENTERMENULOOP 0x0211u
#define WM_EXITMENULOOP 0x0212u
#define WM_ENTERSIZEMOVE 0x0231u
#define WM_EXITSIZEMOVE 0x0232u
#define WM_POWERBROADCAST 0x0218u
#define WM_CONTEXTMENU 0x007Bu
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXHIDE 4
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MAXIMIZE 0xF030u
#define SC_KEYMENU 0xF100u
#define SC_MONITORPOWER 0xF170u
#define HTCLIENT 1
#define PBT_APMQUERYSUSPEND 0x0000u
#define PBT_APMRESUMESUSPEND 0x0007u

struct MINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

BOOL GetClientRect(HWND hWnd, RECT* rect);
BOOL GetWindowRect(HWND hWnd, RECT* rect);
// A client point of the window in screen pixels.
BOOL ClientToScreen(HWND hWnd, POINT* point);
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LONG GetWindowLong(HWND hWnd, int index);
LONG SetWindowLong(HWND hWnd, int index, LONG value);
BOOL ClipCursor(const RECT* rect);
int ShowCursor(BOOL show);
BOOL IsIconic(HWND hWnd);

// A window of the program's own with a message procedure, over SDL.
HWND CreateWindowWithProc(const char* title, DWORD style, int width, int height, WNDPROC proc);
BOOL DestroyWindow(HWND hWnd);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Turns waiting SDL events into messages of the windows made above.
BOOL PeekMessage(MSG* msg);
BOOL GetMessage(MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// Another program may destroy a window of the program, or the connection to
// the display may end; neither leaves anything to draw on. From this call
// on the system's own events of the windows arrive as SDL_SYSWMEVENT
// (IsWindowDestroyedEvent reads them), and a lost display connection runs
// `displayLost` (which must not touch the display) and then ends the process
// with exit code 1.
void WatchForLostWindows(void (*displayLost)());
// Again after a toolkit has set its own handler of a lost connection.
void KeepDisplayLostHandler();
// True when the event says that `window` was destroyed.
bool IsWindowDestroyedEvent(const SDL_Event& event, HWND window);
