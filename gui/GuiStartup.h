// The GUI drawing's steps in the program's life, for the root object: after
// the device exists, around every device reset, and at shutdown.
#pragma once

struct IDirect3DDevice9;

// The markup tags, the skin ("GUI.BMP" and "GUI_Alpha.BMP"), the GUI
// renderer with its fonts and atlases, and the status-line text drawer.
void StartGuiDrawing(IDirect3DDevice9* device);
// Before and after a device reset (the textures are managed and survive it).
void InvalidateGuiDrawing();
void RestoreGuiDrawing();
// Before the device is deleted and after a new one is made in its place:
// the skin, the GUI's textures and the font atlas go with the old device and
// are read again for the new one; the palette's changed colours stay.
void ReleaseGuiDevice();
void RestoreGuiDevice(IDirect3DDevice9* device);
void ShutdownGuiDrawing();
