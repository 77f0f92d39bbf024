// Explosion of a cloud into entities: groups of points connected by steps
// shorter than a distance, grown over the search octree leaf by leaf, or one
// entity per colour.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/spatial/SelPrcCube2.h"
#include "core/spatial/SelPrcSph2.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"

namespace {

// The entities made so far, largest first; equal counts keep their order.
class OrderedOutput {
public:
    // Deletes whatever Release has not handed over, so no entity outlives an exception or a caller
    // that passed no table.
    ~OrderedOutput()
    {
        for (auto& e : m_Items)
            delete e.second;
    }

    void Insert(unsigned long count, GComp* entity)
    {
        // The comparison is reversed because the list is descending: the new entry goes before the
        // first smaller count. Inserting 5 into 9, 5, 2 gives 9, 5, 5, 2, with the new entry
        // behind the old 5.
        const auto at = std::upper_bound(m_Items.begin(), m_Items.end(), count,
                                         [](unsigned long c, const auto& e) { return c > e.first; });
        m_Items.insert(at, {count, entity});
    }

    // Drops the smallest entities beyond the maximum: true when one was.
    bool Trim(unsigned long maximum)
    {
        bool dropped = false;
        // The tail holds the smallest count and, among equals, the one inserted last, which
        // therefore goes first. A maximum of 0 drops everything.
        while (m_Items.size() > maximum) {
            delete m_Items.back().second;
            m_Items.pop_back();
            dropped = true;
        }
        return dropped;
    }

    TableSimpleOf<GComp>* Release()
    {
        auto* table = new TableSimpleOf<GComp>;
        for (auto& e : m_Items)
            table->RecordNewElm_I(e.second, 0);
        // The table now holds the pointers; without this the destructor would delete the entities
        // just handed over.
        m_Items.clear();
        return table;
    }

private:
    std::vector<std::pair<unsigned long, GComp*>> m_Items;
};

// The grouping by proximity. Points leave the octree's leaves as they are
// assigned; a leaf joined whole leaves the tree and stays reachable only
// through its cell record.
class Explosion {
public:
    // A leaf joined to the group as a whole, copied by value from queue to queue. Once detached is
    // set, the octree no longer reaches the node and the record has to free it.
    struct CellRecord {
        VoxOcUtil3D::Node* node;
        GPointDouble centre;
        double edge;
        bool detached;
        // Largest x, smallest x, largest y, smallest y, largest z, smallest z.
        GPointSimple* extreme[6];
    };

    Explosion(CloudOctree& octree, float distance, ThermProgress& progress)
        : m_Octree(octree), m_Distance(distance), m_Distance2(distance * distance), m_Progress(progress)
    {
    }

    // After an exception the queues can still hold detached leaves, which nothing else would free.
    ~Explosion()
    {
        for (CellRecord& r : m_Front)
            Free(r);
        for (CellRecord& r : m_Absorbed)
            Free(r);
    }

    bool Empty() const { return m_Octree.m_Root == nullptr; }

    GPointSimple* NextSeed()
    {
        if (Empty())
            return nullptr;
        // The walk starts afresh for each seed, because RemoveFromTree and Grow may have freed the
        // leaf where it last stood.
        m_Octree.ResetWalk();
        GVector3 normal;
        GPointSimple* seed = m_Octree.NextPoint(1, normal);
        if (seed)
            RemoveFromTree(seed);
        m_Octree.ResetWalk();
        return seed;
    }

