// Closed boundary loops of a mesh (or of its masked region) as the curves of
// a new sketch item named "Boundary".
#pragma once

class PureMesh;
class CEditItem;

// Adds the sketch to the scene, selected, and answers it; none (and nothing
// added) when no closed loop without a junction was found.
CEditItem* ExtractBoundaryCurves(PureMesh* mesh);
