// Diagonal-swap reorganisation: replaces the diagonal of two adjacent
// triangles by the other one of their quadrilateral when that lowers a
// measure of normal angles and triangle shapes, searching chains of swaps.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/mesh/FanWalk.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/ReorgBlocks.h"
#include "core/meshedit/ReorgRing.h"
#include "core/meshedit/ReorgScreen.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/WorkArray.h"

namespace {

// Corner and edge indices one and two steps on, modulo 3, by table: the
// search steps around every edge it weighs.
constexpr long Next[3] = {1, 2, 0};
constexpr long After[3] = {2, 0, 1};

// The edge of n that runs from b to a (the shared edge of a triangle whose
// edge runs from a to b), or -1.
long OppositeEdge(const GTriangle1* n, const GVertex1* a, const GVertex1* b)
{
    for (long m = 0; m < 3; ++m)
        if (n->m_Vertex[m] == b && n->m_Vertex[Next[m]] == a)
            return m;
    return -1;
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Ramp(double x, unsigned long depth)
{
    double h = 10.0;
    if (depth <= 4)
        h = 15.0;
    else if (depth == 5)
        h = 14.0;
    else if (depth == 6)
        h = 13.0;
    else if (depth == 7)
        h = 12.0;
    else if (depth <= 10)
        h = 11.0;
    return x >= h / (h + 1.0) ? (h + 1.0) * x - h : 0.0;
}

// nullThreshold: Util1::NullThresholdGet(), read once by the caller.
double Ratio(double p, double q, double nullThreshold)
{
    if (p < nullThreshold || q < nullThreshold)
        return 0.0;
    return std::min(p / q, q / p);
}

// The flag of edge k (0 to 2) of t, GTriangle1::GetEdgeFlag read from the
// flag word's bit k + 1 without a call: the search reads it for every edge
// it weighs.
inline unsigned short EdgeFlag(const GTriangle1* t, long k)
{
    return static_cast<unsigned short>(t->GetLowBit(static_cast<unsigned int>(k + 1)));
}

// Sets an edge flag only when it changes: the store is an atomic
// read-modify-write of the flag word, and the swaps and their undoing
// rewrite flags that are almost always already so.
void SetEdgeFlagIfChanged(GTriangle1* t, long edge, unsigned short value)
{
    if (EdgeFlag(t, edge) != value)
        t->SetEdgeFlag(static_cast<short>(edge), value);
}

// GVector3::VectProdParal(a, b, tol) into out with the largest coordinates
// of a and b given: both new normals of a swap cross the new diagonal's
// direction, whose largest coordinate is then found once.
inline long CrossParallel(GVector3& out, const GVector3& a, double largestA, const GVector3& b, double largestB,
                          float tol, double nullThreshold)
{
    if (largestA < nullThreshold || largestB < nullThreshold)
        return 1;
    if (tol == 0.0f)
        tol = static_cast<float>(Util1::RelativeAccuracyGet());
    out.Cross3D(a, b);
    return out.MaxAbsCoord() / (largestA * largestB) < tol ? 1 : 0;
}

// The part of a triangle a swap changes, to put it back.
struct TriangleState {
    GVertex1* vertex[3];
    GTriangle1* neighbour[3];
    unsigned short flag[3];
    void Save(const GTriangle1* t)
    {
        for (long k = 0; k < 3; ++k) {
            vertex[k] = t->m_Vertex[k];
            neighbour[k] = t->m_Neighbour[k];
            flag[k] = EdgeFlag(t, k);
        }
    }
    void Restore(GTriangle1* t) const
    {
        for (long k = 0; k < 3; ++k) {
            t->m_Vertex[k] = vertex[k];
            t->m_Neighbour[k] = neighbour[k];
            SetEdgeFlagIfChanged(t, k, flag[k]);
        }
    }
};

// An outer neighbour of a swap whose record gets the shared edge's value.
struct OuterState {
    GTriangle1* triangle = nullptr;
    long edge = -1;
    uint32_t flags = 0;
    float value = 0.0f;
};

// The shape term of an edge value: how far the corners beside edge k of a
// triangle (directions dt) and edge j of its neighbour (du) are from 60
// degrees.
inline double ShapeTerm(const float (*dt)[3], long k, const float (*du)[3], long j)
{
    const long k1 = Next[k], k2 = After[k], j1 = Next[j], j2 = After[j];
    const float shape = std::fabs(Dot(dt[k], dt[k1]) + 0.5f) + std::fabs(Dot(dt[k], dt[k2]) + 0.5f) +
                        std::fabs(Dot(du[j], du[j1]) + 0.5f) + std::fabs(Dot(du[j], du[j2]) + 0.5f);
    return shape / 50.0;
}

// The lower bound below, of the normal angle's cosine and the added term.
inline double StoredBound(double cosine, double add)
{
    const double chord = std::sqrt(2.0 * (1.0 - cosine)) * (1.0 - 1e-12);
    return static_cast<double>(static_cast<float>(chord + add));
}

// What t's edge k's value is made of (GPolyhedron::ReorgEdgeValue): the
// cosine of the normal angle across it and the shape term added to the
// angle (0 without one). False for a free or flagged edge, whose value is 0.
struct EdgeTerms {
    double cosine;
    double add;
};
// The same for an edge k given by what it is made of: the triangle's normal nt and
// record directions dir (null without a record), the corners a and b at k
// and k + 1, the neighbour u across it (not null, the edge not flagged).
[[gnu::always_inline]] inline void TermsAcross(const GVector3& nt, const float (*dir)[3], long k, const GVertex1* a,
                                               const GVertex1* b, GTriangle1* u, EdgeTerms& terms)
{
    const ReorgTriData* ru = ReorgTriData::Of(u);
    const GVector3 nu = ru ? ru->Normal() : u->GetNormal(0);
    terms.cosine = VectorCosAngle(nt, nu);
    terms.add = 0.0;
    if (!ru || !dir)
        return;
    const long j = OppositeEdge(u, a, b);
    if (j >= 0)
        terms.add = ShapeTerm(dir, k, ru->m_Dir, j);
}
[[gnu::always_inline]] inline bool EdgeTermsOf(GTriangle1* t, unsigned long k, EdgeTerms& terms)
{
    GTriangle1* u = t->m_Neighbour[k];
    if (!u || EdgeFlag(t, static_cast<long>(k)))
        return false;
    const ReorgTriData* rt = ReorgTriData::Of(t);
    TermsAcross(rt ? rt->Normal() : t->GetNormal(0), rt ? rt->m_Dir : nullptr, static_cast<long>(k), t->m_Vertex[k],
                t->m_Vertex[Next[k]], u, terms);
    return true;
}

// The value of t's edge k, the normal angle plus the shape term, as the
// record stores it (a float), which almost never needs the arc cosine
// itself (AcosPlusToFloat).
inline float StoredEdgeValue(GTriangle1* t, unsigned long k)
{
    EdgeTerms terms;
    return EdgeTermsOf(t, k, terms) ? AcosPlusToFloat(terms.cosine, terms.add) : 0.0f;
}

// A lower bound of StoredEdgeValue without an arc cosine (VectorAngleLowerBound
// for the normal angle), rounded to float as the record stores the value:
// the rounding keeps it below the stored value.
inline double StoredEdgeValueBound(GTriangle1* t, unsigned long k)
{
    EdgeTerms terms;
    return EdgeTermsOf(t, k, terms) ? StoredBound(terms.cosine, terms.add) : 0.0;
}

// The geometry a swap writes into the records of t and u (sharing t's edge
// i and u's edge j; w and e follow i, d and g follow j): the new diagonal's
// direction from u's apex to t's (v), the new normals, the directions the
// records take over. Made before the swap, to weigh the new diagonal
// without making it.
struct SwapGeometry {
    float normalT[3], normalU[3];
    float dirT[3][3], dirU[3][3];
    SwapGeometry(const ReorgTriData& rt, const ReorgTriData& ru, long i, long j, const GVector3& v,
                 const GVector3& newNt, const GVector3& newNu)
    {
        const long w = Next[i], e = After[i], d = Next[j], g = After[j];
        auto put = [](float to[3], const GVector3& from) {
            to[0] = static_cast<float>(from.x);
            to[1] = static_cast<float>(from.y);
            to[2] = static_cast<float>(from.z);
        };
        auto copy = [](float to[3], const float from[3]) { std::memcpy(to, from, 3 * sizeof(float)); };
        copy(dirT[i], ru.m_Dir[d]);
        put(dirT[w], v);
        copy(dirT[e], rt.m_Dir[e]);
        copy(dirU[j], rt.m_Dir[w]);
        put(dirU[d], -v);
        copy(dirU[g], ru.m_Dir[g]);
        put(normalT, newNt);
        put(normalU, newNu);
    }
    // What the records' setters note of the vectors the swap writes (the
    // directions of edges i and w of t, j and d of u, both normals).
    void Note(long i, long j) const { ReorgTriData::NoteResidue(Residue(i, j)); }
    float Residue(long i, long j) const
    {
        float sum = 0.0f;
        for (const float* f : {dirT[i], dirT[Next[i]], dirU[j], dirU[Next[j]], normalT, normalU})
            sum = ReorgTriData::Residue(f, 3, sum);
        return sum;
    }
};

// StoredEdgeValueBound(t, w) once t and u are swapped (t's apex pt, u's
// apex pu): the new diagonal, from t's corner pu to pt, and u's edge from
// pt to pu, found among u's corners as they will be (pt at d).
inline double NewDiagonalBound(const GTriangle1* u, long w, long d, const GVertex1* pt, const GVertex1* pu,
                               const SwapGeometry& after)
{
    const GVector3 nt(after.normalT[0], after.normalT[1], after.normalT[2]);
    const GVector3 nu(after.normalU[0], after.normalU[1], after.normalU[2]);
    const double cosine = VectorCosAngle(nt, nu);
    const GVertex1* corners[3] = {u->m_Vertex[0], u->m_Vertex[1], u->m_Vertex[2]};
    corners[d] = pt;
    long j = -1;
    for (long m = 0; m < 3 && j < 0; ++m)
        if (corners[m] == pt && corners[Next[m]] == pu)
            j = m;
    return StoredBound(cosine, j < 0 ? 0.0 : ShapeTerm(after.dirT, w, after.dirU, j));
}

// StoredEdgeValueBound of an outer edge k of t or u once they are swapped,
// weighed before the swap: the triangle's normal and directions as the swap
// will write them, its corners a and b at k and k + 1 then, its neighbour n
// and edge flag then. n must be neither t nor u, whose records the swap
// changes; the swap leaves every other triangle as it is.
inline double OuterBoundAfterSwap(const float normal[3], const float (*dir)[3], long k, const GVertex1* a,
                                  const GVertex1* b, GTriangle1* n, unsigned short flag)
{
    if (!n || flag)
        return 0.0;
    EdgeTerms terms;
    TermsAcross(GVector3(normal[0], normal[1], normal[2]), dir, k, a, b, n, terms);
    return StoredBound(terms.cosine, terms.add);
}

// Whether a swap making the edge pt-pu must be refused: a triangle of pt's
// fan other than t and u already has pu for a corner, or the fan cannot be
// walked. The walk is TriangleAroundVertex's (mode 0, without throwing),
// stopped at the first triangle that settles the answer; its triangles are
// kept on the stack (a fan too large for it takes the general walk).
struct ScreenRegion;
bool Reads(ScreenRegion& region, const GTriangle1* t, bool whole);
template <class Guard>
bool DiagonalTaken(GTriangle1* t, const GTriangle1* u, const GVertex1* pt, const GVertex1* pu, Guard* guard)
{
    constexpr bool Screen = std::is_same_v<Guard, ScreenRegion>;
    constexpr int Room = 48;
    const GTriangle1* met[Room];
    int count = 0;
    uint64_t seen = 0;
    const long a = t->EdgeAtVertex(pt, -1);
    if (a < 0)
        return true;
    bool taken = false;
    auto stopTaken = [&taken]() {
        taken = true;
        return false;
    };
    auto hasPu = [pu](const GTriangle1* f) {
        return f->m_Vertex[0] == pu || f->m_Vertex[1] == pu || f->m_Vertex[2] == pu;
    };
    WalkAroundVertex(t, pt, a, [&](GTriangle1* n, long exit) {
        if (exit < 0)
            return stopTaken();  // a broken link: the walk reports it
        if constexpr (Screen) {
            // Beyond the copies, or too large a fan for the stack: the
            // answer is not the copies' to give.
            if (!Reads(*guard, n, false) || count == Room) {
                guard->refused = true;
                return stopTaken();
            }
        }
        // A triangle met twice: looked for only when its bit in a mask of
        // the triangles met is set (a sound fan never repeats one).
        const uint64_t bit = uint64_t{1} << ((reinterpret_cast<uintptr_t>(n) >> 6) & 63u);
        if (seen & bit)
            for (int k = 0; k < count; ++k)
                if (met[k] == n)
                    return stopTaken();
        seen |= bit;
        if (count == Room) {
            thread_local TableSimpleOf<GTriangle1> fan(64);
            fan.Empty();
            if (t->TriangleAroundVertex(pt, fan, false, 0) != 0) {
                taken = true;
            } else {
                for (unsigned long k = 0; k < fan.m_Count && !taken; ++k) {
                    const GTriangle1* f = fan.GetAt(k);
                    taken = f != t && f != u && hasPu(f);
                }
            }
            return false;
        }
        met[count++] = n;
        if (n != u && hasPu(n))
            return stopTaken();
        return true;
    });
    return taken;
}

// The block a search runs in on a worker: a candidate swap that would touch
// anything outside it is passed over, and noted, since the search then
// proves nothing about its starting triangle.
struct Fence {
    const ReorgBlocks* blocks;
    int32_t block;
    bool refused;
};
bool Inside(Fence& fence, const GTriangle1* t, long edge)
{
    return fence.blocks->SwapInside(fence.block, t, edge);
}

// The copies a search is weighed over on a worker (see ScreenSearch): the
// triangles within Radius steps of its start, linked among themselves, with
// copies of their records. A search that would read or change anything
// beyond them is refused: its outcome is then unknown.
struct ScreenRegion {
    static constexpr int Room = 64;
    GTriangle1* copies;
    GTriangle1* const* originals;
    int count;
    bool refused;
    int live;       // swaps made and not undone
    uint64_t read;   // the copies read, by place
    uint64_t whole;  // those whose edge values were read too
    ReorgScreenNotes* notes;
    GTriangle1* Original(const GTriangle1* copy) const { return originals[copy - copies]; }
    void Note(GVertex1* v, const GTriangle1* t)
    {
        ReorgScreenNote note{};
        note.v = v;
        note.t = Original(t);
        note.kind = ReorgScreenNote::Link;
        notes->notes.push_back(note);
    }
    void Note(SmoothVertexData* d, const GTriangle1* t, GVertex1* w, bool gain)
    {
        ReorgScreenNote note{};
        note.d = d;
        note.t = Original(t);
        note.w = w;
        note.kind = gain ? ReorgScreenNote::Gain : ReorgScreenNote::Lose;
        notes->notes.push_back(note);
    }
};
bool Holds(const ScreenRegion& region, const GTriangle1* t)
{
    return t >= region.copies && t < region.copies + region.count;
}
// Holds, noting t as read when it does (whole: its edge values too).
bool Reads(ScreenRegion& region, const GTriangle1* t, bool whole)
{
    if (!Holds(region, t))
        return false;
    const uint64_t bit = uint64_t{1} << (t - region.copies);
    region.read |= bit;
    if (whole)
        region.whole |= bit;
    return true;
}
// A swap of t's edge with everything it reads and writes among the copies:
// both triangles, and their neighbours, whose edge values it never reads.
bool Inside(ScreenRegion& region, const GTriangle1* t, long edge)
{
    const GTriangle1* u = t->m_Neighbour[edge];
    if (!Reads(region, t, true) || !Reads(region, u, true))
        return false;
    for (const GTriangle1* x : {t, u})
        for (const GTriangle1* n : x->m_Neighbour)
            if (n && !Reads(region, n, false))
                return false;
    return true;
}

// The smoothing records' changes and the vertices' triangle links a swap
// makes: made at once by the search in place, noted by a search over copies.
inline void SetVertexTriangle(Fence*, GVertex1* v, GTriangle1* t)
{
    v->m_Triangle = t;
}
inline void SetVertexTriangle(ScreenRegion* region, GVertex1* v, GTriangle1* t)
{
    region->Note(v, t);
}
inline void Gain(Fence*, GVertex1* v, GTriangle1* t, GVertex1* w)
{
    SmoothVertexData::Gain(v, t, w);
}
inline void Lose(Fence*, GVertex1* v, GTriangle1* t, GVertex1* w)
{
    SmoothVertexData::Lose(v, t, w);
}
inline void Gain(ScreenRegion* region, GVertex1* v, GTriangle1* t, GVertex1* w)
{
    if (SmoothVertexData* d = SmoothVertexData::Of(v))
        region->Note(d, t, w, true);
}
inline void Lose(ScreenRegion* region, GVertex1* v, GTriangle1* t, GVertex1* w)
{
    if (SmoothVertexData* d = SmoothVertexData::Of(v))
        region->Note(d, t, w, false);
}

// Guard: Fence for the search in place (null outside the blocks), or
// ScreenRegion for the search over copies, which changes nothing shared and
// notes what the search in place would change besides the triangles.
template <class Guard>
double Explore(ReorgRing* start, double gain, long budget, unsigned long depth, double paralTol, Guard* fence)
{
    constexpr bool Screen = std::is_same_v<Guard, ScreenRegion>;
    if (fence && fence->refused)
        return gain;
    // 1. The candidate: the free node of largest edge value.
    ReorgRing* cand = nullptr;
    double best = -1e100;
    {
        ReorgRing* node = start;
        const int n = *start->m_Count;
        for (int c = 0; c < n; ++c, node = node->m_Next) {
            if (node->m_Frozen)
                continue;
            const double v = ReorgTriData::Of(node->m_Triangle)->m_Value[node->m_Edge];
            if (v > best) {
                best = v;
                cand = node;
            }
        }
    }
    if (!cand || best <= 0.0)
        return gain;
    auto skip = [&]() {
        cand->m_Frozen = 1;
        return Explore(cand->m_Next, gain, budget, depth, paralTol, fence);
    };
    // Once a swap outside the block was passed over, the search can no
    // longer prove its triangle stable, and the triangle will be searched
    // again: it stops there, keeping what it kept (a chain whose total
    // change is not positive, as any search may end).
    if (fence && !Inside(*fence, cand->m_Triangle, cand->m_Edge)) {
        fence->refused = true;
        cand->m_Frozen = 1;
        return gain;
    }

    // 2. The two triangles and their apexes.
    GTriangle1* t = cand->m_Triangle;
    const long i = cand->m_Edge;
    GTriangle1* u = t->m_Neighbour[i];
    const long j = u->GetNeighbourIndex(t);
    if (j < 0)
        return skip();
    const long w = Next[i], e = After[i], d = Next[j], g = After[j];
    GVertex1* pt = t->m_Vertex[e];
    GVertex1* pu = u->m_Vertex[g];
    ReorgTriData* rt = ReorgTriData::Of(t);
    ReorgTriData* ru = ReorgTriData::Of(u);

    // 3. The new normals.
    GVector3 v = *pt - *pu;
    v.SetNormed();
    const double nullThreshold = Util1::NullThresholdGet();
    const float tol = static_cast<float>(paralTol);
    const double largestV = v.MaxAbsCoord();
    const GVector3 dirD = ru->Dir(d), dirW = rt->Dir(w);
    GVector3 newNt, newNu;
    if (CrossParallel(newNt, dirD, dirD.MaxAbsCoord(), v, largestV, tol, nullThreshold) ||
        CrossParallel(newNu, v, largestV, dirW, dirW.MaxAbsCoord(), tol, nullThreshold))
        return skip();

    // 5. The measure before.
    auto ratio = [nullThreshold](double p, double q) { return Ratio(p, q, nullThreshold); };
    auto V = [](const ReorgTriData& r, long k) { return static_cast<double>(r.m_Value[k]); };
    auto DD = [](const ReorgTriData& a, long ka, const ReorgTriData& b, long kb) {
        return static_cast<double>(Dot(a.m_Dir[ka], b.m_Dir[kb]));
    };
    const double before =
        V(*rt, i) +
        (V(*rt, w) + V(*ru, g)) / (1.0 + Ramp(DD(*ru, g, *rt, w), depth) * ratio(V(*rt, w), V(*ru, g))) +
        (V(*rt, e) + V(*ru, d)) / (1.0 + Ramp(DD(*rt, e, *ru, d), depth) * ratio(V(*rt, e), V(*ru, d)));

    // 7. The measure after (corners at pt and pu, directions before the
    // swap), a sum of three non-negative terms. 8. Uphill swaps are kept
    // only within the budget and never turning a triangle. When an uphill
    // swap would be refused, the sum is given up as soon as its first terms
    // exceed the measure before: floating-point addition of non-negative
    // terms never decreases, so the whole would exceed it too, and the edge
    // values not yet weighed (an arccosine each) are not needed. This holds
    // only while every term is a number (one that is not makes the whole sum
    // compare false): while no record was ever given a direction or normal
    // that is not finite, and when every neighbour has a record (one without
    // is weighed from its vertices).
    const bool uphillRefused = budget <= 0 || rt->Normal() * newNt < 0.0 || ru->Normal() * newNu < 0.0 ||
                               ru->Normal() * newNt < 0.0 || rt->Normal() * newNu < 0.0;
    GTriangle1* outerD = u->m_Neighbour[d];  // u's neighbour across d, t's across i after the swap
    GTriangle1* outerW = t->m_Neighbour[w];  // t's neighbour across w, u's across j after the swap
    int finite = -1;  // that test, made once when first needed
    auto allFinite = [&]() {
        if (finite < 0) {
            finite = ReorgTriData::AllFinite();
            for (GTriangle1* x : {outerD, t->m_Neighbour[e], outerW, u->m_Neighbour[g]})
                if (x && !ReorgTriData::Of(x))
                    finite = 0;
        }
        return finite != 0;
    };
    // Where an uphill swap is refused, the measure after is first bounded
    // from below in the same three steps without arc cosines. Each term of
    // the measure grows with both its edge values (the weight 1 + ramp x
    // ratio lies between 1 and 1 + ramp), so a bound above the measure
    // before proves that the exact sum would be given up or refused, with
    // the same outcome: the swap undone. Only near-ties are weighed exactly.
    // The first step, the new diagonal alone, settles most refusals: it is
    // weighed from the geometry the swap would write, before making it.
    // The two later steps read the outer neighbours too, which the swap
    // leaves as they are unless one of them is t or u: then they wait for
    // the swap.
    auto weighed = [](double a, double b, double ramp) { return (a + b) / (1.0 + std::max(ramp, 0.0)); };
    GTriangle1* outerE = t->m_Neighbour[e];
    GTriangle1* outerG = u->m_Neighbour[g];
    double lowW = 0.0;
    double rampHead = 0.0, rampTail = 0.0;
    bool boundedBefore = false;
    auto ramps = [&]() {
        rampHead = Ramp(DD(*rt, e, *rt, w), depth);
        rampTail = Ramp(DD(*ru, d, *ru, g), depth);
    };
    if (!uphillRefused) {
        ramps();
    } else {
        const SwapGeometry swapped(*rt, *ru, i, j, v, newNt, newNu);
        if constexpr (Screen) {
            // A value that is not a number would change what every later
            // search reads: left to the search in place.
            if (!(swapped.Residue(i, j) == 0.0f)) {
                fence->refused = true;
                return gain;
            }
        } else {
            swapped.Note(i, j);
        }
        lowW = NewDiagonalBound(u, w, d, pt, pu, swapped);
        if (lowW > before && allFinite())
            return skip();
        ramps();
        auto apart = [t, u](const GTriangle1* x) { return x != t && x != u; };
        if (apart(outerE) && apart(outerW) && apart(outerD) && apart(outerG)) {
            boundedBefore = true;
            GVertex1* vi = t->m_Vertex[i];
            GVertex1* vj = u->m_Vertex[j];
            // One term of the bound: an outer edge of t and one of u as the
            // swap will leave them (edge k from a to b, neighbour n, flag f).
            struct Side {
                long k;
                const GVertex1 *a, *b;
                GTriangle1* n;
                unsigned short f;
            };
            auto term = [&](const Side& st, const Side& su, double ramp) {
                return weighed(OuterBoundAfterSwap(swapped.normalT, swapped.dirT, st.k, st.a, st.b, st.n, st.f),
                               OuterBoundAfterSwap(swapped.normalU, swapped.dirU, su.k, su.a, su.b, su.n, su.f), ramp);
            };
            const double lowHead = lowW + term(Side{e, pt, vi, outerE, EdgeFlag(t, e)},
                                               Side{j, vj, pt, outerW, EdgeFlag(t, w)}, rampHead);
            if (lowHead > before && allFinite())
                return skip();
            const double lowAfter = lowHead + term(Side{i, vi, pu, outerD, EdgeFlag(u, d)},
                                                   Side{g, pu, vj, outerG, EdgeFlag(u, g)}, rampTail);
            if (lowAfter > before && allFinite())
                return skip();
        }
    }

    // 6. The swap in place.
    TriangleState savedT, savedU;
    savedT.Save(t);
    savedU.Save(u);
    const ReorgTriData oldT = *rt, oldU = *ru;
    t->m_Vertex[w] = pu;
    u->m_Vertex[d] = pt;
    t->m_Neighbour[i] = outerD;
    SetEdgeFlagIfChanged(t, i, savedU.flag[d]);
    t->m_Neighbour[w] = u;
    SetEdgeFlagIfChanged(t, w, 0);
    u->m_Neighbour[j] = outerW;
    SetEdgeFlagIfChanged(u, j, savedT.flag[w]);
    u->m_Neighbour[d] = t;
    SetEdgeFlagIfChanged(u, d, 0);
    if constexpr (Screen) {
        const SwapGeometry swapped(*rt, *ru, i, j, v, newNt, newNu);
        if (!(swapped.Residue(i, j) == 0.0f)) {
            fence->refused = true;
            return gain;
        }
    }
    rt->SetDir(i, oldU.Dir(d));
    rt->SetDir(w, v);
    ru->SetDir(j, oldT.Dir(w));
    ru->SetDir(d, -v);
    rt->SetNormal(newNt);
    ru->SetNormal(newNu);
    auto restoreTriangles = [&]() {
        savedT.Restore(t);
        savedU.Restore(u);
        *rt = oldT;
        *ru = oldU;
    };
    auto giveUp = [&](double sofar) {
        if (!uphillRefused || !(sofar > before) || !allFinite())
            return false;
        restoreTriangles();
        return true;
    };
    if (uphillRefused && !boundedBefore) {
        const double lowHead = lowW + weighed(StoredEdgeValueBound(t, e), StoredEdgeValueBound(u, j), rampHead);
        if (giveUp(lowHead))
            return skip();
        const double lowAfter = lowHead + weighed(StoredEdgeValueBound(t, i), StoredEdgeValueBound(u, g), rampTail);
        if (giveUp(lowAfter))
            return skip();
    }
    rt->m_Value[w] = StoredEdgeValue(t, w);
    ru->m_Value[d] = rt->m_Value[w];
    if (giveUp(V(*rt, w)))
        return skip();
    rt->m_Value[e] = StoredEdgeValue(t, e);
    ru->m_Value[j] = StoredEdgeValue(u, j);
    const double head =
        V(*rt, w) + (V(*rt, e) + V(*ru, j)) / (1.0 + rampHead * ratio(V(*rt, e), V(*ru, j)));
    if (giveUp(head))
        return skip();
    rt->m_Value[i] = StoredEdgeValue(t, i);
    ru->m_Value[g] = StoredEdgeValue(u, g);
    const double after =
        head + (V(*rt, i) + V(*ru, g)) / (1.0 + rampTail * ratio(V(*rt, i), V(*ru, g)));
    if (after > before && uphillRefused) {
        restoreTriangles();
        return skip();
    }

    // 9. Keep: flags, outer links, the outer records' shared values.
    rt->m_Flags = (rt->m_Flags | ReorgTriData::Modified | ReorgTriData::Touched) & ~ReorgTriData::Stable;
    ru->m_Flags = (ru->m_Flags | ReorgTriData::Modified | ReorgTriData::Touched) & ~ReorgTriData::Stable;
    // By slot, not by value: one outer triangle may border both t and u
    // (around a vertex of three triangles), and replacing by value would
    // turn both of its links into one.
    const long slotD = outerD ? outerD->GetNeighbourIndex(u) : -1;
    const long slotW = outerW ? outerW->GetNeighbourIndex(t) : -1;
    auto relink = [&](GTriangle1* toD, GTriangle1* toW) {
        if (slotD >= 0)
            outerD->m_Neighbour[slotD] = toD;
        if (slotW >= 0)
            outerW->m_Neighbour[slotW] = toW;
    };
    relink(t, u);
    OuterState outer[4];
    GTriangle1* twice = nullptr;  // an outer triangle with one slot noted twice (see undoKept)
    {
        struct {
            GTriangle1* owner;
            long edge;
        } sides[4] = {{t, i}, {u, j}, {t, e}, {u, g}};
        for (int s = 0; s < 4; ++s) {
            GTriangle1* n = sides[s].owner->m_Neighbour[sides[s].edge];
            ReorgTriData* rn = ReorgTriData::Of(n);
            if (!rn)
                continue;
            const long ne = n->GetNeighbourIndex(sides[s].owner);
            if (ne < 0)
                continue;
            for (int k = 0; k < s; ++k)
                if (outer[k].triangle == n && outer[k].edge == ne)
                    twice = n;
            outer[s] = OuterState{n, ne, rn->m_Flags, rn->m_Value[ne]};
            rn->m_Flags = (rn->m_Flags & ~ReorgTriData::Stable) | ReorgTriData::ValueTouched;
            rn->m_Value[ne] = ReorgTriData::Of(sides[s].owner)->m_Value[sides[s].edge];
        }
    }
    auto undoKept = [&]() {
        // Flags last first: a triangle bordering both t and u was noted
        // twice, its flags as they were the first time. Values in the order
        // noted, as the search has always restored them: where one triangle
        // borders t (or u) on two sides, around a vertex of three triangles,
        // both of its notes name its first slot toward t, and that slot keeps
        // the value its first write gave it. That change stays marked for the
        // weighed searches that read the triangle (ValueLeft, which the
        // undoing of the swaps before it in the chain keeps); the search over
        // copies cannot note it for a record it does not own, so its outcome
        // is then unknown.
        for (int s = 3; s >= 0; --s)
            if (const OuterState& o = outer[s]; o.triangle) {
                ReorgTriData* rn = ReorgTriData::Of(o.triangle);
                rn->m_Flags = o.flags | (rn->m_Flags & ReorgTriData::ValueLeft);
            }
        for (const OuterState& o : outer)
            if (o.triangle)
                ReorgTriData::Of(o.triangle)->m_Value[o.edge] = o.value;
        if (twice) {
            if constexpr (Screen)
                fence->refused = true;
            else
                ReorgTriData::Of(twice)->m_Flags |= ReorgTriData::ValueLeft;
        }
        relink(u, t);
        restoreTriangles();
    };

    // 10. The new diagonal must not exist around pt already.
    if (DiagonalTaken(t, u, pt, pu, fence)) {
        undoKept();
        return skip();
    }
    GVertex1* vi = t->m_Vertex[i];
    GVertex1* vj = u->m_Vertex[j];
    SetVertexTriangle(fence, vi, t);
    SetVertexTriangle(fence, vj, u);
    if constexpr (Screen)
        ++fence->live;

    // 11. Grow the ring and the smoothing records.
    ReorgRing* q = cand->InsertAfter(u, g);
    cand->m_Frozen = ReorgRing::FrozenFor(t, i);
    ReorgRing* afterQ = q->m_Next;
    bool moved = false;
    if (afterQ->m_Triangle == t && afterQ != cand) {
        afterQ->m_Triangle = u;
        afterQ->m_Edge = j;
        moved = true;
    }
    ReorgRing* beforeCand = cand->m_Prev;
    const long frozenAfterQ = afterQ->m_Frozen, frozenBeforeCand = beforeCand->m_Frozen;
    afterQ->m_Frozen = 1;
    beforeCand->m_Frozen = 1;
    Gain(fence, pt, u, pu);
    Gain(fence, pu, t, pt);
    Lose(fence, vi, u, vj);
    Lose(fence, vj, t, vi);

    // 12. Go on from the new edge.
    const double chain = gain + after - before;
    const double r = Explore(q, chain, chain < 0.0 ? 0 : budget - 1, depth + 1, paralTol, fence);
    ReorgRing::Release(q);

    // 13. A chain that ends uphill is undone.
    if (r > 0.0) {
        beforeCand->m_Frozen = frozenBeforeCand;
        afterQ->m_Frozen = frozenAfterQ;
        if (moved) {
            afterQ->m_Triangle = t;
            afterQ->m_Edge = w;
        }
        Gain(fence, vi, u, vj);
        Gain(fence, vj, t, vi);
        Lose(fence, pt, u, pu);
        Lose(fence, pu, t, pt);
        if constexpr (Screen)
            --fence->live;
        undoKept();
        return skip();
    }
    return r;
}

// One search from t, its ring released on every exit.
double SearchFrom(GTriangle1* t, unsigned int nbUphill, double paralTol, Fence* fence)
{
    ReorgRing* ring = ReorgRing::Init(t);
    double result;
    try {
        result = Explore(ring, 0.0, static_cast<long>(nbUphill), 0, paralTol, fence);
    } catch (...) {
        ReorgRing::Release(ring);
        throw;
    }
    ReorgRing::Release(ring);
    return result;
}

// Progress by visits: a step each time the visits pass the square of the
// steps, so that about the square root of the visits is reported.
struct VisitProgress {
    ThermProgress* progress;
    double visits = 0.0;
    double step = 0.0;
    void Catch()
    {
        while (progress && visits > step * step) {
            progress->Progress(step, 1);
            step += 1.0;
        }
    }
};

// The cut for the searches on the workers: grid cells of about PerBlock
// triangles, in Rounds rounds whose grids are shifted by 1 / Rounds of a
// cell on every axis, so that a triangle near the cells' sides in one round
// lies well inside a cell in another. Below LeastForBlocks triangles the
// searches stay on the calling thread alone.
constexpr double PerBlock = 1024.0;
constexpr int Rounds = 3;
constexpr std::size_t LeastForBlocks = 4096;

// The ordinary passes over block b's triangles, with every swap kept inside
// the block. A triangle with a corner outside the block is never swapped
// here (any swap of it has that corner), so its search is left to later; a
// search that passed over a swap outside the block leaves its triangle
// unstable, for the same reason.
void SearchBlock(const ReorgBlocks& blocks, int32_t b, GTriangle1* const* owned, unsigned int nbPass,
                 unsigned int nbUphill, double paralTol, double& visits)
{
    Fence fence{&blocks, b, false};
    bool changed = true;
    for (unsigned int pass = 0; pass < nbPass && changed; ++pass) {
        changed = false;
        for (const uint32_t* p = blocks.Begin(static_cast<std::size_t>(b)); p != blocks.End(static_cast<std::size_t>(b));
             ++p) {
            visits += 1.0;
            GTriangle1* t = owned[*p];
            ReorgTriData* r = ReorgTriData::Of(t);
            if ((r->m_Flags & ReorgTriData::Stable) || !blocks.CornersInside(b, t))
                continue;
            fence.refused = false;
            const double result = SearchFrom(t, nbUphill, paralTol, &fence);
            if (result < 0.0)
                changed = true;
            else if (!fence.refused)
                r->m_Flags |= ReorgTriData::Stable;
        }
    }
}

// The searches of every round's blocks on the workers. Each block writes and
// reads only its own triangles, records and vertices (see ReorgBlocks), so
// what a block does cannot depend on when the others run; the blocks are
// handed out largest first, which only balances the load. Progress is
// reported, and a cancel taken, on the calling thread between two blocks.
void SearchInBlocks(std::vector<GTriangle1*>& owned, const ReorgTriData* records,
                    unsigned int nbPass, unsigned int nbUphill, double paralTol, VisitProgress& progress)
{
    if (owned.size() < LeastForBlocks || nbPass == 0)
        return;
    const std::thread::id caller = std::this_thread::get_id();
    ReorgBlocks blocks;
    double cell = 0.0;
    for (int round = 0; round < Rounds; ++round) {
        // The first cut works out the cell size the others use; they take
        // the centroids each block's search measured after it.
        if (round == 0)
            cell = blocks.CutSized(owned.data(), records, owned.size(), PerBlock, 0.0);
        else
            blocks.CutRemeasured(owned.data(), records, owned.size(), cell, static_cast<double>(round) / Rounds);
        const bool remeasure = round + 1 < Rounds;
        std::vector<int32_t> order(blocks.Count());
        std::iota(order.begin(), order.end(), 0);
        auto size = [&](int32_t k) { return blocks.End(static_cast<std::size_t>(k)) - blocks.Begin(static_cast<std::size_t>(k)); };
        std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return size(x) > size(y); });
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        std::atomic<double> otherVisits{0.0};
        std::mutex failureLock;
        std::exception_ptr failure;
        auto lane = [&](std::size_t, std::size_t) {
            const bool onCaller = std::this_thread::get_id() == caller;
            double visits = 0.0;
            try {
                while (!stop.load(std::memory_order_relaxed)) {
                    const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
                    if (k >= order.size())
                        break;
                    SearchBlock(blocks, order[k], owned.data(), nbPass, nbUphill, paralTol, visits);
                    if (remeasure)
                        blocks.Remeasure(static_cast<std::size_t>(order[k]), owned.data());
                    if (onCaller) {
                        progress.visits += visits + otherVisits.exchange(0.0, std::memory_order_relaxed);
                        visits = 0.0;
                        progress.Catch();
                    }
                }
            } catch (...) {
                stop.store(true, std::memory_order_relaxed);
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
            if (!onCaller)
                otherVisits.fetch_add(visits, std::memory_order_relaxed);
            else
                progress.visits += visits;
        };
        VtnParallelSlices(static_cast<std::size_t>(VtnThreadFunc::GetNbParallel()) + 1, lane, 1);
        progress.visits += otherVisits.load();
        if (failure)
            std::rethrow_exception(failure);
    }
}

// A record's room in the array of a reorganisation, left unset: the
// records are made where they are linked, on the workers when they can be.
struct RecordRoom {
    alignas(ReorgTriData) unsigned char bytes[sizeof(ReorgTriData)];
};
static_assert(std::is_trivially_destructible_v<ReorgTriData>);

// ReorganiseCore's body; inBlocks runs the searches block by block on the
// workers before the ordinary passes.
void Reorganisation(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last, unsigned int nbPass,
                    unsigned int nbUphill, double paralTol, TableSimple* modified, bool onlyReorganisable,
                    ThermProgress* progress, bool inBlocks)
{
    std::vector<GTriangle1*> range;
    for (TableIteratorOf<GTriangle1> it = first;; ++it) {
        range.push_back(*it);
        if (it == last)
            break;
    }
    std::vector<GTriangle1*> owned;
    // The records lie in one array in the order of the triangles: the
    // search walks them in that order, and reads each triangle's neighbours'.
    // Its blocks are kept from one reorganisation to the next (a reduction
    // makes one per pass, each smaller), so their pages are zeroed once.
    KeptRawWorkArray<RecordRoom> rooms;
    ReorgTriData* records = nullptr;
    GPolyhedron* mesh = range.empty() ? nullptr : range.front()->m_Poly;
    GTriangle1Search* search = mesh ? static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr)) : nullptr;
    // Without a search structure to hand the triangles back to one at a
    // time, the links are cleared on the workers.
    auto release = [&]() {
        if (search) {
            for (GTriangle1* t : owned) {
                ReorgTriData::Release(t);
                search->Insert(t);
            }
        } else {
            VtnParallelSlices(owned.size(), [&](std::size_t a, std::size_t b) {
                for (std::size_t i = a; i < b; ++i)
                    if (owned[i])
                        ReorgTriData::Release(owned[i]);
            }, 8192);
        }
        owned.clear();
    };
    try {
        // Each record's geometry is made as its triangle is linked, reading
        // the records of the neighbours linked before; on the workers when
        // no triangle was linked to anything before (or is its own
        // neighbour), turn by turn otherwise.
        auto inTurnFor = [](const GTriangle1* t) {
            return t->m_Link || t->m_Neighbour[0] == t || t->m_Neighbour[1] == t || t->m_Neighbour[2] == t;
        };
        auto link = [&](GTriangle1* t, std::size_t i) {
            ReorgTriData* r = ::new (static_cast<void*>(&rooms[i])) ReorgTriData;
            r->m_Flags = ReorgTriData::Stored;
            t->m_Link = r;
        };
        // Most often (a reduction's passes) every triangle is taken and none
        // linked before: then each is linked at its own place on the workers,
        // a worker reading only the links it writes. Should one not fit,
        // those linked are unlinked and the list made in turn.
        bool inTurn = false;
        bool whole = !search;
        if (whole) {
            rooms.resize(range.size());
            owned.resize(range.size());
            std::atomic<bool> misfit{false};
            VtnParallelSlices(range.size(), [&](std::size_t a, std::size_t b) {
                for (std::size_t i = a; i < b; ++i) {
                    GTriangle1* t = range[i];
                    if ((onlyReorganisable && !t->GetLowBit(0)) || inTurnFor(t)) {
                        misfit.store(true, std::memory_order_relaxed);
                        owned[i] = nullptr;
                        continue;
                    }
                    owned[i] = t;
                    link(t, i);
                }
            }, 8192);
            if (misfit.load()) {
                VtnParallelSlices(range.size(), [&](std::size_t a, std::size_t b) {
                    for (std::size_t i = a; i < b; ++i)
                        if (owned[i])
                            owned[i]->m_Link = nullptr;
                }, 8192);
                owned.clear();
                whole = false;
            }
        }
        if (!whole) {
            std::size_t wanted = 0;
            for (GTriangle1* t : range)
                if (!onlyReorganisable || t->GetLowBit(0)) {
                    ++wanted;
                    inTurn = inTurn || inTurnFor(t);
                }
            rooms.resize(wanted);
            owned.reserve(wanted);
            for (GTriangle1* t : range) {
                if (onlyReorganisable && !t->GetLowBit(0))
                    continue;
                if (search)
                    search->Remove(t);
                link(t, owned.size());
                owned.push_back(t);
                if (inTurn)
                    ReorgTriData::Of(t)->InitGeometry(t, false);
            }
        }
        records = reinterpret_cast<ReorgTriData*>(rooms.data());
        if (!inTurn)
            ReorgTriData::InitLinkedGeometry(owned.data(), records, owned.size());
        // A reduction's reorganisation takes the whole table, none of it
        // linked before: the list then holds every triangle with a record,
        // in table order, and the values can be written on the workers.
        const bool everyRecord =
            inBlocks && !inTurn && mesh && owned.size() == range.size() && range.size() == mesh->m_Triangles.GetCount();
        ReorgTriData::FillMissingValues(owned.data(), owned.size(), everyRecord);
        VisitProgress visits{progress};
        if (inBlocks && mesh)
            SearchInBlocks(owned, records, nbPass, nbUphill, paralTol, visits);
        // When every triangle of the range has its record at its own place,
        // the flags are read from the array, in order, not through the
        // triangles.
        const bool inPlace = owned.size() == range.size();
        bool changed = true;
        for (unsigned int pass = 0; pass < nbPass && changed; ++pass) {
            changed = false;
            for (std::size_t i = 0; i < range.size(); ++i) {
                visits.Catch();
                visits.visits += 1.0;
                ReorgTriData* r = inPlace ? &records[i] : ReorgTriData::Of(range[i]);
                if (!r || (r->m_Flags & ReorgTriData::Stable))
                    continue;
                GTriangle1* t = range[i];
                if (SearchFrom(t, nbUphill, paralTol, nullptr) >= 0.0)
                    ReorgTriData::Of(t)->m_Flags |= ReorgTriData::Stable;
                else
                    changed = true;
            }
        }
        if (modified)
            for (GTriangle1* t : owned)
                if (ReorgTriData::Of(t)->m_Flags & ReorgTriData::Modified)
                    modified->RecordNewElm_I(t);
        release();
    } catch (...) {
        release();
        throw;
    }
}

}  // namespace

