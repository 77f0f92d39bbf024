// One growth step of the surface over the Delaunay cells: candidates around
// a centre point, the best fan of them, and the fan's triangles joined to
// the surface map.
#include "core/meshing/GVoroGrowth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "core/meshing/GContHole.h"
#include "core/meshing/GContNode.h"
#include "core/meshing/GContTri.h"
#include "core/meshing/GContour.h"
#include "core/meshing/GVoroCell.h"
#include "core/meshing/GVoroPoint.h"
#include "core/meshing/GVoroTriSet.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {
constexpr float Queued = 1e38f;
// The score of a candidate not scored yet (a score is never NaN).
constexpr float UnscoredCandidate = std::numeric_limits<float>::quiet_NaN();
// Bound of the fan search of one step: the search branches at every point
// with several candidates, and a dense neighbourhood must not make one step
// cost more than a few thousand fans.
constexpr long FanSearchBudget = 2000;

GVoroPoint* FarOf(const GVoroCandidate& c)
{
    return c.far;
}
GVoroPoint* NextOf(const GVoroCandidate& c)
{
    return c.next;
}
bool HasTriangle(const GVoroCandidate& c)
{
    return (c.cell->m_Flags[c.face] & GVoroCell::FlagHasTriangle) != 0;
}
void FlagMirror(GVoroCell* c, long f, unsigned char flag)
{
    if (GVoroCell* nb = c->m_Neighbour[f])
        nb->m_Flags[c->m_NbFace[f]] |= flag;
}

// The points of face f turned to start at the point first in the growth's
// order (its index), the face's sense kept. A triangle's normal and circle
// are worked out from this turn only, so that they come out the same bits
// whichever turn of its points its cell holds, and its mirror face gives
// the exact opposite normal: the surface depends on the cells, not on how
// each cell happens to list its points.
struct TurnedFace {
    GVoroPoint* p[3];
    long first;  // the face position of p[0]
};
inline TurnedFace TurnFace(const GVoroCell* c, long f)
{
    GVoroPoint* q[3] = {const_cast<GVoroPoint*>(c->FacePoint(f, 0)), const_cast<GVoroPoint*>(c->FacePoint(f, 1)),
                        const_cast<GVoroPoint*>(c->FacePoint(f, 2))};
    const long s = q[0]->m_Index < q[1]->m_Index ? (q[0]->m_Index < q[2]->m_Index ? 0 : 2)
                                                 : (q[1]->m_Index < q[2]->m_Index ? 1 : 2);
    static constexpr unsigned char Turn[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    return {{q[Turn[s][0]], q[Turn[s][1]], q[Turn[s][2]]}, s};
}
inline GVector3 TurnedNormal(const TurnedFace& t)
{
    return (*t.p[1] - *t.p[0]) ^ (*t.p[2] - *t.p[0]);
}
inline GVector3 CanonicalNormal(const GVoroCell* c, long f)
{
    return TurnedNormal(TurnFace(c, f));
}
// The identity order of two candidates of one centre: a face seen from the
// centre is known by its far and next points.
inline bool CandidateIdLess(const GVoroCandidate& a, const GVoroCandidate& b)
{
    if (a.far != b.far)
        return a.far->m_Index < b.far->m_Index;
    return a.next->m_Index < b.next->m_Index;
}
}  // namespace

struct GVoroGrowth::StepState {
    GVoroPoint* centre = nullptr;
    GVector3 normal;
    // Whether normal is the centre's smoothed by its cone, to be kept on the
    // centre when the step builds.
    bool smoothed = false;
    bool closing = false;
    RawWorkArray<GVoroCandidate> candidates;
    // The far and next points of the candidates, each once, in the order
    // met; a point is in it when its record carries this step's stamp.
    std::vector<GVoroPoint*> touched;
    uint32_t stamp = 0;
    GContour* sideRing[2] = {nullptr, nullptr};
    GVoroCandidate side[2] = {};
    bool hasSide[2] = {false, false};
    long budget = FanSearchBudget;
    GVoroPoint* j = nullptr;
    // The double null threshold, read once a step for the circles.
    double nullThreshold = Util1::NullThresholdGet();
    bool Touched(const GVoroPoint* p) const { return (p->m_Growth >> 2) == stamp; }
    // Inline: the collection calls it twice for every candidate.
    [[gnu::always_inline]] void Touch(GVoroPoint* p)
    {
        if ((p->m_Growth >> 2) != stamp) {
            p->m_Growth = (stamp << 2) | (p->m_Growth & 3u);
            touched.push_back(p);
            // The fan search reads its record.
            __builtin_prefetch(p->m_WorkPtr);
        }
    }
    double Angle(const GVoroPoint* p) const
    {
        if (p == j)
            return 0.0;
        return PseudoAngle3D(normal, *j - *centre, *p - *centre);
    }
};

bool GVoroGrowth::Stands(const GVoroGrowHeap::Entry& e)
{
    const GVoroFront* f = Front(e.point);
    return f->inSet && GVoroGrowHeap::ScoreWord(GVoroGrowHeap::Key(f->score, 0)) == GVoroGrowHeap::ScoreWord(e.key);
}

void GVoroGrowth::Enter(GVoroPoint* p)
{
    GVoroFront* f = Front(p);
    f->inSet = true;
    ++m_Live;
    m_Heap.Push(GVoroGrowHeap::Key(f->score, f->order), p);
}

void GVoroGrowth::Remove(GVoroPoint* p)
{
    GVoroFront* f = Front(p);
    if (!f->inSet)
        return;
    f->inSet = false;
    --m_Live;
    if (m_Heap.Size() > 4 * m_Live + 1024)
        m_Heap.Filter([](const GVoroGrowHeap::Entry& e) { return Stands(e); });
}

GVoroPoint* GVoroGrowth::First()
{
    while (!m_Heap.Empty()) {
        if (Stands(m_Heap.Top()))
            return m_Heap.Top().point;
        m_Heap.Pop();
    }
    return nullptr;
}

void GVoroGrowth::SetScore(GVoroPoint* p, float score)
{
    GVoroFront* f = Front(p);
    const bool in = f->inSet;
    Remove(p);
    f->score = score;
    if (in)
        Enter(p);
}

void GVoroGrowth::Queue(GVoroPoint* p)
{
    GVoroFront* f = Front(p);
    if (!f)
        return;
    // Queued already: its entry stands as it would be made again.
    if (f->inSet && f->score == Queued)
        return;
    Remove(p);
    f->score = Queued;
    Enter(p);
}

void GVoroGrowth::Leave(GVoroPoint* p)
{
    GVoroFront* f = Front(p);
    if (!f)
        return;
    Remove(p);
    f->score = 0;
}

uint64_t GVoroGrowth::EdgeSet::Key(const GVoroPoint* a, const GVoroPoint* b)
{
    return ((static_cast<uint64_t>(a->m_Index) << 32) | b->m_Index) + 1;
}

// The slot holding key, or the empty slot that ends its probe sequence.
std::size_t GVoroGrowth::EdgeSet::Find(uint64_t key) const
{
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t h = Home(key);; ++h) {
        const uint64_t s = m_Slots[h & mask];
        if (s == key || s == Empty)
            return h & mask;
    }
}

void GVoroGrowth::EdgeSet::Ahead(const GVoroPoint* a, const GVoroPoint* b) const
{
    if (!m_Slots.empty())
        __builtin_prefetch(&m_Slots[Home(Key(a, b)) & (m_Slots.size() - 1)], 1);
}

