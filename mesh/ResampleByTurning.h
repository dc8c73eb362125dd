#pragma once

class CPolyLine;
class PureMesh;

// Redistributes the source's points into the target so that they crowd where
// the curve bends; the target arrives holding the wanted number of points.
// The result keeps both ends of the source.
void ResampleByTurning(const CPolyLine& source, CPolyLine& target);
// Multiplies u and v of every UV point, about the origin of texture space.
void ScaleMeshUV(PureMesh& mesh, float factor);
