// Feature-line detector: the choice of weighting, the cheapest-path search
// over the vertex graph, path building and band marking, and the operations
// that add, move and close nodes and validate the current line.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"

namespace {

// Each operation runs the same chain: the search writes cost and predecessor into the vertex
// records, BuildPath walks the predecessors back from the end vertex and marks a band around the
// path, and the path's ends are then drawn onto validated lines. The records are the shared state,
// so a search counts on labels reset by StartNewDetection(0), and a path must be built before the
// next reset wipes its links. The curvature mode must also be set before a search, because both
// the step costs and the stopping rule depend on it. Bands of earlier paths block later searches,
// which is why remaking a path first clears its band.
constexpr float NoValue = 2e37f;
// Costs stay below the unreached mark FLT_MAX so that a reached vertex is
// always told from an unreached one and comparisons stay meaningful.
constexpr double MaxCost = 1e38;

constexpr uint32_t kNotOpen = UINT32_MAX;

// The search's open list over the detector's records. TakeFirst takes the
// list's first entry; TakeLeast the entry of least cost, ties to the first
// in list order, and fills its place with the last entry. The heap orders
// the entries by cost, then place, so that its top is the entry a scan of
// the list would choose. Places and heap positions live in the caller's
// scratch tables (one entry per record), which are left as found.
class OpenList {
public:
    using Record = VtnDetectLine::Record;
    // On entry each heapPos entry must be kNotOpen. The place table may hold stale values, since
    // Push writes a vertex's place before anything reads it.
    OpenList(Record* records, uint32_t* place, uint32_t* heapPos)
        : m_Records(records), m_Place(place), m_HeapPos(heapPos)
    {
    }
    ~OpenList()
    {
        // A search may stop with entries still open, on reaching its target or on an exception.
        // Entries already taken were reset by Remove, so only those left in the heap need it,
        // which costs far less than refilling the whole table.
        for (uint32_t id : m_Heap)
            m_HeapPos[id] = kNotOpen;
    }
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;

    // Entries before m_Start are spent but stay in the list, so the places of the others remain
    // valid. The heap holds exactly the entries from m_Start on.
    bool Empty() const { return m_Start == m_List.size(); }
    void Push(GVertex1* v)
    {
        const uint32_t id = Id(v);
        // The place is the tie-breaker, so it must be set before Up compares the entry with its
        // parents.
        m_Place[id] = static_cast<uint32_t>(m_List.size());
        m_List.push_back(v);
        m_Heap.push_back(id);
        m_HeapPos[id] = static_cast<uint32_t>(m_Heap.size() - 1);
        Up(m_Heap.size() - 1);
    }
    // The cost of an entry went down: it moves towards the top.
    void Lowered(GVertex1* v)
    {
        // The caller must have written the smaller cost into the record already, since Up reads it
        // there. A vertex already taken has no heap position and is not put back on the list.
        const uint32_t id = Id(v);
        if (m_HeapPos[id] != kNotOpen)
            Up(m_HeapPos[id]);
    }
    // Takes entries in order of arrival whatever their cost, which gives a breadth-first sweep.
    // The list must not be empty. The entry may sit anywhere in the heap, hence the removal by id.
    GVertex1* TakeFirst()
    {
        GVertex1* v = m_List[m_Start++];
        Remove(Id(v));
        return v;
    }
    GVertex1* TakeLeast()
    {
        const uint32_t id = m_Heap.front();
        const size_t best = m_Place[id];
        GVertex1* v = m_List[best];
        Remove(id);
        if (best == m_Start) {
            ++m_Start;
        } else {
            // The last entry fills the gap: with A B C D and B taken, the list becomes A D C and
            // D's place drops from 3 to 1. If the taken entry was itself the last one, popping it
            // is enough.
            GVertex1* last = m_List.back();
            m_List.pop_back();
            if (best < m_List.size()) {
                const uint32_t moved = Id(last);
                m_List[best] = last;
                m_Place[moved] = static_cast<uint32_t>(best);
                // A smaller place can only improve the moved entry's rank among equal costs, so it
                // may have to rise but never to sink.
                Up(m_HeapPos[moved]);
            }
        }
        return v;
    }

private:
    // A record's position in the detector's array serves as its id, so each vertex passed in must
    // carry a record from that same array.
    uint32_t Id(const GVertex1* v) const { return static_cast<uint32_t>(VtnDetectLine::RecordOf(v) - m_Records); }
    bool Before(uint32_t a, uint32_t b) const
    {
        const float ca = m_Records[a].cost, cb = m_Records[b].cost;
        // With equal costs the smaller place wins: two entries of cost 2.0 at places 3 and 5 come
        // out in that order. Places are unique among open entries, so the order is strict.
        return ca < cb || (!(cb < ca) && m_Place[a] < m_Place[b]);
    }
    // Each move within the heap goes through here, so that the position table stays in step with
    // the heap; Lowered and Remove rely on it.
    void Set(size_t at, uint32_t id)
    {
        m_Heap[at] = id;
        m_HeapPos[id] = static_cast<uint32_t>(at);
    }
    void Up(size_t at)
    {
        // The entry is held aside while worse parents slide down one level, and is written once at
        // its final position. From position 5 the parents visited are 2 and then 0.
        const uint32_t id = m_Heap[at];
        while (at > 0) {
            const size_t parent = (at - 1) / 2;
            if (!Before(id, m_Heap[parent]))
                break;
            Set(at, m_Heap[parent]);
            at = parent;
        }
        Set(at, id);
    }
    void Down(size_t at)
    {
        const uint32_t id = m_Heap[at];
        const size_t n = m_Heap.size();
        for (;;) {
            size_t child = 2 * at + 1;
            if (child >= n)
                break;
            // The better of the two children moves up; otherwise a parent would end up behind its
            // own child.
            if (child + 1 < n && Before(m_Heap[child + 1], m_Heap[child]))
                ++child;
            if (!Before(m_Heap[child], id))
                break;
            Set(at, m_Heap[child]);
            at = child;
        }
        Set(at, id);
    }
    void Remove(uint32_t id)
    {
        const size_t at = m_HeapPos[id];
        // The mark is cleared before the last entry is moved, so that when the removed entry is
        // the last one it still ends as not open.
        m_HeapPos[id] = kNotOpen;
        const uint32_t last = m_Heap.back();
        m_Heap.pop_back();
        if (at == m_Heap.size())
            return;
        Set(at, last);
        // The entry that fills the hole may come from another branch of the heap, so it can be
        // better than its new parent or worse than its new children. At most one of the two passes
        // moves it.
        Up(at);
        Down(m_HeapPos[last]);
    }

