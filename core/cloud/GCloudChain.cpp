// Ordering the points of a cloud into polylines by nearest-neighbour growth.
// The chains hold pointers to float copies of the stored points; the pool is
// a TableSimple whose removal moves its last point into the freed slot (the
// first point only advances the start), and that order decides the seeds and
// the ties of the nearest-point searches, so it is kept as it is.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// The pointers in a chain do not own their points. They refer to elements of the vector in
// GCloud::Chain, so that vector must outlive the chains and must not be resized while they are in
// use.
typedef std::vector<GPointSimple*> PointChain;
typedef std::vector<PointChain> ChainList;

// Results of InsertPoint. TooFar and AtChosenEnd leave all chains as they were and the point
// unplaced, so the caller has to act on them. After the other two the point is already in a chain.
enum { Placed = 0, TooFar = 1, AtChosenEnd = 2, SplitAndPlaced = 3 };

struct Chainer {
    bool use3D;
    // D2 returns squared distances, so this is squared too: a maximum gap of 2 is stored as 4.
    // Code that takes a root does so to compare lengths with each other, never with R.
    float R;  // squared maximum gap, 0 for none
    TableSimpleOf<GPointSimple> pool;
    ChainList chains;
    // Points that have been returned to the pool once. GiveBack refuses a second return, which
    // keeps splitting and growing from passing the same point back and forth without end.
    std::unordered_set<const GPointSimple*> givenBack;
    // Squared distances at which JoinEnds has already joined two chains. They are kept for the
    // whole run, so a link that is cut again later is not remade at the same distance.
    std::set<float> joinDistances;

    float D2(const GPointSimple& a, const GPointSimple& b) const
    {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = use3D ? a.z - b.z : 0.0f;
        return dx * dx + dy * dy + dz * dz;
    }
    // Removing the first point only advances m_Start, so the live points begin there and not at
    // slot 0. Fetch the pointer anew after each change to the pool. Indexes found through it count
    // from m_Start, as pool[k] and RemoveElm(k) are used in Chain.
    GPointSimple* const* PoolPoints() const { return reinterpret_cast<GPointSimple* const*>(pool.m_Slots + pool.m_Start); }
    unsigned PoolCount() const { return static_cast<unsigned>(pool.m_Count); }
    unsigned NearestInPool(const GPointSimple& p, float& d) const
    {
        return Util1::NearestPoint(p, PoolPoints(), PoolCount(), d, use3D);
    }
    void Shorten(PointChain& c) const
    {
        if (!c.empty())
            Util1::ShortestLength(c.data(), static_cast<unsigned>(c.size()), use3D);
    }
    // A point handed in for the second time is not recorded, and since the caller has already
    // taken it out of its chain, it is missing from the result.
    void GiveBack(GPointSimple* p)
    {
        if (givenBack.insert(p).second)
            pool.RecordPos(p, static_cast<unsigned>(pool.m_Count / 2), 0);
    }

    long InsertPoint(GPointSimple* p, short mode, float dEnd);
    long AtFront(PointChain& c, GPointSimple* p, float q, float l, float best, float dEnd);
    long AtBack(PointChain& c, GPointSimple* p, float f, float g, float best, float dEnd);
    void Cleanup(int stage);
    bool SplitAtGaps(std::size_t index);
    bool JoinEnds();
    bool Reseat();
};

// A point that would detour through the chain more than it would lengthen
// the chain's end is better added at that end.
bool Detour(float a, float b, float dEnd, float best)
{
    // A dEnd of 0 means that no end is on offer, so the point is then placed by the chain's own
    // distances alone.
    if (dEnd == 0.0f || dEnd > best)
        return false;
    const float x = std::sqrt(a) - std::sqrt(b), y = std::sqrt(dEnd) - std::sqrt(best);
    return x * x < y * y;
}

