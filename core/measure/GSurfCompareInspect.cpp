// GSurf::CompareInspect: the inspection mapping of a measured cloud against
// a reference mesh or surface set (see CompareInspectStruct for the tasks).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/measure/CompareInspectStruct.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVertex1.h"
#include "core/spatial/PointOctree.h"

namespace {

constexpr float NoValue = 2e37f;

std::unique_ptr<Thermometer> Sub(Thermometer* parent, float fraction)
{
    return parent ? std::make_unique<Thermometer>(fraction, 1L, parent) : nullptr;
}

double CloudExtent(GCloud& cloud)
{
    const unsigned long n = cloud.GetNumber();
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    std::mutex guard;
    // Minima and maxima do not depend on the order: an in-memory cloud is
    // read in slices on the workers (one read from its file, in order).
    auto slice = [&](std::size_t b, std::size_t e) {
        double l[3] = {1e300, 1e300, 1e300}, h[3] = {-1e300, -1e300, -1e300};
        for (std::size_t i = b; i < e; ++i) {
            const GPointDouble p = cloud.GetPoint(static_cast<unsigned long>(i));
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k)
                l[k] = std::min(l[k], c[k]), h[k] = std::max(h[k], c[k]);
        }
        const std::lock_guard<std::mutex> hold(guard);
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], l[k]), hi[k] = std::max(hi[k], h[k]);
    };
    if (CloudPointRuns::InMemory(cloud))
        VtnParallelSlices(n, slice);
    else
        slice(0, n);
    return n ? std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) : 0.0;
}

// The search over the reference with cells from its box: a point equally
// near two triangles then gets the same one on any number of workers.
std::unique_ptr<GTriangle1SearchOctree> NewSearch(GPolyhedron* mesh, Thermometer* progress)
{
    auto search = std::make_unique<GTriangle1SearchOctree>();
    search->BuildOverBox(mesh, progress);
    return search;
}

// The sums of weighted deviations and of weights of a mesh's vertices,
// by vertex position, while the deviations come in.
struct VertexSums {
    explicit VertexSums(GPolyhedron& mesh)
        : sum(mesh.m_Vertices.GetCount(), 0.0), weight(mesh.m_Vertices.GetCount(), 0.0),
          valued(mesh.m_Vertices.GetCount(), 0)
    {
    }
    void Apply(const GTriangle1& t, const GPointDouble& y, float deviation)
    {
        double b[3];
        CompareInspectStruct::Weights(t, y, b);
        for (int j = 0; j < 3; ++j) {
            if (!(b[j] > 0.0))
                continue;
            const unsigned long v = t.m_Vertex[j]->m_Index;
            if (v >= sum.size())
                continue;
            weight[v] += b[j];
            sum[v] += b[j] * deviation;
            valued[v] = 1;
        }
    }
    bool HasValue(const GVertex1& v) const { return v.m_Index < valued.size() && valued[v.m_Index]; }
    std::vector<double> sum, weight;
    std::vector<unsigned char> valued;
};

// Value type, each reached vertex its mean, the gradient range over them;
// an empty range reads (0, 0).
void FinishMesh(GPolyhedron& mesh, const VertexSums& sums)
{
    mesh.SetType(1);
    float lo = NoValue, hi = -NoValue;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        if (sums.valued[i] && sums.weight[i] > 0.0) {
            const float value = static_cast<float>(sums.sum[i] / sums.weight[i]);
            v->color.SetValue(value);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        } else {
            v->color.SetValue(NoValue);
        }
    }
    if (lo > hi)
        lo = hi = 0.0f;
    mesh.m_GradientMin = lo;
    mesh.m_GradientMax = hi;
}

// A measured mesh or surface set as a mesh: the mesh itself, or the
// compound of the set (kept in owned).
GPolyhedron* AsMesh(GComp* entity, std::unique_ptr<GPolyhedron>& owned, Thermometer* progress)
{
    if (auto* mesh = dynamic_cast<GPolyhedron*>(entity))
        return mesh;
    auto* surf = dynamic_cast<GSurf*>(entity);
    if (!surf)
        throw E_InconsistentValue();
    auto sub = Sub(progress, 0.1f);
    owned.reset(surf->GetPolyCompound(0, 0.0f, sub.get(), nullptr, 0.0f));
    if (!owned)
        throw E_InconsistentValue();
    return owned.get();
}

