// The offset of a mesh along its vertex normals: the direct path builds a
// moved copy with the source's topology; the safe path removes the interior
// vertices whose move would turn a triangle over before moving the rest.
#include <new>
#include <optional>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/DisplaceVertices.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"

namespace {

// Builds a moved copy of a mesh, leaving the source's geometry alone. The direct path hangs a
// record on each source vertex and a normal on each triangle, sums the normals around each vertex,
// then makes the moved vertices, the triangles and their neighbour links in that order. The safe
// path works on a copy: normals are fixed first, then DisplaceVerticesSafe removes vertices and
// moves the rest, and the outcome is swapped into the result. Both reach their records through
// m_WorkPtr, whose earlier content is lost on the mesh they work on.
struct OffsetVertex {
    GVector3 sum;
    GVector3 saved;
    GVertex1* successor = nullptr;
    GVertex1* image = nullptr;
    std::vector<GTriangle1*> fan;
    bool pinched = false;
    bool used = false;
};

// Clears the work pointers and links the offset hung on the source, on
// every exit.
struct SourceLinks {
    const GPolyhedron& mesh;
    ~SourceLinks()
    {
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
            mesh.m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
            mesh.m_Triangles.GetAt(i)->m_Link = nullptr;
    }
};

// The smoothed normal of a border vertex: its triangles' corners' sums
// minus twice its own, which leans the normal towards the surface inside.
template <class SumOf>
GVector3 BorderNormal(const std::vector<GTriangle1*>& fan, const GVector3& own, SumOf sumOf)
{
    // With one triangle whose three corners all have the sum n, this gives -2n + 3n = n; with two
    // such triangles, -2n + 6n = 4n. Only the direction counts, since the callers normalise it.
    GVector3 n = own * -2.0;
    for (GTriangle1* t : fan)
        for (GVertex1* c : t->m_Vertex)
            n += sumOf(c);
    return n;
}

GPolyhedron* OffsetDirect(const GPolyhedron& src, long direction, double distance, unsigned int flags)
{
    float vmin = 0.0f, vmax = 0.0f;
    // Bit 2 scales the move by each vertex's gradient value; when no range can be had, the caller
    // gets a plain unmoved copy.
    if ((flags & 2) && src.GetGradientRange(vmin, vmax) != 0)
        return new GPolyhedron(src);
    const double sign = direction ? 1.0 : -1.0;
    const unsigned long nv = src.m_Vertices.GetCount();
    const unsigned long nt = src.m_Triangles.GetCount();

    std::vector<OffsetVertex> records;
    std::vector<GVector3> normals;
    try {
        records.resize(nv);
        normals.resize(nt);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
    // Declared after the tables, so its destructor clears the source's pointers before the records
    // they point to are freed, also when an exception passes.
    SourceLinks links{src};
    for (unsigned long i = 0; i < nv; ++i)
        src.m_Vertices.GetAt(i)->m_WorkPtr = &records[i];
    auto rec = [](const GVertex1* v) { return static_cast<OffsetVertex*>(v->m_WorkPtr); };

    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = src.m_Triangles.GetAt(i);
        for (long k = 0; k < 3; ++k) {
            OffsetVertex* r = rec(t->m_Vertex[k]);
            r->used = true;
            // Edge k runs from corner k to the next one, so a border vertex normally starts one
            // free edge. A second marks it as pinched and drops the successor, which leaves it the
            // plain sum instead of the border normal.
            if (!t->m_Neighbour[k]) {
                if (r->successor || r->pinched) {
                    r->pinched = true;
                    r->successor = nullptr;
                } else {
                    r->successor = t->m_Vertex[(k + 1) % 3];
                }
            }
            r->fan.push_back(t);
        }
        normals[i] = t->GetNormal(0);
        t->m_Link = &normals[i];
    }
    for (OffsetVertex& r : records) {
        for (GTriangle1* t : r.fan)
            r.sum += *static_cast<GVector3*>(t->m_Link);
        // The plain sum is kept aside because the border pass below overwrites sum while
        // neighbouring border vertices still need the old value.
        if (r.successor)
            r.saved = r.sum;
    }
    auto sumOf = [&](const GVertex1* c) {
        const OffsetVertex* r = rec(c);
        return r->successor ? r->saved : r->sum;
    };
    for (OffsetVertex& r : records)
        if (r.successor)
            r.sum = BorderNormal(r.fan, r.saved, sumOf);
    for (OffsetVertex& r : records)
        r.sum.SetNormed();

    // The vertices of no triangle are left out of the result; the source
    // keeps them, as it keeps everything else.
    auto* result = new GPolyhedron;
    try {
        for (unsigned long i = 0; i < nv; ++i) {
            OffsetVertex& r = records[i];
            if (!r.used)
                continue;
            const GVertex1* v = src.m_Vertices.GetAt(i);
            double d = distance * sign;
            // Bit 1 holds the border in place and wins over the gradient. With bit 2, distance 2,
            // direction 0 and a value of 0.5, d is 2 * 0.5 * -1 = -1, a move against the normal.
            if ((flags & 1) && (r.successor || r.pinched))
                d = 0.0;
            else if (flags & 2) {
                const float value = v->color.GetValue(vmin, vmax);
                d = value >= 1e37f ? 0.0 : distance * value * sign;
            }
            auto* w = new GVertex1(GPointDouble(v->x, v->y, v->z) + r.sum * d);
            if (flags & 4)
                w->color = v->color;
            result->RegisterVertex(w);
            r.image = w;
        }
        if (flags & 4) {
            result->m_Type = src.m_Type;
            result->m_GradientMin = src.m_GradientMin;
            result->m_GradientMax = src.m_GradientMax;
        }
        std::vector<GTriangle1*> images(nt);
        for (unsigned long i = 0; i < nt; ++i) {
            const GTriangle1* t = src.m_Triangles.GetAt(i);
            auto* n = new GTriangle1(result, rec(t->m_Vertex[0])->image, rec(t->m_Vertex[1])->image,
                                     rec(t->m_Vertex[2])->image);
            result->RegisterTriangle(n);
            for (GVertex1* c : n->m_Vertex)
                c->m_Triangle = n;
            images[i] = n;
        }
        // Neighbours need a second pass, as a triangle may border one whose image is made later.
        // The lookup relies on m_Index being the triangle's position in the source table.
        for (unsigned long i = 0; i < nt; ++i) {
            const GTriangle1* t = src.m_Triangles.GetAt(i);
            for (long k = 0; k < 3; ++k)
                images[i]->m_Neighbour[k] = t->m_Neighbour[k] ? images[t->m_Neighbour[k]->m_Index] : nullptr;
        }
    } catch (...) {
        delete result;
        throw;
    }
    return result;
}

}  // namespace

