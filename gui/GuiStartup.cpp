#include "gui/GuiStartup.h"

#include "gui/GuiFont.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiSkin.h"
#include "gui/MarkupTags.h"

void StartGuiDrawing(IDirect3DDevice9* device) {
  RegisterMarkupTags();
  GetGuiSkin().Load("GUI.BMP", "GUI_Alpha.BMP");
  if (!GetGuiRenderer()) new CGuiRenderer();
  CGuiFont::InitDeviceObjects(device);
}

void InvalidateGuiDrawing() { CGuiFont::InvalidateDeviceObjects(); }

void RestoreGuiDrawing() { CGuiFont::RestoreDeviceObjects(); }

void ShutdownGuiDrawing() {
  delete GetGuiRenderer();
  CGuiFont::Destroy();
  GetGuiSkin().Release();
  ClearTagRegistry();
}
