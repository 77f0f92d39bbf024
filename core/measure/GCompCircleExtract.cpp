// GComp::CircleExtract: circle extraction on any entity that has one (a
// surface set, a mesh or a polyline), from the picked point and, when the
// caller knows roughly where the circle is, from seeds sampled around that
// approximation. It lives with the surface sets, the highest of the three.
#include <cmath>
#include <memory>
#include <vector>

#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

long GComp::CircleExtract(const GPointDouble* picked, const GPointDouble* approxCentre, const double* approxRadius,
                          const GVector3* approxAxis, GPointDouble& centre, double& radius, GVector3& axis,
                          char* error)
{
    GSurf* surf = dynamic_cast<GSurf*>(this);
    GPolyhedron* mesh = dynamic_cast<GPolyhedron*>(this);
    GMultiLine* line = dynamic_cast<GMultiLine*>(this);
    const int given = (approxCentre != nullptr) + (approxRadius != nullptr) + (approxAxis != nullptr);
    if ((!surf && !mesh && !line) || (given != 0 && given != 3))
        return 2;
    const bool approx = given == 3;
    auto extract = [&](const GPointDouble& seed, GPointDouble& c, double& r, GVector3& a) {
        if (surf)
            return surf->CircleExtract(seed, c, r, a, error);
        if (mesh)
            return mesh->CircleExtract(seed, c, r, a, error);
        return line->CircleExtract(seed, c, r, a, error);
    };
    float step = 36.0f, start = 0.0f;
    try {
        for (;;) {
            std::vector<GPointDouble> seeds;
            if (picked)
                seeds.push_back(*picked);
            if (approx) {
                TableSimpleOf<GPointDouble> samples;
                Util1::CircleSample(*approxCentre, *approxAxis, *approxRadius, start, step, picked, samples, nullptr);
                std::unique_ptr<GPointDouble> own;
                for (unsigned long i = 0; i < samples.m_Count; ++i) {
                    own.reset(samples.GetAt(i));
                    seeds.push_back(*own);
                }
            }
            if (seeds.empty())
                return 3;
            bool found = false;
            double bestDiff = 0;
            for (const GPointDouble& seed : seeds) {
                GPointDouble c;
                double r = 0;
                GVector3 a;
                if (extract(seed, c, r, a) != 0)
                    continue;
                if (!approx) {
                    centre = c, radius = r, axis = a;
                    return 0;
                }
                const double diff = std::fabs(r - *approxRadius), agree = std::fabs(*approxAxis * a);
                if (GPointDouble::Distance(c, *approxCentre) > 2 * *approxRadius || diff > *approxRadius / 4 ||
                    agree < 0.75)
                    continue;
                if (!found || diff < bestDiff) {
                    found = true, bestDiff = diff;
                    centre = c, radius = r, axis = a;
                }
                if (*approxRadius > r && diff < *approxRadius / 10 && agree > 0.95)
                    break;  // close enough: no need for the remaining seeds
            }
            if (found)
                return 0;
            // Meshes may hide the circle between the seeds: a denser pass
            // where the nearest-triangle search makes projections cheap,
            // else one pass between the first seeds.
            if (!mesh || !approx || start != 0.0f)
                return 1;
            if (mesh->OptimStruct(2, 0, nullptr))
                step /= 18.0f;
            else
                start = 18.0f;
            if (!(step > 1.0f))
                return 1;
        }
    } catch (...) {
        if (error)
            E_Exception::CatchToBuffer(error);
        return 4;
    }
}
