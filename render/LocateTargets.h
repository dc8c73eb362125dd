// The 40 program-wide 3D locate targets that the backdrops are fitted to,
// grouped by tens: 0-9 free, 10-19 on the mirror plane x = 0, 20-29 and 30-39
// mirror pairs (20 + k is the mirror image of 30 + k across x = 0).
#pragma once
#include "foundation/Vec.h"

constexpr int kLocateTargetCount = 40;

// The table; a target is set when its x is below the unset value.
CVec3* LocateTargets3D();
bool IsTarget3DSet(int index);
void ResetTargets3D();

// Sets the target at the ray's point, or moves a set one to the point of the
// new ray nearest to it; then applies the group rule. Indices outside the
// table change nothing.
void SetTarget3D(const CVec3& origin, const CVec3& point, int index);
// Triangulates the target from the 2D targets of every pair of backdrops.
void RefineTarget3D(int index);
// Index of the target nearest the ray within 0.1, else -1.
int PickTarget3D(const CVec3& origin, const CVec3& direction);

// The target a 3D view's tool tip found under the mouse, -1 for none.
int& HoveredTarget3D();

// Adds the target guides to the overlay batch while the locate tool is on.
void DrawBackdropTargets();
