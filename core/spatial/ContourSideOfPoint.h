#pragma once
// The side of a closed counter-clockwise planar contour (a ring of linked
// VoxSeg2D) on which a point lies, from its nearest segment: 1 on the contour
// (nearer than the absolute accuracy), 2 inside, 3 outside, 0 undetermined.
// The squared distance to the contour and the nearest segment are returned.
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class VoxBaseSegment2D;
class VoxSeg2D;

VTNCORE_API int ContourSideOfPoint(VoxSeg2D* const* segments, long count, const GPointDouble& p, double* squared,
                                   VoxSeg2D** nearest);
// The same with the contour held by a segment quadtree: its nearest segment
// comes from a search of the index.
VTNCORE_API int ContourSideOfPoint(const GPointDouble& p, const VoxBaseSegment2D& contour, double* squared,
                                   VoxSeg2D** nearest);