void GVoroGrowth::EdgeSet::Reserve(std::size_t count)
{
    if (2 * count > m_Slots.size())
        Rebuild(2 * count);
}

bool GVoroGrowth::EdgeSet::Contains(const GVoroPoint* a, const GVoroPoint* b) const
{
    if (m_Slots.empty())
        return false;
    const uint64_t key = Key(a, b);
    return m_Slots[Find(key)] == key;
}

void GVoroGrowth::EdgeSet::Insert(const GVoroPoint* a, const GVoroPoint* b)
{
    if (2 * (m_Used + 1) > m_Slots.size())
        Rebuild(4 * (m_Used + 1));
    const uint64_t key = Key(a, b);
    uint64_t& s = m_Slots[Find(key)];
    if (s == Empty) {
        s = key;
        ++m_Used;
    }
}

void GVoroGrowth::EdgeSet::Erase(const GVoroPoint* a, const GVoroPoint* b)
{
    if (m_Slots.empty())
        return;
    const uint64_t key = Key(a, b);
    uint64_t& s = m_Slots[Find(key)];
    if (s == key)
        s = Tombstone;
}

// A table of at least size slots (a power of two) holding the live pairs.
void GVoroGrowth::EdgeSet::Rebuild(std::size_t size)
{
    std::size_t n = 1024;
    while (n < size)
        n *= 2;
    WorkArray<uint64_t> old(n, Empty);
    old.swap(m_Slots);
    m_Used = 0;
    for (uint64_t key : old) {
        if (key == Empty || key == Tombstone)
            continue;
        m_Slots[Find(key)] = key;
        ++m_Used;
    }
}

void GVoroGrowth::FreeRecord(GVoroFront* f)
{
    delete f->cone;
    f->cone = nullptr;
    delete f->savedFan;
    f->savedFan = nullptr;
}

GContNode* GVoroGrowth::Read(GVoroPoint* p, long& count)
{
    GVoroFront* f = Front(p);
    count = f ? f->borderCount : 0;
    return f ? f->ringNode : nullptr;
}

void GVoroGrowth::Update(GVoroPoint* p, GContNode* node, long delta)
{
    GVoroFront* f = Front(p);
    if (!f)
        return;
    f->ringNode = node;
    f->borderCount = static_cast<short>(f->borderCount + delta);
    MarkSurrounded(p);
}

void GVoroGrowth::MarkSurrounded(GVoroPoint* p)
{
    const GVoroFront* f = Front(p);
    const bool surrounded = f->ringNode && f->borderCount == 0;
    // Settled: one border node, and it is the ring node (border counts are
    // exact, so no other border node of the point exists).
    const bool settled = f->borderCount == 1 && f->ringNode && !f->ringNode->m_Ring->IsTriangle();
    p->m_Growth = (p->m_Growth & ~3u) | (surrounded ? 1u : 0u) | (settled ? 2u : 0u);
}

bool GVoroGrowth::RingNodeSettled(const GVoroPoint* p)
{
    return (p->m_Growth & 2u) != 0;
}

void GVoroGrowth::MarkInactive(GVoroPoint* p)
{
    if (GVoroFront* f = Front(p))
        f->active = false;
}

namespace {
// The cells around p from start, breadth first through the faces that hold
// p, appended to star; mark(cell) marks a cell and answers 1 when it was
// unmarked, 0 when marked already, -1 to give up (false returned, the star
// left part made).
template <class Mark>
bool WalkStar(GVoroPoint* p, GVoroCell* start, std::vector<GVoroCell*>& star, Mark mark)
{
    const std::size_t first = star.size();
    star.push_back(start);
    mark(start);
    for (std::size_t head = first; head < star.size(); ++head) {
        GVoroCell* c = star[head];
        const long k = c->IndexOf(p);
#pragma GCC unroll 4
        for (long face = 0; face < 4; ++face) {
            if (((face + 3) & 3) == k)
                continue;  // the face opposite p does not hold it
            GVoroCell* nb = c->m_Neighbour[face];
            if (!nb)
                continue;
            const int fresh = mark(nb);
            if (fresh < 0)
                return false;
            if (fresh)
                star.push_back(nb);
        }
    }
    return true;
}

// Stars larger than this are left to the growth (the membership test of
// the stars made ahead looks through the star made so far).
constexpr std::size_t StarAheadLimit = 256;
}  // namespace

void GVoroGrowth::CellsAround(GVoroPoint* p, GVoroCell* start, std::vector<GVoroCell*>& star)
{
    if (!start)
        return;
    const std::size_t first = star.size();
    WalkStar(p, start, star, [](GVoroCell* c) {
        if (c->m_Flags[0] & GVoroCell::FlagStar)
            return 0;
        c->m_Flags[0] |= GVoroCell::FlagStar;
        // Its points and neighbours are read when its turn comes.
        __builtin_prefetch(c->m_Point);
        return 1;
    });
    for (std::size_t i = first; i < star.size(); ++i)
        star[i]->m_Flags[0] &= static_cast<unsigned char>(~GVoroCell::FlagStar);
}

GVoroStar GVoroGrowth::StarStore::Keep(GVoroCell* const* cells, std::size_t count)
{
    if (count > m_Left) {
        const bool huge = m_Held >= SmallCells;
        const std::size_t size = std::max(huge ? BlockCells : m_Next, count);
        std::unique_ptr<GVoroCell*[], BlockFree> block(
            huge ? static_cast<GVoroCell**>(WorkBlockTake(size * sizeof(GVoroCell*), false))
                 : new (std::nothrow) GVoroCell*[size],
            BlockFree{huge});
        if (!block)
            return {nullptr, nullptr};
        if (!huge)
            m_Next = std::min(2 * m_Next, BlockCells);
        try {
            m_Blocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return {nullptr, nullptr};
        }
        m_Held += size;
        m_At = m_Blocks.back().get();
        m_Left = size;
    }
    GVoroCell** first = m_At;
    std::copy(cells, cells + count, first);
    m_At += count;
    m_Left -= count;
    return {first, first + count};
}

// The workers' side of the stars made ahead: each task takes the next few
// points until none is left or the growth has ended, and claims each star
// before making it (the growth may claim it first). The stars are kept in
// the task's own store, which lives as long as the growth.
class GVoroGrowth::StarsAhead {
public:
    explicit StarsAhead(const std::vector<GVoroPoint*>& points) : m_Points(points) {}
    StarsAhead(const StarsAhead&) = delete;
    StarsAhead& operator=(const StarsAhead&) = delete;
    ~StarsAhead() { Finish(); }

    void Start(unsigned workers)
    {
        for (unsigned i = 0; i < workers; ++i) {
            std::unique_ptr<Task> t(new (std::nothrow) Task(*this));
            if (!t)
                return;
            try {
                m_Tasks.push_back(std::move(t));
            } catch (const std::bad_alloc&) {
                return;
            }
            Task& task = *m_Tasks.back();
            task.submitted = task.Submit(0) == 0;
        }
    }
    void Finish()
    {
        m_Stop.store(true, std::memory_order_relaxed);
        VtnThreadPool* pool = VtnThreadPool::Global();
        for (auto& t : m_Tasks) {
            if (!t->submitted)
                continue;
            t->submitted = false;
            // A task no worker has started is taken back unrun.
            if (!(pool && pool->Withdraw(t.get())))
                t->Wait(-1, 0);
        }
    }

private:
    struct Task : VtnThreadFunc {
        explicit Task(StarsAhead& a) : VtnThreadFunc(0.0f, nullptr), ahead(a) {}
        void Run() override { ahead.Work(store); }
        StarsAhead& ahead;
        StarStore store;
        bool submitted = false;
    };
    void Work(StarStore& store);