// q is the squared distance from p to the inner point of the first segment, l the squared length
// of that segment. With c[0] at 0 and c[1] at 1, a point at -0.5 gives q = 2.25 > l = 1 and goes
// before c[0]; a point at 0.4 gives q = 0.36 and goes between the two.
long Chainer::AtFront(PointChain& c, GPointSimple* p, float q, float l, float best, float dEnd)
{
    if (l < q) {
        if (dEnd != 0.0f && dEnd < best)
            return AtChosenEnd;
        c.insert(c.begin(), p);
        return Placed;
    }
    if (Detour(q, l, dEnd, best))
        return AtChosenEnd;
    c.insert(c.begin() + 1, p);
    return Placed;
}

// Mirror of AtFront for the last segment: f is the squared distance from p to the segment's inner
// point, g the squared length of the segment.
long Chainer::AtBack(PointChain& c, GPointSimple* p, float f, float g, float best, float dEnd)
{
    if (g < f) {
        if (dEnd != 0.0f && dEnd < best)
            return AtChosenEnd;
        c.push_back(p);
        return Placed;
    }
    if (Detour(f, g, dEnd, best))
        return AtChosenEnd;
    // Into the last segment, the one whose distances decided.
    c.insert(c.end() - 1, p);
    return Placed;
}

// Places p beside the nearest point of all chains. dEnd is the squared distance to the place p
// would otherwise take: an end of the last chain while growing, or its present neighbour when
// called from Reseat. AtChosenEnd means that this other place is preferred.
long Chainer::InsertPoint(GPointSimple* p, short mode, float dEnd)
{
    float best = 1e38f;
    long ci = -1;
    unsigned e = 0;
    // The search runs from the last chain back and replaces the best only on a strictly smaller
    // distance, so on a tie the later chain wins.
    for (std::size_t k = chains.size(); k-- > 0;) {
        const PointChain& c = chains[k];
        if (c.empty())
            continue;
        float d;
        const unsigned i = Util1::NearestPoint(*p, c.data(), static_cast<unsigned>(c.size()), d, use3D);
        if (d < best) {
            best = d;
            ci = static_cast<long>(k);
            e = i;
        }
    }
    if (ci < 0 || (R != 0.0f && best > R))
        return TooFar;
    PointChain& c = chains[ci];
    const std::size_t n = c.size();
    if (n == 1) {
        c.push_back(p);
        return Placed;
    }
    if (e == 0)
        return AtFront(c, p, D2(*p, *c[1]), D2(*c[0], *c[1]), best, dEnd);
    if (e == n - 1)
        return AtBack(c, p, D2(*p, *c[n - 2]), D2(*c[n - 1], *c[n - 2]), best, dEnd);

    // D values run from p to the neighbours of the nearest point c[e], S values are the existing
    // segments. A negative dn or dp means p lies towards that neighbour. For points at 0, 1, 2 and
    // p at 1.4, dn = 0.36 - 1 and dp = 1.96 - 1, so p goes after c[e].
    float prevD = D2(*p, *c[e - 1]), nextD = D2(*p, *c[e + 1]);
    float prevS = D2(*c[e - 1], *c[e]), nextS = D2(*c[e], *c[e + 1]);
    const float dn = nextD - nextS, dp = prevD - prevS;
    bool after;
    if (dn <= 0.0f && dp > 0.0f) {
        after = true;
    } else if (dn >= 0.0f && dp < 0.0f) {
        after = false;
    } else {
        // Both differences have the same sign, or both are 0. If p is nearer to both neighbours,
        // the side where the length shrinks more wins; if farther from both, the side where it
        // grows less. An exact tie puts p before c[e].
        const float s1 = std::sqrt(prevD) - std::sqrt(prevS), s2 = std::sqrt(nextD) - std::sqrt(nextS);
        const float x1 = s1 * s1, x2 = s2 * s2;
        after = (dn < 0.0f && x1 < x2) || (dn > 0.0f && x2 < x1);
    }
    if (!after && e == 1)
        return AtFront(c, p, prevD, prevS, best, dEnd);
    if (after && e == n - 2)
        return AtBack(c, p, nextD, nextS, best, dEnd);

    const float a = after ? nextD : prevD, b = after ? nextS : prevS;
    // Roots turn the squares into lengths before the changes are compared. With a = 9, b = 4, best
    // = 1 and dEnd = 16, x is 1 and bestP is 9, so p stays inside the chain; with dEnd = 1.44,
    // bestP is 0.04 and the end is chosen.
    if (static_cast<std::size_t>(ci) == chains.size() - 1 && dEnd != 0.0f && (a - b > 0.0f || dEnd <= best)) {
        if (a - b >= 0.0f && dEnd < best)
            return AtChosenEnd;
        const float sb = std::sqrt(best) - std::sqrt(dEnd), sx = std::sqrt(a) - std::sqrt(b);
        const float bestP = sb * sb, x = sx * sx;
        if ((a - b < 0.0f && x < bestP) || (a - b >= 0.0f && bestP < x))
            return AtChosenEnd;
    }
    // Inserting p here would create a link longer than the gap, so the chain is cut beside c[e]
    // and p is attached to c[e] alone.
    if (R != 0.0f && a > R) {
        if (mode == 2) {
            Shorten(c);
            float d;
            // Shorten may have reordered the points, so the old index and the segment lengths no
            // longer hold and are found again.
            e = Util1::NearestPoint(*p, c.data(), static_cast<unsigned>(n), d, use3D);
            if (e == 0) {
                c.insert(c.begin(), p);
                return Placed;
            }
            if (e == n - 1) {
                c.push_back(p);
                return Placed;
            }
            prevS = D2(*c[e - 1], *c[e]);
            nextS = D2(*c[e], *c[e + 1]);
        }
        PointChain tail;
        // The longer of the two segments at c[e] is cut. Either way the new last chain ends in
        // c[e], p. For five points and e = 2, cutting the previous segment leaves 0, 1 and makes
        // 4, 3, 2, p; cutting the next one leaves 4, 3 and makes 0, 1, 2, p.
        if (nextS < prevS) {
            for (std::size_t k = n; k-- > e;)
                tail.push_back(c[k]);
            c.resize(e);
        } else {
            for (std::size_t k = n; k-- > e + 1;)
                tail.push_back(c[k]);
            c.resize(e + 1);
            std::swap(c, tail);
        }
        // c may move when the list grows: nothing refers to it afterwards.
        chains.push_back(std::move(tail));
        chains.back().push_back(p);
        return SplitAndPlaced;
    }
    c.insert(c.begin() + (after ? e + 1 : e), p);
    return Placed;
}

