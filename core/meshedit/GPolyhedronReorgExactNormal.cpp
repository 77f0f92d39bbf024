// Swap optimiser that makes triangle normals agree with the vertex normals:
// every configuration costs the angle between the triangle's normal and its
// vertices' mean normal (a flipped triangle costs a full turn more) plus a
// shape term weighed by how far the vertex normals spread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/FloatApprox.h"
#include "core/runtime/GVertex1.h"

namespace {

// Swaps the edge shared by two triangles where the two new triangles cost less. ReorgExactNormal
// seeds a queue with each triangle in table order and drains it before taking the next, while
// ReorgNormalCost prices both the present triangles and the ones a swap would make. Costs are
// cached as float bits in m_Link, so a link that is not null when pricing starts is taken for a
// cost.
constexpr float SmallAngle = 0.17453292f;  // 10 degrees
constexpr float SineToAngle = 1.0049988f;  // sin x / x is 1 / 1.005 at 10 degrees

float CachedCost(const GTriangle1* t)
{
    // The low 32 bits of the pointer are the float itself: a cost of 1.0 is stored as 0x3F800000.
    // A cost of exactly 0 gives a null link and is simply computed again.
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t->m_Link));
    float c;
    std::memcpy(&c, &bits, sizeof c);
    return c;
}

void StoreCost(GTriangle1* t, float c)
{
    uint32_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    t->m_Link = reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
}

GVector3 Unit(GVector3 v)
{
    v.SetNormed();
    return v;
}

// The angle of a cosine, approximated above 10 degrees from the sine.
float AngleOfCosine(float c)
{
    float z = std::sqrt(std::max(0.0f, 1.0f - c * c));
    // A sine up to 0.04 serves as the angle itself. For c = 0.99 the sine is 0.1411, scaled to
    // 0.1418, close to the true 0.1415; for c = 0.9 the scaled sine exceeds SmallAngle and
    // ApproxAcos takes over.
    if (z > 0.04f) {
        z *= SineToAngle;
        if (z > SmallAngle)
            z = ApproxAcos(c);
    }
    return z;
}

}  // namespace

float GPolyhedron::ReorgNormalCost(GTriangle1* t, bool recompute)
{
    if (!recompute && t->m_Link)
        return CachedCost(t);
    const GVertex1& A = *t->m_Vertex[0];
    const GVertex1& B = *t->m_Vertex[1];
    const GVertex1& C = *t->m_Vertex[2];
    const GVector3 n = Unit((B - A) ^ (C - B));
    const GVector3 na = Unit(A.NormalCompressedGet());
    const GVector3 nb = Unit(B.NormalCompressedGet());
    const GVector3 nc = Unit(C.NormalCompressedGet());
    const GVector3 m = Unit(na + nb + nc);
    const float c = std::min(static_cast<float>(m * n), 1.0f);
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float q, z = 0.0f;
    if (s < 0.04f && c > 0.0f) {
        q = s;
    } else {
        // The sine is small near 180 degrees too, so a negative cosine is measured back from pi.
        // For c = -0.99, q is 3.14159 - 0.1418 = 2.9998 and the cost 9.283, returned without cone
        // or shape terms.
        q = SineToAngle * s;
        if (q > SmallAngle)
            q = ApproxAcos(c);
        else if (c < 0.0f)
            q = 3.14159f - q;
        if (c < 0.0f) {
            const float cost = q + 6.28318f;
            StoreCost(t, cost);
            return cost;
        }
        // The cone of the vertex normals: how far n lies outside it.
        const GPointDouble tip(n.x, n.y, n.z);
        const GPointDouble pa(na.x, na.y, na.z), pb(nb.x, nb.y, nb.z), pc(nc.x, nc.y, nc.z);
        const double same = 1e-12;
        const bool ab = GPointDouble::DistSquare(pa, pb) < same, bc = GPointDouble::DistSquare(pb, pc) < same,
                   ca = GPointDouble::DistSquare(pc, pa) < same;
        bool found = true;
        GPointDouble near;
        if (ab && bc) {
            z = q;
            found = false;
        } else if (ab || bc || ca) {
            const GPointDouble& p1 = ab ? pa : pb;
            const GPointDouble& p2 = ab ? pc : (bc ? pa : pb);
            const GVector3 seg = p2 - p1;
            double u = seg.SquareNorm() > 0.0 ? ((tip - p1) * seg) / seg.SquareNorm() : 0.0;
            u = std::clamp(u, 0.0, 1.0);
            near = p1 + seg * u;
        } else {
            GVertex1 va(pa), vb(pb), vc(pc);
            GTriangle1 tips(nullptr, &va, &vb, &vc);
            GVector3 along = n;
            GPointDouble hit;
            if (tips.ProjPtTri(tip, &along, hit, nullptr) == -1)
                found = false;
            else
                tips.ProjPtTri(tip, nullptr, near, nullptr);
        }
        if (found)
            z = AngleOfCosine(std::min(static_cast<float>(Unit(GVector3(near.x, near.y, near.z)) * n), 1.0f));
    }
    const GVector3 e0 = Unit(B - A), e1 = Unit(C - B), e2 = Unit(A - C);
    // Consecutive unit edges of an equilateral triangle have the product -0.5, so w is 0 there. A
    // right isosceles one gives (0.5 + 0.207 + 0.207) / 64, about 0.014, enough to decide between
    // configurations whose normals agree equally well.
    const float w = (std::fabs(static_cast<float>(e0 * e1) + 0.5f) + std::fabs(static_cast<float>(e1 * e2) + 0.5f) +
                     std::fabs(static_cast<float>(e2 * e0) + 0.5f)) /
                    64.0f;
    const float p = z / (3.14159265f / 2.0f);
    // As n leaves the cone, the shape counts less and the deviation more: z = pi / 4 gives p =
    // 0.5, hence half of w plus q plus 2.5 * z.
    const float cost = (1.0f - p) * w + q + p * 5.0f * z;
    StoreCost(t, cost);
    return cost;
}

