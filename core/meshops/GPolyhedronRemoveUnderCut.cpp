// Undercut removal: the vertices hidden when the mesh is seen along a
// direction are pushed sideways, at their own depth, until they lie beside
// the silhouette; large triangles touching them get a point moved the same
// way. Tasks of a few hidden vertices each, then of added points, each
// reading a frozen copy of the mesh and writing only its own points.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/UndercutRay.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableOfBit.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadQueue.h"
#include "core/runtime/VtnWorkerRelease.h"

namespace {

// Points a task moves. A task of its own per point cost the pool's lock, a
// wake-up and the priority check of each task: a fifth of the phase's time
// on one worker. Batches this small still keep the workers evenly busy.
constexpr std::size_t PointsPerTask = 32;

// Runs the points' tasks as one phase, in batches of consecutive points,
// each point's share of the progress kept; a failure of a task is raised
// again here once the phase is over.
void RunPhase(const std::vector<GPointDouble*>& points, GPolyhedron* reference, TableSimpleOf<GMultiLine>* segments,
              const GVector3& D, float H, float share, Thermometer* progress)
{
    std::vector<std::unique_ptr<iS3_Undercut>> tasks;
    tasks.reserve((points.size() + PointsPerTask - 1) / PointsPerTask);
    for (std::size_t b = 0; b < points.size(); b += PointsPerTask) {
        const std::size_t e = std::min(points.size(), b + PointsPerTask);
        tasks.push_back(std::make_unique<iS3_Undercut>(
            reference, std::vector<GPointDouble*>(points.begin() + b, points.begin() + e), segments, D, H,
            share * static_cast<float>(e - b), progress));
    }
    VtnThreadQueue queue;
    for (auto& task : tasks)
        queue.Submit(task.get());
    queue.Wait(-1, 1);
}

struct Polylines {
    TableSimpleOf<GMultiLine>* silhouette = nullptr;
    TableSimpleOf<GMultiLine> segments;
    ~Polylines()
    {
        GMultiLine::DestroyTable(&segments, 0);
        if (silhouette)
            GMultiLine::DestroyTable(silhouette, 1);
    }
};

}  // namespace

