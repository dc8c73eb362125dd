/*
 * Holds the one hook table that all callers share, created on first use.
 */
#include "mesh/MeshItemHooks.h"

MeshItemHooks& GetMeshItemHooks()
{
    static MeshItemHooks hooks;
    return hooks;
}
