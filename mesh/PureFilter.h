#pragma once
#include "foundation/Vec.h"

class PureMesh;

// Maps one point to another; Apply runs it over every vertex of a mesh.
class PureFilter
{
public:
    virtual ~PureFilter() = default;
    virtual CVec3* Filter(CVec3* out, const CVec3& in) = 0;

    // Moves each vertex to its filtered position, blended by its mask weight
    // while the mask is active (weights of 0 or less are not filtered).
    static void Apply(PureFilter* filter, PureMesh* mesh);
};

CVec3 ProjectOntoPlane(const CVec3& planePoint, const CVec3& planeNormal, const CVec3& q);
