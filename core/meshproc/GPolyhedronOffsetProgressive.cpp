// The progressive offset: each vertex moves along its area-weighted normal
// by an amount that depends on its edge-path distance from the free border,
// one offset near the border, another far from it, blended in between.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/DisplaceVertices.h"
#include "core/meshproc/VrtxDataDist.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"

namespace {

// The cast is unchecked: m_WorkPtr must point at a VrtxDataDist, so the helpers below may run only
// while the records are attached.
VrtxDataDist* Rec(const GVertex1* v)
{
    return static_cast<VrtxDataDist*>(v->m_WorkPtr);
}

// Lowers v's distance through r; true when it dropped.
bool Relax(GVertex1* v, const GVertex1* r)
{
    VrtxDataDist* rv = Rec(v);
    const double d = GVertex1::Distance(*v, *r) + Rec(r)->m_Distance;
    // The strict comparison makes an equal distance count as no change, which lets the sweeps come
    // to an end.
    if (d < rv->m_Distance) {
        rv->m_Distance = d;
        return true;
    }
    return false;
}

// The sibling sweep of one vertex: relaxes v from its siblings, and each time
// a distance drops relaxes that vertex's siblings from it in turn. An explicit
// work list stands for the recursion, which could run as deep as a front is
// long.
bool RelaxSiblings(GVertex1* v, std::vector<std::pair<GVertex1*, GVertex1*>>& work)
{
    // The caller passes in work to reuse its storage; the loop drains it, so it is empty again on
    // return.
    bool changed = false;
    const TableSimpleOf<GVertex1>& siblings = Rec(v)->m_Siblings;
    for (unsigned long i = 0; i < siblings.m_Count; ++i)
        work.emplace_back(v, siblings.GetAt(i));
    while (!work.empty()) {
        // Relax reads the distance of from now and not when the pair was queued, so a drop that
        // came in between is already used.
        auto [target, from] = work.back();
        work.pop_back();
        if (!Relax(target, from))
            continue;
        changed = true;
        const TableSimpleOf<GVertex1>& next = Rec(target)->m_Siblings;
        for (unsigned long i = 0; i < next.m_Count; ++i)
            work.emplace_back(next.GetAt(i), target);
    }
    return changed;
}

// Sorts each front vertex's ring into successors and siblings, then sweeps outward, sideways and
// back inward until no distance drops. The predecessor lists and rings must be filled beforehand.
void ComputeDistances(TableSimpleOf<GVertex1>& seeds, TableSimpleOf<TableSimpleOf<GVertex1>>& fronts)
{
    unsigned long count = seeds.m_Count;
    for (unsigned long i = 0; i < seeds.m_Count; ++i)
        Rec(seeds.GetAt(i))->m_Distance = 0.0;
    for (unsigned long f = 0; f < fronts.m_Count; ++f) {
        const TableSimpleOf<GVertex1>& front = *fronts.GetAt(f);
        count += front.m_Count;
        for (unsigned long i = 0; i < front.m_Count; ++i) {
            GVertex1* v = front.GetAt(i);
            VrtxDataDist* rv = Rec(v);
            for (unsigned long k = 0; k < rv->m_Ring.m_Count; ++k) {
                GVertex1* r = rv->m_Ring.GetAt(k);
                if (rv->m_Predecessors.IsPresent(r))
                    continue;
                // A ring vertex that names v as its predecessor lies further out; one with no such
                // relation either way is a sibling.
                if (Rec(r)->m_Predecessors.IsPresent(v))
                    rv->m_Successors.RecordNewElm_I(r);
                else
                    rv->m_Siblings.RecordNewElm_I(r);
            }
        }
    }
    std::vector<std::pair<GVertex1*, GVertex1*>> work;
    // A shortest path visits no vertex twice, so count passes are a sufficient bound; 3 seeds and
    // 20 front vertices allow 23. Usually the unchanged test ends the loop sooner.
    for (unsigned long pass = 0; pass < count; ++pass) {
        bool changed = false;
        // Going through the fronts in order lets a drop in one front reach the later ones within
        // the same pass. The |= still calls Relax when changed is already true; a short-circuit ||
        // would skip it.
        for (unsigned long f = 0; f < fronts.m_Count; ++f) {
            const TableSimpleOf<GVertex1>& front = *fronts.GetAt(f);
            for (unsigned long i = 0; i < front.m_Count; ++i) {
                GVertex1* v = front.GetAt(i);
                const TableSimpleOf<GVertex1>& pred = Rec(v)->m_Predecessors;
                for (unsigned long k = 0; k < pred.m_Count; ++k)
                    changed |= Relax(v, pred.GetAt(k));
            }
        }
        for (unsigned long f = 0; f < fronts.m_Count; ++f) {
            const TableSimpleOf<GVertex1>& front = *fronts.GetAt(f);
            for (unsigned long i = 0; i < front.m_Count; ++i)
                changed |= RelaxSiblings(front.GetAt(i), work);
        }
        // Runs from the last front to the first, for paths that lead outward and come back. The
        // test comes before the decrement, so the unsigned index visits 2, 1, 0 for three fronts.
        for (unsigned long f = fronts.m_Count; f-- > 0;) {
            const TableSimpleOf<GVertex1>& front = *fronts.GetAt(f);
            for (unsigned long i = 0; i < front.m_Count; ++i) {
                GVertex1* v = front.GetAt(i);
                const TableSimpleOf<GVertex1>& succ = Rec(v)->m_Successors;
                for (unsigned long k = 0; k < succ.m_Count; ++k)
                    changed |= Relax(v, succ.GetAt(k));
            }
        }
        if (!changed)
            break;
    }
}

}  // namespace

