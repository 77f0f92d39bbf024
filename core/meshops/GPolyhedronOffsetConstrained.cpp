// The constrained offset: the mesh is pushed outwards until a second mesh
// lies inside it with a clearance, the push fading smoothly from the vertices
// that prescribe it; with the border kept, each border vertex that moves
// leaves a fixed copy behind, joined to it by a skirt of two triangles.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/DisplaceVertices.h"
#include "core/meshops/RemeshSupport.h"
#include "core/meshops/VrtxDataOffset.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

VrtxDataOffset* Rec(const GVertex1* v)
{
    return static_cast<VrtxDataOffset*>(v->m_WorkPtr);
}

// Seeds joined through their rings share the largest push of their group,
// so that a patch of seeds moves as one.
void LevelGroups(const TableSimpleOf<GVertex1>& seeds)
{
    constexpr int32_t Grouped = 7;
    std::vector<GVertex1*> group, stack;
    for (unsigned long i = 0; i < seeds.m_Count; ++i) {
        GVertex1* start = seeds.GetAt(i);
        if (Rec(start)->m_State == Grouped)
            continue;
        group.clear();
        stack.assign(1, start);
        Rec(start)->m_State = Grouped;
        while (!stack.empty()) {
            GVertex1* v = stack.back();
            stack.pop_back();
            group.push_back(v);
            const TableSimpleOf<GVertex1>& ring = Rec(v)->m_Ring;
            for (unsigned long k = 0; k < ring.m_Count; ++k) {
                VrtxDataOffset* r = Rec(ring.GetAt(k));
                if (r->m_State != Grouped && r->m_Distance != 0.0) {
                    r->m_State = Grouped;
                    stack.push_back(ring.GetAt(k));
                }
            }
        }
        double largest = 0.0;
        for (GVertex1* v : group)
            largest = std::max(largest, Rec(v)->m_Distance);
        for (GVertex1* v : group)
            if (Rec(v)->m_Floor < largest)
                Rec(v)->m_Distance = largest;
    }
    for (unsigned long i = 0; i < seeds.m_Count; ++i)
        Rec(seeds.GetAt(i))->m_State = 0;
}

// The free edge of v's fan shared with a border neighbour: the triangle
// holding it and whether it runs from v.
struct BorderEdge {
    GTriangle1* triangle = nullptr;
    GVertex1* other = nullptr;
    bool fromV = false;
};

// The free edges at v; false unless there are exactly two.
bool BorderEdgesAt(GVertex1* v, BorderEdge& first, BorderEdge& second)
{
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm_I(v->m_Triangle);
    v->m_Triangle->TriangleAroundVertex(v, fan, true, 0);
    int found = 0;
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        GTriangle1* t = fan.GetAt(i);
        for (long k = 0; k < 3; ++k) {
            if (t->m_Neighbour[k])
                continue;
            GVertex1* a = t->m_Vertex[k];
            GVertex1* b = t->m_Vertex[(k + 1) % 3];
            if (a != v && b != v)
                continue;
            if (++found > 2)
                return false;
            (found == 1 ? first : second) = BorderEdge{t, a == v ? b : a, a == v};
        }
    }
    return found == 2;
}

void Link(GTriangle1* t, const GVertex1* a, const GVertex1* b, GTriangle1* n)
{
    const long e = t->GetEdge(a, b);
    const long f = n->GetEdge(a, b);
    t->m_Neighbour[e] = n;
    n->m_Neighbour[f] = t;
}

