// Vertex removal by edge collapse for the contour meshers: one given
// collapse with optional safety checks, and the choice of the neighbour whose
// collapse changes the surface least.
#include <algorithm>
#include <array>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/GVertex1.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// Removes a vertex by merging it into a neighbour, which deletes the triangles on the merged edge
// and moves the others of its fan. CollapseVertexBest simulates each candidate merge on scratch
// corners, measures how far sample points of the old fan lie from the new one, and passes the
// cheapest to CollapseEdge. CollapseEdge runs its own optional checks over the whole fan before it
// changes anything, then relinks neighbours, vertices and search structure. Both depend on
// vertex-to-triangle links that lead into the fan.
constexpr unsigned long MaxSamples = 33;  // the vertex and 32 more

bool HasCorner(const GTriangle1* t, const GVertex1* v) { return CornerOf(t, v) >= 0; }

// The triangles around v starting at t, only those that hold v; false when
// no fan can be walked.
bool BuildFan(GTriangle1* t, GVertex1* v, std::vector<GTriangle1*>& out)
{
    out.clear();
    if (!t || !HasCorner(t, v))
        return false;
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm(t);
    if (t->TriangleAroundVertex(v, fan, false, 0) != 0)
        return false;
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        if (HasCorner(fan.GetAt(i), v))
            out.push_back(fan.GetAt(i));
    return !out.empty();
}

// Not normalised, as callers need only the sign of a dot product or a test for zero; collinear
// corners give a zero vector.
GVector3 RawNormal(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    return (b - a) ^ (c - b);
}

}  // namespace

