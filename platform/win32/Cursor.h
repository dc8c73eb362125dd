// System cursors by their documented ids, over SDL's system cursors.
#pragma once
#include "platform/win32/win32.h"

typedef void* HCURSOR;

#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_HAND MAKEINTRESOURCE(32649)

// Only system cursors (no instance); null for an id SDL has no shape for,
// or before SDL's video is up.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR id);
// The previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
// A colour cursor from straight RGBA rows (top row first) with its hot spot;
// null before SDL's video is up or when SDL refuses it. It lives as long as
// the process.
HCURSOR CreateColourCursor(const unsigned char* rgba, int width, int height, int hotX, int hotY);