    Record* m_Records;
    uint32_t* m_Place;
    uint32_t* m_HeapPos;
    std::vector<GVertex1*> m_List;
    size_t m_Start = 0;
    std::vector<uint32_t> m_Heap;
};

GVector3 UnitFromTo(const GPointDouble& a, const GPointDouble& b)
{
    GVector3 u = b - a;
    u.SetNormed();
    return u;
}

// Restores the marks of the search ends, which a search clears so that the
// ends of existing paths can be used.
class EndMarks {
public:
    // The second record is null for a search without a target. Restoring in the destructor covers
    // each way out of the search, exceptions included.
    EndMarks(VtnDetectLine::Record* s, VtnDetectLine::Record* e) : m_S(s), m_E(e)
    {
        Save(m_S, m_SBand, m_SValidated);
        Save(m_E, m_EBand, m_EValidated);
    }
    ~EndMarks()
    {
        Restore(m_S, m_SBand, m_SValidated);
        Restore(m_E, m_EBand, m_EValidated);
    }
    EndMarks(const EndMarks&) = delete;
    EndMarks& operator=(const EndMarks&) = delete;

private:
    static void Save(VtnDetectLine::Record* r, long& band, long& validated)
    {
        band = r ? r->band : 0;
        validated = r ? r->validated : 0;
        if (r) {
            r->band = 0;
            r->validated = 0;
        }
    }
    static void Restore(VtnDetectLine::Record* r, long band, long validated)
    {
        if (r) {
            r->band = band;
            r->validated = validated;
        }
    }
    VtnDetectLine::Record* m_S;
    VtnDetectLine::Record* m_E;
    long m_SBand = 0, m_SValidated = 0, m_EBand = 0, m_EValidated = 0;
};

}  // namespace

