// Crease refinement of the first smoothing iteration: the edges of the
// band between smooth and sharp regions (and of the triangles touching it)
// get a Loop edge point each, so that smoothing rounds a crease instead of
// flattening it.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/meshedit/SmoothCreases.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"

namespace {

// Edge states in bits 3-11 of a record's flags, three bits per edge.
enum EdgeState : uint32_t { Unset = 0, Touching = 1, Band = 2, Smooth = 3, Sharp = 4 };

// Edge k owns the bits from 3 + 3k upward, so k = 2 reads bits 9 to 11. k has to stay within 0 to
// 2, or the shift reaches flags outside the edge states.
uint32_t StateOf(const ReorgTriData* r, long k)
{
    return (r->m_Flags >> (3 + 3 * k)) & 7u;
}

// The old three bits are cleared before the new state is put in, as a plain OR would mix the two:
// Touching (1) over Band (2) would read as Smooth (3).
void SetState(ReorgTriData* r, long k, uint32_t s)
{
    r->m_Flags = (r->m_Flags & ~(7u << (3 + 3 * k))) | (s << (3 + 3 * k));
}

// The normal is computed on the first request and kept in the triangle's record, with a flag to
// say so. The triangle must have a record, since r is used without a check; the classification
// loop tests both triangles first.
GVector3 UnitNormal(GTriangle1* t)
{
    ReorgTriData* r = ReorgTriData::Of(t);
    if (!(r->m_Flags & ReorgTriData::UnitNormal)) {
        r->SetNormal(t->GetNormal(1));
        r->m_Flags |= ReorgTriData::UnitNormal;
    }
    return r->Normal();
}

GVector3 Displacement(const GVertex1* v)
{
    const SmoothVertexData* d = SmoothVertexData::Of(v);
    return d ? GVector3(d->m_Displacement[0], d->m_Displacement[1], d->m_Displacement[2]) : GVector3();
}

}  // namespace

