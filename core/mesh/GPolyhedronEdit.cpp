// Edits that change the triangles of a mesh while keeping its links sound:
// deletion of triangles and vertices, local orientation repair, removal with
// the split of the rest into pieces, flat-triangle repair, a smooth stretch
// from a plane and the ordering of the triangles into fans.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GPCritere.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/texture/VtnTextureMap.h"

namespace {

bool HasCorner(const GTriangle1* t, const GVertex1* v)
{
    return t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
}

// Before t goes away: corners whose incident link names t take a neighbour
// of t that uses them (other than `also`, which goes away too), or none, so
// that no vertex keeps a link to a freed triangle.
void ForgetTriangle(GTriangle1* t, const GTriangle1* also = nullptr)
{
    for (GVertex1* v : t->m_Vertex) {
        if (v->m_Triangle != t)
            continue;
        v->m_Triangle = nullptr;
        for (GTriangle1* n : t->m_Neighbour) {
            if (n && n != also && HasCorner(n, v)) {
                v->m_Triangle = n;
                break;
            }
        }
    }
}

bool InMesh(const GPolyhedron& mesh, const GTriangle1* t)
{
    return t && mesh.m_Triangles.GetAt(t->m_Index) == t;
}

// Corner k becomes corner 0; corners, neighbours and edge flags move
// together.
void Rotate(GTriangle1* t, long k)
{
    k %= 3;
    if (k == 0)
        return;
    GVertex1* v[3];
    GTriangle1* n[3];
    unsigned short f[3];
    for (long j = 0; j < 3; ++j) {
        v[j] = t->m_Vertex[(j + k) % 3];
        n[j] = t->m_Neighbour[(j + k) % 3];
        f[j] = t->GetEdgeFlag(static_cast<short>((j + k) % 3));
    }
    for (long j = 0; j < 3; ++j) {
        t->m_Vertex[j] = v[j];
        t->m_Neighbour[j] = n[j];
        t->SetEdgeFlag(static_cast<short>(j), f[j]);
    }
}

long CornerIndex(const GTriangle1* t, const GVertex1* v)
{
    for (long k = 0; k < 3; ++k)
        if (t->m_Vertex[k] == v)
            return k;
    return -1;
}

} // namespace

// ---------------------------------------------------------------- deletion

void GPolyhedron::DeleteTriangle(GTriangle1* t)
{
    if (!t)
        return;
    UnregisterTriangle(t);
    ForgetTriangle(t);
    delete t;
}

void GPolyhedron::DeleteVertex(GVertex1* v)
{
    GPCritere* record = GPCritere::Of(v);
    if (record) {
        // A triangle of another mesh must not be freed from here: refuse
        // before anything changes.
        for (unsigned long i = 0; i < record->m_Triangles.m_Count; ++i)
            if (static_cast<GTriangle1*>(record->m_Triangles.m_Slots[record->m_Triangles.m_Start + i])->m_Poly != this)
                throw E_DeleteOnBadPoly();
        while (record->m_Triangles.m_Count > 0) {
            auto* t = static_cast<GTriangle1*>(record->m_Triangles.m_Slots[record->m_Triangles.m_Start]);
            for (GVertex1* c : t->m_Vertex)
                if (GPCritere* r = GPCritere::Of(c))
                    r->m_Triangles.RemoveElm(static_cast<void*>(t), 1);
            // Also when t does not list v among its corners, so the loop ends.
            record->m_Triangles.RemoveElm(static_cast<void*>(t), 1);
            DeleteTriangle(t);
        }
        for (unsigned long i = 0; i < record->m_Neighbours.m_Count; ++i) {
            auto* w = static_cast<GVertex1*>(record->m_Neighbours.m_Slots[record->m_Neighbours.m_Start + i]);
            if (GPCritere* r = GPCritere::Of(w))
                r->m_Neighbours.RemoveElm(static_cast<void*>(v), 1);
        }
        record->m_Neighbours.Clear();
    }
    m_Vertices.RemoveElm(v, 0);
    delete record;
    v->m_WorkPtr = nullptr;
}

// ---------------------------------------------------------------- orientation

