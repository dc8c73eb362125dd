/*
 * Takes the GUI's drawing resources through start, device reset, device replacement and shutdown,
 * handing each step to the skin, fonts and texture list.
 */
#include "gui/GuiStartup.h"

#include "app/StartupTimes.h"
#include "gui/GuiBatch.h"
#include "gui/GuiFont.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiSkin.h"
#include "gui/GuiTextureList.h"
#include "gui/MarkupTags.h"
#include "render/CRecentPaths.h"

void StartGuiDrawing(IDirect3DDevice9* device) {
  RegisterMarkupTags();
  GetGuiSkin().Load("GUI.BMP", "GUI_Alpha.BMP");
  MarkStartupStep("skin loaded");
  // The pointer is not kept here; shutdown deletes whatever GetGuiRenderer returns.
  if (!GetGuiRenderer()) new CGuiRenderer();
  CGuiFont::InitDeviceObjects(device);
}

void InvalidateGuiDrawing() { CGuiFont::InvalidateDeviceObjects(); }

void RestoreGuiDrawing() { CGuiFont::RestoreDeviceObjects(); }

void ReleaseGuiDevice() {
  // Runs first, while the skin, font and list textures still exist.
  FlushGuiBatches();
  CGuiFont::ReleaseDevice();
  GetGuiSkin().Release();
  // Only the textures go; entries keep their name and halvings, so ReloadAll can refill them under
  // unchanged indices.
  if (CGuiTextureList* list = GetGuiTextureList()) list->ReleaseAll();
}

void RestoreGuiDevice(IDirect3DDevice9* device) {
  GetGuiSkin().Reload("GUI.BMP", "GUI_Alpha.BMP");
  if (CGuiTextureList* list = GetGuiTextureList()) {
    // The GUI's image files are named from the installation folder.
    ChangeToInstallFolder();
    list->ReloadAll();
    ChangeToUserDataFolder();
  }
  CGuiFont::InitDeviceObjects(device);
}

void ShutdownGuiDrawing() {
  FlushGuiBatches();
  delete GetGuiRenderer();
  CGuiFont::Destroy();
  GetGuiSkin().Release();
  ClearTagRegistry();
}
