// Process-wide switches that the renderer sets around its passes and the
// item drawing reads: the shadow pass, and the capture flags that are set
// only while a capture pass runs.
#pragma once

extern bool g_shadowPassActive;       // the shadow map's depth pass is drawing the items
extern bool g_isoCaptureFlag;         // isometric capture
extern bool g_depthCaptureFlag;       // depth capture
extern bool g_alphaCaptureFlag;       // alpha capture: items draw with their vertex alpha
extern bool g_backDepthCaptureFlag;   // back-depth capture: culling is reversed
extern float g_depthDitherOffset;