// Works out which weighting suits the surface around v and leaves it in m_CurvatureMode, where
// Search and StepCost read it. The two fixed detection modes decide at once; the automatic one
// first looks for a regular grid, then compares the angles along the edges at v.
long VtnDetectLine::ComputeTypeOfDetection(GVertex1* v)
{
    if (m_DetectionMode == SharpEdges) {
        m_CurvatureMode = 0;
        return 1;
    }
    if (m_DetectionMode == Curvature) {
        m_CurvatureMode = 1;
        return 0;
    }
    const Record& r = *RecordOf(v);
    GVertex1* const* ring = Ring(r);
    const unsigned long n = r.ringCount;

    // A regular grid (a CAD face meshed in rows) is told by many equal edge
    // lengths and opposite directions around the vertex and its neighbours.
    std::vector<double> lengths;
    std::vector<GVector3> directions;
    std::vector<GVertex1*> queued;
    auto queue = [&](GVertex1* w) {
        // Each neighbour is queued once, however many pairs it takes part in, so that its edges
        // are not counted twice below.
        if (std::find(queued.begin(), queued.end(), w) == queued.end())
            queued.push_back(w);
    };
    std::vector<double> d(n);
    std::vector<GVector3> u(n);
    for (unsigned long i = 0; i < n; ++i) {
        d[i] = GPointDouble::Distance(*v, *ring[i]);
        u[i] = UnitFromTo(*v, *ring[i]);
    }
    for (unsigned long i = 0; i < n; ++i) {
        for (unsigned long j = i + 1; j < n; ++j) {
            // Lengths count as equal within 0.5 percent: 10.00 and 10.04 differ by 0.4 percent and
            // store their mean, 10.02. The test on d[i] keeps a zero-length edge out of the
            // division.
            if (d[i] > 0.0 && std::fabs((d[i] - d[j]) / d[i]) < 0.005) {
                lengths.push_back((d[i] + d[j]) / 2.0);
                queue(ring[i]);
                queue(ring[j]);
            }
            // A product below -0.98 means the two edges are more than about 168 degrees apart, so
            // they run nearly straight through v.
            if (u[i] * u[j] < -0.98) {
                directions.push_back(u[i]);
                directions.push_back(u[j]);
                queue(ring[i]);
                queue(ring[j]);
            }
        }
    }
    long equal = 0;
    long opposite = 0;
    for (GVertex1* w : queued) {
        const Record& rw = *RecordOf(w);
        GVertex1* const* wring = Ring(rw);
        for (unsigned long k = 0; k < rw.ringCount; ++k) {
            const double dx = GPointDouble::Distance(*w, *wring[k]);
            const GVector3 ux = UnitFromTo(*w, *wring[k]);
            for (double e : lengths)
                if (dx > 0.0 && std::fabs((dx - e) / dx) < 0.005)
                    ++equal;
            // An exact inverse of a stored direction is left out. Among others this drops the edge
            // from w back to v, which would match its own direction and prove nothing about a
            // grid.
            for (const GVector3& du : directions)
                if (ux * du < -0.98 && !(ux == -du))
                    ++opposite;
        }
    }
    // Either both signs are present at least five times or one of them is overwhelming. Counts of
    // 6 and 5 choose the dihedral weighting; 30 and 4 leave the decision to the edge angles.
    if ((equal >= 5 && opposite >= 5) || equal >= 31 || opposite >= 31) {
        m_CurvatureMode = 0;
        return m_CurvatureMode;
    }

    const float* weights = Weights(r);
    long flat = 0;
    float smallest = FLT_MAX;
    std::vector<float> sharp;
    for (unsigned long i = 0; i < n; ++i) {
        // A border edge has weight 2, so it counts as flat and can never count as sharp.
        if (weights[i] > 0.99f)
            ++flat;
        smallest = std::min(smallest, weights[i]);
        if (weights[i] < 0.93f)
            sharp.push_back(weights[i]);
    }
    std::sort(sharp.begin(), sharp.end());
    // A crease needs at least two flat edges beside it and two sharp ones along it. An empty ring
    // has no flat edge and so ends here, before sharp[1] is read.
    if (flat < 2 || smallest >= 0.9f || sharp.size() < 2) {
        m_CurvatureMode = 1;
    } else {
        // The two sharpest edges: alike on a crease of a CAD model (the
        // edge runs straight through the vertex), unlike on a scanned ridge.
        m_CurvatureMode = sharp[1] - sharp[0] >= 0.1f ? 1 : 0;
    }
    return m_CurvatureMode;
}

float VtnDetectLine::SearchScale(GVertex1* s, GVertex1* e) const
{
    // The no-value mark is no curvature: it must not become the scale, and a
    // zero scale would divide by zero in the cost; the floor keeps both
    // finite on flat starts (a curvature far below one per edge length).
    const float floor = m_Tolerance > 0.0 ? static_cast<float>(1e-3 / (4.0 * m_Tolerance)) : 1e-3f;
    // The signed minimum is taken first and the absolute value after it: curvatures 0.2 and 0.5
    // give 0.08, while -0.5 and 0.2 give 0.2. If neither end has a value, the floor is used.
    float l = 0.0f;
    bool known = false;
    for (GVertex1* v : {s, e}) {
        const Record* r = v ? RecordOf(v) : nullptr;
        if (!r || r->k2 == NoValue)
            continue;
        l = known ? std::min(l, r->k2) : r->k2;
        known = true;
    }
    l = std::fabs(0.4f * l);
    return std::max(l, floor);
}

