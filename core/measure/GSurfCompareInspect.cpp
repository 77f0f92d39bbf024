// GSurf::CompareInspect: the inspection mapping of a measured cloud against
// a reference mesh or surface set (see CompareInspectStruct for the tasks).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/measure/CompareInspectStruct.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"

namespace {

std::unique_ptr<Thermometer> Sub(Thermometer* parent, float fraction)
{
    return parent ? std::make_unique<Thermometer>(fraction, 1L, parent) : nullptr;
}

double CloudExtent(GCloud& cloud)
{
    const unsigned long n = cloud.GetNumber();
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDouble p = cloud.GetPoint(i);
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    return n ? std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) : 0.0;
}

}  // namespace

GComp* GSurf::CompareInspectCloud(GComp* reference, GCloud* measured, float offset, float maxDistance,
                                  long ignoreBorder, long mode, Thermometer* progress, GCloud* projections,
                                  GCloud* compensated, long refine)
{
    if (maxDistance == 0.0f)
        maxDistance = 1e19f;
    auto* refMesh = dynamic_cast<GPolyhedron*>(reference);
    auto* refSurf = dynamic_cast<GSurf*>(reference);
    if ((!refMesh && !refSurf) || !measured || (mode != 1 && mode != 2))
        throw E_InconsistentValue();
    const float reach = std::fabs(offset) + maxDistance;
    const float reach2 = reach * reach;

    // Cell size: the copy's edges in mode 1 with refine.
    const unsigned long n = measured->GetNumber();
    const double k = std::max(5.0, std::floor(0.2 * std::sqrt(static_cast<double>(n))));
    double cell = CloudExtent(*measured) / k;

    // Reference preparation: result (mode 1) and the mesh compared with.
    std::unique_ptr<GPolyhedron> compound, result;
    GPolyhedron* compared = refMesh;
    if (refSurf) {
        auto sub = Sub(progress, 0.1f);
        compound.reset(refSurf->GetPolyCompound(0, 0.0f, sub.get(), nullptr, 0.0f));
        if (!compound)
            throw E_InconsistentValue();
        compared = compound.get();
    }
    if (mode == 1) {
        if (refine) {
            cell = std::max(cell, compared->GetMaxDimension() / 100.0);
            auto sub = Sub(progress, 0.1f);
            result.reset(compared->CopyForCompare(0.2618f, static_cast<float>(cell), sub.get(), nullptr));
            if (!result)
                throw E_InconsistentValue();
            compound.reset();
        } else if (compound) {
            result = std::move(compound);
        } else {
            result = std::make_unique<GPolyhedron>(*refMesh);
        }
        compared = result.get();
    }

    // The working cloud: the measured one in mode 1, a copy with value words
    // in mode 2.
    std::unique_ptr<GCloud> working;
    GCloud* work = measured;
    if (mode == 2) {
        working = std::make_unique<GCloud>(1L);
        *working += *measured;
        work = working.get();
    }
    ThermProgress steps(progress, VtnString("Computing inspection mapping..."), 13);
    steps.RecalculateRatio(static_cast<unsigned>(std::max(1UL, work->GetNumber())));
    std::unique_ptr<GTriangle1SearchOctree> search;
    {
        auto sub = Sub(progress, 0.3f);
        search = std::make_unique<GTriangle1SearchOctree>(compared, sub.get());
    }
    CompareInspectStruct job(work, search.get(), reach, reach2, ignoreBorder, mode, offset, maxDistance, projections,
                             compensated, progress);
    job.Run(result.get());
    search.reset();
    if (projections)
        projections->SetGradientRange(0.0f, 3.0f);
    if (mode == 2) {
        work->SetGradientRange(job.m_Min, job.m_Max);
        return working.release();
    }
    return result.release();
}

GComp* GSurf::CompareInspect(GComp* reference, GComp* measured, float offset, float maxDistance, long ignoreBorder,
                             long mode, Thermometer* progress, char* errorText, GCloud* projections,
                             GCloud* compensated, long refine)
{
    try {
        if (maxDistance == 0.0f)
            maxDistance = 1e19f;
        if (projections)
            projections->Empty();
        if (compensated)
            compensated->Empty();
        if (auto* cloud = dynamic_cast<GCloud*>(measured))
            return CompareInspectCloud(reference, cloud, offset, maxDistance, ignoreBorder, mode, progress,
                                       projections, compensated, refine);
        // Measured meshes and surface sets are not handled yet.
        throw E_InconsistentValue();
    } catch (const E_Exception&) {
        if (!errorText)
            throw;
        E_Exception::CatchToBuffer(errorText);
        return nullptr;
    } catch (...) {
        if (projections)
            projections->Empty();
        if (compensated)
            compensated->Empty();
        if (!errorText)
            throw E_OperatingSystem();
        E_Exception::CatchToBuffer(errorText);
        return nullptr;
    }
}
