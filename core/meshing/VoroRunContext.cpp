/*
 * Takes the library's present tolerances and the recursion limit; every other field keeps its
 * default from the header.
 */
#include "core/meshing/VoroRunContext.h"

#include "core/mesh/VtnRecursVoro.h"
#include "core/runtime/Util1.h"

VoroRunContext VoroRunContext::FromLibrary()
{
    VoroRunContext c;
    c.accuracy = Util1::AbsoluteAccuracyGet();
    c.nullThreshold = Util1::NullThresholdGet();
    c.recursionLimit = VtnRecursVoro::GetRawLimit();
    return c;
}