// Works in stages that depend on their order: displacements, edge states, new points, cutting,
// relinking, then rebuilt rings. The angles are in degrees, search may be null, and records grows
// by one entry for each new vertex.
void RefineSmoothingCreases(GPolyhedron& mesh, float angleSmooth, float angleSharp,
                                std::vector<GVertex1*>& records, GTriangle1Search* search,
                                std::unordered_set<GTriangle1*>& outOfSearch, ThermProgress& progress)
{
    // This is the count before cutting. The marking passes stay within it, while the closing loops
    // ask for the count again so that they also reach the new pieces.
    const unsigned long nt = mesh.m_Triangles.GetCount();
    progress.RecalculateRatio(static_cast<unsigned int>(mesh.m_Vertices.GetCount() + 2 * nt));
    // The factor is 3.14159 / 180, not pi / 180: the angles of the
    // settings were tuned with it.
    const double factor = 0.017453277777777776;
    // Cosines fall as angles grow, so the comparisons run backwards. With 30 and 60 degrees, cs is
    // about 0.87 and ch about 0.5: a dot product of 0.9 is Smooth, 0.7 is Band and 0.3 is Sharp.
    const float cs = std::cos(static_cast<float>(angleSmooth * factor));
    const float ch = std::cos(static_cast<float>(angleSharp * factor));

    for (GVertex1* v : records) {
        SmoothVertexData* d = SmoothVertexData::Of(v);
        if (!d)
            continue;
        GPointDouble c;
        for (unsigned long k = 0; k < d->m_Vertices.m_Count; ++k)
            c += *static_cast<GPointDouble*>(d->m_Vertices.GetAt(k));
        // A vertex with an empty ring skips the averaging, which would otherwise divide by zero.
        if (d->m_Vertices.m_Count)
            c *= 1.0 / static_cast<double>(d->m_Vertices.m_Count);
        const GVector3 disp = GPolyhedron::LoopDisplacement(GPointDouble(v->x, v->y, v->z), c,
                                                            d->m_Vertices.m_Count, 0.0f);
        d->m_Displacement[0] = static_cast<float>(disp.x);
        d->m_Displacement[1] = static_cast<float>(disp.y);
        d->m_Displacement[2] = static_cast<float>(disp.z);
        progress.Progress(1.0, 2);
    }

    // Classify the edges by the angle of their normals.
    for (unsigned long i = 0; i < nt; ++i) {
        progress.Progress(1.0, 2);
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        ReorgTriData* r = ReorgTriData::Of(t);
        if (!r)
            continue;
        for (long k = 0; k < 3; ++k) {
            // The state was already written from the neighbour's side, so each shared edge is
            // measured only once.
            if (StateOf(r, k) != Unset)
                continue;
            GTriangle1* n = t->m_Neighbour[k];
            ReorgTriData* rn = ReorgTriData::Of(n);
            const long m = rn ? n->GetNeighbourIndex(t) : -1;
            // An edge without a recorded neighbour that points back counts as Sharp, so it never
            // gets a point. Only this side is marked, and the displacements of its ends stay as
            // they are.
            if (m < 0) {
                SetState(r, k, Sharp);
                continue;
            }
            const float dot = static_cast<float>(UnitNormal(t) * UnitNormal(n));
            uint32_t s = Smooth;
            if (cs > dot && dot > ch) {
                s = Band;
            } else if (dot < ch) {
                s = Sharp;
                // Both ends of a sharp edge lose their displacement, so they add nothing to the
                // sum that later shifts the new edge points.
                for (GVertex1* v : {t->m_Vertex[k], t->m_Vertex[(k + 1) % 3]})
                    if (SmoothVertexData* d = SmoothVertexData::Of(v))
                        d->m_Displacement[0] = d->m_Displacement[1] = d->m_Displacement[2] = 0.0f;
            }
            SetState(r, k, s);
            SetState(rn, m, s);
        }
    }
    // Smooth was needed only to mark an edge as already measured. The next pass looks for Unset
    // edges, and without this reset it would find none to turn into Touching.
    for (unsigned long i = 0; i < nt; ++i)
        if (ReorgTriData* r = ReorgTriData::Of(mesh.m_Triangles.GetAt(i)))
            for (long k = 0; k < 3; ++k)
                if (StateOf(r, k) == Smooth)
                    SetState(r, k, Unset);
    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        ReorgTriData* r = ReorgTriData::Of(t);
        if (!r)
            continue;
        // Sharp is left out of the maximum, so a triangle with one Band and one Sharp edge still
        // qualifies. Touching ranks below Band, so marks made during this pass don't spread on to
        // further triangles.
        uint32_t highest = 0;
        for (long k = 0; k < 3; ++k)
            if (StateOf(r, k) < Smooth)
                highest = std::max(highest, StateOf(r, k));
        if (highest != Band)
            continue;
        for (long k = 0; k < 3; ++k) {
            GTriangle1* n = t->m_Neighbour[k];
            ReorgTriData* rn = ReorgTriData::Of(n);
            if (StateOf(r, k) != Unset || !rn)
                continue;
            const long m = n->GetNeighbourIndex(t);
            if (m < 0)
                continue;
            // Both sides get the mark, so the neighbour is cut along this edge too and no new
            // vertex ends up in the middle of an uncut edge.
            SetState(r, k, Touching);
            SetState(rn, m, Touching);
        }
    }

    // One new vertex per marked edge, shared by its two triangles.
    std::map<std::pair<const GVertex1*, const GVertex1*>, GVertex1*> edgePoint;
    // The pair is ordered by address, so both triangles find the same entry although they run
    // along the edge in opposite directions.
    auto key = [](const GVertex1* a, const GVertex1* b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    // A snapshot taken before any cutting, because the first piece overwrites the corners and
    // links of t. mid[k] lies between corner k and corner k + 1, and is null where that edge stays
    // whole.
    struct Split {
        GTriangle1* t;
        std::array<GVertex1*, 3> corner;
        std::array<GVertex1*, 3> mid;
        std::array<unsigned short, 3> flag;
        std::array<GTriangle1*, 3> outer;
    };
    std::vector<Split> splits;
    for (unsigned long i = 0; i < nt; ++i) {
        progress.Progress(1.0, 2);
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        ReorgTriData* r = ReorgTriData::Of(t);
        if (!r)
            continue;
        Split s{t, {t->m_Vertex[0], t->m_Vertex[1], t->m_Vertex[2]}, {nullptr, nullptr, nullptr}, {}, {}};
        int count = 0;
        for (long k = 0; k < 3; ++k) {
            s.flag[k] = t->GetEdgeFlag(static_cast<short>(k));
            s.outer[k] = t->m_Neighbour[k];
            const uint32_t st = StateOf(r, k);
            GTriangle1* n = t->m_Neighbour[k];
            if ((st != Touching && st != Band) || !ReorgTriData::Of(n))
                continue;
            GVertex1* a = t->m_Vertex[k];
            GVertex1* b = t->m_Vertex[(k + 1) % 3];
            auto it = edgePoint.find(key(a, b));
            if (it == edgePoint.end()) {
                // The index needs no check here: Touching and Band are set only after the link
                // back was found. Edge m runs from corner m to m + 1, so corner m + 2 is the one
                // opposite.
                const long m = n->GetNeighbourIndex(t);
                GVertex1* c = t->m_Vertex[(k + 2) % 3];
                GVertex1* dv = n->m_Vertex[(m + 2) % 3];
                // The weights are 3/8 for each end and 1/8 for each opposite corner. With ends at
                // x = 0 and 8 and opposite corners at x = 4, this gives (0 + 24 + 4 + 4) / 8 = 4.
                GPointDouble p = (*static_cast<GPointDouble*>(a) * 3.0 + *static_cast<GPointDouble*>(b) * 3.0 +
                                  *static_cast<GPointDouble*>(c) + *static_cast<GPointDouble*>(dv)) *
                                 0.125;
                GVector3 mean;
                int withRecord = 0;
                for (GVertex1* q : {a, b, c, dv})
                    if (SmoothVertexData::Of(q)) {
                        mean += Displacement(q);
                        ++withRecord;
                    }
                // The point moves against the average displacement of the corners that have a
                // record. If four of them sum to (4, 0, 0), it shifts by (-1, 0, 0). Corners
                // zeroed at a sharp edge still count in the divisor and weaken the shift.
                if (withRecord)
                    p = p + mean * (-1.0 / withRecord);
                auto* nv = new GVertex1(p);
                mesh.RegisterVertex(nv);
                SmoothVertexData::Init(nv)->m_Flags |= SmoothVertexData::HasTriangle;
                records.push_back(nv);
                it = edgePoint.emplace(key(a, b), nv).first;
            }
            s.mid[k] = it->second;
            ++count;
        }
        if (count)
            splits.push_back(s);
    }

    // Cut the triangles; the first piece keeps the triangle itself.
    std::vector<GTriangle1*> pieces;
    std::map<std::pair<const GVertex1*, const GVertex1*>, std::pair<GTriangle1*, long>> directed;
    // The values point into splits, so that vector must not grow or be reordered from here on.
    std::map<GTriangle1*, const Split*> origin;
    for (const Split& s : splits) {
        int count = (s.mid[0] ? 1 : 0) + (s.mid[1] ? 1 : 0) + (s.mid[2] ? 1 : 0);
        std::vector<std::array<GVertex1*, 3>> tris;
        if (count == 3) {
            tris = {{s.corner[0], s.mid[0], s.mid[2]}, {s.mid[0], s.corner[1], s.mid[1]},
                    {s.mid[2], s.mid[1], s.corner[2]}, {s.mid[0], s.mid[1], s.mid[2]}};
        } else if (count == 1) {
            // The corners are rotated so that the cut edge runs from w(0) to w(1). Its midpoint is
            // joined to w(2), and both halves keep the winding of the triangle.
            const long k = s.mid[0] ? 0 : s.mid[1] ? 1 : 2;
            auto w = [&](long m) { return s.corner[(m + k) % 3]; };
            tris = {{w(0), s.mid[k], w(2)}, {s.mid[k], w(1), w(2)}};
        } else {
            // The rotation puts the whole edge between w(2) and w(0), with K on the edge before
            // w(1) and M on the one after it. One piece cuts off w(1); the remaining four-sided
            // part is divided from K to w(2).
            const long unsplit = !s.mid[0] ? 0 : !s.mid[1] ? 1 : 2;
            const long r = (unsplit + 1) % 3;
            auto w = [&](long m) { return s.corner[(m + r) % 3]; };
            GVertex1* K = s.mid[r];
            GVertex1* M = s.mid[(r + 1) % 3];
            tris = {{K, w(1), M}, {w(0), K, w(2)}, {K, M, w(2)}};
        }
        for (size_t p = 0; p < tris.size(); ++p) {
            GTriangle1* piece = s.t;
            if (p == 0) {
                for (long k = 0; k < 3; ++k)
                    piece->m_Vertex[k] = tris[p][k];
            } else {
                piece = new GTriangle1(&mesh, tris[p][0], tris[p][1], tris[p][2]);
                piece->m_Flags = s.t->m_Flags & ~(0xEu);
                piece->m_TextureNumber = s.t->m_TextureNumber;
                mesh.RegisterTriangle(piece);
                if (search) {
                    search->Remove(piece);
                    outOfSearch.insert(piece);
                }
                auto* rec = new ReorgTriData;
                piece->m_Link = rec;
            }
            pieces.push_back(piece);
            origin[piece] = &s;
        }
    }
    // Every piece has to be entered before linking starts, because a neighbour may come later in
    // the list.
    for (GTriangle1* piece : pieces)
        for (long k = 0; k < 3; ++k)
            directed[{piece->m_Vertex[k], piece->m_Vertex[(k + 1) % 3]}] = {piece, k};
    // Uncut neighbours are added as well, or the pieces along the rim would find nobody across
    // their outer edges. emplace leaves entries that are already there untouched.
    for (const Split& s : splits)
        for (long k = 0; k < 3; ++k)
            if (GTriangle1* n = s.outer[k]; n && !origin.count(n))
                for (long m = 0; m < 3; ++m)
                    directed.emplace(std::make_pair(n->m_Vertex[m], n->m_Vertex[(m + 1) % 3]),
                                     std::make_pair(n, m));
    for (GTriangle1* piece : pieces) {
        const Split& s = *origin[piece];
        for (long k = 0; k < 3; ++k) {
            GVertex1* a = piece->m_Vertex[k];
            GVertex1* b = piece->m_Vertex[(k + 1) % 3];
            unsigned short flag = 0;
            // A piece's edge inherits the flag of old edge e only when both of its ends lie on e,
            // as with corner 0 and mid[0]. Edges inside the old triangle match none and keep 0.
            for (long e = 0; e < 3; ++e) {
                auto on = [&](const GVertex1* v) {
                    return v == s.corner[e] || v == s.corner[(e + 1) % 3] || (s.mid[e] && v == s.mid[e]);
                };
                if (on(a) && on(b))
                    flag = s.flag[e];
            }
            // The triangle across runs along the edge from b to a, so this relies on a consistent
            // winding. When nothing is found, the edge becomes a border with a null neighbour.
            auto it = directed.find({b, a});
            GTriangle1* n = it == directed.end() ? nullptr : it->second.first;
            piece->m_Neighbour[k] = n;
            piece->SetEdgeFlag(static_cast<short>(k), flag);
            if (n) {
                // The link is written back because an uncut neighbour is not among the pieces and
                // would otherwise keep pointing at the old triangle.
                n->m_Neighbour[it->second.second] = piece;
                n->SetEdgeFlag(static_cast<short>(it->second.second), flag);
            }
        }
        // The reused triangle has given up some of its corners, so a vertex could still name a
        // triangle that no longer contains it.
        for (GVertex1* v : piece->m_Vertex)
            v->m_Triangle = piece;
    }

    // The fans and rings of the smoothing records, afresh.
    if (!splits.empty()) {
        for (GVertex1* v : records)
            if (SmoothVertexData* d = SmoothVertexData::Of(v))
                d->ClearTables();
        // Each corner records the triangle across its outgoing edge and the vertex at that edge's
        // far end. An inner vertex with six triangles around it thus gets six of both; border
        // edges add nothing.
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (long k = 0; k < 3; ++k)
                if (SmoothVertexData* d = SmoothVertexData::Of(t->m_Vertex[k]); d && t->m_Neighbour[k]) {
                    d->m_Triangles.RecordNewElm_I(t->m_Neighbour[k]);
                    d->m_Vertices.RecordNewElm_I(t->m_Vertex[(k + 1) % 3]);
                }
        }
    }
    // The mask covers the nine state bits and keeps the other flags. Left-over states would make a
    // later classification skip those edges as already measured.
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (ReorgTriData* r = ReorgTriData::Of(mesh.m_Triangles.GetAt(i)))
            r->m_Flags &= ~(0x1FFu << 3);
}