// Doubles the border vertex v: a fixed copy stays on the border, joined to v
// by two triangles over v's two border edges. false (nothing changed) when v
// has other than two border edges.
bool BuildSkirt(GPolyhedron& mesh, GVertex1* v, VrtxDataOffset& copyRecord, TableSimpleOf<GVertex1>& copies)
{
    BorderEdge ea, eb;
    if (!v->m_Triangle || !BorderEdgesAt(v, ea, eb) || ea.fromV == eb.fromV)
        return false;
    GVertex1* a = ea.other;
    GVertex1* b = eb.other;
    auto* copy = new GVertex1(GPointDouble(v->x, v->y, v->z));
    mesh.RegisterVertex(copy);
    // Each new triangle runs its old border edge against the triangle
    // already there.
    GTriangle1* t1;
    GTriangle1* t2;
    if (ea.fromV) {
        t1 = new GTriangle1(&mesh, copy, a, v);
        t2 = new GTriangle1(&mesh, copy, v, b);
    } else {
        t1 = new GTriangle1(&mesh, copy, v, a);
        t2 = new GTriangle1(&mesh, copy, b, v);
    }
    mesh.RegisterTriangle(t1);
    mesh.RegisterTriangle(t2);
    Link(t1, v, copy, t2);
    Link(t1, v, a, ea.triangle);
    Link(t2, v, b, eb.triangle);
    v->SetAttribBit3(0);
    copy->SetAttribBit3(1);
    copy->m_Triangle = t1;
    AttachVrtxData(*copy, copyRecord);
    copyRecord.m_Displacement = Rec(v)->m_Displacement;
    copyRecord.MakeFixed();
    copies.RecordNewElm_I(copy);
    for (GVertex1* w : {v, a, b})
        Rec(w)->VrtxData::Init(*w);
    return true;
}

// Fronts carry the distances away from the seeds, then passes of averaging
// over the rings smooth them, never below a vertex's floor.
void SpreadDistances(GPolyhedron& mesh, TableSimpleOf<GVertex1>& seeds,
                     TableSimpleOf<TableSimpleOf<GVertex1>>& fronts, Thermometer* progress)
{
    BuildFronts(seeds, fronts);
    for (unsigned long f = 0; f < fronts.m_Count; ++f) {
        const TableSimpleOf<GVertex1>& front = *fronts.GetAt(f);
        for (unsigned long i = 0; i < front.m_Count; ++i) {
            VrtxDataOffset* r = Rec(front.GetAt(i));
            if (r->m_Predecessors.m_Count == 0)
                continue;
            double sum = 0.0;
            for (unsigned long k = 0; k < r->m_Predecessors.m_Count; ++k)
                sum += Rec(r->m_Predecessors.GetAt(k))->m_Distance;
            r->m_Distance = sum / static_cast<double>(r->m_Predecessors.m_Count);
        }
    }
    const unsigned long nv = mesh.m_Vertices.GetCount();
    std::vector<double> before(nv);
    ThermProgress steps(progress, VtnString(""), 100);
    for (int pass = 0; pass < 100; ++pass) {
        for (unsigned long i = 0; i < nv; ++i) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            v->m_WorkInt = static_cast<long>(i);
            before[i] = Rec(v)->m_Distance;
        }
        for (unsigned long i = 0; i < nv; ++i) {
            VrtxDataOffset* r = Rec(mesh.m_Vertices.GetAt(i));
            double sum = before[i];
            for (unsigned long k = 0; k < r->m_Ring.m_Count; ++k)
                sum += before[static_cast<unsigned long>(r->m_Ring.GetAt(k)->m_WorkInt)];
            const double mean = sum / static_cast<double>(r->m_Ring.m_Count + 1);
            const double candidate = (mean + before[i]) * 0.5;
            if (candidate > r->m_Floor)
                r->m_Distance = candidate;
        }
        steps.Progress(1, 2);
    }
    for (unsigned long i = 0; i < nv; ++i)
        mesh.m_Vertices.GetAt(i)->m_WorkInt = 0;
}

}  // namespace