    const std::vector<GVoroPoint*> m_Points;
    std::atomic<std::size_t> m_Next{0};
    std::atomic<bool> m_Stop{false};
    std::vector<std::unique_ptr<Task>> m_Tasks;
};

void GVoroGrowth::StarsAhead::Work(StarStore& store)
{
    std::vector<GVoroCell*> star;
    // The cells of the current star by address, open addressing; a slot
    // belongs to the current star when it carries its stamp. (The cells'
    // star flag belongs to the growth's thread.)
    constexpr std::size_t Slots = 2 * StarAheadLimit;
    struct Slot {
        const GVoroCell* cell;
        std::size_t stamp;
    };
    std::unique_ptr<Slot[]> seen(new (std::nothrow) Slot[Slots]());
    if (!seen)
        return;  // the growth makes them when it needs them
    try {
        star.reserve(StarAheadLimit);
    } catch (const std::bad_alloc&) {
        return;
    }
    constexpr std::size_t Batch = 64;
    while (!m_Stop.load(std::memory_order_relaxed)) {
        const std::size_t begin = m_Next.fetch_add(Batch, std::memory_order_relaxed);
        if (begin >= m_Points.size())
            return;
        const std::size_t end = std::min(m_Points.size(), begin + Batch);
        for (std::size_t i = begin; i < end; ++i) {
            GVoroPoint* p = m_Points[i];
            GVoroFront* f = Front(p);
            uint8_t free = GVoroStar::Free;
            if (p->IsShell() || !f->startCell ||
                !f->starState.compare_exchange_strong(free, GVoroStar::Claimed, std::memory_order_acquire))
                continue;
            const std::size_t stamp = i + 1;
            star.clear();
            // Stars too large for the table are left to the growth.
            const bool whole = WalkStar(p, f->startCell, star, [&](GVoroCell* c) {
                std::size_t h = (reinterpret_cast<std::uintptr_t>(c) >> 7) * 0x9E3779B97F4A7C15ull >> 40;
                for (;; ++h) {
                    Slot& s = seen[h & (Slots - 1)];
                    if (s.stamp != stamp) {
                        if (star.size() >= StarAheadLimit)
                            return -1;
                        s = {c, stamp};
                        return 1;
                    }
                    if (s.cell == c)
                        return 0;
                }
            });
            GVoroStar kept{nullptr, nullptr};
            if (whole)
                kept = store.Keep(star.data(), star.size());
            if (kept.first) {
                f->star = kept;
                f->starState.store(GVoroStar::Ready, std::memory_order_release);
            } else {
                f->starState.store(GVoroStar::Free, std::memory_order_release);
            }
        }
    }
}

GVoroGrowth::GVoroGrowth(GVoroTriSet& set, double sizeLimit2) : m_Set(set), m_SizeLimit2(sizeLimit2) {}

GVoroGrowth::~GVoroGrowth()
{
    FinishStarsAhead();
}

GVoroStar GVoroGrowth::StarOf(GVoroPoint* p)
{
    GVoroFront* f = Front(p);
    uint8_t state = f->starState.load(std::memory_order_acquire);
    if (state == GVoroStar::Ready)
        return f->star;
    m_StarBuf.clear();
    CellsAround(p, f->startCell, m_StarBuf);
    const GVoroStar made{m_StarBuf.data(), m_StarBuf.data() + m_StarBuf.size()};
    if (m_StarBuf.empty())
        return made;
    if (state == GVoroStar::Free &&
        f->starState.compare_exchange_strong(state, GVoroStar::Claimed, std::memory_order_acquire)) {
        f->star = m_Stars.Keep(m_StarBuf.data(), m_StarBuf.size());
        if (!f->star.first) {
            f->starState.store(GVoroStar::Free, std::memory_order_relaxed);
            throw E_NotEnoughMemory();
        }
        f->starState.store(GVoroStar::Ready, std::memory_order_relaxed);
        return f->star;
    }
    // A worker has made it meanwhile, or is making it now: this step uses
    // its own copy.
    return state == GVoroStar::Ready ? f->star : made;
}

void GVoroGrowth::StartStarsAhead(const std::vector<GVoroPoint*>& points)
{
    if (m_Ahead || !VtnThreadFunc::SubmitGain())
        return;
    // The cells do not change while the triangles are built, so a star made
    // now is the one the growth would make.
    try {
        m_Ahead.reset(new StarsAhead(points));
    } catch (const std::bad_alloc&) {
        return;  // the growth makes them when it needs them
    }
    // One worker fewer than the pool has: the growth's thread is busy too,
    // and the machine's cores are as many as the workers.
    m_Ahead->Start(std::max(1u, VtnThreadFunc::GetNbParallel() - 1));
}

void GVoroGrowth::FinishStarsAhead()
{
    if (m_Ahead)
        m_Ahead->Finish();
}

double GVoroGrowth::Score(const GVoroPoint* centre, const GVoroCandidate& c, double s, double nullThreshold)
{
    const double r = std::sqrt(CircumradiusSquare(*centre, *c.far, *c.next, nullThreshold));
    return r > 0 ? std::min(1e38, s / r * c.agreement) : 1e38;
}

namespace {
// In closing mode, the largest circumradius of a candidate, in mean
// circumradii of the centre's triangles.
constexpr double ClosingReach = 8.0;
}  // namespace