// Adds the price of the edge from x to n to the cost of x, which must have been reached already.
// The price also depends on x's predecessor through the turn, so the same edge can cost
// differently depending on how x was reached. The start vertex only supplies the sign of curvature
// to follow.
float VtnDetectLine::StepCost(GVertex1* x, GVertex1* n, float w, GVertex1* start, float l, long pathMode,
                              long flags) const
{
    const Record& rx = *RecordOf(x);
    const Record& rn = *RecordOf(n);
    const double d = static_cast<float>(GPointDouble::Distance(*x, *n));
    const double cost = rx.cost;
    double result;
    if (pathMode == ShortestDistance) {
        result = cost + d;
    } else if (rn.k2 == NoValue) {
        // A neighbour without curvature stays passable but dear: with l = 0.5 and d = 2 the step
        // costs 10000. This case must come before the ones that calculate with k2, where the mark
        // would pass for a huge curvature.
        result = cost + (static_cast<double>(l) * 10000.0) * d;
    } else {
        const double k = std::fabs(rn.k2);
        const bool signsDiffer = rn.positive != RecordOf(start)->positive;
        // The start has no predecessor, so its first steps carry no turn penalty.
        const bool turnKnown = rx.predecessor && (m_CurvatureMode == 0 || (flags & FlagStraightAvoidPlanar));
        double t = 0.0;
        // Both directions point away from x, so going straight on gives 0, a right angle 1 and
        // turning back 2.
        if (turnKnown)
            t = 1.0 + UnitFromTo(*x, *rx.predecessor) * UnitFromTo(*x, *n);
        const double s1 = (flags & FlagStrongFlatPenalty) ? 1000.0 : 1.0;
        const double s2 = (flags & FlagStraightAvoidPlanar) ? 1000.0 : 1.0;
        if (m_CurvatureMode == 1) {
            double f;
            // Strong curvature makes distance cheap. With l = 0.2, k = 0.1 gives a factor of 100,
            // k = 0.4 with the wrong sign gives 250 and with the right sign 2.5. As l is above
            // zero, the division by k is reached only when k is above zero too.
            if (k < l)
                f = 20.0 / l;
            else if (pathMode == SignedCurvature && signsDiffer)
                f = 50.0 / l;
            else
                f = 1.0 / k;
            double p = 0.0;
            if (flags & FlagStraightAvoidPlanar) {
                // Flat edges are penalised per step, not per unit of length: a weight of 0.5 adds
                // 750 and one of 0.99 adds 9901. A border edge, with weight 2, falls in the
                // dearest case and adds 20001.
                if (w > 0.98)
                    p = 10000.0 * w + 1.0;
                else if (w > 0.9)
                    p = 1000.0 * w + 1.0;
                else
                    p = 500.0 * (w + 1.0);
            }
            if (turnKnown) {
                double turn;
                if (t > 0.8)
                    turn = 10000.0 * (t + 1.0);
                else if (t > 0.2)
                    turn = 5000.0 * (t + 1.0);
                else if (t > 0.03)
                    turn = 800.0 * t + 1.0;
                else
                    turn = 100.0 * t + 1.0;
                // The turn multiplies the flatness penalty: at weight 0.5, going straight on gives
                // 750 * 11 = 8250, a right angle 750 * 20010, about 15 million.
                p = p == 0.0 ? turn + 10.0 : p * (turn + 10.0);
            }
            result = cost + f * d + p;
        } else {
            // The flatness factor a and the turn factor b both default to 10, so a step without
            // flags or a known turn still has a price. With the planar flag, a weight of 0.5 gives
            // 1.5 and 0.999 gives 100.9, or 100900 under the strong flat penalty.
            double a = 10.0;
            if (flags & FlagStraightAvoidPlanar) {
                if (w > 0.995)
                    a = (100.0 * w + 1.0) * s1;
                else if (w > 0.98)
                    a = (50.0 * w + 1.0) * s1;
                else if (w > 0.9)
                    a = (25.0 * w + 1.0) * s1;
                else
                    a = w + 1.0;
            }
            double b = 10.0;
            if (turnKnown) {
                // Without flags, going straight on gives 4 and a right angle 170; the planar flag
                // raises the latter to 160010.
                if (t > 0.8)
                    b = (t + 1.0) * 80.0 * s2 + 10.0;
                else if (t > 0.2)
                    b = (t + 1.0) * 30.0 * s2 + 10.0;
                else if (t > 0.01)
                    b = (t + 1.0) * 15.0 * s2 + 10.0;
                else
                    b = (t + 1.0) * 4.0;
            }
            const double m = (pathMode == SignedCurvature && signsDiffer) ? 1000.0 : 1.0;
            // A zero curvature at x gives no relative change to measure:
            // equal when n is flat too, else plainly different.
            double r;
            if (rx.k0 != 0.0f)
                r = std::fabs((static_cast<double>(rx.k0) - rn.k0) / rx.k0);
            else
                r = rn.k0 == 0.0f ? 0.0 : 1.0;
            // Where the curvature changes by less than half a percent and the line hardly bends,
            // distance counts for a fifth. With a = 10, b = 4, d = 2 and m = 1 the step costs 40 +
            // 16 instead of 40 + 80.
            if (r * 100.0 < 0.5 && turnKnown && t < 0.1)
                result = cost + a * b + m * d * a * b / 5.0;
            else
                result = cost + a * b + m * d * a * b;
        }
    }
    // Written as a negated comparison so that a NaN is caught as well as a cost that is too large.
    if (!(result < MaxCost))
        result = MaxCost;
    return static_cast<float>(result);
}

