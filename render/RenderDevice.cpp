/*
 * Gives the drawing layers the global device without its application header.
 */
#include "render/RenderDevice.h"

#include "render/CD3DApplication.h"

IDirect3DDevice9* RenderDevice() { return g_pDevice; }