bool GVoroGrowth::CollectCandidates(GVoroPoint* centre, bool closing, double threshold, StepState& st)
{
    GVoroFront* F = Front(centre);
    const GVoroStar star = StarOf(centre);
    // The visited marks are read and set only on faces that hold the
    // centre, and the cell across such a face is in the star too: clearing
    // the star cells' own faces clears every mark this step looks at,
    // without touching the cells beyond the star.
    // The same pass asks for the cells' second lines (points, neighbours),
    // and a second one for their points' coordinates, so that the misses
    // of the whole star overlap instead of coming one by one in the loop
    // below.
    // (The loops over a cell's four faces or points are unrolled: they run
    // for every cell of the star at every step.)
    for (GVoroCell* c : star) {
#pragma GCC unroll 4
        for (long f = 0; f < 4; ++f)
            c->m_Flags[f] &= static_cast<unsigned char>(~GVoroCell::FlagVisited);
        __builtin_prefetch(c->m_Point);
    }
    for (GVoroCell* c : star)
#pragma GCC unroll 4
        for (const GVoroPoint* q : c->m_Point)
            __builtin_prefetch(q);
    st.centre = centre;
    st.closing = closing;
    GContNode* b = F->ringNode;
    if (b && !b->m_Ring->IsTriangle()) {
        if (b->m_Twin)
            st.sideRing[0] = b->m_Twin->m_Ring;
        if (b->m_Prev && b->m_Prev->m_Twin)
            st.sideRing[1] = b->m_Prev->m_Twin->m_Ring;
    }
    GVector3 n = centre->m_Normal;
    double s = 1e38;
    // The holes left for CloseRimHoles are where the centre's own normal
    // stands across the cap (the rim of a sharp edge, the end of a thin
    // part): it sees the cap's faces from either side by chance. The
    // normal of the triangles built around the centre orients them as the
    // triangles beside the border, from which the fan goes on.
    if (!closing || m_Rim) {
        GSolidAngle cone = F->cone ? GSolidAngle(*F->cone) : GSolidAngle(-0.996f);
        if (cone.GetCount() > 0 && n * cone.GetNormal() < 0)
            n = -n;
        cone.Insert(n);
        const GVector3 mean = cone.GetNormal();
        // The smoothed normal is kept only when the step builds: a step
        // that builds nothing must leave the centre as it found it, or the
        // next step on it sees other candidates (the cone's axis with the
        // normal put in need not be a fixed point: on a noisy scan it
        // swings between two normals) and a saved fan never passes its
        // test.
        if (mean.SquareNorm() > 0) {
            n = mean;
            st.smoothed = !closing;
        }
    }
    if (!closing) {
        double sum = 0, weight = 0;
        // The centre and the points of the two side triangles, each once.
        GVoroPoint* seen[7] = {centre};
        std::size_t seenCount = 1;
        for (GContour* r : st.sideRing) {
            if (!r || !r->IsTriangle())
                continue;
            for (GContNode& node : static_cast<GContTri*>(r)->m_Nodes)
                if (std::find(seen, seen + seenCount, node.m_Point) == seen + seenCount)
                    seen[seenCount++] = node.m_Point;
        }
        for (std::size_t i = 0; i < seenCount; ++i) {
            GVoroPoint* q = seen[i];
            const GVoroFront* fq = Front(q);
            sum += static_cast<double>(fq->meanRadius) * fq->triCount;
            weight += fq->triCount;
        }
        if (weight > 0)
            s = sum / weight;
    }
    st.normal = n;
    const double nn = n.Norm();
    // Room for every face of the star that holds the centre (three a cell,
    // each taken once at most), written in place: the loop below then
    // stores its candidates without a size check or a call.
    const std::size_t had = st.candidates.size();
    st.candidates.resize(had + 3 * static_cast<std::size_t>(star.end() - star.begin()));
    GVoroCandidate* const room = st.candidates.data();
    GVoroCandidate* out = room + had;
    // The face f0 of c0 seen from the side of the normal (its mirror when
    // c0's face looks away), with the centre's place, far and next points
    // and agreement; false when the face seen so is excluded.
    auto orient = [&](GVoroCell* c0, long f0, GVoroCell* nb, long g,
                      GVoroCandidate& cand) __attribute__((always_inline)) {
        cand = GVoroCandidate{c0, f0, 0, nullptr, nullptr, 0.0f, 0.0f};
        const TurnedFace turned = TurnFace(c0, f0);
        GVector3 fn = TurnedNormal(turned);
        const double side = fn * n;
        // A face square to the normal (every face, when the normal is
        // zero) is seen in the sense in which its turned points' second
        // comes before its third, when its mirror may be taken: the
        // same sense whichever of the two faces is met first.
        const bool flip = side < 0 || (side == 0 && nb && !(nb->m_Flags[g] & GVoroCell::FlagExcluded) &&
                                       turned.p[1]->m_Index < turned.p[2]->m_Index);
        if (flip) {
            if (!nb || (nb->m_Flags[g] & GVoroCell::FlagExcluded))
                return false;
            cand.cell = nb;
            cand.face = g;
            fn = -fn;
        }
        for (long q = 0; q < 3; ++q)
            if (cand.cell->FacePoint(cand.face, q) == centre)
                cand.pos = q;
        static constexpr long After[3][2] = {{1, 2}, {2, 0}, {0, 1}};
        cand.far = cand.cell->FacePoint(cand.face, After[cand.pos][0]);
        cand.next = cand.cell->FacePoint(cand.face, After[cand.pos][1]);
        const double fnn = std::sqrt(fn.SquareNorm());
        cand.agreement = nn > 0 && fnn > 0 ? static_cast<float>(std::fabs(fn * n) / (nn * fnn)) : 0.0f;
        return true;
    };
    // The tests of a face that can no longer be excluded or be a side:
    // score or reach, size; the face stored when it passes.
    auto finish = [&](GVoroCandidate& cand) __attribute__((always_inline)) {
        GVoroPoint* far = FarOf(cand);
        GVoroPoint* next = NextOf(cand);
        if (closing) {
            // No threshold in closing mode: the score is worked out
            // only for the few candidates the fan search reaches. But a
            // face far larger than the centre's triangles closes no
            // hole of the surface: it spans the space between two parts
            // (two separate objects were joined by a tube of such faces).
            const GVoroFront* fc = Front(centre);
            if (fc->triCount > 0) {
                const double reach = ClosingReach * static_cast<double>(fc->meanRadius);
                if (CircumradiusSquare(*centre, *far, *next, st.nullThreshold) > reach * reach)
                    return;
            }
            cand.score = UnscoredCandidate;
        } else {
            const double score = Score(centre, cand, s, st.nullThreshold);
            cand.score = static_cast<float>(score);
            if (score < threshold && nn > 0)
                return;
        }
        if (m_SizeLimit2 < 1e38 &&
            ((*next - *centre).SquareNorm() > m_SizeLimit2 || (*next - *far).SquareNorm() > m_SizeLimit2))
            return;
        *out++ = cand;
        st.Touch(far);
        st.Touch(next);
    };
    // A closing step on a border point without a saved fan builds nothing
    // unless the triangle beside the centre's border is met from the side
    // of the normal (most such steps on a scan end so). Its faces that hold
    // no triangle and no surrounded point can neither exclude anything nor
    // be that side: they wait, in order, and are looked at only when the
    // side is there, which leaves the step, its candidates and its marks
    // as they would be.
    const bool deferring = closing && F->ringNode && !F->savedFan;
    std::vector<Deferred>& deferred = m_DeferredBuf;
    deferred.clear();
    for (GVoroCell* c0 : star) {
        const long k = c0->IndexOf(centre);
#pragma GCC unroll 4
        for (long f0 = 0; f0 < 4; ++f0) {
            if (((f0 + 3) & 3) == k)
                continue;
            if (c0->m_Flags[f0] & (GVoroCell::FlagExcluded | GVoroCell::FlagVisited))
                continue;
            GVoroCell* nb = c0->m_Neighbour[f0];
            const long g = c0->m_NbFace[f0];
            if (nb && (nb->m_Flags[g] & GVoroCell::FlagVisited))
                continue;
            c0->m_Flags[f0] |= GVoroCell::FlagVisited;
            if (deferring && !((c0->m_Flags[f0] | (nb ? nb->m_Flags[g] : 0)) & GVoroCell::FlagHasTriangle) &&
                !Surrounded(c0->FacePoint(f0, 0)) && !Surrounded(c0->FacePoint(f0, 1)) &&
                !Surrounded(c0->FacePoint(f0, 2))) {
                deferred.push_back({GVoroCandidate{c0, f0, 0, nullptr, nullptr, 0.0f, 0.0f}, false});
                continue;
            }
            GVoroCandidate cand;
            if (!orient(c0, f0, nb, g, cand))
                continue;
            GVoroPoint* far = FarOf(cand);
            GVoroPoint* next = NextOf(cand);
            if (far->IsShell() || next->IsShell())
                continue;
            if (HasTriangle(cand)) {
                GContour* ring = FaceRing(cand.cell, cand.face);
                bool isSide = false;
                for (int side = 0; side < 2; ++side)
                    if (ring && ring == st.sideRing[side] && !st.hasSide[side]) {
                        st.side[side] = cand;
                        st.hasSide[side] = true;
                        isSide = true;
                        break;
                    }
                if (isSide || !closing)
                    continue;
            } else {
                if (Surrounded(far) || Surrounded(next) || Surrounded(centre)) {
                    cand.cell->m_Flags[cand.face] |= GVoroCell::FlagExcluded;
                    FlagMirror(c0, f0, GVoroCell::FlagVisited);
                    continue;
                }
            }
            if (deferring)
                deferred.push_back({cand, true});
            else
                finish(cand);
        }
    }
    if (deferring && st.hasSide[0]) {
        for (Deferred& d : deferred) {
            if (!d.oriented) {
                // Neither face of the pair holds a triangle and no point
                // of it is surrounded: only its sense and points are left.
                GVoroCell* c0 = d.cand.cell;
                const long f0 = d.cand.face;
                if (!orient(c0, f0, c0->m_Neighbour[f0], c0->m_NbFace[f0], d.cand))
                    continue;
                if (FarOf(d.cand)->IsShell() || NextOf(d.cand)->IsShell())
                    continue;
            }
            finish(d.cand);
        }
    }
    st.candidates.resize(static_cast<std::size_t>(out - room));
    return true;
}

