/*
 * Stores one triangle of a mesh as three corners, three neighbour links and one packed flag word,
 * and answers questions about its edges, normal and visit state. Edge i runs from corner i to
 * corner (i + 1) % 3, and neighbour i lies across that edge. Two linked triangles must run their
 * shared edge in opposite directions, which the reciprocal linking code tests before it writes the
 * back link. Edge flags and the visit stamp share the flag word, so after construction changes go
 * through one atomic update that keeps the other bits. Visit stamps are read or written only after
 * the owning polyhedron's stamp generation has been compared with the current one.
 */
#include "core/mesh/GTriangle1.h"

#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

// Point insertion replaces a few triangles at a time, millions of times on
// one thread: a per-thread cache spares a lock for each of them.
VTN_BLOCKPOOL_DEFINE_CACHED(GTriangle1, 10000)

namespace {
// Edges 0, 1 and 2 map to bits 1, 2 and 3 (values 2, 4 and 8). Bit 0 is separate and starts set in
// the constructors. There is no range check here, so callers must pass 0 to 2.
constexpr uint32_t EdgeFlagBit(long edge) { return 1u << (edge + 1); }

// One component of a unit normal as a signed byte, rounded half away from zero.
signed char PackComponent(double c)
{
    // The cast truncates towards zero, so the half must carry the sign of the value: 0.6 gives
    // 76.2, then 76.7, stored as 76, and -0.6 gives -76.
    const double v = c * 127.0;
    return static_cast<signed char>(v > 0.0 ? v + 0.5 : v - 0.5);
}
}  // namespace

GTriangle1::GTriangle1()
    : m_Index(NoIndex), m_Vertex{nullptr, nullptr, nullptr}, m_Neighbour{nullptr, nullptr, nullptr},
      m_Link(nullptr), m_Poly(nullptr), m_Flags(1u), m_TextureNumber(NoTexture), m_Normal{0, 0, 0}
{
}

GTriangle1::GTriangle1(GPolyhedron* poly, GVertex1* v0, GVertex1* v1, GVertex1* v2)
    : m_Index(NoIndex), m_Vertex{v0, v1, v2}, m_Neighbour{nullptr, nullptr, nullptr}, m_Link(nullptr),
      m_Poly(poly), m_Flags(1u), m_TextureNumber(NoTexture), m_Normal{0, 0, 0}
{
}

GTriangle1::GTriangle1(GPolyhedron* poly, GVertex1* v0, GVertex1* v1, GVertex1* v2, GTriangle1* n0, GTriangle1* n1,
                       GTriangle1* n2)
    : GTriangle1(poly, v0, v1, v2)
{
    // LinkThree reads m_Vertex, so the delegated constructor has to fill the corners first.
    uint32_t clear, set;
    LinkThree(n0, n1, n2, clear, set);
    m_Flags = (m_Flags & ~clear) | set;
}

GTriangle1::~GTriangle1()
{
    try {
        // Clears the back links in the triangles listed here, so that they don't keep a pointer to
        // freed memory. All three slots of a neighbour are checked, because it may point here from
        // more than one edge.
        for (int i = 2; i >= 0; --i) {
            GTriangle1* n = m_Neighbour[i];
            if (!n)
                continue;
            for (GTriangle1*& slot : n->m_Neighbour)
                if (slot == this)
                    slot = nullptr;
        }
    } catch (...) {
    }
}

void GTriangle1::StoreFlags(uint32_t clearMask, uint32_t setBits)
{
    std::atomic_ref<uint32_t> flags(m_Flags);
    uint32_t old = flags.load(std::memory_order_relaxed);
    // On failure the exchange reloads old, and the new word is computed again from it, so a
    // concurrent change to other bits is not lost. Relaxed order protects this word only; it does
    // not order writes to corners or neighbours.
    while (!flags.compare_exchange_weak(old, (old & ~clearMask) | setBits, std::memory_order_relaxed)) {
    }
}

// ---------------------------------------------------------------- links

