// Region boundaries, distance fields, directional run lengths and the
// profiles and directions built from them, over label images (one-channel
// float images whose equal values form regions). Every operation sizes its
// destination and returns without writing when its inputs do not fit.
#pragma once
#include "foundation/CImageF.h"

// Both pixels of every differing left, upper and upper-left pair get 1.
void MarkValueEdges(CImageF& destination, const CImageF& labels);
// Approximate distance from region boundaries (0.5 on them, 0 unreached).
void DistanceFromValueEdges(CImageF& destination, const CImageF& labels);
// Eight channels: distance to the next change of label in each direction of
// (1,0) (-1,0) (0,1) (0,-1) (1,1) (-1,-1) (-1,1) (1,-1), plus 0.1.
void DirectionalRunLengths(CImageF& destination, const CImageF& labels);
// Four channels of RelativePosition over the pairs of opposite run lengths.
void RelativeBorderPositions(CImageF& destination, const CImageF& runLengths);
void MinAxisProfile(CImageF& destination, const CImageF& mask, const CImageF& cap, const CImageF& runLengths);
void DirectionImageFromPairs(CImageF& destination, const CImageF& positions);
void InterpolateAlongRuns(CImageF& destination, const CImageF& positions, const CImageF& normals,
                          const CImageF& known);

float RelativePosition(float a, float b);
float ArcProfile(float a, float b, float cap);
void UnitFromSines(float a, float b, float* out);
void DirectionFromPositions(float px, float py, float pd, float pa, float* out);
float RunSlope(const float* v, int direction);