double GVoroGrowth::BestFan(StepState& st, std::vector<GVoroCandidate>& fan, double prevAngle, double curAngle,
                            const GSolidAngle* cone, float& score)
{
    if (--st.budget < 0)
        return 0;
    const GVoroCandidate last = fan.back();
    GVoroPoint* P = st.centre;
    GVoroPoint* A = FarOf(last);
    GVoroPoint* B = NextOf(last);
    GVoroPoint* J = FarOf(fan.front());
    const GVector3 n = CanonicalNormal(last.cell, last.face);
    const bool lastHasTri = HasTriangle(last);
    GSolidAngle bCone(-0.996f);
    const GSolidAngle* step5 = cone;
    if (!lastHasTri) {
        GVoroFront* FB = Front(B);
        if (FB->ringNode) {
            if (FB->ringNode->m_Ring->IsTriangle() || !FB->active)
                return 0;
            GContour* centreRing = Front(P)->ringNode ? Front(P)->ringNode->m_Ring : nullptr;
            GContNode* start = FB->ringNode;
            GContNode* m = start;
            bool afterBorder = true;
            long borderMet = 0;
            bool centreRingMet = false;
            long guard = 0;
            do {
                GVoroPoint* nxt = m->m_Next->m_Point;
                GVoroPoint* prv = m->m_Prev->m_Point;
                if (m->m_Ring->IsTriangle()) {
                    if (!afterBorder && (nxt == P || nxt == A))
                        return 0;
                    afterBorder = false;
                } else {
                    ++borderMet;
                    if (m->m_Ring == centreRing)
                        centreRingMet = true;
                    if (nxt == A || prv == P)
                        return 0;
                    if (m->m_Ring->GetSize() < 4 && m->m_Ring != centreRing && (nxt == P || prv == A))
                        return 0;
                    afterBorder = true;
                }
                GContNode* p = m->m_Prev;
                if (!p || !p->m_Twin)
                    return 0;
                m = p->m_Twin;
            } while (m != start && ++guard < 100000);
            if (!centreRingMet && FB->borderCount > 1)
                return 0;
            if (borderMet != FB->borderCount) {
                FB->active = false;
                return 0;
            }
            if (FB->cone)
                bCone.Copy(*FB->cone);
            if (bCone.Insert(n) == 0)
                return 0;
            step5 = &bCone;
        }
        // Empty circumcircle.
        GPointDouble cc;
        double r2;
        Util1::Circle3Points3D(cc, r2, *P, *A, *B);
        r2 *= 0.99999999;
        for (GVoroPoint* q : st.touched) {
            if (q == A || q == B)
                continue;
            if ((*q - cc).SquareNorm() < r2) {
                const double a = st.Angle(q);
                if (a >= prevAngle || a == 0)
                    return 0;
            }
        }
        if (!step5 && Front(A)->cone)
            step5 = Front(A)->cone;
        if (step5 && step5->Check(n) == 0)
            return 0;
        score = std::min(score, std::isnan(last.score) ? static_cast<float>(Score(P, last, 1e38, st.nullThreshold))
                                                       : last.score);
    }
    const double reached = curAngle != 0 ? curAngle : st.Angle(B);
    if (B == J)
        return 4;
    if (!st.Touched(B))
        return lastHasTri ? 0 : reached;
    // The candidates whose far point is B, in the order they were found, on
    // the stack the deeper levels of the search push theirs onto.
    const std::size_t from = m_NextStack.size();
    for (std::size_t i = 0; i < st.candidates.size(); ++i)
        if (FarOf(st.candidates[i]) == B)
            m_NextStack.push_back(static_cast<int>(i));
    const std::size_t to = m_NextStack.size();
    struct Pop {
        std::vector<int>& stack;
        std::size_t size;
        ~Pop() { stack.resize(size); }
    } pop{m_NextStack, from};
    std::sort(m_NextStack.begin() + static_cast<std::ptrdiff_t>(from),
              m_NextStack.begin() + static_cast<std::ptrdiff_t>(to),
              [&](int a, int b) {
                  const GVoroCandidate& ca = st.candidates[static_cast<std::size_t>(a)];
                  const GVoroCandidate& cb = st.candidates[static_cast<std::size_t>(b)];
                  if (ca.agreement != cb.agreement)
                      return ca.agreement > cb.agreement;
                  return ca.next->m_Index < cb.next->m_Index;
              });
    // The cone handed down is made only when some candidate goes on: its
    // nodes are heap records, and most of the search's leaves extend
    // nothing.
    std::optional<GSolidAngle> fanCone;
    double best = 0;
    std::vector<GVoroCandidate> bestFan;
    float bestScore = score;
    for (std::size_t k = from; k < to; ++k) {
        const GVoroCandidate& V = st.candidates[static_cast<std::size_t>(m_NextStack[k])];
        GVoroPoint* vNext = NextOf(V);
        const double a = st.Angle(vNext);
        if (!(a > reached || vNext == J))
            continue;
        if (!fanCone) {
            if (cone)
                fanCone.emplace(*cone);
            else
                fanCone.emplace(-0.996f);
            fanCone->Insert(n);
        }
        fan.push_back(V);
        float s = score;
        const double value = BestFan(st, fan, reached, a, &*fanCone, s);
        if (value == 4) {
            score = s;
            return 4;
        }
        if (value > best) {
            best = value;
            bestFan = fan;
            bestScore = s;
        }
        fan.pop_back();
    }
    if (best > 0) {
        fan = bestFan;
        score = bestScore;
        return best;
    }
    return lastHasTri ? 0 : reached;
}