void GPolyhedron::ReorgExactNormal(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1>, TableSimple*)
{
    GPolyhedron& mesh = *(*first)->m_Poly;
    mesh.OptimStruct(0, 1, nullptr);
    const unsigned long n = mesh.m_Triangles.GetCount();
    std::deque<GTriangle1*> work;
    std::unordered_set<GTriangle1*> waiting;
    for (unsigned long ei = 0; ei < n; ++ei) {
        GTriangle1* e = mesh.m_Triangles.GetAt(ei);
        work.push_back(e);
        waiting.insert(e);
        while (!work.empty()) {
            GTriangle1* t = work.front();
            work.pop_front();
            waiting.erase(t);
            for (long k = 0; k < 3; ++k) {
                GTriangle1* u = t->m_Neighbour[k];
                // A pair is examined from its lower-indexed triangle only, so one visit does not
                // test it twice.
                if (!u || u->m_Index < t->m_Index)
                    continue;
                const long j = u->GetNeighbourIndex(t);
                if (j < 0)
                    continue;
                const float ct = ReorgNormalCost(t, false), cu = ReorgNormalCost(u, false);
                const float worst = std::max(ct, cu);
                GVertex1* apexT = t->m_Vertex[(k + 2) % 3];
                GVertex1* apexU = u->m_Vertex[(j + 2) % 3];
                // With t = (a, b, T) and u = (b, a, U), the swap gives (a, U, T) and (b, T, U),
                // which keep the winding and so the side the normals point to.
                GTriangle1 first1(nullptr, t->m_Vertex[k], apexU, apexT);
                const float c1 = ReorgNormalCost(&first1, true);
                if (c1 > worst)
                    continue;
                GTriangle1 second(nullptr, u->m_Vertex[j], apexT, apexU);
                const float c2 = ReorgNormalCost(&second, true);
                first1.m_Link = second.m_Link = nullptr;
                // Neither new triangle may cost more than the worse old one, and the total must
                // fall by at least 0.00001, so rounding cannot swap an edge back and forth. Old
                // costs 0.5 and 0.3 accept 0.4 and 0.35, but not 0.55 and 0.1.
                if (c2 > worst || !(c1 + c2 < ct + cu) || std::fabs((c1 + c2) - (ct + cu)) < 0.00001f)
                    continue;
                if (SwapDiagonal(t, u, 0) != 0)
                    continue;
                ReorgNormalCost(t, true);
                ReorgNormalCost(u, true);
                // Triangles around the swap are queued again, t and u included as each other's
                // neighbours. Those with an index above e are left out because the outer loop has
                // yet to reach them.
                for (long m = 0; m < 3; ++m)
                    for (GTriangle1* x : {t->m_Neighbour[m], u->m_Neighbour[m]})
                        if (x && x->m_Index <= e->m_Index && waiting.insert(x).second)
                            work.push_back(x);
                // The swap changed t's corners and neighbours, so k no longer names the edge it
                // did.
                break;
            }
        }
    }
    for (unsigned long i = (*first)->m_Index; i < mesh.m_Triangles.GetCount(); ++i)
        mesh.m_Triangles.GetAt(i)->m_Link = nullptr;
}
