// The meshes the mesh kernels measure against: those of the selected items
// other than the active one.
#pragma once
#include <vector>

class PureMesh;

// The meshes of the selected items other than the active one (the item being
// sliced or masked, which the selection's commands reach), in scene order.
std::vector<PureMesh*> OtherSelectedMeshes();