long GVoroGrowth::BuildFan(GVoroPoint* centre, StepState& st, const std::vector<GVoroCandidate>& fan)
{
    std::vector<GVoroCandidate>& made = m_MadeBuf;
    made.clear();
    // The edge set's slots of the whole fan asked for at once: each
    // lookup below would otherwise wait for its own.
    for (const GVoroCandidate& c : fan) {
        if (HasTriangle(c))
            continue;
        const TurnedFace turned = TurnFace(c.cell, c.face);
        for (int k = 0; k < 3; ++k)
            m_Edges.Ahead(turned.p[k], turned.p[(k + 1) % 3]);
    }
    for (const GVoroCandidate& c : fan) {
        if (HasTriangle(c))
            continue;
        const TurnedFace turned = TurnFace(c.cell, c.face);
        GVoroPoint* const* q = turned.p;
        bool repeats = false;
        for (int k = 0; k < 3; ++k)
            repeats = repeats || m_Edges.Contains(q[k], q[(k + 1) % 3]);
        if (repeats)
            break;
        GContTri* t = GContour::AddTriangle(q[0], q[1], q[2], (c.pos + 3 - turned.first) % 3, *this, m_Set);
        if (!t)
            break;
        for (int k = 0; k < 3; ++k)
            m_Edges.Insert(q[k], q[(k + 1) % 3]);
        SetFaceRing(c.cell, c.face, t);
        c.cell->m_Flags[c.face] |= GVoroCell::FlagHasTriangle;
        FlagMirror(c.cell, c.face, GVoroCell::FlagExcluded);
        made.push_back(c);
        ++m_Triangles;
        ++m_Events;
        // A pinched point handed back by the map: its fans go, and the fan
        // being built stops here (its earlier triangles may have gone too).
        if (!m_Set.m_Reprocess.empty() && Reprocess())
            break;
    }
    made.erase(std::remove_if(made.begin(), made.end(), [](const GVoroCandidate& c) { return !HasTriangle(c); }),
               made.end());
    for (const GVoroCandidate& c : made) {
        const TurnedFace turned = TurnFace(c.cell, c.face);
        GVoroPoint* const* pts = turned.p;
        const float r = static_cast<float>(std::sqrt(CircumradiusSquare(*pts[0], *pts[1], *pts[2], st.nullThreshold)));
        const GVector3 n = TurnedNormal(turned);
        for (GVoroPoint* q : {pts[0], pts[1], pts[2]}) {
            GVoroFront* f = Front(q);
            f->meanRadius = (f->meanRadius * f->triCount + r) / (f->triCount + 1);
            ++f->triCount;
            if (f->borderCount != 0 || !f->ringNode) {
                if (!f->cone)
                    f->cone = new GSolidAngle(-0.996f);
                f->cone->Insert(n);
                if (q != centre) {
                    delete f->savedFan;
                    f->savedFan = nullptr;
                    Queue(q);
                    // One of them is likely the next centre.
                    StarAhead(f);
                }
            } else {
                delete f->cone;
                f->cone = nullptr;
            }
        }
    }
    if (Surrounded(centre))
        return SavedOrClosed;
    return made.empty() ? Nothing : Built;
}

namespace {
// The rings CloseRimHoles tries: larger than the small holes' filling
// takes (it closes those afterwards), and small enough to be the cap of
// one rim rather than a gap of the scan.
constexpr long RimPiece = 5;
constexpr long RimRingLimit = 16;
}  // namespace

bool GVoroGrowth::FanSpansHole(const GVoroPoint* centre, const std::vector<GVoroCandidate>& fan, bool twoSides) const
{
    const GContNode* b = Front(centre)->ringNode;
    const long size = b->m_Ring->GetSize();
    const std::size_t first = twoSides ? 2 : 1;
    if (!twoSides || fan.size() <= first)
        return false;
    // The fan: the two border triangles beside the centre, then its new
    // triangles from the ring's next point round to its previous one, each
    // on two nodes of the ring, the second at most RimPiece - 1 nodes
    // further along than the first (a point the ring passes twice is taken
    // at its next node: the pieces follow the ring, not the points).
    const GContNode* at = b->m_Next;
    long position = 1;
    if (at->m_Point != FarOf(fan[first]))
        return false;
    for (std::size_t i = first; i < fan.size(); ++i) {
        if (HasTriangle(fan[i]))
            return false;
        const GVoroPoint* q = NextOf(fan[i]);
        const GContNode* m = at;
        long d = 0;
        do {
            m = m->m_Next;
            ++d;
            if (d >= RimPiece || position + d >= size)
                return false;
        } while (m->m_Point != q);
        at = m;
        position += d;
    }
    return at == b->m_Prev;
}

long GVoroGrowth::CloseRimHoles(long stepLimit)
{
    const long before = m_Triangles;
    m_Rim = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_Rim};
    // A ring that takes triangles is closed or cut into pieces of at most
    // RimPiece nodes, which are left (unless a fan stopped part built, when
    // the ring is looked at again); one that takes none is unchanged, so
    // the scan moves on. Each turn of the loop moves on or takes a growth
    // step, and the steps are held to stepLimit, so this ends.
    for (unsigned long i = 0; i < m_Set.m_Holes.GetCount() && m_Steps < stepLimit;) {
        GContour* ring = m_Set.m_Holes[i];
        const long size = ring->GetSize();
        const bool small = size > RimPiece && size <= RimRingLimit;
        GContNode* m = ring->GetFirst();
        std::vector<GContNode*>& nodes = m_RimNodes;
        nodes.clear();
        for (long k = 0; small && k < size; ++k, m = m->m_Next)
            nodes.push_back(m);
        bool built = false;
        for (std::size_t k = 0; k < nodes.size() && !built && m_Steps < stepLimit; ++k) {
            GVoroPoint* p = nodes[k]->m_Point;
            GVoroFront* f = Front(p);
            // A step works at the point's ring node: a point whose node is
            // on another ring is left to that ring.
            if (!f->ringNode || f->ringNode->m_Ring != ring)
                continue;
            // A saved fan is an open one: closing mode drops it.
            delete f->savedFan;
            f->savedFan = nullptr;
            const long had = m_Triangles;
            GrowStep(p, true, 0.0);
            built = m_Triangles != had;
        }
        // The ring's place now holds another ring, or this one is done.
        if (!built)
            ++i;
    }
    return m_Triangles - before;
}

namespace {
// The ring point to reopen a knotted hole from, or -1 when the ring is no
// knotted hole. A knotted hole is a ring of four or five points, each on
// no other border, every way of closing which (a diagonal of four points,
// a fan from one point of five) needs an edge the surface has already:
// the filling of small holes, which makes only new edges, cannot close it,
// and, its points being on one border each, the repair of pinched points
// leaves it as it is. The point chosen is the first of those from which
// the most diagonals are edges already.
template <class Taken>
long KnotCentre(GContNode* const* nodes, long size, Taken taken)
{
    if (size != 4 && size != 5)
        return -1;
    for (long a = 0; a < size; ++a)
        if (GVoroGrowth::Front(nodes[a]->m_Point)->borderCount != 1)
            return -1;
    auto diagonal = [&](long a, long b) { return taken(nodes[a % size]->m_Point, nodes[b % size]->m_Point); };
    for (long k = 0; k < size; ++k)
        if (size == 4 ? !diagonal(k, k + 2) : !diagonal(k, k + 2) && !diagonal(k, k + 3))
            return -1;
    long best = -1, most = 0;
    for (long k = 0; k < size; ++k) {
        long count = 0;
        for (long d = 2; d < size - 1; ++d)
            count += diagonal(k, k + d) ? 1 : 0;
        if (count > most) {
            most = count;
            best = k;
        }
    }
    return best;
}
}  // namespace