// Cuts chain index where two consecutive points lie farther apart than the
// gap; pieces of one point go back to the pool.
bool Chainer::SplitAtGaps(std::size_t index)
{
    bool changed = false;
    // Needs R > 0, since with 0 every distance would count as a gap. Finished pieces are appended
    // to the list, so index stays valid until the last piece is stored there or the slot is
    // erased.
    PointChain rest = std::move(chains[index]);
    PointChain part;
    std::size_t k = 0;
    while (k < rest.size()) {
        if (!part.empty() && D2(*part.back(), *rest[k]) > R) {
            changed = true;
            if (part.size() > 1) {
                Shorten(part);
                chains.push_back(std::move(part));
            } else {
                GiveBack(part[0]);
            }
            part.clear();
            rest.erase(rest.begin(), rest.begin() + static_cast<long>(k));
            // The remainder is reordered once the piece before the gap is gone, so the scan
            // restarts at its first point.
            Shorten(rest);
            k = 0;
            continue;
        }
        part.push_back(rest[k]);
        ++k;
    }
    if (part.size() > 1) {
        chains[index] = std::move(part);
    } else {
        if (part.size() == 1)
            GiveBack(part[0]);
        chains.erase(chains.begin() + static_cast<long>(index));
        changed = true;
    }
    return changed;
}

