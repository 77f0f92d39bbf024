/*
 * Projects a point onto a patch built anew from the triangle for each call.
 */
#include "core/mesh/GTriangle1.h"
#include "core/mesh/VtnTriangleSurf.h"

long GTriangle1::ProjPtTriSurf(const GPointDouble& p, float cosLimit, GPointDouble& out, GVector3* normal)
{
    const VtnTriangleSurf patch(*this, cosLimit);
    // State 1, say, returns 2 with out and normal untouched.
    if (patch.GetState() != 0)
        return patch.GetState() + 1;
    return patch.ProjPtTriSurf(p, out, normal);
}