// Labels vertices outwards from s with their cost and predecessor. Returns 0 when e was reached, 1
// when the open list ran out, 2 on an escape and 3 on another exception. Without a target, 1 is
// the normal ending and the labels themselves are the result.
long VtnDetectLine::Search(GVertex1* s, GVertex1* e, long pathMode, Thermometer* progress, long flags)
{
    try {
        Record& rs = *RecordOf(s);
        EndMarks marks(&rs, e ? RecordOf(e) : nullptr);
        const float l = SearchScale(s, e);
        ThermProgress therm(progress, VtnString(""), static_cast<unsigned int>(m_Records.size()));

        // The record is listed before it is labelled: if the list cannot grow, no label is left
        // that a reset would miss. The same order is kept for the neighbours below.
        m_Reached.push_back(static_cast<uint32_t>(&rs - m_Records.data()));
        rs.cost = 0.0f;
        rs.reached = 1;
        // The open list: taking the first entry advances its start, any other
        // is replaced by the last entry; ties go to the first in list order.
        // Towards a target the entry of least cost is taken, found through a
        // heap keyed by cost and place in the list, which makes the same
        // choice as a scan of the list.
        if (m_OpenPlace.size() != m_Records.size()) {
            // The tables are filled only when the number of records differs; between searches the
            // open list's destructor keeps the heap positions at kNotOpen.
            m_OpenPlace.assign(m_Records.size(), 0);
            m_OpenHeap.assign(m_Records.size(), kNotOpen);
        }
        OpenList open(m_Records.data(), m_OpenPlace.data(), m_OpenHeap.data());
        open.Push(s);
        for (;;) {
            if (open.Empty())
                return 1;
            GVertex1* x = e ? open.TakeLeast() : open.TakeFirst();
            // In dihedral mode the search ends only when the target is taken as the cheapest open
            // entry, so its predecessor can still improve after it is first reached. Curvature
            // mode ends further down, as soon as the target is touched.
            if (e && m_CurvatureMode == 0 && x == e)
                return 0;
            therm.Progress(1, 2);

            const Record& rx = *RecordOf(x);
            GVertex1* const* ring = Ring(rx);
            const float* weights = Weights(rx);
            for (unsigned long k = 0; k < rx.ringCount; ++k) {
                GVertex1* n = ring[k];
                Record& rn = *RecordOf(n);
                // Banded and validated vertices are walls that keep a new path off existing lines.
                // The two ends pass because their marks are cleared for the duration of the
                // search.
                if (!rn.candidate || rn.band || rn.validated)
                    continue;
                const float c = StepCost(x, n, weights[k], s, l, pathMode, flags);
                if (!rn.reached) {
                    m_Reached.push_back(static_cast<uint32_t>(&rn - m_Records.data()));
                    rn.reached = 1;
                    rn.cost = c;
                    rn.predecessor = x;
                    open.Push(n);
                } else if (c < rn.cost) {
                    rn.cost = c;
                    rn.predecessor = x;
                    // Must follow the change of cost, which the heap reads from the record.
                    open.Lowered(n);
                }
                if (m_CurvatureMode == 1 && n == e)
                    return 0;
            }
        }
    } catch (E_Escape&) {
        return 2;
    } catch (...) {
        return 3;
    }
}

// Floods outwards from path vertex p over candidates without a band whose curvature has the same
// sign as p's and more than half its size. A vertex is queued only after it is marked, so with a
// nonzero band the flood ends.
void VtnDetectLine::SpreadBand(GVertex1* p, GVertex1* s, GVertex1* e, long band)
{
    const Record& rp = *RecordOf(p);
    const double toS = GPointDouble::Distance(*p, *s);
    const double toE = GPointDouble::Distance(*p, *e);
    // The band spans at most two mean edge lengths and narrows towards the ends of the path. With
    // a tolerance of 0.5 the cap is 4, but a vertex 3 away from s reaches only 1.5, and at s
    // itself nothing is added.
    const double reach = std::min({0.5 * toS, 0.5 * toE, 8.0 * m_Tolerance});
    const double kp = rp.k2;
    std::deque<GVertex1*> queue{p};
    while (!queue.empty()) {
        GVertex1* q = queue.front();
        queue.pop_front();
        const Record& rq = *RecordOf(q);
        GVertex1* const* ring = Ring(rq);
        for (unsigned long k = 0; k < rq.ringCount; ++k) {
            GVertex1* y = ring[k];
            Record& ry = *RecordOf(y);
            if (!ry.candidate || ry.band)
                continue;
            if (!(GPointDouble::Distance(*p, *y) < reach))
                continue;
            const double ky = ry.k2;
            if (!(std::fabs(ky) > 0.5 * std::fabs(kp)) || !(kp * ky > 0.0))
                continue;
            ry.band = band;
            queue.push_back(y);
        }
    }
}