long GVoroGrowth::ReopenKnottedHoles(long stepLimit)
{
    const long before = m_Removed;
    auto taken = [&](const GVoroPoint* a, const GVoroPoint* b) {
        return m_Edges.Contains(a, b) || m_Edges.Contains(b, a);
    };
    // Each point is the centre of one reopening at most, and each turn of
    // the loop either moves on or reopens from a new centre (the scan then
    // starts again: the rings' places change), so the scan ends; the
    // growth steps are held to stepLimit and the triangles taken away to
    // the build's budget.
    std::vector<const GVoroPoint*> done;
    for (unsigned long i = 0; i < m_Set.m_Holes.GetCount() && m_Steps < stepLimit;) {
        GContour* ring = m_Set.m_Holes[i];
        const long size = ring->GetSize();
        GContNode* nodes[5] = {};
        if (size == 4 || size == 5) {
            GContNode* m = ring->GetFirst();
            for (long k = 0; k < size; ++k, m = m->m_Next)
                nodes[k] = m;
        }
        const long c = KnotCentre(nodes, size, taken);
        if (c < 0 || std::find(done.begin(), done.end(), nodes[c]->m_Point) != done.end()) {
            ++i;
            continue;
        }
        done.push_back(nodes[c]->m_Point);
        // The centre's triangles go, as at a pinched point, and the
        // neighbourhood that queues grows again on its own (what the rim
        // holes' fans left queued stays out): extending, then closing, at
        // the thresholds of the seeds' last passes. Grown from the hole's
        // side, the fans there take other faces than those the front
        // coming from elsewhere took.
        while (GVoroPoint* p = First())
            Leave(p);
        m_Set.m_Reprocess.push_back(nodes[c]);
        Reprocess();
        for (int pass = 0; pass < 2; ++pass) {
            while (GVoroPoint* p = First()) {
                const GVoroFront* f = Front(p);
                if (m_Steps >= stepLimit || !f->active || Surrounded(p)) {
                    Leave(p);
                    continue;
                }
                GrowStep(p, pass == 1, pass == 0 ? 0.316 : 0.001);
                // A fan saved again waits for the closing pass.
                if (First() == p)
                    Leave(p);
            }
        }
        i = 0;
    }
    return m_Removed - before;
}

long GVoroGrowth::CloseTriangleHoles()
{
    std::vector<GContour*> holes;
    for (unsigned long i = 0; i < m_Set.m_Holes.GetCount(); ++i)
        if (m_Set.m_Holes[i]->GetSize() == 3)
            holes.push_back(m_Set.m_Holes[i]);
    long capped = 0;
    for (GContour* h : holes) {
        // The cap runs along the ring: each of its edges faces the
        // triangle that borders the hole there.
        GContNode* a = h->GetFirst();
        GVoroPoint* q[3] = {a->m_Point, a->m_Next->m_Point, a->m_Next->m_Next->m_Point};
        if (q[0] == q[1] || q[1] == q[2] || q[0] == q[2])
            continue;
        // The border of a lone triangle: its cap would only fold onto it.
        const GContNode* b = a->m_Next;
        if (a->m_Twin && b->m_Twin && b->m_Next->m_Twin && a->m_Twin->m_Ring == b->m_Twin->m_Ring &&
            b->m_Twin->m_Ring == b->m_Next->m_Twin->m_Ring)
            continue;
        bool repeats = false;
        for (int k = 0; k < 3; ++k)
            repeats = repeats || m_Edges.Contains(q[k], q[(k + 1) % 3]);
        if (repeats)
            continue;
        GContTri* t = GContour::AddTriangle(q[0], q[1], q[2], 0, *this, m_Set);
        if (!t)
            continue;
        for (int k = 0; k < 3; ++k)
            m_Edges.Insert(q[k], q[(k + 1) % 3]);
        ++m_Triangles;
        ++m_Events;
        ++capped;
    }
    return capped;
}

bool GVoroGrowth::Reprocess()
{
    bool any = false;
    while (!m_Set.m_Reprocess.empty()) {
        GContNode* n = m_Set.m_Reprocess.back();
        m_Set.m_Reprocess.pop_back();
        if (!n->m_Ring || n->m_Ring->IsTriangle())
            continue;
        GVoroPoint* q = n->m_Point;
        // The triangle rings met turning around q from n.
        std::vector<GContTri*> tris;
        GContNode* m = n;
        for (long i = 0; i < 100000; ++i) {
            GContNode* p = m->m_Prev;
            if (!p || !p->m_Twin)
                break;
            m = p->m_Twin;
            if (m == n)
                break;
            if (m->m_Ring->IsTriangle()) {
                GContTri* t = static_cast<GContTri*>(m->m_Ring);
                if (std::find(tris.begin(), tris.end(), t) == tris.end())
                    tris.push_back(t);
            }
        }
        // A region that keeps pinching is left as it is.
        if (tris.empty() || m_Removed + static_cast<long>(tris.size()) > m_RemoveBudget) {
            MarkInactive(q);
            continue;
        }
        m_Removed += static_cast<long>(tris.size());
        any = true;
        std::vector<GVoroPoint*> pts;
        for (GContTri* t : tris) {
            const float r = static_cast<float>(std::sqrt(
                Util1::Circle3Points3D(*t->m_Nodes[0].m_Point, *t->m_Nodes[1].m_Point, *t->m_Nodes[2].m_Point)));
            for (GContNode& node : t->m_Nodes) {
                GVoroPoint* p = node.m_Point;
                GVoroFront* f = Front(p);
                if (f->triCount > 1)
                    f->meanRadius = (f->meanRadius * f->triCount - r) / (f->triCount - 1);
                else
                    f->meanRadius = 0;
                if (f->triCount > 0)
                    --f->triCount;
                if (std::find(pts.begin(), pts.end(), p) == pts.end())
                    pts.push_back(p);
            }
        }
        // The neighbourhood grows again: every other point of the cells
        // around the triangles' points is queued afresh; the faces of the
        // triangles become free, and faces excluded near them (away from q)
        // may be tried again.
        std::vector<GVoroCell*> cells;
        for (GVoroPoint* p : pts) {
            if (p == q)
                continue;
            cells.clear();
            CellsAround(p, Front(p)->startCell, cells);
            for (GVoroCell* c : cells) {
                for (GVoroPoint* o : c->m_Point) {
                    GVoroFront* fo = Front(o);
                    if (o == p || o->IsShell() || !fo)
                        continue;
                    delete fo->savedFan;
                    fo->savedFan = nullptr;
                    Queue(o);
                }
                for (long f = 0; f < 4; ++f) {
                    if ((c->m_Flags[f] & GVoroCell::FlagHasTriangle) &&
                        std::find(tris.begin(), tris.end(), FaceRing(c, f)) != tris.end()) {
                        c->m_Flags[f] &= static_cast<unsigned char>(~GVoroCell::FlagHasTriangle);
                        SetFaceRing(c, f, nullptr);
                    }
                    if (c->m_Flags[f] & GVoroCell::FlagExcluded) {
                        bool clear = true;
                        for (long k = 0; k < 3; ++k) {
                            const GVoroPoint* fp = c->FacePoint(f, k);
                            clear = clear && !fp->IsShell() && fp != q;
                        }
                        if (clear)
                            c->m_Flags[f] &= static_cast<unsigned char>(~GVoroCell::FlagExcluded);
                    }
                }
            }
        }
        for (GContTri* t : tris) {
            for (int k = 0; k < 3; ++k)
                m_Edges.Erase(t->m_Nodes[k].m_Point, t->m_Nodes[(k + 1) % 3].m_Point);
            GContour::RemoveTriangle(t, *this, m_Set, q);
            --m_Triangles;
            ++m_Events;
        }
        // Cones again from the triangles left around each point.
        for (GVoroPoint* p : pts) {
            GVoroFront* f = Front(p);
            delete f->cone;
            f->cone = nullptr;
            if (!f->ringNode)
                continue;
            GContNode* start = f->ringNode;
            GContNode* k = start;
            for (long i = 0; i < 100000; ++i) {
                if (k->m_Ring->IsTriangle()) {
                    const GContTri* t = static_cast<const GContTri*>(k->m_Ring);
                    const GVector3 normal = (*t->m_Nodes[1].m_Point - *t->m_Nodes[0].m_Point) ^
                                            (*t->m_Nodes[2].m_Point - *t->m_Nodes[0].m_Point);
                    if (!f->cone)
                        f->cone = new GSolidAngle(-0.996f);
                    f->cone->Insert(normal);
                }
                GContNode* pr = k->m_Prev;
                if (!pr || !pr->m_Twin)
                    break;
                k = pr->m_Twin;
                if (k == start)
                    break;
            }
        }
    }
    return any;
}