    // Grows the group of a seed; false when the seed stays alone.
    bool Grow(GPointSimple* seed)
    {
        // Index 0 is the seed, searched around right here, so the loop below starts at 1. The cell
        // queues are not cleared: after a Grow that returned true, Finish must run before the next
        // one, or old cells would end up in the new group.
        m_Group.assign(1, seed);
        m_Sink.clear();
        SphereQuery(*seed);
        if (m_Group.size() == 1)
            return false;
        // m_Group is both the result and the work queue: points appended inside the loop get their
        // own turn later. An empty tree ends the search early, since nothing is left to reach.
        for (size_t i = 1; i < m_Group.size() && !Empty(); ++i) {
            ReportProgress();
            LeafStep(*m_Group[i], *m_Group[i]);
            // Spreads breadth first over whole cells: each one looks across its six faces, and a
            // neighbour that LeafStep joins whole goes to the back of m_Front.
            while (!m_Front.empty()) {
                CellRecord r = m_Front.front();
                m_Front.pop_front();
                m_Absorbed.push_back(r);
                for (int f = 0; f < 6 && !Empty(); ++f) {
                    if (!r.extreme[f])
                        continue;
                    GPointDouble probe = r.centre;
                    // Lands just past the face: with edge 10 and centre x 5 the probes are at x
                    // 10.1 and -0.1. Even f goes up the axis and odd f down, in the order of
                    // extreme, so the reference point is the cell's outermost one on that side.
                    const double step = (f & 1 ? -0.51 : 0.51) * r.edge;
                    (f < 2 ? probe.x : f < 4 ? probe.y : probe.z) += step;
                    LeafStep(probe, *r.extreme[f]);
                }
                ReportProgress();
            }
            if (Empty())
                break;
            // Absorbed cells are opened again only when point i is the last of the group. If the
            // tree still has something near the cell, its points join m_Group and get searches of
            // their own, which finds links the six face probes miss, such as those across a cell's
            // edge or corner. Otherwise they need no search and go to m_Sink.
            while (m_Group.size() == i + 1 && !m_Absorbed.empty()) {
                CellRecord r = m_Absorbed.front();
                m_Absorbed.pop_front();
                SelPrcCube2 near(static_cast<float>(r.edge), r.centre, m_Distance);
                VoxOcUtil3D::Cell root;
                m_Octree.RootCell(root);
                const bool connected = VoxOcUtil3D::Explore(&root, &near, nullptr, nullptr, nullptr) == 1;
                MoveLeafPoints(r, connected ? m_Group : m_Sink);
                Free(r);
            }
            // LeafStep dealt with the leaf the point lies in; this reaches into the leaves around
            // it.
            SphereQuery(*m_Group[i]);
        }
        return true;
    }

    // Everything the group gathered: its points, the interior points and the
    // points left in the cells it absorbed. The records are freed.
    void Finish(std::vector<GPointSimple*>& out)
    {
        out = std::move(m_Group);
        m_Group.clear();
        out.insert(out.end(), m_Sink.begin(), m_Sink.end());
        m_Sink.clear();
        while (!m_Front.empty()) {
            m_Absorbed.push_back(m_Front.front());
            m_Front.pop_front();
        }
        // When the tree runs empty, absorbed cells still hold points that are in neither list, so
        // they are collected before the nodes are freed.
        while (!m_Absorbed.empty()) {
            CellRecord r = m_Absorbed.front();
            m_Absorbed.pop_front();
            MoveLeafPoints(r, out);
            Free(r);
        }
    }

    // Points of the entities already completed, raised by the caller. It keeps the progress from
    // falling back when m_Group restarts with one seed.
    unsigned long m_Finished = 0;

private:
    void ReportProgress()
    {
        m_Progress.Progress(static_cast<double>(m_Group.size() + m_Sink.size() + m_Finished), 4);
    }

    static void Free(CellRecord& r)
    {
        // A node still in the tree is left to the octree. The pointer is cleared afterwards, so a
        // second call on the same record does nothing.
        if (r.detached && r.node) {
            VoxOcUtil3D::NodeEmptyLeaf(r.node);
            VoxOcUtil3D::NodeFree(r.node);
        }
        r.node = nullptr;
    }

    static void MoveLeafPoints(CellRecord& r, std::vector<GPointSimple*>& to)
    {
        TableSimple& t = r.node->TableB();
        for (unsigned long k = 0; k < t.m_Count; ++k)
            to.push_back(static_cast<GPointSimple*>(t.m_Slots[t.m_Start + k]));
        t.Clear();
    }

    VoxOcUtil3D::Node* LeafOf(const GPointSimple& p, GPointDouble& centre, double& edge, TableSimple& path) const
    {
        int level = 0;
        unsigned index = 0;
        VoxOcUtil3D::Node* n = m_Octree.FindLeaf(nullptr, p, centre, edge, level, index, &path);
        // Null covers both a place without a leaf and a node of another kind, so callers test only
        // the pointer.
        return n && n->kind == VoxOcUtil3D::ListLeaf ? n : nullptr;
    }

