// Turning a normal field into heights, and the smoothing and normal passes
// that finish a relief. Every operation sizes its destination and returns
// without writing when its inputs do not fit.
#pragma once
#include "foundation/CImageF.h"

// One relaxation step: new heights from the current and previous heights,
// the normals and the mask (interior pixels only; outside the mask 0).
void InflateHeightIteration(CImageF& result, const CImageF& heights, const CImageF& previous, const CImageF& normals,
                            const CImageF& mask);
// The largest absolute residual of the last InflateHeightIteration.
float InflateHeightResidual();

// The smoothing kernels of CImageF::SolveHeights, cached per radius. Safe to
// use from the inflation worker while the dialog frees them.
void EnsureImageScratchBuffers(int count);
void FreeImageScratchBuffers();

// Mean of nine bilinear samples around each pixel inside the mask, limited
// to maxHeight when clampHeight is set; 0 outside.
void MaskedBlur9(CImageF& destination, const CImageF& mask, const CImageF& source, bool clampHeight = false,
                 float maxHeight = 0.0f);
void SmoothNormalsMasked(CImageF& destination, const CImageF& normals, const CImageF& mask);
// Normals measured on the height field in the frame of each current normal.
void InflateCrossPass(CImageF& destination, const CImageF& normals, const CImageF& heights);