// Computes border distances, turns them into a displacement per vertex, moves the vertices and
// smooths. Returns 0 on success and 1 for a non-finite argument, a failed displacement or any
// exception, none of which leaves the method.
short GPolyhedron::OffsetProgressive(double offsetNear, double offsetFar, double distStart, double distEnd,
                                     Thermometer* progress)
{
    // Offsets or distances that are not numbers would leave every vertex at
    // NaN.
    if (!std::isfinite(offsetNear) || !std::isfinite(offsetFar) || !std::isfinite(distStart) ||
        !std::isfinite(distEnd))
        return 1;
    try {
        if (progress)
            progress->SetTitle(VtnString("Progressive offset on polyhedron..."));
        OptimStruct(1, 0, nullptr);
        UpdateTriUsing(1);
        const unsigned long nv = m_Vertices.GetCount();
        // records[i] belongs to vertex i, and the loops below rely on that order. Being declared
        // before scope, records and fronts are destroyed after it.
        std::unique_ptr<VrtxDataDist[]> records(new VrtxDataDist[nv]);
        TableSimpleOf<TableSimpleOf<GVertex1>> fronts;
        VrtxDataScope scope(*this, &fronts);
        for (unsigned long i = 0; i < nv; ++i)
            AttachVrtxData(*m_Vertices.GetAt(i), records[i]);

        TableSimpleOf<GVertex1> seeds;
        CollectBorderVertices(*this, seeds);
        BuildFronts(seeds, fronts);
        ComputeDistances(seeds, fronts);

        std::vector<GVertex1*> blend;
        for (unsigned long i = 0; i < nv; ++i) {
            VrtxDataDist& r = records[i];
            const double t = r.m_Distance;
            double amount;
            // If distEnd is not above distStart, one of the first two branches always applies to a
            // numeric distance, so the division below never sees a zero span.
            if (t <= distStart) {
                amount = offsetNear;
            } else if (t >= distEnd) {
                amount = offsetFar;
            } else {
                // The weight runs from 0 to 1 with zero slope at both ends, so the blend joins
                // both constant zones without a kink. With distances 2 and 10, offsets 1 and 5 and
                // t = 4, s is 0.25, the weight 0.15625 and the amount 1.625.
                const double s = (t - distStart) / (distEnd - distStart);
                amount = offsetNear + (3.0 - 2.0 * s) * s * s * (offsetFar - offsetNear);
                blend.push_back(m_Vertices.GetAt(i));
            }
            // Scales in place, so this may run only once per record. A negative amount reverses
            // the direction.
            r.m_Displacement = r.m_Displacement * amount;
        }
        // Clearing all vertices first leaves the attribute set on exactly the blended ones;
        // earlier values are lost.
        for (unsigned long i = 0; i < nv; ++i)
            m_Vertices.GetAt(i)->SetAttribSelect(0);
        for (GVertex1* v : blend)
            v->SetAttribSelect(1);
        OptimStruct(0, 0, nullptr);

        std::optional<Thermometer> sub;
        if (progress)
            sub.emplace(1.0f, 1L, progress);
        const long moved = DisplaceVerticesSafe(*this, VrtxDataMove, sub ? &*sub : nullptr);
        // Comes after the displacement, which is driven by VrtxDataMove, and before the test, so
        // the records are released on failure as well as before smoothing.
        scope.Release();
        if (moved != 0)
            return 1;
        Smoothing(*this, 1.0f, 4, 1, 0.2, 3, 0.0001, progress, 61.0f, 60.0f);
        return 0;
    } catch (...) {
        return 1;
    }
}
