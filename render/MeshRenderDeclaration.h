// The vertex declaration of MeshRenderVertex (position, normal, u v, colour,
// mask weight) as the shared effect reads it: inPosition, inNormal,
// inTexCoord0, inColor0 and inTexCoord1.x.
#pragma once
#include "platform/d3d9/d3d9.h"

// The declaration on the current device (made on first use, kept per device).
IDirect3DVertexDeclaration9* MeshRenderDeclaration();
// The declaration holds a reference to its device: released before the
// device is deleted.
void ReleaseMeshRenderDeclaration();