void GTriangle1::LinkThree(GTriangle1* n0, GTriangle1* n1, GTriangle1* n2, uint32_t& clear, uint32_t& set)
{
    // Fills clear and set as masks instead of writing the flags, so that the caller can apply up
    // to three edge changes in one store.
    m_Neighbour[0] = n0;
    m_Neighbour[1] = n1;
    m_Neighbour[2] = n2;
    clear = set = 0;
    for (long i = 0; i < 3; ++i) {
        GTriangle1* n = m_Neighbour[i];
        if (!n)
            continue;
        const GVertex1* next = m_Vertex[(i + 1) % 3];
        long j = 0;
        while (j < 3 && n->m_Vertex[j] != next)
            ++j;
        // The neighbour must hold this edge reversed: if edge i runs A to B here, its edge j must
        // run B to A. Otherwise the link is dropped and the edge adds nothing to either mask.
        if (j == 3 || n->m_Vertex[(j + 1) % 3] != m_Vertex[i]) {
            m_Neighbour[i] = nullptr;
            continue;
        }
        n->m_Neighbour[j] = this;
        // The edge takes over the neighbour's flag: its bit is always cleared, then set again only
        // if the neighbour has it.
        clear |= EdgeFlagBit(i);
        if (n->LoadFlags() & EdgeFlagBit(j))
            set |= EdgeFlagBit(i);
    }
}

void GTriangle1::SetNeighbours(GTriangle1* n0, GTriangle1* n1, GTriangle1* n2)
{
    uint32_t clear, set;
    LinkThree(n0, n1, n2, clear, set);
    // A bit enters set only together with clear, so an empty clear means there is nothing to
    // store.
    if (clear)
        StoreFlags(clear, set);
}

long GTriangle1::LinkNeighbour(long edge, GTriangle1* n, bool reciprocal, short flagCopy)
{
    // Returns 0 when the link is stored and 1 when it is refused. Without reciprocal, the pointer
    // is stored with no orientation test and the neighbour is left untouched.
    if (edge < 0 || edge > 2)
        return 1;
    m_Neighbour[edge] = n;
    if (!reciprocal || !n)
        return 0;
    const GVertex1* next = m_Vertex[(edge + 1) % 3];
    long j = 0;
    while (j < 3 && n->m_Vertex[j] != next)
        ++j;
    if (j == 3 || n->m_Vertex[(j + 1) % 3] != m_Vertex[edge]) {
        // The edge would run the same way in both triangles (or is not
        // shared): refusing the link keeps the orientation consistent.
        m_Neighbour[edge] = nullptr;
        SetEdgeFlag(static_cast<short>(edge), 0);
        return 1;
    }
    // flagCopy 1 pulls the neighbour's edge flag to this side, 2 pushes this side's flag across,
    // and other values leave both alone.
    n->m_Neighbour[j] = this;
    if (flagCopy == 1)
        SetEdgeFlag(static_cast<short>(edge), n->GetEdgeFlag(static_cast<short>(j)));
    else if (flagCopy == 2)
        n->SetEdgeFlag(static_cast<short>(j), GetEdgeFlag(static_cast<short>(edge)));
    return 0;
}

void GTriangle1::FlipOrientation()
{
    // Swapping corners 1 and 2 reverses the winding. Corners A, B, C become A, C, B, so edge 0 is
    // now the old edge 2 and the reverse, while edge 1 keeps its two ends. Neighbours 0 and 2 must
    // therefore swap too.
    GVertex1* v = m_Vertex[1];
    m_Vertex[1] = m_Vertex[2];
    m_Vertex[2] = v;
    GTriangle1* n = m_Neighbour[0];
    m_Neighbour[0] = m_Neighbour[2];
    m_Neighbour[2] = n;
}

long GTriangle1::GetNeighbourIndex(const GTriangle1* t) const
{
    // Passing null finds the first edge that has no neighbour.
    for (long i = 0; i < 3; ++i)
        if (m_Neighbour[i] == t)
            return i;
    return -1;
}

