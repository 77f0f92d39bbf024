/*
 * Defines the block pool that GVoroPoint declares in its class.
 */
#include "core/meshing/GVoroPoint.h"

VTN_BLOCKPOOL_DEFINE(GVoroPoint, 4096)