double GPolyhedron::ReorgEdgeValue(GTriangle1* t, unsigned long k)
{
    return static_cast<double>(StoredEdgeValue(t, k));
}

double GPolyhedron::ReorgExplore(ReorgRing* start, double gain, long budget, unsigned long depth, double paralTol)
{
    return Explore<Fence>(start, gain, budget, depth, paralTol, nullptr);
}

void GPolyhedron::ReorganiseCore(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last,
                                 unsigned int nbPass, unsigned int nbUphill, double paralTol, TableSimple* modified,
                                 bool onlyReorganisable, ThermProgress* progress)
{
    Reorganisation(first, last, nbPass, nbUphill, paralTol, modified, onlyReorganisable, progress, false);
}

void GPolyhedron::ReorganiseCoreInBlocks(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last,
                                         unsigned int nbPass, unsigned int nbUphill, double paralTol,
                                         TableSimple* modified, bool onlyReorganisable, ThermProgress* progress)
{
    Reorganisation(first, last, nbPass, nbUphill, paralTol, modified, onlyReorganisable, progress, true);
}

void GPolyhedron::Reorganise(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last,
                             unsigned int nbPass, unsigned int nbUphill, double paralTol, TableSimple* modified,
                             Thermometer* thermo)
{
    const long double n = static_cast<long double>(last - first + 1);
    ThermProgress progress(thermo, VtnString("Reorganisation of the polyhedron..."),
                           static_cast<unsigned int>(std::sqrt(n * nbPass)));
    ReorganiseCore(first, last, nbPass, nbUphill, paralTol, modified, true, &progress);
}

