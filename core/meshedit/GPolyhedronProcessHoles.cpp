// The hole driver: collects every free-border loop of a mesh and closes or
// smooths it by projection (ear cutting) or in 3D (best corners).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/FreeEdgePass.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/HoleEdgeSet.h"
#include "core/meshedit/HoleFillBatch.h"
#include "core/meshedit/HoleLoopCollect.h"
#include "core/meshedit/HolePinches.h"
#include "core/meshedit/HolePointerSet.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnString.h"

namespace {

bool BorderPasses(const GMultiLine& border, const GTriangle1* t)
{
    for (long e = 0; e < 3; ++e) {
        if (t->m_Neighbour[e])
            continue;
        for (unsigned long i = 0; i < border.GetNumber(); ++i)
            if (Cmp::EqualA(*border.GetElm(i), *t->m_Vertex[e], 0.0f))
                return true;
    }
    return false;
}

// Asks for the records that the loop walks and the filler read around the
// triangles listed, so that their misses overlap instead of coming one
// after the other: the walk steps from triangle to neighbour, each read
// waiting for the one before, and the filler then reads every loop point
// and every loop triangle's corners. The triangles' records are asked for
// first, all at once; then, as they arrive, their corners and neighbours.
// Only for lists whose records stay in the cache until the walk reads them.
void AskAheadAroundBorders(const GPolyhedron& mesh, const std::vector<unsigned long>& found)
{
    constexpr size_t kMost = 8192;  // up to 11 lines a triangle: under 6 MB
    if (found.size() > kMost)
        return;
    for (const unsigned long i : found) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        // The corners and neighbours (bytes 8 to 56) may lie across a line.
        __builtin_prefetch(&t->m_Vertex[0]);
        __builtin_prefetch(&t->m_Neighbour[2]);
    }
    for (const unsigned long i : found) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            __builtin_prefetch(t->m_Vertex[k]);
            if (const GTriangle1* f = t->m_Neighbour[k]) {
                __builtin_prefetch(&f->m_Vertex[0]);
                __builtin_prefetch(&f->m_Neighbour[2]);
            }
        }
    }
}

// The loop through start's free edge collected into batch, as the driver
// collects it when the loops before it are filled: a loop that shares a
// vertex with a kept one (two holes touching at a vertex) may be walked
// differently once they are, so they are filled first and it is walked
// again; likewise when the walk fails. A short loop while none is kept is
// filled at once; the others are kept for the batch's fill.
void CollectIntoBatch(GPolyhedron& mesh, GTriangle1* start, const std::vector<unsigned long>& withFreeEdge,
                      unsigned long n, unsigned long maxEdges, bool anyLength, HoleFillBatch& batch,
                      HolePointerSet<GTriangle1>& visited, std::vector<const GTriangle1*>& stepped,
                      std::optional<HolePinches>& pinches)
{
    for (;;) {
        HoleFillBatch::Loop& loop = batch.Open();
        if (loop.fans.capacity() == 0)
            loop.fans.reserve(std::min<size_t>(8 * withFreeEdge.size(), size_t(1) << 12));
        stepped.clear();
        bool walked = true;
        try {
            CollectHoleLoop(start, mesh.m_Triangles.GetCount(), loop.nodes, loop.fans,
                            [&](const GTriangle1* f) { stepped.push_back(f); });
        } catch (...) {
            if (batch.Empty())
                throw;
            walked = false;
        }
        if (!walked || batch.Shares()) {
            batch.Fill(pinches ? &*pinches : nullptr);
            continue;
        }
        for (const GTriangle1* f : stepped)
            visited.Insert(f);
        const unsigned long count = loop.nodes.GetCount();
        if (count < 2 || (!anyLength && count > maxEdges))
            return;
        if (!pinches)
            pinches.emplace(mesh, withFreeEdge, n);
        batch.Keep();
        // Kept loops hold their nodes and fan edges until filled.
        constexpr size_t kMostNodes = size_t(1) << 17;
        if ((batch.Nodes() == count && count <= HoleFillBatch::kWorthATask) || batch.Nodes() >= kMostNodes)
            batch.Fill(&*pinches);
        return;
    }
}

}  // namespace

