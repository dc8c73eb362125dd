// The host's Direct3D device as the drawing layers reach it.
#pragma once

struct IDirect3DDevice9;

// None before the host has created its device.
IDirect3DDevice9* RenderDevice();