// Works in rounds: a trial copy is moved, the corners of triangles that turned over are traced
// back to mesh by index and removed there, until a round finds none. Returns 0 once mesh is moved;
// on 1 its vertices have not moved, but some may already be gone.
long DisplaceVerticesSafe(GPolyhedron& mesh, const DisplacementFunction& f, Thermometer* progress)
{
    std::optional<Thermometer> sub;
    if (progress)
        sub.emplace(0.4f, 1L, progress);
    ThermProgress steps(progress ? &*sub : nullptr, VtnString(""), 2);
    for (;;) {
        long removed = 0;
        try {
            mesh.UpdateTriUsing(1);
            GPolyhedron trial(mesh);
            const unsigned long nv = mesh.m_Vertices.GetCount();
            for (unsigned long i = 0; i < nv; ++i) {
                GVertex1* tv = trial.m_Vertices.GetAt(i);
                GPointDouble p;
                // f is given the vertex of mesh, not of the trial, since OffsetPolySafe finds its
                // records through the work pointers on mesh's vertices.
                f(p, *mesh.m_Vertices.GetAt(i));
                tv->x = p.x;
                tv->y = p.y;
                tv->z = p.z;
                tv->SetAttribSelect(0);
                tv->m_WorkInt = 0;
            }
            const unsigned long nt = trial.m_Triangles.GetCount();
            for (unsigned long i = 0; i < nt; ++i) {
                GTriangle1* t = trial.m_Triangles.GetAt(i);
                // Corner k lies on edges k and k + 2 (mod 3): corner 0 ends edge 2 and starts edge
                // 0. If either is free, the vertex is on the border and is kept out of the
                // candidates.
                for (long k = 0; k < 3; ++k)
                    if (!t->m_Neighbour[k] || !t->m_Neighbour[(k + 2) % 3])
                        t->m_Vertex[k]->m_WorkInt = 1;
                // A negative product means that the normal turned by more than 90 degrees; exactly
                // 90 still passes.
                if (mesh.m_Triangles.GetAt(i)->GetNormal(0) * t->GetNormal(0) < 0.0)
                    for (GVertex1* c : t->m_Vertex)
                        c->SetAttribSelect(1);
            }
            std::vector<GVertex1*> candidates;
            for (unsigned long i = 0; i < nv; ++i) {
                const GVertex1* tv = trial.m_Vertices.GetAt(i);
                if (tv->GetAttribSelect() && tv->m_WorkInt == 0 && tv->m_Triangle)
                    candidates.push_back(mesh.m_Vertices.GetAt(i));
            }
            if (candidates.empty())
                break;
            steps.Progress(1, 2);
            steps.RecalculateRatio(2);
            std::vector<GVertex1*> kept;
            for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
                GVertex1* v = *it;
                if (!v->m_Triangle)
                    continue;
                if (GPolyhedron::RemoveVertex(*v, nullptr, *v->m_Triangle, 5, 0) != 0)
                    kept.push_back(v);
                else
                    ++removed;
            }
            // Refused vertices get a second try, with 13 in place of 5, once the first tries are
            // over. kept was filled backwards, so walking it backwards restores table order.
            for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
                GVertex1* v = *it;
                if (v->m_Triangle && GPolyhedron::RemoveVertex(*v, nullptr, *v->m_Triangle, 13, 0) == 0)
                    ++removed;
            }
        } catch (const E_Escape&) {
            // E_Escape reaches the caller; other exceptions thrown during a round become the
            // return value 1.
            throw;
        } catch (...) {
            return 1;
        }
        // Candidates that neither removal can take would come back on every
        // pass: give up rather than loop.
        if (removed == 0)
            return 1;
    }
    const unsigned long nv = mesh.m_Vertices.GetCount();
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        GPointDouble p;
        f(p, *v);
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
    }
    return 0;
}