    // Unlinks the point without deleting it: the seed and the group go on using the pointer.
    void RemoveFromTree(GPointSimple* p)
    {
        GPointDouble c;
        double e = 0.0;
        TableSimple path;
        VoxOcUtil3D::Node* leaf = LeafOf(*p, c, e, path);
        if (!leaf)
            return;
        TableSimple& t = leaf->TableB();
        for (unsigned long k = 0; k < t.m_Count; ++k)
            if (t.m_Slots[t.m_Start + k] == p) {
                t.RemoveElm(k, 0);
                break;
            }
        // An emptied leaf leaves the tree, so that an empty tree has no root
        // and the seed walk never wades through empty leaves.
        if (t.m_Count == 0) {
            m_Octree.DetachLeaf(path);
            VoxOcUtil3D::NodeFree(leaf);
        }
    }

    // One point per leaf within the distance of p joins the group.
    void SphereQuery(const GPointSimple& p)
    {
        if (Empty())
            return;
        SelPrcSph2 proc(m_Distance, p);
        VoxOcUtil3D::Cell root;
        m_Octree.RootCell(root);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        // The search is complete before the first removal, so no leaf is detached or freed while
        // Explore walks the tree.
        const TableSimple& found = *proc.m_Found;
        for (unsigned long k = 0; k < found.m_Count; ++k) {
            auto* q = static_cast<GPointSimple*>(found.m_Slots[found.m_Start + k]);
            m_Group.push_back(q);
            RemoveFromTree(q);
        }
    }

    static void SetExtremes(CellRecord& r, GPointSimple* const* first, size_t n)
    {
        // Needs n of at least 1. One point may hold several extremes, and on a tie the earlier
        // point stays.
        std::fill(std::begin(r.extreme), std::end(r.extreme), *first);
        for (size_t k = 1; k < n; ++k) {
            GPointSimple* p = first[k];
            if (p->x > r.extreme[0]->x)
                r.extreme[0] = p;
            if (p->x < r.extreme[1]->x)
                r.extreme[1] = p;
            if (p->y > r.extreme[2]->y)
                r.extreme[2] = p;
            if (p->y < r.extreme[3]->y)
                r.extreme[3] = p;
            if (p->z > r.extreme[4]->z)
                r.extreme[4] = p;
            if (p->z < r.extreme[5]->z)
                r.extreme[5] = p;
        }
    }

    void JoinFront(CellRecord& r, TableSimple& path)
    {
        // Later probes can no longer find the leaf, so a cell joins only once. This may take the
        // last leaf and leave the tree empty, which is why Grow keeps asking Empty.
        m_Octree.DetachLeaf(path);
        r.detached = true;
        m_Front.push_back(r);
    }

    // Squared, to be compared with m_Distance2 by less-than: a point exactly at the distance is
    // not connected.
    static float Dist2(const GPointSimple& a, const GPointSimple& b) { return a.SquareDistPointsF(b); }