// Makes at most one join per call, taking the first pair of ends that qualifies and not the
// closest. The caller repeats it, because a join shifts the chain indexes.
bool Chainer::JoinEnds()
{
    for (std::size_t u = 0; u < chains.size(); ++u) {
        for (std::size_t w = chains.size(); w-- > u + 1;) {
            PointChain& U = chains[u];
            PointChain& W = chains[w];
            if (U.empty() || W.empty())
                continue;
            const float pairs[4] = {D2(*U.front(), *W.front()), D2(*U.front(), *W.back()), D2(*U.back(), *W.back()),
                                    D2(*U.back(), *W.front())};
            for (int k = 0; k < 4; ++k) {
                const float d = pairs[k];
                if ((R != 0.0f && !(d < R)) || joinDistances.count(d) != 0)
                    continue;
                joinDistances.insert(d);
                // Front to front and back to back need W reversed so that the matching ends meet:
                // A, B and C, D joined at A and C become D, C, A, B.
                if (k == 0 || k == 2)
                    std::reverse(W.begin(), W.end());
                if (k < 2)
                    U.insert(U.begin(), W.begin(), W.end());
                else
                    U.insert(U.end(), W.begin(), W.end());
                chains.erase(chains.begin() + static_cast<long>(w));
                Shorten(chains[u]);
                return true;
            }
        }
    }
    return false;
}

// Tries to move one end point of a chain into another chain. The chain is taken out of the list
// first, otherwise the search would find the point itself at distance 0.
bool Chainer::Reseat()
{
    for (std::size_t j = chains.size(); j-- > 0;) {
        PointChain c = std::move(chains[j]);
        chains.erase(chains.begin() + static_cast<long>(j));
        if (c.size() <= 1)
            continue;
        bool changed = false;
        long r = InsertPoint(c.front(), 1, D2(*c[0], *c[1]));
        if (r == Placed || r == SplitAndPlaced) {
            c.erase(c.begin());
            changed = true;
        } else {
            r = InsertPoint(c.back(), 1, D2(*c[c.size() - 1], *c[c.size() - 2]));
            if (r == Placed || r == SplitAndPlaced) {
                c.pop_back();
                changed = true;
            }
        }
        // A single leftover point is offered without a competing end, and is dropped if no chain
        // is within the gap. Longer chains go back at the end of the list, which does not disturb
        // the lower indexes still to be visited.
        if (c.size() == 1)
            InsertPoint(c[0], 1, 0.0f);
        else
            chains.push_back(std::move(c));
        if (changed)
            return true;
    }
    return false;
}

// Stage 0 follows a split, stage 1 comes before a new chain is begun, and stage 2 runs over all
// chains once growth is over. Splitting and joining can undo each other, so both the passes and
// the sweeps are capped.
void Chainer::Cleanup(int stage)
{
    if (chains.empty())
        return;
    if (stage == 1)
        Shorten(chains.back());
    else if (stage == 2)
        for (std::size_t k = chains.size(); k-- > 0;)
            Shorten(chains[k]);
    bool changed = true;
    for (int pass = 0; pass < 10 && changed; ++pass) {
        changed = false;
        if (R > 0.0f) {
            if (stage == 2) {
                // Counting down is required: a split may erase chain k or append pieces, and
                // neither moves the chains below k.
                for (std::size_t k = chains.size(); k-- > 0;)
                    changed |= SplitAtGaps(k);
            } else if (!chains.empty()) {
                changed |= SplitAtGaps(chains.size() - 1);
            }
        }
        const std::size_t sweeps = 10 * chains.size();
        for (std::size_t s = 0; s < sweeps; ++s) {
            if (JoinEnds()) {
                changed = true;
                continue;
            }
            if (chains.size() >= 2 && Reseat()) {
                changed = true;
                continue;
            }
            break;
        }
    }
}

}  // namespace

