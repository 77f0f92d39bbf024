// Point matching by pairwise exchanges: pts is reordered so that each of its
// points lies close to the point of the same index in ref. An exchange is
// made when it lowers the sum of the distances of the pair; the comparisons
// are made on squared distances in float, with a small margin (c) so that
// exchanges between equally good pairings do not oscillate.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

float SquareDist(const GPointSimple& p, const GPointSimple& q, bool in3D)
{
    const float dx = p.x - q.x, dy = p.y - q.y;
    float d = dx * dx + dy * dy;
    if (in3D) {
        const float dz = p.z - q.z;
        d += dz * dz;
    }
    return d;
}

void* IndexSlot(unsigned long i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(i)); }
unsigned long SlotIndex(void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

void Util1::ShortestArrangement(const TableSimpleOf<GPointSimple>& ref, TableSimpleOf<GPointSimple>& pts,
                                TableSimple& order, unsigned long flags)
{
    unsigned long n = ref.m_Count;
    order.Clear();
    for (unsigned long i = 0; i < n; ++i)
        order.RecordNewElm_I(IndexSlot(i));
    // Only pairs that exist on both sides can be exchanged.
    if (pts.m_Count < n)
        n = pts.m_Count;
    if (n < 2)
        return;
    const bool in3D = (flags & 2) != 0;
    const bool zeroRule = (flags & 4) != 0;
    const unsigned long passes = (flags & 1) ? 1 : n;
    const float c = 1.00001f;

    // The points side by side in plain arrays: the pair loop is quadratic
    // and runs once per redraw of a view with labels.
    std::vector<float> rx(n), ry(n), rz(n), px(n), py(n), pz(n), D(n);
    void** ps = pts.m_Slots + pts.m_Start;
    void** os = order.m_Slots + order.m_Start;
    for (unsigned long i = 0; i < n; ++i) {
        const GPointSimple& r = *ref.GetAt(i);
        const GPointSimple& p = *static_cast<GPointSimple*>(ps[i]);
        rx[i] = r.x, ry[i] = r.y, rz[i] = in3D ? r.z : 0.0f;
        px[i] = p.x, py[i] = p.y, pz[i] = in3D ? p.z : 0.0f;
        D[i] = SquareDist(r, p, in3D);
    }
    // Squared distance from moved point a to fixed point b, as SquareDist.
    auto dist = [&](unsigned long a, unsigned long b) {
        const float dx = px[a] - rx[b], dy = py[a] - ry[b];
        float d = dx * dx + dy * dy;
        if (in3D) {
            const float dz = pz[a] - rz[b];
            d += dz * dz;
        }
        return d;
    };

    // Whether the pair (i, k) is exchanged, and the two new distances.
    auto exchanges = [&](unsigned long i, unsigned long k, float& M, float& O) {
        M = dist(k, i);
        O = dist(i, k);
        const float S = D[i] + D[k];
        const float DD = D[i] * D[k];
        const float MO = M * O;
        if (zeroRule && (M == 0.0f || O == 0.0f))
            return false;
        if (zeroRule && (D[i] == 0.0f || D[k] == 0.0f))
            return true;
        if (S <= c * (M + O) && DD <= c * MO)
            return false;
        if (S > c * (M + O) && DD > c * MO)
            return true;
        // Whether the sum of the unsquared distances drops.
        return S + 2.0f * std::sqrt(DD) > c * (M + O + 2.0f * std::sqrt(MO));
    };
    // The first k from k0 on whose pair with i may be exchanged, four at a
    // time: a pair for which both sums stay below the margin never is (the
    // same float operations as above, lane by lane), so only the others are
    // looked at one by one. n when there is none.
    using V4 = float __attribute__((vector_size(16)));
    using M4 = int __attribute__((vector_size(16)));
    auto load = [](const std::vector<float>& a, unsigned long k) {
        V4 v;
        std::memcpy(&v, &a[k], sizeof v);
        return v;
    };
    auto firstCandidate = [&](unsigned long i, unsigned long k0) {
        const V4 pxi = V4{} + px[i], pyi = V4{} + py[i], pzi = V4{} + pz[i];
        const V4 rxi = V4{} + rx[i], ryi = V4{} + ry[i], rzi = V4{} + rz[i];
        const V4 Di = V4{} + D[i], cc = V4{} + c;
        unsigned long k = k0;
        for (; k + 4 <= n; k += 4) {
            const V4 mx = load(px, k) - rxi, my = load(py, k) - ryi;
            const V4 ox = pxi - load(rx, k), oy = pyi - load(ry, k);
            V4 M = mx * mx + my * my, O = ox * ox + oy * oy;
            if (in3D) {
                const V4 mz = load(pz, k) - rzi, oz = pzi - load(rz, k);
                M += mz * mz;
                O += oz * oz;
            }
            const V4 Dk = load(D, k);
            const M4 kept = (Di + Dk <= cc * (M + O)) & (Di * Dk <= cc * (M * O));
            M4 candidate = ~kept;
            if (zeroRule)
                candidate |= (M == V4{}) | (O == V4{}) | (Dk == V4{}) | (Di == V4{});
            if (candidate[0] | candidate[1] | candidate[2] | candidate[3])
                for (int lane = 0; lane < 4; ++lane)
                    if (candidate[lane])
                        return k + unsigned(lane);
        }
        return k;  // the last few one by one
    };

    for (unsigned long pass = 0; pass < passes; ++pass) {
        bool exchanged = false;
        for (unsigned long i = 0; i + 1 < n; ++i) {
            for (unsigned long k = firstCandidate(i, i + 1); k < n; ++k) {
                float M, O;
                if (!exchanges(i, k, M, O)) {
                    // Past the tail's start, pairs are taken one by one.
                    if (k + 1 + 4 <= n)
                        k = firstCandidate(i, k + 1) - 1;
                    continue;
                }
                std::swap(px[i], px[k]);
                std::swap(py[i], py[k]);
                std::swap(pz[i], pz[k]);
                std::swap(ps[i], ps[k]);
                std::swap(os[i], os[k]);
                D[i] = M;
                D[k] = O;
                exchanged = true;
                if (k + 1 + 4 <= n)
                    k = firstCandidate(i, k + 1) - 1;
            }
        }
        if (!exchanged)
            break;
    }
}

void Util1::ShortestArrangement(const TableSimpleOf<GPointDouble>& ref, TableSimpleOf<GPointDouble>& pts,
                                TableSimple& order, unsigned long flags)
{
    unsigned long n = ref.m_Count;
    if (pts.m_Count < n)
        n = pts.m_Count;
    GPointDouble cr, cp;
    for (unsigned long i = 0; i < n; ++i) {
        cr += *ref.GetAt(i);
        cp += *pts.GetAt(i);
    }
    if (n > 0) {
        cr /= static_cast<double>(n);
        cp /= static_cast<double>(n);
    }

    // Float copies relative to their own centroid keep their digits however
    // far the sets lie from the origin.
    std::vector<GPointSimple> refCopy(n), ptsCopy(n);
    TableSimpleOf<GPointSimple> refTable, ptsTable;
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDouble& r = *ref.GetAt(i);
        const GPointDouble& p = *pts.GetAt(i);
        refCopy[i] = GPointSimple(GPointDouble(r.x - cr.x, r.y - cr.y, r.z - cr.z));
        ptsCopy[i] = GPointSimple(GPointDouble(p.x - cp.x, p.y - cp.y, p.z - cp.z));
        refTable.RecordNewElm_I(&refCopy[i]);
        ptsTable.RecordNewElm_I(&ptsCopy[i]);
    }
    ShortestArrangement(refTable, ptsTable, order, flags);

    TableSimpleOf<GPointDouble> sorted;
    for (unsigned long i = 0; i < n; ++i)
        sorted.RecordNewElm_I(pts.GetAt(SlotIndex(order.m_Slots[order.m_Start + i])));
    for (unsigned long i = n; i < pts.m_Count; ++i)
        sorted.RecordNewElm_I(pts.GetAt(i));
    TableSimple::Swap(pts, sorted);
}
