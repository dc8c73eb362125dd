// The host's Direct3D device as the drawing layers reach it.
#pragma once
#include <cstring>

#include "platform/win32/win32.h"

struct IDirect3DDevice9;

// None before the host has created its device.
IDirect3DDevice9* RenderDevice();

// A float render or stage state as the device takes it.
inline DWORD FloatBits(float f) {
  DWORD d;
  static_assert(sizeof d == sizeof f);
  std::memcpy(&d, &f, sizeof d);
  return d;
}