long GPolyhedron::RemoveUnderCut(GVector3 direction, Thermometer* progress, TableOfBit* bits)
{
    const unsigned long nv0 = m_Vertices.GetCount();
    const bool computeOnly = bits && bits->GetBitCount() == 0;
    if (bits && !computeOnly && bits->GetBitCount() != nv0)
        return 1;
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
        !(direction.SquareNorm() > 0.0))
        return 1;
    // A direction of another length would scale the extent and the depths.
    direction.SetNormed();
    const GVector3& D = direction;
    if (nv0 == 0 || m_Triangles.GetCount() == 0)
        return 0;
    if (computeOnly)
        bits->SetBit(nv0 - 1, false);

    GTriangle1SearchOctree::AttachOverBox(*this);
    ThermProgress steps(progress, VtnString(computeOnly ? "Computing undercuts" : "Removing undercuts"), 100);
    TableSimpleOf<GVertex1> visible;
    const double view[3] = {D.x, D.y, D.z};
    GetVisiblePart(this, nullptr, nullptr, nullptr, view, 0, nullptr, &visible, nullptr, 1);
    steps.Progress(5, 1);
    if (computeOnly) {
        for (unsigned long i = 0; i < visible.m_Count; ++i)
            bits->SetBit(visible.GetAt(i)->m_Index, true);
        return 0;
    }

    for (unsigned long i = 0; i < nv0; ++i)
        m_Vertices.GetAt(i)->SetAttribSelect(bits ? (bits->GetBit(i) ? 1u : 0u) : 0u);
    for (unsigned long i = 0; i < visible.m_Count; ++i)
        visible.GetAt(i)->SetAttribSelect(1);

    // Declared before the reference: it waits for the release on every way
    // out.
    VtnWorkerRelease<GPolyhedron> release;
    VtnWorkerRelease<GTriangle1Search> searchRelease;
    auto reference = std::make_unique<GPolyhedron>(*this);
    GTriangle1SearchOctree::AttachOverBox(*reference);
    UpdateTriUsing(1);

    Polylines lines;
    lines.silhouette = ContourView(D, 0.0f, 0, 0, 2, nullptr, nullptr);
    steps.Progress(10, 1);
    const double H = (GetHighestPnt(D, nullptr) - GetHighestPnt(D * -1.0, nullptr)) * D;
    const unsigned long ns = lines.silhouette ? lines.silhouette->m_Count : 0;
    for (unsigned long i = 0; i < ns; ++i) {
        steps.Progress(10.0 + 20.0 * static_cast<double>(i) / static_cast<double>(ns), 1);
        const GMultiLine& s = *lines.silhouette->GetAt(i);
        for (unsigned long k = 1; k < s.GetNumber(); ++k) {
            auto* segment = new GMultiLine;
            lines.segments.RecordNewElm_I(segment);
            segment->InsertLast(GPointDouble(*s.GetVertex(k - 1)), 0.0f);
            segment->InsertLast(GPointDouble(*s.GetVertex(k)), 0.0f);
        }
    }

    // The triangles' areas on the workers, summed here in table order: the
    // same mean to the last bit.
    const unsigned long nt = m_Triangles.GetCount();
    double meanArea = 0.0;
    {
        std::vector<double> areas(nt);
        VtnParallelSlices(nt, [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i)
                areas[i] = m_Triangles.GetAt(i)->GetSurface();
        });
        for (const double a : areas)
            meanArea += a;
        meanArea /= static_cast<double>(nt);
    }
    const unsigned long nv = m_Vertices.GetCount();
    unsigned long hiddenCount = 0;
    for (unsigned long i = 0; i < nv; ++i)
        hiddenCount += m_Vertices.GetAt(i)->GetAttribSelect() ? 0 : 1;
    // The mesh's structure goes before its vertices move; a worker frees it
    // beside the vertex tasks.
    {
        std::unique_ptr<GTriangle1Search> search(static_cast<GTriangle1Search*>(OptimStruct(2, 2, nullptr)));
        m_Search = nullptr;
        searchRelease.Start(std::move(search));
    }

    {
        const float share = hiddenCount ? 0.8f / static_cast<float>(hiddenCount) : 0.0f;
        std::vector<GPointDouble*> hidden;
        hidden.reserve(hiddenCount);
        for (unsigned long i = 0; i < nv; ++i) {
            GVertex1* v = m_Vertices.GetAt(i);
            if (!v->GetAttribSelect())
                hidden.push_back(v);
        }
        RunPhase(hidden, reference.get(), &lines.segments, D, static_cast<float>(H), share, progress);
    }
    steps.Progress(90, 1);

    // The large triangles touching a hidden vertex, found on the workers;
    // their points are listed here in table order.
    std::vector<uint8_t> large(nt);
    VtnParallelSlices(nt, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const GTriangle1* t = m_Triangles.GetAt(i);
            const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
            large[i] = t->GetSurface() > 2.0 * meanArea &&
                       !(a.GetAttribSelect() && b.GetAttribSelect() && c.GetAttribSelect());
        }
    });
    std::vector<GPointDouble> points;
    for (unsigned long i = 0; i < nt; ++i) {
        if (!large[i])
            continue;
        const GTriangle1* t = m_Triangles.GetAt(i);
        const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
        points.emplace_back((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
    }
    {
        std::vector<GPointDouble*> added;
        added.reserve(points.size());
        for (GPointDouble& p : points)
            added.push_back(&p);
        RunPhase(added, reference.get(), &lines.segments, D, static_cast<float>(H), 0.0f, nullptr);
    }
    // Nothing reads the reference any more: it is freed beside the rest.
    release.Start(std::move(reference));
    if (!points.empty()) {
        GCloud cloud(0);
        for (const GPointDouble& p : points)
            cloud.AddPointInMemory(p);
        // The insertion works with the mesh's structure, which the spike
        // removal then drops.
        GTriangle1SearchOctree::AttachOverBox(*this, true);
        // The insertion reaches only the cells around the new points, which
        // it would build one after another on this thread: they are built
        // on the workers first (the same cells, so the same answers). The
        // reach is about two edges of a mean triangle; a cell the insertion
        // needs beyond it is still built when reached.
        auto* search = static_cast<GTriangle1Search*>(OptimStruct(2, 0, nullptr));
        if (auto* octree = dynamic_cast<GTriangle1SearchOctree*>(search))
            octree->BuildPendingCellsNear(
                points.size(), [&](std::size_t i) { return points[i]; }, 3.0 * std::sqrt(meanArea));
        Tolerance3DMesh(cloud, 0.0f, 9999.9f, 9999.9f, 0, 0, 0, 0, 1, *this, nullptr, nullptr);
    }
    // The pushed vertices lie squeezed along the silhouette's straight
    // segments: the spike pass in windows runs on the workers and sweeps
    // those lines clean (GPCritere::SpikePassMode), where the vertex by
    // vertex scan follows one cascade after another on this thread and
    // leaves slivers of no area along them.
    long corrected = 0;
    SuppressSpikeVertices(corrected, 1, -1, 2, 0, nullptr, true);
    steps.Progress(95, 1);
    for (unsigned long i = 0; i < m_Vertices.GetCount(); ++i)
        m_Vertices.GetAt(i)->SetAttribSelect(0);
    steps.Progress(100, 1);
    return 0;
}
