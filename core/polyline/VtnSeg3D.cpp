/*
 * Defines the block pool from which VtnSeg3D objects are allocated.
 */
#include "core/polyline/VtnSeg3D.h"

VTN_BLOCKPOOL_DEFINE(VtnSeg3D, 1024)