TableSimpleOf<GMultiLine>* GCloud::Chain(long closeMode, float, bool use3D, short mode, float maxGap) const
{
    GCloud& self = const_cast<GCloud&>(*this);
    const unsigned long n = self.GetNumber();
    if (n < 2)
        return nullptr;
    // Copies of the stored points: a disk-backed cloud hands out one record
    // buffer that every read overwrites.
    std::vector<GPointSimple> points(n);
    for (unsigned long i = 0; i < n; ++i) {
        const GPointSimple* p = self.GetPointPtr(i);
        if (p)
            points[i] = GPointSimple(p->x, p->y, p->z);
    }

    Chainer w;
    w.use3D = use3D;
    w.R = maxGap * maxGap;
    const bool limited = maxGap != 0.0f;
    for (unsigned long i = 0; i < n; ++i)
        w.pool.RecordNewElm_I(&points[i]);
    w.chains.emplace_back();

    // Seeds the last chain with the pool's first point and its nearest
    // pool point; a seed with no neighbour within the gap is dropped, or,
    // with reinsert, offered to the other chains at the next try. False
    // when the pool ran out.
    auto seed = [&](bool reinsert) -> bool {
        for (;;) {
            PointChain& c = w.chains.back();
            if (!c.empty()) {
                GPointSimple* lone = c[0];
                // The chain is emptied before the point is offered, so that InsertPoint cannot
                // match the point with itself. Its result is ignored: a point that fits nowhere is
                // left out.
                c.clear();
                if (reinsert)
                    w.InsertPoint(lone, 1, 0.0f);
            }
            if (w.pool.m_Count == 0)
                return false;
            GPointSimple* s = w.pool[0];
            w.pool.RemoveElm(0ul, 0);
            w.chains.back().push_back(s);
            if (w.pool.m_Count == 0)
                return false;
            float d;
            const unsigned k = w.NearestInPool(*s, d);
            if (!limited || d <= w.R) {
                w.chains.back().push_back(w.pool[k]);
                w.pool.RemoveElm(k, 0);
                return true;
            }
        }
    };
    auto newChain = [&]() -> bool {
        w.chains.emplace_back();
        return seed(true);
    };

    bool growing = seed(false);
    while (growing && w.pool.m_Count > 0) {
        // Cleanup can erase the last chain or all of them, so back() may only be used after this
        // test.
        if (w.chains.empty() || w.chains.back().empty()) {
            growing = newChain();
            continue;
        }
        PointChain& c = w.chains.back();
        float dF, dL;
        const unsigned kF = w.NearestInPool(*c.front(), dF);
        const unsigned kL = w.NearestInPool(*c.back(), dL);
        // Only mode 0 stops at the gap here. In the other modes the point may still fit inside
        // some chain, which InsertPoint decides.
        if (!(mode != 0 || !limited || dF <= w.R || dL <= w.R)) {
            growing = newChain();
            continue;
        }
        const bool front = dF <= dL;
        const unsigned k = front ? kF : kL;
        const float d = front ? dF : dL;
        GPointSimple* p = w.pool[k];
        long r = AtChosenEnd;
        if (mode != 0)
            r = w.InsertPoint(p, mode, d);
        // The point is still in the pool at this stage and stays there for a later chain; it is
        // removed only once it has a place.
        if (r == TooFar) {
            if (mode == 2)
                w.Cleanup(1);
            growing = newChain();
            continue;
        }
        w.pool.RemoveElm(k, 0);
        if (r == AtChosenEnd) {
            PointChain& last = w.chains.back();
            if (front)
                last.insert(last.begin(), p);
            else
                last.push_back(p);
        } else if (r == SplitAndPlaced) {
            w.Cleanup(0);
        }
    }

    if (w.chains.empty())
        return nullptr;
    if (mode == 2)
        w.Cleanup(2);

    auto* result = new TableSimpleOf<GMultiLine>();
    try {
        for (const PointChain& c : w.chains) {
            if (c.empty())
                continue;
            auto* line = new GMultiLine();
            // The line is recorded before it is filled, so the handler below also reaches a line
            // left half built.
            result->RecordNewElm_I(line);
            // Distances and the gap were measured in stored coordinates; world coordinates first
            // appear here. The height is kept even when use3D is false.
            for (const GPointSimple* p : c)
                line->InsertLast(GVertex(StoredToWorld(*p)), 0.0f);
            if (closeMode == 1) {
                // Mode 2 below closes only chains of more than 10 points whose ends are nearer
                // than the gap. Without a gap R is 0, and no distance is below it, so mode 2 then
                // closes nothing.
                line->Close();
            } else if (closeMode == 2 && c.size() > 10 && w.D2(*c.front(), *c.back()) < w.R) {
                line->Close();
            }
        }
    } catch (...) {
        GMultiLine::DestroyTable(result, 1);
        throw;
    }
    return result;
}