    // The leaf containing the probe joins the group as far as it is
    // connected to the reference point q.
    void LeafStep(const GPointDouble& probe, const GPointSimple& q)
    {
        const GPointSimple p(static_cast<float>(probe.x), static_cast<float>(probe.y), static_cast<float>(probe.z));
        CellRecord r{};
        TableSimple path;
        r.node = LeafOf(p, r.centre, r.edge, path);
        if (!r.node || r.node->TableB().m_Count == 0)
            return;
        TableSimple& t = r.node->TableB();
        auto at = [&](unsigned long k) { return static_cast<GPointSimple*>(t.m_Slots[t.m_Start + k]); };
        // The factor is half the square root of 3, so the product is half the cell's diagonal. Up
        // to that size one point close to q brings in the whole leaf. With distance 1, edge 1.1
        // gives 0.95 and is handled here, while edge 1.2 gives 1.04 and goes on to the closure.
        if (0.8660254 * r.edge <= m_Distance) {
            GPointSimple* hit = nullptr;
            for (unsigned long k = 0; k < t.m_Count && !hit; ++k)
                if (Dist2(*at(k), q) < m_Distance2)
                    hit = at(k);
            if (!hit)
                return;
            // In a cell no wider than the distance the hit serves as the reference for all six
            // faces; a slightly wider one needs its true outermost points.
            if (m_Distance >= r.edge || t.m_Count == 1)
                std::fill(std::begin(r.extreme), std::end(r.extreme), hit);
            else {
                m_Closure.clear();
                for (unsigned long k = 0; k < t.m_Count; ++k)
                    m_Closure.push_back(at(k));
                SetExtremes(r, m_Closure.data(), m_Closure.size());
            }
            JoinFront(r, path);
            return;
        }
        // A large leaf: the closure of its points connected to q.
        m_Closure.clear();
        // Round 0 measures from q, round k from the k-th point taken. With distance 1 and points
        // at 0.8, 1.6 and 5 along a line from q, round 0 takes 0.8, round 1 takes 1.6, round 2
        // takes nothing and ends the loop; 5 stays in the leaf.
        for (size_t from = 0;; ++from) {
            const GPointSimple& s = from == 0 ? q : *m_Closure[from - 1];
            for (unsigned long k = 0; k < t.m_Count;) {
                if (Dist2(*at(k), s) < m_Distance2) {
                    m_Closure.push_back(at(k));
                    // The next point moves into slot k, so k must not advance.
                    t.RemoveElm(k, 0);
                } else {
                    ++k;
                }
            }
            if (from >= m_Closure.size())
                break;
        }
        if (m_Closure.empty())
            return;
        // A point farther than the distance from all faces cannot reach outside the cell. With
        // edge 10 and distance 1, m is 4: offsets below 4 on all three axes are interior. If the
        // distance exceeds half the edge, m is negative and every point counts as border.
        const double m = r.edge * 0.5 - m_Distance;
        m_Border.clear();
        for (GPointSimple* s : m_Closure) {
            const bool interior =
                std::fabs(s->x - r.centre.x) < m && std::fabs(s->y - r.centre.y) < m && std::fabs(s->z - r.centre.z) < m;
            (interior ? m_Sink : m_Border).push_back(s);
        }
        // Unconnected points keep the leaf in the tree. The border points then join one by one,
        // each with a search of its own to come.
        if (t.m_Count > 0) {
            m_Group.insert(m_Group.end(), m_Border.begin(), m_Border.end());
            return;
        }
        // The whole leaf was connected. Its border points return to the emptied table and travel
        // with the cell, while the interior ones stay in m_Sink, so no point is listed twice.
        SetExtremes(r, m_Closure.data(), m_Closure.size());
        for (GPointSimple* s : m_Border)
            t.RecordNewElm_I(s, 0);
        if (!m_Border.empty()) {
            JoinFront(r, path);
            return;
        }
        // Without border points nothing outside is within reach, so the empty leaf is freed
        // instead of queued.
        m_Octree.DetachLeaf(path);
        VoxOcUtil3D::NodeFree(r.node);
    }

    CloudOctree& m_Octree;
    float m_Distance;
    float m_Distance2;
    ThermProgress& m_Progress;
    // Points of the current group in order of arrival; Grow searches around them by index.
    std::vector<GPointSimple*> m_Group;
    // Points of the group that need no search of their own.
    std::vector<GPointSimple*> m_Sink;
    // Work list of LeafStep, like m_Border: its content means nothing between calls.
    std::vector<GPointSimple*> m_Closure;
    std::vector<GPointSimple*> m_Border;
    // Joined cells whose neighbours are still to be probed; they then move to m_Absorbed.
    std::deque<CellRecord> m_Front;
    std::deque<CellRecord> m_Absorbed;
};

}  // namespace