long GPolyhedron::CorrectFacetOrientation(GTriangle1& t, short useWork, short keepSearch)
{
    auto normalOf = [&](GTriangle1* x) {
        const ReorgTriData* r = useWork ? ReorgTriData::Of(x) : nullptr;
        return r ? r->Normal() : x->GetNormal(0);
    };
    const GVector3 n = normalOf(&t);
    for (long k = 0; k < 3 && t.m_Neighbour[k]; ++k)
        if (normalOf(t.m_Neighbour[k]) * n > 0.0)
            return 0;
    long k = -1;
    for (long m = 0; m < 3 && k < 0; ++m) {
        if (!t.m_Neighbour[m])
            return 6;
        if (t.m_Neighbour[m]->IsPointInPrism(*t.m_Vertex[(m + 2) % 3]))
            k = m;
    }
    if (k < 0)
        return 6;
    GTriangle1* nb = t.m_Neighbour[k];
    auto fans = [&](bool gain) {
        for (GTriangle1* x : {&t, nb})
            for (long c = 0; c < 3; ++c) {
                if (gain)
                    SmoothVertexData::Gain(x->m_Vertex[c], x, x->m_Vertex[(c + 1) % 3]);
                else
                    SmoothVertexData::Lose(x->m_Vertex[c], x, x->m_Vertex[(c + 1) % 3]);
            }
    };
    if (useWork)
        fans(false);
    const long code = SwapDiagonal(&t, nb, keepSearch ? 1 : 0);
    if (!useWork)
        return code ? code : 5;
    // The smoothing records follow the triangles, swapped or not.
    fans(true);
    if (code)
        return code;
    for (GTriangle1* x : {&t, nb})
        if (ReorgTriData* r = ReorgTriData::Of(x))
            r->m_Flags &= ~ReorgTriData::UnitNormal;
    for (GTriangle1* x : {&t, nb}) {
        const bool smoothed = SmoothVertexData::Of(x->m_Vertex[0]) || SmoothVertexData::Of(x->m_Vertex[1]) ||
                              SmoothVertexData::Of(x->m_Vertex[2]);
        ReorgTriData* r = ReorgTriData::Of(x);
        if (!smoothed) {
            ReorgTriData::Release(x);
            continue;
        }
        if (!r) {
            r = new ReorgTriData;
            x->m_Link = r;
        }
        for (long e = 0; e < 3; ++e)
            r->m_Value[e] = 0.0f;
        r->m_Flags &= ~static_cast<uint32_t>(ReorgTriData::LowBits);
        r->InitGeometry(x, true);
    }
    return 5;
}