long GPolyhedron::ProcessHoles(double wall, float limitLength, unsigned long maxEdges, const GMultiLine* border,
                               long flags, const GVector3* direction, char* error, Thermometer* progress,
                               float curvature)
{
    try {
        const unsigned long n = m_Triangles.GetCount();
        if (n < 2)
            return 0;
        const bool directionMode = (flags & 4) != 0;
        GVector3 oriented;
        if (directionMode) {
            if (!direction)
                throw E_BadDirectionPoly();
            oriented = *direction;
            if (oriented * m_Triangles.GetAt(0)->GetNormal(0) < 0.0)
                oriented = -oriented;
            for (unsigned long i = 0; i < n; ++i) {
                double dot = 0.0;
                if (GVector3::ProdScalPerp(dot, oriented, m_Triangles.GetAt(i)->GetNormal(0), 0.0f) || dot < 0.0)
                    throw E_BadDirectionPoly();
            }
        }
        ThermProgress steps(progress, VtnString("Processing holes and contours..."), static_cast<unsigned>(3 * n));
        unsigned char options = 0x2D;
        options |= directionMode ? 0x40 : 0x10;
        if (flags & 8)
            options |= 0x80;
        const GVector3* projection = directionMode ? &oriented : direction;
        // Filling links free edges and takes a link only from a triangle
        // that had a free edge (the curvature shaping cuts a patch out and
        // glues it back), so the triangles the pass leaves out would be
        // skipped by the walk anyway; the walk still tests each one.
        FreeEdgePass pass(*this);
        const std::vector<unsigned long> withFreeEdge = pass.Find(n);
        AskAheadAroundBorders(*this, withFreeEdge);
        HolePointerSet<GTriangle1> visited(withFreeEdge.size());
        VtnContTriExtList loop;
        std::vector<HoleFanEdge> fans;
        // Made when the 3D filler first needs them.
        std::optional<HolePinches> pinches;
        const bool projected = (flags & 2) || directionMode;
        // Flat fills of long loops that share no vertex go side by side.
        std::optional<HoleFillBatch> batch;
        if (!projected && curvature == 0.0f && VtnThreadFunc::SubmitGain())
            batch.emplace(*this, wall, limitLength, static_cast<char>(flags & 1));
        else  // about six fan edges a node: room for a long loop's at once
            fans.reserve(std::min<size_t>(8 * withFreeEdge.size(), size_t(1) << 16));
        std::vector<const GTriangle1*> stepped;
        for (const unsigned long i : withFreeEdge) {
            steps.Progress(static_cast<double>(i + 1), 1);
            GTriangle1* t = m_Triangles.GetAt(i);
            if (t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2])
                continue;
            if (border && !BorderPasses(*border, t))
                continue;
            if (visited.Holds(t))
                continue;
            if (batch) {
                CollectIntoBatch(*this, t, withFreeEdge, n, maxEdges, border != nullptr, *batch, visited, stepped,
                                 pinches);
                continue;
            }
            fans.clear();
            CollectHoleLoop(t, m_Triangles.GetCount(), loop, fans, [&](const GTriangle1* f) { visited.Insert(f); });
            if (loop.GetCount() < 2 || (!border && loop.GetCount() > maxEdges)) {
                loop.Clear();
                continue;
            }
            if (projected) {
                if (!pinches)
                    pinches.emplace(*this, withFreeEdge, n);
                TriangulateContour(&loop, projection, options, nullptr, curvature, nullptr, &*pinches);
            }
            if (!loop.IsEmpty() && !directionMode) {
                // Triangles the projection made are in no fan met before it.
                std::optional<HoleEdgeSet> edges;
                if (!projected && loop.GetCount() > HoleEdgeSet::kSmallLoop)
                    edges.emplace(fans, loop.GetCount());
                if (!pinches)
                    pinches.emplace(*this, withFreeEdge, n);
                FillContourPiecesWithEdges(*this, &loop, wall, limitLength, nullptr, static_cast<char>(flags & 1),
                                           curvature, nullptr, edges ? &*edges : nullptr, &*pinches);
            }
            loop.Clear();
        }
        if (batch)
            batch->Fill(pinches ? &*pinches : nullptr);
        if (pinches)
            pinches->MarkClosedFans();
        // The pass's tasks have ended by now, as a rule: waiting for them
        // here keeps their wake-ups and hand-overs off the way to the loops.
        pass.Release();
        steps.Progress(static_cast<double>(n), 1);
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long GPolyhedron::FillOrSmoothHoles(double wall, float limitLength, unsigned long maxEdges, unsigned char flags,
                                    char* error, Thermometer* progress, float curvature)
{
    return ProcessHoles(wall, limitLength, maxEdges, nullptr, flags, nullptr, error, progress, curvature);
}

long GPolyhedron::FillOrSmoothHoles(double wall, float limitLength, const GMultiLine& border, unsigned char flags,
                                    char* error, Thermometer* progress, float curvature)
{
    return ProcessHoles(wall, limitLength, 999999, &border, flags, nullptr, error, progress, curvature);
}

long GPolyhedron::FillHolesDirection(const GVector3* direction, const GMultiLine* border, char* error,
                                     Thermometer* progress, float curvature)
{
    return ProcessHoles(-1.0, -1.0f, 999999, border, 3, direction, error, progress, curvature);
}

void CollectFacetLoop(const GPolyhedron& mesh, GTriangle1* facet, VtnContTriExtList& loop)
{
    if (facet->m_Neighbour[0] && facet->m_Neighbour[1] && facet->m_Neighbour[2])
        return;
    GVertex1* v;
    if (!facet->m_Neighbour[0])
        v = facet->m_Vertex[facet->m_Neighbour[2] ? 0 : 2];
    else
        v = facet->m_Vertex[facet->m_Neighbour[1] ? 2 : 1];
    // The triangles already stepped on: a short list while the loop is short
    // (the holes of a decimation have a handful of edges), a hash set past it.
    std::vector<GTriangle1*> recent;
    std::unordered_set<GTriangle1*> visited;
    auto seen = [&](GTriangle1* f) {
        return visited.empty() ? std::find(recent.begin(), recent.end(), f) != recent.end() : visited.count(f) != 0;
    };
    auto remember = [&](GTriangle1* f) {
        if (!visited.empty() || recent.size() == 32) {
            visited.insert(recent.begin(), recent.end());
            recent.clear();
            visited.insert(f);
        } else {
            recent.push_back(f);
        }
    };
    GTriangle1* t = facet;
    const unsigned long bound = 3 * mesh.m_Triangles.GetCount() + 3;
    // One table for every corner's fan, emptied before each walk.
    TableSimpleOf<GTriangle1> fan(16);
    for (unsigned long steps = 0;; ++steps) {
        if (steps > bound)
            throw E_Topology();
        long k = 0;
        while (k < 3 && t->m_Vertex[k] != v)
            ++k;
        if (k == 3)
            throw E_PointNotInFacet();
        loop.InsertLast(v, t);
        GVertex1* w = t->m_Vertex[(k + 1) % 3];
        if (!t->m_Neighbour[(k + 1) % 3]) {
            loop.InsertLast(w, t);
            w = t->m_Vertex[(k + 2) % 3];
        }
        // t, then the fan around w from t (the walk never lists t itself).
        fan.Empty();
        t->TriangleAroundVertex(w, fan, true, 0);
        GTriangle1* found = nullptr;
        for (unsigned long i = 0; i <= fan.m_Count && !found; ++i) {
            GTriangle1* f = i == 0 ? t : fan.GetAt(i - 1);
            if (seen(f))
                continue;
            for (long e = 0; e < 3; ++e)
                if (f->m_Vertex[e] == w && !f->m_Neighbour[e])
                    found = f;
        }
        if (!found || found == facet)
            break;
        remember(found);
        t = found;
        v = w;
    }
}

unsigned char GPolyhedron::FillOrSmoothHolesFromFacet(GTriangle1* facet, void*, double wall, float, void* search,
                                                      unsigned char unconditional, float curvature)
{
    VtnContTriExtList loop;
    CollectFacetLoop(*this, facet, loop);
    if (loop.IsEmpty())
        return 1;
    FillContourPieces(&loop, wall, -1.0f, static_cast<GTriangle1Search*>(search), static_cast<char>(unconditional),
                      curvature, nullptr);
    return 1;
}