// Returns 4 after an exception, otherwise a sum: 1 when entities were dropped as too small, 2 when
// the maximum forced some out.
long GCloud::Explode(TableSimpleOf<GComp>** out, float distance, unsigned long* minimum, unsigned long* maximum,
                     Thermometer* progress)
{
    if (out)
        *out = nullptr;
    long result = 0;
    try {
        OrderedOutput output;
        {
            ThermProgress steps(progress, VtnString("Exploding cloud..."), static_cast<unsigned int>(GetNumber()));
            const unsigned long most = maximum ? *maximum : 1000;
            OptimStructEnable(1);
            CloudOctree* octree = OptimStructGet();
            // Zero or less selects an automatic distance: a mean distance of 0.2 gives 0.6.
            if (distance <= 0.0f)
                distance = 3.0f * GetMeanDistance();
            if (octree) {
                // Confined to this block, so that its detached leaves are freed before the octree
                // is rebuilt.
                Explosion explosion(*octree, distance, steps);
                std::vector<GPointSimple*> points;
                while (GPointSimple* seed = explosion.NextSeed()) {
                    if (!explosion.Grow(seed)) {
                        ++explosion.m_Finished;
                        if (minimum && *minimum)
                            result |= 1;
                        else
                            output.Insert(1, new GPointComp(StoredToWorld(*seed)));
                    } else {
                        explosion.Finish(points);
                        explosion.m_Finished += points.size();
                        // The minimum itself is dropped: with 5, a group of 5 goes and one of 6
                        // stays. Lone points follow the same rule, so only a null or zero minimum
                        // keeps them.
                        if (minimum && points.size() <= *minimum) {
                            result |= 1;
                        } else {
                            auto group = std::make_unique<GCloud>();
                            // With the same frame the stored coordinates can be copied unchanged;
                            // a lone point is converted by StoredToWorld instead.
                            group->TakeFrameOf(*this);
                            for (GPointSimple* p : points) {
                                if (Coloured())
                                    group->AddPointInMemory(*static_cast<GPointSimpleCol*>(p));
                                else
                                    group->AddPointInMemory(*p);
                            }
                            output.Insert(points.size(), group.release());
                        }
                    }
                    if (output.Trim(most))
                        result |= 2;
                }
            }
        }
        if (out)
            *out = output.Release();
        // Needed because the search has taken the points out of the octree.
        OptimStructRebuild(0);
        return result;
    } catch (...) {
        // A second exception from the rebuild must not leave the method, which reports failure by
        // its result.
        try {
            OptimStructRebuild(0);
        } catch (...) {
        }
        return 4;
    }
}

long GCloud::ExplodeColor(TableSimpleOf<GComp>** out, Thermometer* progress)
{
    if (out)
        *out = nullptr;
    if (m_Type != 2 && m_Type != 3)
        return 1;
    std::vector<std::pair<uint32_t, GCloud*>> colours;
    auto dropAll = [&]() {
        for (auto& c : colours)
            delete c.second;
    };
    long result = 0;
    try {
        const unsigned long n = GetNumber();
        ThermProgress steps(progress, VtnString("Exploding cloud..."), static_cast<unsigned int>(n));
        for (unsigned long i = 0; i < n; ++i) {
            steps.Progress(1, 2);
            const auto* p = static_cast<const GPointSimpleCol*>(GetPointPtr(i));
            const uint32_t ref = static_cast<uint32_t>(p->color.GetColorRef());
            auto it = std::find_if(colours.begin(), colours.end(), [&](const auto& c) { return c.first == ref; });
            if (it == colours.end()) {
                // Points of any further colour are skipped, but the loop goes on, because later
                // points may still belong to the first 1000.
                if (colours.size() >= 1000) {
                    result = 2;
                    continue;
                }
                GCloud* cloud = new GCloud;
                // Listed before it is set up, so that dropAll finds it if a later call throws.
                colours.push_back({ref, cloud});
                cloud->TakeFrameOf(*this);
                cloud->SetType(0, 0.0f, 0.0f, nullptr);
                if (m_Type == 3)
                    cloud->SetType(3, m_RangeMin, m_RangeMax, nullptr);
                it = colours.end() - 1;
            }
            // For type 2 the cast selects the overload without colour, since the shared colour
            // goes into m_ColorWord below; type 3 keeps the colour on each point.
            if (m_Type == 2)
                it->second->AddPointInMemory(static_cast<const GPointSimple&>(*p));
            else
                it->second->AddPointInMemory(*p);
        }
        OrderedOutput output;
        for (auto& c : colours) {
            GComp* entity = c.second;
            const unsigned long count = c.second->GetNumber();
            if (count == 1) {
                entity = new GPointComp(StoredToWorld(*c.second->GetPointPtr(0)));
                delete c.second;
            }
            // The entity is about to pass to output; clearing the entry keeps dropAll from
            // deleting it as well.
            c.second = nullptr;
            entity->m_ColorWord = c.first;
            output.Insert(count, entity);
        }
        colours.clear();
        if (out)
            *out = output.Release();
        return result;
    } catch (...) {
        dropAll();
        return 4;
    }
}