// The triangles within the radius of a search's start, nearest first, found
// through a small open-addressed table of their places, and their copies.
struct ReorgScreen::Work {
    static constexpr int Room = ScreenRegion::Room;
    GTriangle1* originals[Room];
    ReorgTriData records[Room];
    alignas(GTriangle1) unsigned char bytes[Room * sizeof(GTriangle1)];
    const GTriangle1* keys[4 * Room];
    int places[4 * Room];
};

ReorgScreen::Work* ReorgScreen::NewWork()
{
    return new Work;
}

void ReorgScreen::DeleteWork(Work* work)
{
    delete work;
}

bool ReorgScreen::Search(GTriangle1* t, long budget, double paralTol, ReorgScreenNotes& notes, Work& work,
                         std::size_t* reads)
{
    constexpr int Room = ScreenRegion::Room;
    constexpr unsigned Mask = 4 * Room - 1;
    std::fill(std::begin(work.keys), std::end(work.keys), nullptr);
    auto slot = [](const GTriangle1* x) {
        return static_cast<unsigned>((reinterpret_cast<uintptr_t>(x) >> 4) * 0x9E3779B1u) >> 8;
    };
    // The place of x, or -1 (with add, x is given the next place unless the
    // room is full).
    int count = 0;
    auto place = [&](GTriangle1* x, bool add) {
        for (unsigned h = slot(x) & Mask;; h = (h + 1) & Mask) {
            if (work.keys[h] == x)
                return work.places[h];
            if (!work.keys[h]) {
                if (!add || count == Room)
                    return -1;
                work.keys[h] = x;
                work.places[h] = count;
                work.originals[count] = x;
                return count++;
            }
        }
    };
    place(t, true);
    int from = 0;
    for (int r = 0; r < ReorgScreen::ScreenRadius; ++r) {
        const int to = count;
        for (int k = from; k < to; ++k)
            for (GTriangle1* n : work.originals[k]->m_Neighbour)
                if (n && place(n, true) < 0)
                    return false;
        from = to;
    }
    GTriangle1* copies = reinterpret_cast<GTriangle1*>(work.bytes);
    for (int k = 0; k < count; ++k) {
        const GTriangle1* o = work.originals[k];
        GTriangle1* c = ::new (copies + k) GTriangle1();
        c->m_Index = o->m_Index;
        for (int m = 0; m < 3; ++m) {
            c->m_Vertex[m] = o->m_Vertex[m];
            GTriangle1* n = o->m_Neighbour[m];
            const int at = n ? place(n, false) : -1;
            c->m_Neighbour[m] = at >= 0 ? copies + at : n;
        }
        if (const ReorgTriData* r = ReorgTriData::Of(o)) {
            work.records[k] = *r;
            c->m_Link = &work.records[k];
        }
        c->m_Poly = o->m_Poly;
        c->m_Flags = o->LoadFlags();
        c->m_TextureNumber = o->m_TextureNumber;
        std::memcpy(c->m_Normal, o->m_Normal, sizeof c->m_Normal);
    }
    ScreenRegion region{copies, work.originals, count, false, 0, uint64_t{1}, uint64_t{1}, &notes};
    ReorgRing* ring = nullptr;
    try {
        ring = ReorgRing::Init(copies);
        Explore<ScreenRegion>(ring, 0.0, budget, 0, paralTol, &region);
    } catch (...) {
        region.refused = true;
    }
    if (ring)
        ReorgRing::Release(ring);
    for (int k = 0; k < count; ++k) {
        GTriangle1* c = copies + k;
        c->m_Neighbour[0] = c->m_Neighbour[1] = c->m_Neighbour[2] = nullptr;
        c->m_Link = nullptr;
        c->~GTriangle1();
    }
    if (region.refused || region.live != 0)
        return false;
    // What the search read: at its turn, any of these changed since undoes
    // the proof.
    if (reads)
        *reads = notes.notes.size();
    for (int k = 0; k < count; ++k)
        if (region.read >> k & 1u)
            notes.notes.push_back(ReorgScreenNote{nullptr, work.originals[k], nullptr,
                                                  region.whole >> k & 1u ? ReorgScreenNote::Read
                                                                         : ReorgScreenNote::ReadShape});
    return true;
}