// Turns the predecessor links of the last search into points in line, ordered from s to e, and
// marks the band. A negative band marks nothing, 0 draws a new number and hands it back, and a
// positive one is reused. Returns 1, with no band marked, if the line hits the length limit.
long VtnDetectLine::BuildPath(GVertex1* s, GVertex1* e, long& band, GMultiLine* line)
{
    const unsigned long limit = static_cast<unsigned long>(m_Records.size()) / 3;
    if (line) {
        auto insert = [&](GVertex1* v) {
            // The copied index ties the point to its mesh vertex, which InsertInPath later needs.
            // It is set only if a point really went in; otherwise the previous first point would
            // be renumbered.
            if (line->InsertFirst(*v, 0.0f))
                line->GetElm(0)->m_Index = v->m_Index;
        };
        GVertex1* v = e;
        while (v != s) {
            // The limit also ends a walk along broken predecessor links.
            if (line->GetNumber() >= limit)
                return 1;
            insert(v);
            v = RecordOf(v)->predecessor;
            if (!v)
                break;
        }
        if (line->GetNumber() >= limit)
            return 1;
        insert(s);
    }
    if (band < 0)
        return 0;
    if (band == 0)
        band = ++m_BandCounter;
    GVertex1* p = e;
    for (unsigned long steps = 0; p && steps <= m_Records.size(); ++steps) {
        Record& rp = *RecordOf(p);
        // An end shared with a neighbouring path keeps that path's band, because the search has
        // already restored it.
        if (rp.band == 0)
            rp.band = band;
        SpreadBand(p, s, e, band);
        if (p == s)
            break;
        p = rp.predecessor;
    }
    return 0;
}