void GTriangle1::CollectNeighbours(long depth, TableSimple& table)
{
    // A negative depth would recurse without end.
    if (depth <= 0)
        return;
    for (GTriangle1* n : m_Neighbour) {
        if (!n)
            continue;
        // No visited set is kept, so the same triangle can be offered to the table repeatedly,
        // this one included once depth reaches 2. The calls grow by up to three times per level: 3
        // at depth 1, 12 at depth 2.
        table.RecordNewElm(n);
        n->CollectNeighbours(depth - 1, table);
    }
}

// ---------------------------------------------------------------- edges

long GTriangle1::EdgeOtherAtCorner(long edge, long corner)
{
    // Gives the other edge that meets at the corner. Edge 0 touches corners 0 and 1: corner 0
    // yields edge 2, corner 1 yields edge 1, and corner 2 yields -1.
    if (edge == corner)
        return (edge + 2) % 3;
    if ((edge + 1) % 3 == corner)
        return corner;
    return -1;
}

long GTriangle1::EdgeOtherEnd(long edge, long corner)
{
    // Gives the corner at the far end of the edge: for edge 2, corner 2 yields 0 and corner 0
    // yields 2.
    if (edge == corner)
        return (edge + 1) % 3;
    if ((edge + 1) % 3 == corner)
        return edge;
    return -1;
}

long GTriangle1::GetIndexPoint(const GPointDouble& p) const
{
    // Matches by position through Cmp::EqualA, not by pointer, and the first matching corner wins.
    for (long i = 0; i < 3; ++i)
        if (m_Vertex[i] && Cmp::EqualA(*m_Vertex[i], p))
            return i;
    return -1;
}

long GTriangle1::EdgeAtVertex(const GVertex1* v, long exclude) const
{
    // Corner i touches edges i and (i + 2) % 3. The first is preferred unless it is the excluded
    // one.
    for (long i = 0; i < 3; ++i)
        if (m_Vertex[i] == v)
            return exclude == i ? (i + 2) % 3 : i;
    return -1;
}

long GTriangle1::OtherEdgeAtVertex(const GVertex1* v, const GTriangle1* from) const
{
    for (long i = 0; i < 3; ++i) {
        if (m_Vertex[i] != v)
            continue;
        // Helps to walk round a vertex: having come from one triangle, it picks the edge that
        // leads elsewhere. That edge may have a null neighbour, which is where the mesh ends. The
        // result is -1 if both edges lead back or v is not a corner.
        if (m_Neighbour[i] != from)
            return i;
        if (m_Neighbour[(i + 2) % 3] != from)
            return (i + 2) % 3;
        return -1;
    }
    return -1;
}

namespace {
// The two steps of the common-edge test with one notion of "same corner":
// 2 opposite ways, 1 same way, 0 none.
template <class Find, class Same>
long CommonEdgeSteps(const GTriangle1* t1, long& e1, const GTriangle1* t2, long& e2, Find find, Same same)
{
    // First tries the two edges of t2 that meet at its corner 0. With t1 = (A, B, C) and t2 = (B,
    // A, D), B is found at b = 1, the previous corner A equals t2's corner 1, so e1 = 0, e2 = 0
    // and the result is 2.
    const long b = find(t1, t2->m_Vertex[0]);
    if (b >= 0) {
        e1 = b;
        const GVertex1* next = t1->m_Vertex[(b + 1) % 3];
        if (same(next, t2->m_Vertex[2])) {
            e2 = 2;
            return 2;
        }
        if (same(next, t2->m_Vertex[1])) {
            e2 = 0;
            return 1;
        }
        e1 = (b + 2) % 3;
        const GVertex1* prev = t1->m_Vertex[e1];
        if (same(prev, t2->m_Vertex[2])) {
            e2 = 2;
            return 1;
        }
        if (same(prev, t2->m_Vertex[1])) {
            e2 = 0;
            return 2;
        }
    }
    // Only t2's edge 1 is left, from corner 1 to corner 2. e1 may already have been overwritten
    // when the result is 0, so both outputs count only for a non-zero result.
    const long d = find(t1, t2->m_Vertex[1]);
    if (d >= 0) {
        e1 = d;
        if (same(t1->m_Vertex[(d + 1) % 3], t2->m_Vertex[2])) {
            e2 = 1;
            return 1;
        }
        e1 = (d + 2) % 3;
        if (same(t1->m_Vertex[e1], t2->m_Vertex[2])) {
            e2 = 1;
            return 2;
        }
    }
    return 0;
}
}  // namespace