// Moves corner removed of t onto corner kept. Returns 0 when the vertex was deleted, 1 when
// another fan still uses it, 2 for bad corners or a flagged edge (bit 1), 4 without a fan and 5
// when a triangle would flip (bit 2). After 0, pointers to the removed vertex are dangling.
long GPolyhedron::CollapseEdge(GTriangle1* t, long removed, long kept, long flags, GTriangle1Search* search)
{
    if (!t || removed < 0 || removed > 2 || kept < 0 || kept > 2 || removed == kept)
        return 2;
    GVertex1* V = t->m_Vertex[removed];
    GVertex1* K = t->m_Vertex[kept];
    std::vector<GTriangle1*> fan;
    if (!BuildFan(t, V, fan))
        return 4;
    // An explicit search structure other than the mesh's own, which the
    // registration keeps current by itself.
    GTriangle1Search* extra = search && search != m_Search ? search : nullptr;

    for (GTriangle1* f : fan) {
        const long i = CornerOf(f, V);
        // Edge i runs from corner i to the next, so edges i and i + 2 (mod 3) are the two that
        // meet at V; for corner 0 these are 0 and 2.
        if ((flags & 1) && (f->GetEdgeFlag(static_cast<short>(i)) == 1 ||
                            f->GetEdgeFlag(static_cast<short>((i + 2) % 3)) == 1))
            return 2;
        if (flags & 2) {
            GPointDouble p[3] = {*f->m_Vertex[0], *f->m_Vertex[1], *f->m_Vertex[2]};
            const GVector3 before = RawNormal(p[0], p[1], p[2]);
            p[i] = *K;
            // Strictly below zero, because a triangle holding both V and K collapses to a zero
            // normal and must pass: it is deleted anyway.
            if (RawNormal(p[0], p[1], p[2]) * before < 0.0)
                return 5;
        }
    }

    for (size_t n = fan.size(); n-- > 0;) {
        GTriangle1* f = fan[n];
        const long i = CornerOf(f, V);
        // A triangle on the merged edge disappears, and its neighbours across VW and KW become
        // neighbours of each other.
        if (HasCorner(f, K)) {
            GVertex1* W = f->OtherVertex(V, K);
            const long eVW = f->GetEdge(V, W) >= 0 ? f->GetEdge(V, W) : f->GetEdge(W, V);
            const long eKW = f->GetEdge(K, W) >= 0 ? f->GetEdge(K, W) : f->GetEdge(W, K);
            GTriangle1* nVW = eVW >= 0 ? f->m_Neighbour[eVW] : nullptr;
            GTriangle1* nKW = eKW >= 0 ? f->m_Neighbour[eKW] : nullptr;
            const unsigned short flagKW = eKW >= 0 ? f->GetEdgeFlag(static_cast<short>(eKW)) : 0;
            if (nVW) {
                const long slot = nVW->GetNeighbourIndex(f);
                if (slot >= 0) {
                    nVW->m_Neighbour[slot] = nKW;
                    // The edge VW of this neighbour turns into KW, so it takes over the flag that
                    // the vanishing triangle had on KW.
                    nVW->SetEdgeFlag(static_cast<short>(slot), flagKW);
                }
            }
            if (nKW) {
                const long slot = nKW->GetNeighbourIndex(f);
                if (slot >= 0)
                    nKW->m_Neighbour[slot] = nVW;
            }
            f->m_Neighbour[0] = f->m_Neighbour[1] = f->m_Neighbour[2] = nullptr;
            // No vertex may keep referring to f after its deletion. W and K get a surviving
            // neighbour if there is one; V is settled at the end.
            for (GVertex1* c : f->m_Vertex)
                if (c->m_Triangle == f)
                    c->m_Triangle = nullptr;
            if (W->m_Triangle == nullptr)
                W->m_Triangle = nVW ? nVW : nKW;
            if (K->m_Triangle == nullptr)
                K->m_Triangle = nKW ? nKW : nVW;
            if (extra)
                extra->Remove(f);
            UnregisterTriangle(f);
            delete f;
        } else {
            // Taken out while the old corners are still in place and inserted again after the
            // move, so the structure sees matching geometry each time.
            if (extra)
                extra->Remove(f);
            f->m_Vertex[i] = K;
            for (GVertex1* c : f->m_Vertex)
                c->m_Triangle = f;
            if (extra)
                extra->Insert(f);
        }
    }

    // A vertex with several fans is still used by the others.
    GTriangle1* user = nullptr;
    if (search) {
        long region = 0;
        double squared = 0.0;
        GTriangle1* near = search->FindNearest(*V, 0.0f, &region, &squared, 1e300);
        if (near && HasCorner(near, V))
            user = near;
    } else {
        // Without a search structure the triangles are scanned until one holds V, which costs time
        // in proportion to the mesh.
        for (unsigned long k = 0; k < m_Triangles.GetCount() && !user; ++k)
            if (HasCorner(m_Triangles.GetAt(k), V))
                user = m_Triangles.GetAt(k);
    }
    if (user) {
        V->m_Triangle = user;
        return 1;
    }
    m_Vertices.RemoveElm(V, 0);
    delete V;
    return 0;
}