// Moves or extends one end of the path so that it meets a validated line. Returns 0 if the path
// changed, 1 if the end already lies there, 2 if no line is close enough or the limit is exceeded,
// 3 for fewer than two points and -1 on an exception.
long VtnDetectLine::DrawEndOnValidated(GMultiLine& path, int end, float snap)
{
    try {
        const unsigned long n = path.GetNumber();
        if (n < 2)
            return 3;
        GVertex* endPoint = end == 0 ? path.GetElm(0) : path.GetElm(n - 1);
        const GVertex* neighbour = end == 0 ? path.GetElm(1) : path.GetElm(n - 2);
        // A negative snap selects the default of five mean edge lengths.
        const double limit = snap < 0.0f ? 20.0 * m_Tolerance : snap;
        const GVertex* q = nullptr;
        for (unsigned long g = 0; g < m_ValidatedLines.m_Count && !q; ++g) {
            const TableSimpleOf<GMultiLine>& group = *m_ValidatedLines.GetAt(g);
            for (unsigned long i = 0; i < group.m_Count && !q; ++i) {
                double dist = 0.0;
                const long k = group.GetAt(i)->GetClosestPoint(*endPoint, nullptr, 0.0, &dist);
                if (k >= 0 && dist < m_Tolerance * m_Tolerance)
                    q = group.GetAt(i)->GetElm(static_cast<unsigned long>(k));
            }
        }
        if (!q)
            return 2;
        if (q->x == endPoint->x && q->y == endPoint->y && q->z == endPoint->z)
            return 1;
        const double d1 = GPointDouble::Distance(*neighbour, *endPoint);
        const double d2 = GPointDouble::Distance(*neighbour, *q);
        if (d1 > limit || d2 > limit)
            return 2;
        // If the line's point is nearer to the neighbour than the end is, the end moves back onto
        // it; otherwise that point is added beyond the end. With the neighbour at 0 and the end at
        // 2, a point at 1.9 moves the end and one at 2.1 extends the path.
        if (d2 < d1) {
            endPoint->x = q->x;
            endPoint->y = q->y;
            endPoint->z = q->z;
            return 0;
        }
        GVertex copy(*q);
        // The new end carries the node's index, not that of the validated point, since paths are
        // matched to nodes by the index of their end points.
        copy.m_Index = endPoint->m_Index;
        const uint32_t index = endPoint->m_Index;
        if (end == 0) {
            path.InsertFirst(copy, -1.0f);
            path.GetElm(0)->m_Index = index;
        } else {
            path.InsertLast(copy, -1.0f);
            path.GetElm(path.GetNumber() - 1)->m_Index = index;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

// Finding nothing to draw onto is no failure; only an exception at either end is reported. The
// second call counts the points afresh and so allows for one added at the first end.
long VtnDetectLine::DrawBothEnds(GMultiLine& path, float snap)
{
    const long first = DrawEndOnValidated(path, 0, snap);
    const long last = DrawEndOnValidated(path, 1, snap);
    return first == -1 || last == -1 ? -1 : 0;
}

long VtnDetectLine::AddNewNode(GVertex1* v, long position, long pathMode, GMultiLine*& out, Thermometer* progress,
                               long flags, float snap)
{
    try {
        if (!v || !RecordOf(v))
            return 2;
        if (NodeIndex(v) >= 0)
            return 3;
        if (m_Nodes.m_Count == 0) {
            StoreNode(v, 0);
            return 1;
        }
        const long count = static_cast<long>(m_Nodes.m_Count);
        // With three nodes, 0 prepends, 1 and 2 insert, and 3 or more appends. Only prepending and
        // appending set out.
        if (position == 0 || position >= count)
            return AddAtEnd(v, position == 0, pathMode, out, progress, flags, snap);
        if (position == -1 || position > 0)
            return InsertInPath(v, position, pathMode, progress, flags);
        return 100;
    } catch (...) {
        return 101;
    }
}

long VtnDetectLine::AddAtEnd(GVertex1* v, bool prepend, long pathMode, GMultiLine*& out, Thermometer* progress,
                             long flags, float snap)
{
    // Each step sets the stage before it starts, so that the catch below can report where an
    // exception came from.
    long stage = 102;
    try {
        if (StartNewDetection(0) != 0)
            return 102;
        // The search always runs in node order, so a prepended path starts at the new vertex and
        // ends at the old first node.
        GVertex1* s = prepend ? v : m_Nodes.GetAt(m_Nodes.m_Count - 1);
        GVertex1* e = prepend ? m_Nodes.GetAt(0) : v;
        stage = 103;
        ComputeTypeOfDetection(s);
        const long found = Search(s, e, pathMode, progress, flags);
        if (found == 1)
            return 6;
        if (found == 2)
            return 7;
        if (found != 0)
            return 104;
        stage = 105;
        StoreNode(v, prepend ? 0 : m_Nodes.m_Count);
        stage = 106;
        auto* line = new GMultiLine;
        long band = 0;
        // A path cut at the length limit keeps the points built so far.
        BuildPath(s, e, band, line);
        stage = 107;
        if (DrawBothEnds(*line, snap) == -1) {
            // The line has not been stored yet, so it is still this method's to free.
            delete line;
            return 5;
        }
        StorePath(line, pathMode, band, prepend ? 0 : m_Paths.m_Count);
        out = line;
        return 0;
    } catch (...) {
        return stage;
    }
}

// Splits a path at v: the existing polyline object is refilled with the half up to v, and a new
// object holds the rest. The path is found by v's band when position is -1, otherwise by the two
// nodes it joins.
long VtnDetectLine::InsertInPath(GVertex1* v, long position, long pathMode, Thermometer* progress, long flags)
{
    long stage = 108;
    try {
        long band = 0;
        long index = -1;
        if (position == -1) {
            band = RecordOf(v)->band;
            if (band == 0)
                return 8;
            for (unsigned long i = 0; i < m_PathBands.m_Count && index < 0; ++i)
                if (m_PathBands.GetAt(i) && *m_PathBands.GetAt(i) == band && m_Paths.GetAt(i))
                    index = static_cast<long>(i);
        } else {
            const uint32_t a = m_Nodes.GetAt(static_cast<unsigned long>(position - 1))->m_Index;
            const uint32_t b = m_Nodes.GetAt(static_cast<unsigned long>(position))->m_Index;
            for (unsigned long i = 0; i < m_Paths.m_Count && index < 0; ++i) {
                const GMultiLine* p = m_Paths.GetAt(i);
                if (p && p->GetNumber() >= 2 && p->GetElm(0)->m_Index == a &&
                    p->GetElm(p->GetNumber() - 1)->m_Index == b)
                    index = static_cast<long>(i);
            }
            // The band is read from the second point, because the first is a node that may carry
            // the band of the path before it.
            if (index >= 0)
                band = RecordOf(MeshVertexUnder(m_Paths.GetAt(static_cast<unsigned long>(index))->GetElm(1)))->band;
        }
        if (index < 0)
            return 19;
        GMultiLine* path = m_Paths.GetAt(static_cast<unsigned long>(index));
        if (path->GetNumber() == 0)
            return 19;
        // The ends must be looked up before the path is cleared, since its points are the only
        // link to them here.
        GVertex1* s = MeshVertexUnder(path->GetElm(0));
        GVertex1* e = MeshVertexUnder(path->GetElm(path->GetNumber() - 1));

        stage = 109;
        ComputeTypeOfDetection(v);
        path->Clear();
        // Without this the old band would block the searches from the very strip the path ran
        // along.
        ClearBand(band);
        if (StartNewDetection(0) != 0)
            return 102;
        const long first = Search(s, v, pathMode, progress, flags);
        if (first == 3)
            return 104;
        if (first == 0) {
            // The first half keeps the old band number and is marked before the second search,
            // which therefore cannot run back along it.
            BuildPath(s, v, band, path);
            *m_PathModes.GetAt(static_cast<unsigned long>(index)) = pathMode;
            *m_PathBands.GetAt(static_cast<unsigned long>(index)) = band;
        }
        stage = 110;
        if (StartNewDetection(0) != 0)
            return 102;
        const long second = Search(v, e, pathMode, progress, flags);
        if (second == 3)
            return 104;
        if (second == 0) {
            auto* line = new GMultiLine;
            long newBand = 0;
            // Stored right after the first half, so that path i still joins node i to node i + 1
            // once v is in the node table.
            if (BuildPath(v, e, newBand, line) != 0)
                delete line;  // an insertion drops a second path cut at the limit
            else
                StorePath(line, pathMode, newBand, static_cast<unsigned long>(index) + 1);
        }
        stage = 111;
        const long at = NodeIndex(s);
        StoreNode(v, at >= 0 ? static_cast<unsigned long>(at) + 1 : m_Nodes.m_Count);
        return 0;
    } catch (...) {
        return stage;
    }
}

// Rebuilds the paths on either side of node k as if the node lay at the given vertex, without
// touching the node table. Returns nonzero only for a search failure; a path that cannot be found,
// or a cancelled search, is reported through found.
long VtnDetectLine::RemakeAround(unsigned long k, GVertex1* at, Thermometer* progress, float snap, bool& found)
{
    const bool hasBefore = k > 0 && k - 1 < m_Paths.m_Count && m_Paths.GetAt(k - 1);
    const bool hasAfter = k < m_Paths.m_Count && m_Paths.GetAt(k);
    auto empty = [&](unsigned long i) {
        m_Paths.GetAt(i)->Clear();
        if (m_PathBands.GetAt(i))
            ClearBand(*m_PathBands.GetAt(i));
    };
    // Both paths are emptied before either is searched, so that the old band of one cannot block
    // the other.
    if (hasBefore)
        empty(k - 1);
    if (hasAfter)
        empty(k);
    // A node with no path on either side counts as found, as nothing needs remaking.
    found = true;
    auto remake = [&](unsigned long i, GVertex1* s, GVertex1* e) -> long {
        if (StartNewDetection(0) != 0)
            return 3;
        const long mode = m_PathModes.GetAt(i) ? *m_PathModes.GetAt(i) : static_cast<long>(SignedCurvature);
        const long r = Search(s, e, mode, progress, 0);
        if (r != 0)
            return r;
        long band = m_PathBands.GetAt(i) ? *m_PathBands.GetAt(i) : 0;
        BuildPath(s, e, band, m_Paths.GetAt(i));
        if (m_PathBands.GetAt(i))
            *m_PathBands.GetAt(i) = band;
        DrawBothEnds(*m_Paths.GetAt(i), snap);
        return 0;
    };
    if (hasBefore) {
        const long r = remake(k - 1, m_Nodes.GetAt(k - 1), at);
        if (r == 3)
            return 106;
        found = r == 0;
    }
    if (hasAfter && found) {
        const long r = remake(k, at, m_Nodes.GetAt(k + 1));
        if (r == 3)
            return 108;
        found = r == 0;
    }
    // If one side fails, both are left empty with their bands cleared, so the caller can try again
    // with another vertex.
    if (!found) {
        if (hasBefore)
            empty(k - 1);
        if (hasAfter)
            empty(k);
    }
    return 0;
}

long VtnDetectLine::MoveNode(GVertex1* from, GVertex1* to, Thermometer* progress, long, float snap)
{
    long stage = 100;
    try {
        if (m_Nodes.m_Count < 2)
            return 1;
        const long k = NodeIndex(from);
        if (k < 0)
            return 2;
        if (!to || !RecordOf(to))
            return 3;
        if (NodeIndex(to) >= 0)
            return 4;
        stage = 101;
        // The weighting chosen at the new vertex also serves the attempt to return to the old one.
        ComputeTypeOfDetection(to);
        bool found = false;
        const long r = RemakeAround(static_cast<unsigned long>(k), to, progress, snap, found);
        if (r != 0)
            return r;
        if (!found) {
            // Back to the old position, once: whatever that gives, the
            // operation ends here.
            stage = 107;
            bool again = false;
            const long back = RemakeAround(static_cast<unsigned long>(k), from, progress, snap, again);
            return back != 0 ? back : 5;
        }
        // The node table changes only after both paths exist, so a move that fails leaves the node
        // where it was.
        m_Nodes[static_cast<unsigned long>(k)] = to;
        return 0;
    } catch (...) {
        return stage;
    }
}

// Searches from the last node back to the first. The result lives in the detector's own closing
// line: out only borrows it, must not be deleted by the caller, and sees it replaced by the next
// call.
long VtnDetectLine::MakeClosedLine(long pathMode, GMultiLine*& out, Thermometer* progress, long flags, float snap)
{
    long stage = 10;
    try {
        if (out)
            out->Clear();
        if (m_Nodes.m_Count == 0)
            return 1;
        GVertex1* first = m_Nodes.GetAt(0);
        GVertex1* last = m_Nodes.GetAt(m_Nodes.m_Count - 1);
        if (!first || !last)
            return 3;
        const long r = Search(last, first, pathMode, progress, flags);
        if (r == 1)
            return 4;
        if (r == 2)
            return 2;
        if (r != 0)
            return 11;
        stage = 12;
        m_ClosingLine.Clear();
        // A negative band leaves the closing line unmarked, so it does not block later searches.
        long band = -1;
        // Unlike an appended path, a closing line cut at the length limit is refused, since it
        // would not reach both ends.
        if (BuildPath(last, first, band, &m_ClosingLine) != 0)
            return 12;
        if (DrawBothEnds(m_ClosingLine, snap) == -1)
            return 12;
        out = &m_ClosingLine;
        return 0;
    } catch (...) {
        return stage;
    }
}