long GTriangle1::GetEdgeCommon(const GTriangle1* t1, long& e1, const GTriangle1* t2, long& e2, bool byPosition)
{
    auto findId = [](const GTriangle1* t, const GVertex1* v) -> long {
        for (long i = 0; i < 3; ++i)
            if (t->m_Vertex[i] == v)
                return i;
        return -1;
    };
    auto sameId = [](const GVertex1* a, const GVertex1* b) { return a == b; };
    const long r = CommonEdgeSteps(t1, e1, t2, e2, findId, sameId);
    // Identity is tried first, and positions are compared only if it finds nothing. Position
    // matches return 4 for opposite ways and 3 for the same way, so callers can tell them from 2
    // and 1.
    if (r || !byPosition)
        return r;
    auto findPos = [&findId](const GTriangle1* t, const GVertex1* v) -> long {
        const long i = findId(t, v);
        return i >= 0 || !v ? i : t->GetIndexPoint(*v);
    };
    auto samePos = [](const GVertex1* a, const GVertex1* b) {
        return a == b || (a && b && Cmp::EqualA(*a, *b));
    };
    const long p = CommonEdgeSteps(t1, e1, t2, e2, findPos, samePos);
    return p == 2 ? 4 : p == 1 ? 3 : 0;
}

void GTriangle1::SetEdgeFlag(short edge, unsigned short value)
{
    if (edge < 0 || edge > 2)
        return;
    // Only the lowest bit of value counts, so 2 clears the flag.
    StoreFlags(EdgeFlagBit(edge), (value & 1u) ? EdgeFlagBit(edge) : 0u);
}

unsigned short GTriangle1::GetEdgeFlag(short edge) const
{
    // 999 marks a bad edge number; it is non-zero, so a plain truth test would take it for a set
    // flag.
    if (edge < 0 || edge > 2)
        return 999;
    return (LoadFlags() & EdgeFlagBit(edge)) ? 1 : 0;
}

double GTriangle1::GetMaxSquareEdge() const
{
    double best = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = GPointDouble::DistSquare(*m_Vertex[i], *m_Vertex[(i + 1) % 3]);
        if (d > best)
            best = d;
    }
    return best;
}

GVertex1* GTriangle1::GetEdgeVectorsAt(const GVertex1* v, GVector3& e1, GVector3& e2) const
{
    // The corner is found by position, but both vectors start at the v passed in, which may be a
    // different vertex object. On failure both are zeroed and null is returned.
    const long i = v ? GetIndexPoint(*v) : -1;
    if (i < 0) {
        e1.Init(0.0, 0.0, 0.0);
        e2.Init(0.0, 0.0, 0.0);
        return nullptr;
    }
    GVertex1* a = m_Vertex[(i + 1) % 3];
    GVertex1* b = m_Vertex[(i + 2) % 3];
    e1 = *a - *v;
    e2 = *b - *v;
    return a;
}

// ---------------------------------------------------------------- normals

GVector3 GTriangle1::GetNormal(long normalise)
{
    const GVector3 a = *m_Vertex[1] - *m_Vertex[0];
    const GVector3 b = *m_Vertex[2] - *m_Vertex[1];
    GVector3 n(a, b);
    // The raw vector's length is twice the area. This path leaves the stored normal unchanged.
    if (!normalise)
        return n;
    const double sq = n.SquareNorm();
    // Written as a negated test so that NaN also counts as degenerate. The stored normal keeps its
    // former value in that case.
    if (!(sq > Util1::NullThresholdGet()))
        return GVector3();
    n /= std::sqrt(sq);
    m_Normal[0] = PackComponent(n.x);
    m_Normal[1] = PackComponent(n.y);
    m_Normal[2] = PackComponent(n.z);
    return n;
}