short GPolyhedron::OffsetConstrained(GPolyhedron& constraint, bool moveBorder, double margin, Thermometer* progress)
{
    // A margin that is not a number would move every seed to NaN.
    if (!std::isfinite(margin))
        return 1;
    try {
        if (progress)
            progress->SetTitle(VtnString("Separate polyhedrons..."));
        constraint.OptimStruct(1, 0, nullptr);
        OptimStruct(1, 1, nullptr);

        TableSimpleOf<GVertex1> outside;
        std::vector<GPointDouble> feet;
        {
            auto sub = RemeshSupport::SubRange(progress, 0.5f);
            RetrieveInsideOutside(*this, constraint, false, outside, feet, sub.get());
        }
        if (!feet.empty()) {
            auto sub = RemeshSupport::SubRange(progress, 0.05f);
            GCloud cloud(0);
            for (const GPointDouble& p : feet)
                cloud.AddPointInMemory(p);
            Tolerance3DMesh(cloud, 0.0f, 3.4028235e38f, 3.4028235e38f, 1, 1, 0, 0, 1, *this, sub.get(), nullptr);
            OptimStruct(0, 0, nullptr);
            OptimStruct(1, 1, nullptr);
        }

        UpdateTriUsing(1);
        const unsigned long nv = m_Vertices.GetCount();
        std::unique_ptr<VrtxDataOffset[]> records(new VrtxDataOffset[nv]);
        std::unique_ptr<VrtxDataOffset[]> skirtRecords;
        TableSimpleOf<TableSimpleOf<GVertex1>> fronts;
        VrtxDataScope scope(*this, &fronts);
        for (unsigned long i = 0; i < nv; ++i)
            AttachVrtxData(*m_Vertices.GetAt(i), records[i]);

        TableSimpleOf<GVertex1> seeds;
        // A foot point the insertion merged away (no vertex within the
        // accuracy of it) seeds nothing.
        const double near2 = 100.0 * Util1::AbsoluteAccuracyGetSquare();
        for (unsigned long j = 0; j < feet.size(); ++j) {
            GVertex1* v = GetVertexNear(0.0f, feet[j]);
            if (!v || GPointDouble::DistSquare(*v, feet[j]) > near2)
                continue;
            VrtxDataOffset seed;
            seed.MakeSeed(*v, *outside.GetAt(j), margin);
            VrtxDataOffset* r = Rec(v);
            if (r->m_Distance == 0.0)
                seeds.RecordNewElm_I(v);
            else if (seed.m_Distance <= r->m_Distance)
                continue;
            r->MakeSeed(*v, *outside.GetAt(j), margin);
        }
        {
            TableSimpleOf<GVertex1> inside;
            std::vector<GPointDouble> targets;
            auto sub = RemeshSupport::SubRange(progress, 0.1f);
            RetrieveInsideOutside(constraint, *this, true, inside, targets, sub.get());
            for (unsigned long j = 0; j < inside.m_Count; ++j) {
                GVertex1* v = inside.GetAt(j);
                if (Rec(v)->m_Distance != 0.0)
                    continue;
                Rec(v)->MakeSeed(*v, targets[j], margin);
                seeds.RecordNewElm_I(v);
            }
        }
        if (seeds.m_Count == 0)
            return 0;
        LevelGroups(seeds);

        if (!moveBorder) {
            TableSimpleOf<GVertex1> border;
            CollectBorderVertices(*this, border);
            TableSimpleOf<GVertex1> copies;
            skirtRecords.reset(new VrtxDataOffset[border.m_Count]);
            unsigned long used = 0;
            for (unsigned long i = 0; i < border.m_Count; ++i) {
                GVertex1* v = border.GetAt(i);
                VrtxDataOffset* r = Rec(v);
                if (r->m_Distance == 0.0) {
                    if (!r->IsFixed()) {
                        r->MakeFixed();
                        seeds.RecordNewElm_I(v);
                    }
                } else if (BuildSkirt(*this, v, skirtRecords[used], copies)) {
                    ++used;
                } else {
                    // A pinched or broken border cannot take a skirt: the
                    // vertex stays where it is.
                    r->MakeFixed();
                }
            }
            for (unsigned long i = 0; i < copies.m_Count; ++i)
                seeds.RecordNewElm_I(copies.GetAt(i));
        }

        {
            auto sub = RemeshSupport::SubRange(progress, 0.3f);
            SpreadDistances(*this, seeds, fronts, sub.get());
        }
        const unsigned long all = m_Vertices.GetCount();
        for (unsigned long i = 0; i < all; ++i) {
            VrtxDataOffset* r = Rec(m_Vertices.GetAt(i));
            r->m_Displacement = r->m_Displacement * r->m_Distance;
        }
        OptimStruct(0, 0, nullptr);

        long moved;
        {
            auto sub = RemeshSupport::SubRange(progress, 0.1f);
            moved = DisplaceVerticesSafe(*this, VrtxDataMove, sub.get());
        }
        scope.Release();
        if (moved != 0)
            return 1;
        const unsigned long nt = m_Triangles.GetCount();
        for (unsigned long i = 0; i < nt; ++i)
            m_Triangles.GetAt(i)->SetLowBit(0, 1);
        if (nt > 0)
            Reorganise(m_Triangles.First(), m_Triangles.Last(), 10, 3, 0.0001, nullptr, progress);
        return 0;
    } catch (...) {
        return 1;
    }
}
