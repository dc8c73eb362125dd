#include "mesh/MeshItemHooks.h"

MeshItemHooks& GetMeshItemHooks()
{
    static MeshItemHooks hooks;
    return hooks;
}

bool MeshOptionOn(int number)
{
    const BYTE* opts = GetMeshItemHooks().miscOptions;
    return opts && number >= 0 && number < 44 && opts[number] != 0;
}