void GTriangle1::NormalCompressedUpdate(float limit)
{
    const GVertex1& p0 = *m_Vertex[0];
    const GVertex1& p1 = *m_Vertex[1];
    const GVertex1& p2 = *m_Vertex[2];
    // Differences are taken before narrowing to float, so large coordinates with small offsets
    // lose less precision.
    const float ax = static_cast<float>(p1.x - p0.x), ay = static_cast<float>(p1.y - p0.y),
                az = static_cast<float>(p1.z - p0.z);
    const float bx = static_cast<float>(p2.x - p1.x), by = static_cast<float>(p2.y - p1.y),
                bz = static_cast<float>(p2.z - p1.z);
    const float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    const float sq = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // limit is compared with the squared length, which is four times the squared area. NaN takes
    // this branch too.
    if (!(sq > limit)) {
        m_Normal[0] = m_Normal[1] = m_Normal[2] = 73;
        return;
    }
    const float length = std::sqrt(sq);
    for (int k = 0; k < 3; ++k) {
        const float v = n[k] / length * 127.0f;
        m_Normal[k] = static_cast<signed char>(v >= 0.0f ? v + 0.5f : v - 0.5f);
    }
}

void GTriangle1::NormalCompressedGet(GVector3& normal, long normalise) const
{
    // Rounding to bytes leaves the length slightly off one, which normalise corrects; an all-zero
    // normal is left as it is to avoid dividing by zero.
    normal.Init(m_Normal[0] / 127.0, m_Normal[1] / 127.0, m_Normal[2] / 127.0);
    if (normalise && normal.SquareNorm() > 0.0)
        normal /= normal.Norm();
}

double GTriangle1::GetSurface() const
{
    const GVector3 a = *m_Vertex[1] - *m_Vertex[0];
    const GVector3 b = *m_Vertex[2] - *m_Vertex[1];
    return GVector3(a, b).Norm() / 2.0;
}

// ---------------------------------------------------------------- visit stamps

void GTriangle1::CheckStampGeneration()
{
    // A triangle without a polyhedron skips the check. An exception from the update is swallowed,
    // and the caller then goes on with the flag word as it stands.
    if (m_Poly && m_Poly->m_StampGeneration.load(std::memory_order_acquire) != GPolyhedron::CurrentStampGeneration()) {
        try {
            m_Poly->UpdateStampGeneration();
        } catch (...) {
        }
    }
}

long GTriangle1::IsVisited()
{
    // The check must precede the load, so that the stamp is read after any update the polyhedron
    // makes.
    CheckStampGeneration();
    return (LoadFlags() >> StampShift) == GPolyhedron::CurrentVisitStamp() ? 1 : 0;
}

long GTriangle1::IsVisited(unsigned long stamp)
{
    CheckStampGeneration();
    return (LoadFlags() >> StampShift) == stamp ? 1 : 0;
}

unsigned long GTriangle1::GetVisitStamp()
{
    CheckStampGeneration();
    return LoadFlags() >> StampShift;
}

void GTriangle1::SetVisitStamp(unsigned long stamp)
{
    CheckStampGeneration();
    // Replaces the stamp and keeps the low bits. Stamp bits that don't fit in the 32-bit word
    // after the shift are cut off.
    StoreFlags(~LowBitsMask, static_cast<uint32_t>(stamp << StampShift));
}

void GTriangle1::SetLowBit(unsigned int bit, unsigned int value)
{
    // Refuses bits that belong to the stamp. Bits 1 to 3 are the edge flags, so this call can
    // change those as well.
    if (bit >= StampShift)
        return;
    StoreFlags(1u << bit, (value & 1u) << bit);
}