void GPolyhedron::CorrectFacetOrientation()
{
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m_Triangles.GetAt(i);
        const GVector3 n = t->GetNormal(0);
        bool agrees = false;
        for (GTriangle1* nb : t->m_Neighbour)
            if (nb && nb->GetNormal(0) * n > 0.0)
                agrees = true;
        if (agrees)
            continue;
        for (long j = 0; j < 3; ++j) {
            GTriangle1* nb = t->m_Neighbour[j];
            if (!nb)
                break;
            if (nb->IsPointInPrism(*t->m_Vertex[(j + 2) % 3])) {
                // The search structure follows the swap (removal and
                // insertion of both triangles).
                SwapDiagonal(t, nb, 1);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- removal

TableSimpleOf<GPolyhedron>* GPolyhedron::RemoveTriangles(TableSimpleOf<GTriangle1>& triangles, long keepRemoved,
                                                        Thermometer* /*progress*/, char* errorText,
                                                        long* pieceCount) const
{
    if (pieceCount)
        *pieceCount = 0;
    if (errorText)
        errorText[0] = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> result;
    try {
        std::unique_ptr<GPolyhedron> copy(new GPolyhedron(*this));

        std::vector<GTriangle1*> mapped;
        std::vector<bool> listed(m_Triangles.GetCount(), false);
        for (unsigned long i = 0; i < triangles.m_Count; ++i) {
            const GTriangle1* t = triangles.GetAt(i);
            if (!InMesh(*this, t) || listed[t->m_Index])
                continue;
            listed[t->m_Index] = true;
            mapped.push_back(copy->m_Triangles.GetAt(t->m_Index));
        }

        std::unique_ptr<GPolyhedron> removed;
        if (!keepRemoved) {
            for (GTriangle1* t : mapped)
                copy->DeleteTriangle(t);
        } else {
            removed.reset(new GPolyhedron);
            removed->m_Type = m_Type;
            removed->m_GradientMin = m_GradientMin;
            removed->m_GradientMax = m_GradientMax;
            removed->TextureStaticSet(m_Texture);
            for (unsigned long i = 0; i < m_TextureMaps.m_Count; ++i)
                removed->m_TextureMaps.RecordNewElm_I(new VtnTextureMap(*m_TextureMaps.GetAt(i)));
            try {
                for (GTriangle1* t : mapped) {
                    copy->UnregisterTriangle(t);
                    for (GVertex1*& c : t->m_Vertex) {
                        auto* twin = static_cast<GVertex1*>(c->m_WorkPtr);
                        if (!twin) {
                            twin = new GVertex1(*c);
                            removed->RegisterVertex(twin);
                            c->m_WorkPtr = twin;
                        }
                        c = twin;
                        twin->m_Triangle = t;
                    }
                    t->m_Poly = removed.get();
                    removed->RegisterTriangle(t);
                }
            } catch (...) {
                for (auto it = copy->m_Vertices.First(); it != copy->m_Vertices.End(); ++it)
                    (*it)->m_WorkPtr = nullptr;
                throw;
            }
            for (auto it = copy->m_Vertices.First(); it != copy->m_Vertices.End(); ++it)
                (*it)->m_WorkPtr = nullptr;
            for (GTriangle1* t : mapped) {
                for (GTriangle1*& n : t->m_Neighbour) {
                    if (n && n->m_Poly != removed.get()) {
                        for (GTriangle1*& back : n->m_Neighbour)
                            if (back == t)
                                back = nullptr;
                        n = nullptr;
                    }
                }
            }
            copy->UpdateTriUsing(0);
        }

        GPolyhedron* kept = copy.release();
        TableSimpleOf<GPolyhedron>* pieces = kept->Explode();
        if (!pieces || pieces->m_Count == 0)
            kept->Destroy();
        result.reset(pieces ? pieces : new TableSimpleOf<GPolyhedron>);
        if (pieceCount)
            *pieceCount = static_cast<long>(result->m_Count);
        if (removed && removed->m_Triangles.GetCount() > 0) {
            GPolyhedron* rest = removed.release();
            std::unique_ptr<TableSimpleOf<GPolyhedron>> more(rest->Explode());
            if (!more || more->m_Count == 0)
                rest->Destroy();
            if (more) {
                for (unsigned long i = 0; i < more->m_Count; ++i)
                    result->RecordNewElm_I(more->GetAt(i));
                more->Clear();
            }
        }
        return result.release();
    } catch (...) {
        if (result)
            GPolyhedron::DestroyTable(result.release(), 1);
        E_Exception::CatchToBuffer(errorText);
        return nullptr;
    }
}

// ---------------------------------------------------------------- flat triangles

namespace {

// O lies within sqrt(t2) of the line through s along e and projects inside
// the segment.
bool Sliver(const GPointDouble& s, const GVector3& e, const GPointDouble& o, double t2)
{
    const GVector3 so = o - s;
    const double dot = so * e;
    const double ee = e.SquareNorm();
    const double oo = so.SquareNorm();
    return dot > 0.0 && oo < ee && oo - dot * dot / ee < t2;
}

// What the flat-triangle repair does at edge e of t (corner e to corner
// e + 1): nothing (0); collapse the edge, shorter than sqrt(t2) (1); remove
// or swap away t, a sliver over the edge (2); swap the edge, across which
// the neighbour is a sliver (3); or -1 when the edge is the neighbour's to
// look at (it comes earlier in the table). Reads the mesh only.
int FlatCase(const GPolyhedron& mesh, const GTriangle1* t, long e, double t2)
{
    const GTriangle1* n = t->m_Neighbour[e];
    if (n && InMesh(mesh, n) && n->m_Index < t->m_Index)
        return -1;
    const long c = (e + 1) % 3;
    const GVertex1* s = t->m_Vertex[e];
    const GVector3 edge = *t->m_Vertex[c] - *s;
    if (edge.SquareNorm() < t2)
        return 1;
    if (Sliver(*s, edge, *t->m_Vertex[(c + 1) % 3], t2))
        return 2;
    if (n) {
        const long m = n->GetNeighbourIndex(t);
        if (m >= 0 && Sliver(*s, edge, *n->m_Vertex[(m + 2) % 3], t2))
            return 3;
    }
    return 0;
}

// Joins the two neighbours of `gone` other than the one across `edge`,
// which replaces them at their shared edge. false when one of them does not
// link back to `gone`.
bool Bridge(GTriangle1* gone, long edge)
{
    GTriangle1* a = gone->m_Neighbour[(edge + 1) % 3];
    GTriangle1* b = gone->m_Neighbour[(edge + 2) % 3];
    const long ia = a ? a->GetNeighbourIndex(gone) : -1;
    const long ib = b ? b->GetNeighbourIndex(gone) : -1;
    if ((a && ia < 0) || (b && ib < 0))
        return false;
    if (a && b) {
        a->LinkNeighbour(ia, b, true, 0);
        if (b->m_Neighbour[ib] == gone)
            b->m_Neighbour[ib] = nullptr;
    } else if (a) {
        a->m_Neighbour[ia] = nullptr;
    } else if (b) {
        b->m_Neighbour[ib] = nullptr;
    }
    return true;
}

} // namespace

long GPolyhedron::FlatTriangleRepair(float minLength)
{
    const double t2 =
        minLength != 0.0f ? static_cast<double>(minLength) * minLength : Util1::AbsoluteAccuracyGetSquare();
    long result = 0;
    if (m_Triangles.GetCount() < 2)
        return 0;

    // Unregistered triangles are freed on every path, including a failed
    // relink, so none stays alive outside the mesh.
    auto discard = [&](GTriangle1* t, GTriangle1* n) {
        ForgetTriangle(t, n);
        if (n)
            ForgetTriangle(n, t);
        delete t;
        delete n;
    };

    // Most meshes hold nothing to repair. The pass below changes nothing at
    // a triangle that FlatCase finds nothing at, so the workers look at every
    // position first, and the pass starts at the last one where it acts
    // (none: nothing to do).
    static const long order[3] = {2, 0, 1};
    std::atomic<unsigned long> from{0};
    VtnParallelSlices(m_Triangles.GetCount() - 1, [&](std::size_t b, std::size_t e) {
        unsigned long found = 0;
        for (std::size_t i = b; i < e; ++i) {
            const GTriangle1* t = m_Triangles.GetAt(static_cast<unsigned long>(i) + 1);
            for (long k : order)
                if (FlatCase(*this, t, k, t2) > 0)
                    found = static_cast<unsigned long>(i) + 1;
        }
        unsigned long seen = from.load(std::memory_order_relaxed);
        while (found > seen && !from.compare_exchange_weak(seen, found, std::memory_order_relaxed)) {
        }
    }, 8192);
    if (from.load() == 0)
        return 0;

    // From that position down to position 1; deletions move the last
    // triangle into the freed slot, so the position is kept within the table.
    for (unsigned long pos = from.load() + 1; pos-- > 1;) {
        if (pos >= m_Triangles.GetCount()) {
            if (m_Triangles.GetCount() < 2)
                break;
            pos = m_Triangles.GetCount() - 1;
        }
        GTriangle1* t = m_Triangles.GetAt(pos);
        for (long e : order) {
            const int what = FlatCase(*this, t, e, t2);
            if (what < 0)
                continue;
            GTriangle1* n = t->m_Neighbour[e];
            const long c = (e + 1) % 3;
            GVertex1* s = t->m_Vertex[e];
            GVertex1* end = t->m_Vertex[c];

            if (what == 1) {
                UnregisterTriangle(t);
                if (n)
                    UnregisterTriangle(n);
                TableSimpleOf<GTriangle1> fan;
                if (t->TriangleAroundVertex(end, fan, false, 0) != 0) {
                    result = 2;
                    discard(t, n);
                    break;
                }
                for (unsigned long k = 0; k < fan.m_Count; ++k) {
                    GTriangle1* f = fan.GetAt(k);
                    const long at = CornerIndex(f, end);
                    if (at < 0)
                        result = 2;
                    else
                        f->m_Vertex[at] = s;
                }
                bool relinked = Bridge(t, e);
                if (relinked && n) {
                    const long m = n->GetNeighbourIndex(t);
                    relinked = m >= 0 && Bridge(n, m);
                }
                if (!relinked)
                    result = 2;
                discard(t, n);
                end->m_Triangle = nullptr;
                break;
            }

            if (what == 2) {
                if (!n) {
                    UnregisterTriangle(t);
                    discard(t, nullptr);
                } else if (SwapDiagonal(t, n, 1) != 0) {
                    result = 2;
                } else if (result == 0) {
                    result = 1;
                }
                break;
            }
            if (what == 3) {
                if (SwapDiagonal(t, n, 1) != 0)
                    result = 2;
                else if (result == 0)
                    result = 1;
                break;
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------- stretch

long GPolyhedron::StretchFromPlane(const GPointDouble& p, GVector3 dir, long up)
{
    if (dir.SquareNorm() <= 0.0)
        return 1;
    if (m_Vertices.GetCount() == 0)
        return 2;
    const GPointDouble h = GetHighestPnt(dir, nullptr);
    GVector3 unit = dir;
    unit.SetNormed();
    // The height of the highest point above the plane through p: nothing
    // above it (a height of 0 included) leaves the mesh as it is.
    const double height = unit * (h - p);
    if (!(height > 0.0))
        return 2;
    const GVector3 v = unit * (1.0 / height);
    const double base = v * GVector3(p.x, p.y, p.z);
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        GVertex1* x = *it;
        const double m = v * GVector3(x->x, x->y, x->z) - base;
        if (m <= 0.0)
            continue;
        double s = (3.0 - 2.0 * m) * m * m;
        if (up == 0)
            s = -s;
        *x += dir * s;
        x->NormalCompressedReset();
    }
    m_BoxSignature = 0.0;
    // A search structure holds the former positions.
    OptimStruct(0, 0, nullptr);
    NormalCompressedUpdate(7);
    return 0;
}

// ---------------------------------------------------------------- fans

long GPolyhedron::SortTriangleFan(double* const point, unsigned long flags)
{
    long pending = 0;
    OptimStruct(2, 0, &pending);
    if (pending)
        return 2;
    if (m_Triangles.GetCount() == 0)
        return 0;

    std::deque<GVertex1*> centres;
    // A queued centre carries a mark in its work pointer until it is taken.
    void* const queued = this;
    auto clearQueue = [&] {
        for (GVertex1* c : centres)
            c->m_WorkPtr = nullptr;
        centres.clear();
    };

    try {
        if (point) {
            const GVector3 target(point[0], point[1], point[2]);
            auto key = [&](const GVertex1* x) {
                if (flags & 1)
                    return GVector3(x->x, x->y, x->z) * target;
                return (GVector3(x->x, x->y, x->z) - target).SquareNorm();
            };
            bool rebuilt = false;
            for (;;) {
                GVertex1* h = m_Triangles.GetAt(0)->m_Vertex[0];
                double best = key(h);
                const unsigned long nv = m_Vertices.GetCount();
                const double step = (flags & 2) ? 1.0 : std::max(1.0, static_cast<double>(static_cast<float>(nv) / 50.0f));
                for (double at = static_cast<double>(nv) - 1.0; at >= 0.0; at -= step) {
                    GVertex1* x = m_Vertices.GetAt(static_cast<unsigned long>(at));
                    const double k = key(x);
                    if (k < best) {
                        best = k;
                        h = x;
                    }
                }
                if (h == m_Triangles.GetAt(0)->m_Vertex[0]) {
                    if (!(flags & 4))
                        return 0;
                    break;
                }
                if (!InMesh(*this, h->m_Triangle) || !HasCorner(h->m_Triangle, h)) {
                    // Once rebuilt, every vertex left has a triangle.
                    if (rebuilt)
                        break;
                    UpdateTriUsing(1);
                    rebuilt = true;
                    continue;
                }
                m_Triangles.SwapElmRenumber(0, h->m_Triangle->m_Index);
                break;
            }
        }

        const unsigned long count = m_Triangles.GetCount();
        unsigned long i = 0;
        GTriangle1* t = nullptr;
        GVertex1* centre = nullptr;
        bool open = false;
        auto unplaced = [&](const GTriangle1* x) { return InMesh(*this, x) && x->m_Index >= i; };

        while (i < count) {
            if (!open) {
                GTriangle1* start = nullptr;
                while (!centres.empty() && !start) {
                    GVertex1* c = centres.front();
                    centres.pop_front();
                    c->m_WorkPtr = nullptr;
                    if (unplaced(c->m_Triangle) && HasCorner(c->m_Triangle, c)) {
                        start = c->m_Triangle;
                        centre = c;
                    }
                }
                if (start) {
                    m_Triangles.SwapElmRenumber(i, start->m_Index);
                    Rotate(start, CornerIndex(start, centre));
                    start->m_Vertex[1]->m_Triangle = start;
                    start->m_Vertex[2]->m_Triangle = start;
                } else {
                    start = m_Triangles.GetAt(i);
                    centre = start->m_Vertex[0];
                    for (GVertex1* c : start->m_Vertex)
                        c->m_Triangle = start;
                }
                ++i;
                t = start;
                open = true;
            }

            // The neighbour across the edge opposite the centre starts a
            // future fan at the corner where its edge back to t begins.
            GTriangle1* n1 = t->m_Neighbour[1];
            if (n1 && unplaced(n1)) {
                GVertex1* c = nullptr;
                const long back = n1->GetNeighbourIndex(t);
                if (back >= 0) {
                    c = n1->m_Vertex[back];
                } else {
                    long e1 = -1, e2 = -1;
                    const long common = GTriangle1::GetEdgeCommon(t, e1, n1, e2, true);
                    if (common == 2 || common == 4) {
                        t->m_Neighbour[e1] = n1;
                        n1->m_Neighbour[e2] = t;
                        if (e1 == 1)
                            c = n1->m_Vertex[e2];
                    } else {
                        t->m_Neighbour[1] = nullptr;
                    }
                }
                if (c) {
                    c->m_Triangle = n1;
                    if (c->m_WorkPtr != queued) {
                        c->m_WorkPtr = queued;
                        centres.push_back(c);
                    }
                }
            }

            GTriangle1* n2 = t->m_Neighbour[2];
            if (!n2 || !unplaced(n2)) {
                open = false;
                continue;
            }
            long at = CornerIndex(n2, centre);
            if (at < 0) {
                for (long k = 0; k < 3 && at < 0; ++k) {
                    const GVertex1* x = n2->m_Vertex[k];
                    if (x->x == centre->x && x->y == centre->y && x->z == centre->z)
                        at = k;
                }
                if (at >= 0)
                    centre = n2->m_Vertex[at];
            }
            if (at < 0) {
                long e1 = -1, e2 = -1;
                const long common = GTriangle1::GetEdgeCommon(t, e1, n2, e2, true);
                if (common == 2 || common == 4) {
                    t->m_Neighbour[e1] = n2;
                    n2->m_Neighbour[e2] = t;
                    if (e1 == 2) {
                        at = e2;
                        centre = n2->m_Vertex[e2];
                    }
                }
                if (at < 0) {
                    t->m_Neighbour[2] = nullptr;
                    open = false;
                    continue;
                }
            }
            m_Triangles.SwapElmRenumber(i, n2->m_Index);
            Rotate(n2, at);
            ++i;
            t = n2;
        }
    } catch (...) {
        clearQueue();
        return 1;
    }
    clearQueue();
    return 0;
}