// Returns 0 after a collapse, 2 for a flagged edge (bit 1), 4 without a fan, 5 when no candidate
// passes and 6 for an open edge unless bit 4 allows it. tolerance is compared with squared
// distances, so 0.01 permits a deviation of 0.1.
long GPolyhedron::CollapseVertexBest(GVertex1* v, unsigned char flags, GTriangle1Search* search, long,
                                     float tolerance)
{
    double best = 1e37;
    // Links only: deleting the unused vertices here could free v itself.
    if (!v->m_Triangle)
        UpdateTriUsing(0);
    std::vector<GTriangle1*> fan;
    if (!BuildFan(v->m_Triangle, v, fan))
        return 4;

    // The samples stand for the old surface: v, a centroid per triangle and the midpoints of open
    // edges, up to the cap. An open fan of three triangles gives 1 + 3 + 2 = 6.
    std::vector<GPointDouble> samples{*v};
    bool border = false;
    for (GTriangle1* f : fan) {
        const long i = CornerOf(f, v);
        if (i < 0)
            return 4;
        const long out = i, in = (i + 2) % 3;  // edges leaving and reaching v
        for (long e : {out, in})
            if (!f->m_Neighbour[e]) {
                if (!(flags & 4))
                    return 6;
                border = true;
                if (samples.size() < MaxSamples)
                    samples.push_back((*f->m_Vertex[e] + *f->m_Vertex[(e + 1) % 3]) / 2.0);
            }
        if ((flags & 1) && (f->GetEdgeFlag(static_cast<short>(out)) == 1 ||
                            f->GetEdgeFlag(static_cast<short>(in)) == 1))
            return 2;
        if (samples.size() < MaxSamples)
            samples.push_back((*f->m_Vertex[0] + *f->m_Vertex[1] + *f->m_Vertex[2]) / 3.0);
    }

    std::vector<GVertex1*> candidates;
    auto addCandidate = [&](GVertex1* c) {
        if (std::find(candidates.begin(), candidates.end(), c) == candidates.end())
            candidates.push_back(c);
    };
    for (GTriangle1* f : fan) {
        const long i = CornerOf(f, v);
        // Inside the surface, the next corner of each triangle covers the ring. A border vertex
        // may move only along its open edges, so that the outline is not pulled inwards.
        if (!border || !f->m_Neighbour[i])
            addCandidate(f->m_Vertex[(i + 1) % 3]);
        if (!f->m_Neighbour[(i + 2) % 3])
            addCandidate(f->m_Vertex[(i + 2) % 3]);
    }

    GVertex1* bestTarget = nullptr;
    GTriangle1 scratch;
    std::vector<GTriangle1*> rebuilt;
    for (GVertex1* c : candidates) {
        // The fan as the collapse would leave it, in scratch copies.
        std::vector<std::array<GVertex1*, 3>> corners;
        bool rejected = false;
        for (GTriangle1* f : fan) {
            // Triangles holding the candidate would vanish, so they offer no surface to measure
            // against.
            if (HasCorner(f, c))
                continue;
            std::array<GVertex1*, 3> k = {f->m_Vertex[0], f->m_Vertex[1], f->m_Vertex[2]};
            const GVector3 before = RawNormal(*k[0], *k[1], *k[2]);
            k[CornerOf(f, v)] = c;
            const GVector3 after = RawNormal(*k[0], *k[1], *k[2]);
            // A zero area is refused whatever the flags say; with bit 2 a turn of 90 degrees or
            // more is refused as well.
            if (after.SquareNorm() == 0.0 || ((flags & 2) && after * before <= 0.0)) {
                rejected = true;
                break;
            }
            corners.push_back(k);
        }
        if (rejected)
            continue;
        double error = 0.0;
        for (const GPointDouble& s : samples) {
            // If no triangle would remain, this value survives and exceeds the tolerance, so a
            // vertex of a single triangle ends with 5.
            double nearest = 1e300;
            for (const auto& k : corners) {
                scratch.m_Vertex[0] = k[0];
                scratch.m_Vertex[1] = k[1];
                scratch.m_Vertex[2] = k[2];
                signed char region = 0;
                GVector3 normal;
                // The minimum also keeps the starting 1e300, too large for a float, out of the
                // cast.
                const float cut = static_cast<float>(std::min(nearest, static_cast<double>(tolerance)));
                nearest = std::min(nearest, scratch.SquareDistPtTri(s, region, normal, cut));
            }
            if (nearest > tolerance) {
                rejected = true;
                break;
            }
            error += nearest;
            // The sum can only grow, so a candidate already worse than the best is dropped early.
            if (error > best) {
                rejected = true;
                break;
            }
        }
        // On equal errors the first candidate stays: 0.04, 0.01, 0.01 picks the second.
        if (!rejected && error < best) {
            best = error;
            bestTarget = c;
        }
    }
    // scratch borrowed mesh vertices, and lets go of them before it is destroyed.
    scratch.m_Vertex[0] = scratch.m_Vertex[1] = scratch.m_Vertex[2] = nullptr;
    if (!bestTarget)
        return 5;
    for (GTriangle1* f : fan)
        if (HasCorner(f, bestTarget)) {
            // Flags are 0 because the checks were made above. The call deletes triangles of the
            // fan and possibly v, so the loop must end here.
            CollapseEdge(f, CornerOf(f, v), CornerOf(f, bestTarget), 0, search);
            return 0;
        }
    return 5;
}
