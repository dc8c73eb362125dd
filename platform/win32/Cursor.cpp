/*
 * Supplies cursors as SDL_Cursor pointers behind the opaque HCURSOR, either system shapes chosen
 * by Windows id or images built from pixels, and SetCursor makes one current while remembering it
 * for the next call's return value.
 */
#include "platform/win32/Cursor.h"

#include <SDL2/SDL.h>

#include <map>

namespace {
HCURSOR g_current = nullptr;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR id) {
  if (instance || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  // Repeated loads of an id return the same cursor; a failed creation is not stored, so the next
  // call tries again.
  static std::map<uintptr_t, SDL_Cursor*> cache;
  // MAKEINTRESOURCE stores the number in the pointer itself, so `id` is compared as a number and
  // not read as text.
  const uintptr_t n = reinterpret_cast<uintptr_t>(id);
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  SDL_SystemCursor shape;
  switch (n) {
    case 32512: shape = SDL_SYSTEM_CURSOR_ARROW; break;
    case 32513: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 32514: shape = SDL_SYSTEM_CURSOR_WAIT; break;
    case 32515: shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 32642: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case 32643: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case 32644: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case 32645: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
    case 32646: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 32649: shape = SDL_SYSTEM_CURSOR_HAND; break;
    default: return nullptr;
  }
  SDL_Cursor* cursor = SDL_CreateSystemCursor(shape);
  if (cursor) cache[n] = cursor;
  return cursor;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_current;
  g_current = cursor;
  if (cursor) SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
  return previous;
}

HCURSOR CreateColourCursor(const unsigned char* rgba, int width, int height, int hotX, int hotY) {
  if (!rgba || width <= 0 || height <= 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  // The surface borrows the caller's pixels without copying them; rows are packed at four bytes a
  // pixel, so a 32-pixel row takes 128 bytes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
  SDL_FreeSurface(surface);
  return cursor;
}