// The mesh path: the measured mesh sampled into unique points, each
// matched with the reference on this thread.
GComp* CompareInspectMesh(GComp* reference, GComp* measured, float offset, float maxDistance, long ignoreBorder,
                          long mode, Thermometer* progress, GCloud* projections, GCloud* compensated, long refine)
{
    auto* refMesh = dynamic_cast<GPolyhedron*>(reference);
    auto* refSurf = dynamic_cast<GSurf*>(reference);
    if ((!refMesh && !refSurf) || (mode != 1 && mode != 2) || !measured)
        throw E_InconsistentValue();
    if (!dynamic_cast<GPolyhedron*>(measured) && !dynamic_cast<GSurf*>(measured))
        throw E_InconsistentValue();
    const float reach = std::fabs(offset) + maxDistance;
    const float reach2 = reach * reach;
    ThermProgress steps(progress, VtnString("Computing inspection mapping..."), 13);

    // The reference: coloured copy in mode 1, compared as it is in mode 2.
    std::unique_ptr<GPolyhedron> refCompound, result;
    GPolyhedron* compared = refMesh;
    if (refSurf)
        compared = AsMesh(reference, refCompound, progress);
    if (mode == 1) {
        if (refine) {
            auto sub = Sub(progress, 0.1f);
            result.reset(compared->CopyForCompare(0.2618f, -1.0f, sub.get(), nullptr));
            if (!result)
                throw E_InconsistentValue();
            refCompound.reset();
        } else if (refCompound) {
            result = std::move(refCompound);
        } else {
            result = std::make_unique<GPolyhedron>(*refMesh);
        }
        compared = result.get();
    }

    // The sampled mesh: the measured one in mode 1, the coloured copy in
    // mode 2.
    std::unique_ptr<GPolyhedron> measCompound;
    GPolyhedron* measMesh = AsMesh(measured, measCompound, progress);
    GPolyhedron* sampled = measMesh;
    if (mode == 2) {
        if (refine) {
            auto sub = Sub(progress, 0.1f);
            result.reset(measMesh->CopyForCompare(0.2618f, -1.0f, sub.get(), nullptr));
            if (!result)
                throw E_InconsistentValue();
            measCompound.reset();
        } else if (measCompound) {
            result = std::move(measCompound);
        } else {
            result = std::make_unique<GPolyhedron>(*measMesh);
        }
        sampled = result.get();
    }

    std::unique_ptr<GTriangle1SearchOctree> search;
    {
        auto sub = Sub(progress, 0.3f);
        search = NewSearch(compared, sub.get());
    }
    VertexSums sums(*result);
    float compLo = 1e37f, compHi = -1e37f;

    GCloud samples(0L);
    CompareInspectStruct job(&samples, search.get(), reach, reach2, ignoreBorder, mode, offset, maxDistance,
                             projections, compensated, progress);
    PointOctree unique;
    const float spacing = static_cast<float>(compared->GetMaxDimension() / 200.0);
    const unsigned long triangles = sampled->m_Triangles.GetCount();
    steps.RecalculateRatio(static_cast<unsigned>(std::max(1UL, triangles)));
    for (unsigned long ti = 0; ti < triangles; ++ti) {
        GTriangle1* t = sampled->m_Triangles.GetAt(ti);
        const unsigned long nb = samples.GetNumber();
        bool curved = true;
        for (GVertex1* v : t->m_Vertex)
            curved = curved && v->NormalCompressedType() == 0;
        const GPointDouble origin = samples.m_Header.m_Origin;
        t->Sample(spacing, samples, static_cast<short>(curved ? 3 : 1), 0.0f);
        // The first points re-centre the cloud's origin: the held stored
        // points moved by the change, and so does the octree.
        const GPointDouble moved = samples.m_Header.m_Origin;
        if (nb >= 1 && nb <= 9 && unique.m_Root) {
            unique.m_Centre.x += origin.x - moved.x;
            unique.m_Centre.y += origin.y - moved.y;
            unique.m_Centre.z += origin.z - moved.z;
        }
        const unsigned long count = samples.GetNumber();
        if (triangles >= 10)
            steps.Progress(1, 2);
        else
            steps.RecalculateRatio(static_cast<unsigned>(std::max(1UL, (triangles - ti) * (count - nb))));
        for (unsigned long i = nb; i < count; ++i) {
            if (triangles < 10)
                steps.Progress(1, 2);
            long inserted = 0;
            unique.InsertUnique(samples.GetPointPtr(i), 0.0, 0, &inserted);
            if (!inserted) {
                // A point met before counts once, except a corner whose
                // vertex of the coloured copy has no value yet.
                const unsigned long corner = i - nb;
                if (mode != 2 || corner > 2 || sums.HasValue(*t->m_Vertex[corner]))
                    continue;
            }
            const GPointDouble p = samples.GetPoint(i);
            CompareInspectStruct::Match match;
            job.MatchPoint(p, projections, compensated, match);
            if (match.reached) {
                compLo = std::min(compLo, match.deviation);
                compHi = std::max(compHi, match.deviation);
            }
            if (!match.triangle)
                continue;
            if (mode == 1)
                sums.Apply(*match.triangle, match.flat, match.deviation);
            else
                sums.Apply(*t, p, match.deviation);
        }
    }
    if (projections)
        projections->SetGradientRange(0.0f, 3.0f);
    if (compensated)
        compensated->SetGradientRange(compLo, compHi);
    FinishMesh(*result, sums);
    return result.release();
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
        if (measured->GetType() == 0 && CloudPointRuns::InMemory(*measured) && CloudPointRuns::Bulk(*working))
            // The same points as the copy below makes, written on the workers.
            CloudPointRuns::AppendWorld(*working, n, [measured](unsigned long i) {
                return static_cast<GPointDouble>(measured->GetPoint(i));
            });
        else
            *working += *measured;
        work = working.get();
    }
    ThermProgress steps(progress, VtnString("Computing inspection mapping..."), 13);
    steps.RecalculateRatio(static_cast<unsigned>(std::max(1UL, work->GetNumber())));
    std::unique_ptr<GTriangle1SearchOctree> search;
    {
        auto sub = Sub(progress, 0.3f);
        search = NewSearch(compared, sub.get());
    }
    // The packed copy of the octree costs about what two queries a triangle
    // save with it.
    if (work->GetNumber() >= 2 * compared->m_Triangles.GetCount())
        search->Pack();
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
        return CompareInspectMesh(reference, measured, offset, maxDistance, ignoreBorder, mode, progress,
                                  projections, compensated, refine);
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