// Returns true on failure, with result untouched. The normals are computed once, before any
// candidate is removed, so the surviving vertices keep the directions of the fuller mesh in every
// round.
bool OffsetPolySafe(const GPolyhedron& source, GPolyhedron& result, long direction, double distance)
{
    GPolyhedron work(source);
    work.UpdateTriUsing(0);
    work.OptimStruct(0, 2, nullptr);
    const unsigned long nv = work.m_Vertices.GetCount();
    const unsigned long nt = work.m_Triangles.GetCount();
    struct SafeVertex {
        GVector3 sum;
        GVector3 normal;
        std::vector<GTriangle1*> fan;
        bool border = false;
    };
    std::vector<SafeVertex> records(nv);
    struct Clear {
        GPolyhedron& mesh;
        ~Clear()
        {
            for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
                mesh.m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
        }
    } clear{work};
    for (unsigned long i = 0; i < nv; ++i)
        work.m_Vertices.GetAt(i)->m_WorkPtr = &records[i];
    auto rec = [](const GVertex1* v) { return static_cast<SafeVertex*>(v->m_WorkPtr); };
    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = work.m_Triangles.GetAt(i);
        const GVector3 n = t->GetNormal(0);
        for (long k = 0; k < 3; ++k) {
            SafeVertex* r = rec(t->m_Vertex[k]);
            r->sum += n;
            r->fan.push_back(t);
            if (!t->m_Neighbour[k])
                r->border = true;
        }
    }
    auto sumOf = [&](const GVertex1* c) { return rec(c)->sum; };
    for (SafeVertex& r : records) {
        // The border normal goes into normal and not into sum, because other border vertices still
        // read sum.
        r.normal = r.border ? BorderNormal(r.fan, r.sum, sumOf) : r.sum;
        r.normal.SetNormed();
        r.fan.clear();
    }
    const double d = direction ? distance : -distance;
    auto move = [d](GPointDouble& out, const GVertex1& v) -> GPointDouble& {
        out = GPointDouble(v.x, v.y, v.z);
        if (const auto* r = static_cast<const SafeVertex*>(v.m_WorkPtr))
            out = out + r->normal * d;
        return out;
    };
    if (DisplaceVerticesSafe(work, move, nullptr) != 0)
        return true;
    GPolyhedron::Swap(work, result);
    // The work pointers now sit on result's vertices.
    for (unsigned long i = 0; i < result.m_Vertices.GetCount(); ++i)
        result.m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
    return false;
}

// Bit 8 selects the safe path and excludes bits 1 and 2: flags 9 gives null, while 12 runs with
// bit 4 ignored. On that path failures and exceptions come back as null; the direct path lets
// exceptions through. The caller owns the returned mesh.
GPolyhedron* GPolyhedron::OffsetPoly(long direction, double distance, unsigned int flags) const
{
    if (flags & 8) {
        if (flags & 3)
            return nullptr;
        GPolyhedron* result = nullptr;
        try {
            result = new GPolyhedron;
            if (OffsetPolySafe(*this, *result, direction, distance)) {
                delete result;
                return nullptr;
            }
            return result;
        } catch (...) {
            delete result;
            return nullptr;
        }
    }
    return OffsetDirect(*this, direction, distance, flags);
}
