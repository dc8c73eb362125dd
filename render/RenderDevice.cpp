#include "render/RenderDevice.h"

#include "app/AppServices.h"

IDirect3DDevice9* RenderDevice() {
  auto& device = GetAppServices().device;
  return device ? device() : nullptr;
}