void GVoroGrowth::StarAhead(const GVoroFront* f)
{
    if (f->starState.load(std::memory_order_acquire) == GVoroStar::Ready)
        for (GVoroCell** c = f->star.first; c < f->star.last; c += 8)
            __builtin_prefetch(c);
}

void GVoroGrowth::CellsAhead(const GVoroPoint* p)
{
    const GVoroFront* f = Front(p);
    if (f->starState.load(std::memory_order_acquire) == GVoroStar::Ready)
        for (const GVoroCell* c : f->star) {
            __builtin_prefetch(c, 1);
            __builtin_prefetch(c->m_Point);
        }
}

long GVoroGrowth::GrowStep(GVoroPoint* centre, bool closing, double threshold)
{
    ++m_Steps;
    GVoroFront* F = Front(centre);
    Remove(centre);
    if (F->score == 0)
        F->score = Queued;
    if (F->borderCount && !F->ringNode) {
        F->active = false;
        F->score = 0;
        return Nothing;
    }
    if (F->ringNode && F->borderCount == 0) {
        F->score = 0;
        return Nothing;
    }
    // The step's lists live in buffers kept from step to step.
    StepState st;
    st.candidates.swap(m_CandidateBuf);
    st.touched.swap(m_TouchedBuf);
    st.candidates.clear();
    st.touched.clear();
    struct Keep {
        StepState& st;
        GVoroGrowth& growth;
        ~Keep()
        {
            st.candidates.swap(growth.m_CandidateBuf);
            st.touched.swap(growth.m_TouchedBuf);
        }
    } keep{st, *this};
    st.stamp = ++m_Step;
    CollectCandidates(centre, closing, threshold, st);

    std::vector<GVoroCandidate> fan;
    fan.swap(m_FanBuf);
    fan.clear();
    struct KeepFan {
        std::vector<GVoroCandidate>& fan;
        std::vector<GVoroCandidate>& buf;
        ~KeepFan() { fan.swap(buf); }
    } keepFan{fan, m_FanBuf};
    double value = -1;
    bool accepted = false;
    float score = 1e38f;
    if (!F->ringNode) {
        std::vector<GVoroCandidate> order(st.candidates.begin(), st.candidates.end());
        std::stable_sort(order.begin(), order.end(), [](const GVoroCandidate& a, const GVoroCandidate& b) {
            const bool ha = a.agreement > 0.9f, hb = b.agreement > 0.9f;
            if (ha != hb)
                return ha;
            if (ha) {
                const double na = CanonicalNormal(a.cell, a.face).SquareNorm();
                const double nb = CanonicalNormal(b.cell, b.face).SquareNorm();
                if (na != nb)
                    return na < nb;
            } else if (a.agreement != b.agreement) {
                return a.agreement > b.agreement;
            }
            return CandidateIdLess(a, b);
        });
        std::vector<GVoroCandidate> trial;
        for (const GVoroCandidate& c : order) {
            trial.assign(1, c);
            st.j = FarOf(c);
            st.budget = FanSearchBudget;
            float s = 1e38f;
            const double v = BestFan(st, trial, 0, 0, nullptr, s);
            if (v == 4) {
                fan = trial;
                value = 4;
                score = s;
                break;
            }
            if (v > value) {
                value = v;
                fan = trial;
                score = s;
            }
        }
        accepted = true;
    } else {
        bool force = false;
        bool stale = false;
        if (F->savedFan) {
            bool keep = true;
            for (const GVoroCandidate& c : *F->savedFan) {
                if (HasTriangle(c))
                    continue;  // the border triangles the fan starts from
                GVoroPoint* far = FarOf(c);
                if (!st.Touched(far) && far != centre) {
                    keep = false;
                    break;
                }
                const GVoroFront* ff = Front(far);
                if (ff->borderCount != 1 || !ff->ringNode || ff->ringNode->m_Ring != F->ringNode->m_Ring) {
                    keep = false;
                    force = true;
                    break;
                }
            }
            if (keep) {
                fan = *F->savedFan;
                value = 1;
                accepted = true;
            }
            delete F->savedFan;
            F->savedFan = nullptr;
            if (!keep) {
                F->score = Queued;
                stale = !force && F->savedAt == m_Events;
            }
        }
        if (!accepted) {
            if (!st.hasSide[0]) {
                F->score = 0;
                return Nothing;
            }
            fan.clear();
            if (st.hasSide[1])
                fan.push_back(st.side[1]);
            fan.push_back(st.side[0]);
            st.j = FarOf(fan.front());
            st.budget = FanSearchBudget;
            float s = 1e38f;
            value = BestFan(st, fan, 0, 0, nullptr, s);
            score = s;
            if (m_Rim && value == 4 && !FanSpansHole(centre, fan, st.hasSide[1]))
                value = 0;
            accepted = force || F->borderCount > 1 || F->ringNode->m_Ring->GetSize() < 4 || s > 0.8f;
            // Its saved fan failed its test though no triangle was built or
            // taken away since it was saved: saving again would only repeat
            // the step. The centre waits for its neighbourhood to change.
            if (!accepted && stale) {
                F->score = 0;
                return Nothing;
            }
        }
    }
    if (closing && value != 4 && value != -1) {
        fan.clear();
        value = 0;
    }
    long result = Nothing;
    if (!accepted) {
        if (value != 0 && !fan.empty()) {
            F->savedFan = new std::vector<GVoroCandidate>(fan);
            F->savedAt = m_Events;
            F->score = score > 0 ? score : 1e-30f;
            Enter(centre);
            result = SavedOrClosed;
        } else {
            F->score = 0;
        }
    } else {
        if (value > 0 && !fan.empty())
            result = BuildFan(centre, st, fan);
        if (result != Nothing && st.smoothed)
            centre->m_Normal = st.normal;
        Leave(centre);
    }

    // Cleanup.
    if (Surrounded(centre)) {
        for (const GVoroCandidate& c : st.candidates) {
            if (HasTriangle(c))
                continue;
            c.cell->m_Flags[c.face] |= GVoroCell::FlagExcluded;
            FlagMirror(c.cell, c.face, GVoroCell::FlagExcluded);
            for (GVoroPoint* q : {FarOf(c), NextOf(c)}) {
                GVoroFront* fq = Front(q);
                if (fq && fq->listed && fq->score == 0)
                    Queue(q);
            }
        }
    }
    auto tidy = [&](GVoroPoint* q) {
        if (!Surrounded(q))
            return;
        GVoroFront* fq = Front(q);
        FreeRecord(fq);
        Leave(q);
    };
    for (GVoroPoint* q : st.touched)
        tidy(q);
    tidy(centre);
    // The growth goes on most often at a point this step queued: the first
    // point of the set now is the next centre unless the caller takes this
    // one again. Its cells are asked for (its star was when it was queued).
    if (GVoroPoint* next = First())
        CellsAhead(next);
    return result;
}
