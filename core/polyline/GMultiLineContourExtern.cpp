// The external contour of planar polylines. The polylines are brought into
// the plane z = 0 and cut into planar segment records in a quadtree. Every
// contact between segments is resolved first (crossings cut both, touching
// ends are linked, overlaps keep one copy), so that the records form a
// planar graph; pieces that end nowhere are pruned. Then, from a segment on
// the outside with the outside on its right, the walk always takes the
// sharpest right turn until it comes back: that counter-clockwise loop is
// the outline of one connected part, and that part and everything inside
// the loop are dropped before the next start is sought.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/spatial/SelPrcSegCnt_2D.h"
#include "core/spatial/SelPrcSegLin_2D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

// Holds the planar segments and turns them into outlines. Its methods must run in the order Build,
// ResolveAll, Consolidate, PruneDeadEnds, Trace, because each relies on the links and cuts left by
// the one before. Segments wait in m_Pending until their contacts are resolved and then move to
// m_Done, while the quadtree m_Main serves the searches. ContourExtern feeds it copies moved into
// the plane and takes the outlines back to the place of the input.
class ContourBuilder {
public:
    ContourBuilder(ThermProgress& progress) : m_Progress(progress) {}
    ~ContourBuilder()
    {
        VoxSeg2D::DeleteIndex(m_Pending);
        VoxSeg2D::DeleteIndex(m_Done);
    }
    // The destructor deletes the segments of both indexes, so a copy would delete them a second
    // time.
    ContourBuilder(const ContourBuilder&) = delete;
    ContourBuilder& operator=(const ContourBuilder&) = delete;

    void Build(const TableSimpleOf<GMultiLine>& lines)
    {
        const std::vector<PointRun> runs = GMultiLine::GetPointRuns(lines);
        m_Main.Build(runs.data(), runs.size(), m_Pending, nullptr);
    }
    void ResolveAll();
    void Consolidate();
    void PruneDeadEnds();
    // Appends the outlines to result; false when no start could be found.
    void Trace(TableSimpleOf<GMultiLine>& result, unsigned long starts);

private:
    void Process(VoxSeg2D* s);
    // Sets any to true when the contact changed something and leaves it alone otherwise; any may
    // be null.
    void Resolve(VoxSeg2D* s, VoxSeg2D* hit, bool* any);
    std::vector<VoxSeg2D*> Contacts(VoxSeg2D* s, int32_t mode, double* best);
    void Destroy(VoxSeg2D* s);
    // The loop walked from start, as its corner points; empty when the walk
    // does not come back.
    std::vector<GPointDouble> Walk(VoxSeg2D* start);
    void DropPartAndInside(VoxSeg2D* start, const std::vector<GPointDouble>& ring);

    ThermProgress& m_Progress;
    VoxBaseSegment2D m_Main;
    TableIndexOf<VoxSeg2D> m_Pending;
    TableIndexOf<VoxSeg2D> m_Done;
};

// The hits are copied out before anything is resolved, because resolving adds pieces and changes
// the tree that was searched. The optional best receives the m_Best of the query.
std::vector<VoxSeg2D*> ContourBuilder::Contacts(VoxSeg2D* s, int32_t mode, double* best)
{
    VoxOcUtil3D::Cell root;
    m_Main.RootCell(root);
    SelPrcSegLin_2D query(s, mode);
    VoxBaseSegment2D::Explore(&root, &query, nullptr, nullptr, nullptr);
    std::vector<VoxSeg2D*> hits;
    for (unsigned long i = 0; i < query.m_Found.m_Count; ++i)
        hits.push_back(query.m_Found[i]);
    if (best)
        *best = query.m_Best;
    return hits;
}

void ContourBuilder::Resolve(VoxSeg2D* s, VoxSeg2D* hit, bool* any)
{
    // A hit already processed takes part again: its pieces may meet others.
    if (hit->IsInIndex(m_Done)) {
        hit->RemoveFromIndex(m_Done, 0);
        hit->AddToIndex(m_Pending);
    }
    // The contact is resolved whether or not any is given, since the call stands first in the
    // condition.
    if (VoxSeg2D::ResolveContact(s, hit, m_Pending, m_Main) && any)
        *any = true;
}

// Resolves the contacts of s from its start on: the first contact ahead
// cuts s there, the rest of s going back to the pending segments.
void ContourBuilder::Process(VoxSeg2D* s)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    double best = 0.0;
    std::vector<VoxSeg2D*> hits = Contacts(s, 1, &best);
    // Contacts at the start itself, within the accuracy, come first. Segments already linked there
    // are passed over.
    if (!hits.empty() && best <= eps) {
        for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
            if (!s->m_Neighbours[0].IsPresent(*it))
                Resolve(s, *it, nullptr);
        }
    }
    // Each round looks again, because a cut shortens s and brings other contacts to the fore. The
    // cap keeps contacts that go on reporting a change from looping without end.
    for (int round = 0; round < 100000; ++round) {
        hits = Contacts(s, 0, nullptr);
        if (hits.empty())
            return;
        // With the far end first, a cut keeps the near part in s.
        s->Reverse();
        bool any = false;
        for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
            if (!s->m_Neighbours[0].IsPresent(*it))
                Resolve(s, *it, &any);
        }
        // Turned back before the exit test, so s leaves with the direction it came with.
        s->Reverse();
        // No contact changed anything, so another search would bring up the same hits.
        if (!any)
            return;
    }
}

void ContourBuilder::ResolveAll()
{
    // Process can add pieces and bring finished segments back, so the count is read afresh on
    // every turn. s stays pending while it is processed and is then removed by itself, not by
    // position, as others may have been added behind it.
    while (m_Pending.GetCount() > 0) {
        VoxSeg2D* s = m_Pending.GetAt(m_Pending.GetCount() - 1);
        Process(s);
        s->RemoveFromIndex(m_Pending, 0);
        s->AddToIndex(m_Done);
    }
}

// Links every two segments that meet at one point, also when their contacts
// were resolved with a third one only.
void ContourBuilder::Consolidate()
{
    const unsigned long n = m_Done.GetCount();
    std::unordered_map<const VoxSeg2D*, unsigned long> number;
    number.reserve(n);
    for (unsigned long i = 0; i < n; ++i)
        number[m_Done.GetAt(i)] = i;
    // A union-find over segment ends: end e of segment i has number 2i + e, so the last end of
    // segment 3 is 7. Ends that share a point finish under one root.
    std::vector<unsigned long> parent(2 * n);
    for (unsigned long i = 0; i < 2 * n; ++i)
        parent[i] = i;
    const auto find = [&parent](unsigned long k) {
        while (parent[k] != k) {
            // Halves the path on the way up, which keeps later searches short.
            parent[k] = parent[parent[k]];
            k = parent[k];
        }
        return k;
    };
    bool triple = false;
    for (unsigned long i = 0; i < n; ++i) {
        VoxSeg2D* s = m_Done.GetAt(i);
        for (int end = 0; end < 2; ++end) {
            const TableSimple& table = s->m_Neighbours[end];
            triple = triple || table.m_Count > 1;
            const GPointDouble& at = end ? s->m_End : s->m_Start;
            for (unsigned long j = 0; j < table.m_Count; ++j) {
                auto* other = static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + j]);
                const auto found = number.find(other);
                const int code = other->WhichEnd(at);
                // Skips a neighbour that is not among the finished segments, or that has neither
                // end at this point (code 2).
                if (found == number.end() || code == 2)
                    continue;
                const unsigned long a = find(2 * i + static_cast<unsigned long>(end));
                const unsigned long b = find(2 * found->second + static_cast<unsigned long>(code));
                if (a != b)
                    parent[a] = b;
            }
        }
    }
    // If no end has more than one neighbour, the links are left as they are.
    if (!triple)
        return;
    std::unordered_map<unsigned long, std::vector<unsigned long>> groups;
    for (unsigned long k = 0; k < 2 * n; ++k)
        groups[find(k)].push_back(k);
    for (const auto& group : groups) {
        const std::vector<unsigned long>& ends = group.second;
        // Two ends in a group were joined by a link that exists already; missing links can occur
        // from three on.
        if (ends.size() < 3)
            continue;
        for (size_t a = 0; a < ends.size(); ++a) {
            for (size_t b = a + 1; b < ends.size(); ++b) {
                VoxSeg2D* sa = m_Done.GetAt(ends[a] / 2);
                VoxSeg2D* sb = m_Done.GetAt(ends[b] / 2);
                // A segment with both ends in the group is not linked to itself. Ends 2, 5 and 8
                // give the pairs 2-5, 2-8 and 5-8, that is segment 1 at its start, 2 at its end
                // and 4 at its start.
                if (sa != sb)
                    sa->LinkNeighbour(static_cast<int>(ends[a] % 2), sb, static_cast<long>(ends[b] % 2), 1);
            }
        }
    }
}

// The segment must leave both indexes and the quadtree before it is deleted, or they would keep a
// dangling pointer. Pointers held elsewhere, as on the stack of PruneDeadEnds, are up to the
// caller.
void ContourBuilder::Destroy(VoxSeg2D* s)
{
    s->RemoveFromIndex(m_Done, 0);
    s->RemoveFromIndex(m_Pending, 0);
    m_Main.RemoveSegment(s);
    delete s;
}

// A piece with a free end bounds nothing: it goes, and so may the piece it
// hung from.
void ContourBuilder::PruneDeadEnds()
{
    // Works on a snapshot, since Destroy changes m_Done during the loop.
    std::vector<VoxSeg2D*> stack;
    for (unsigned long i = 0; i < m_Done.GetCount(); ++i)
        stack.push_back(m_Done.GetAt(i));
    std::unordered_set<const VoxSeg2D*> dead;
    while (!stack.empty()) {
        VoxSeg2D* s = stack.back();
        stack.pop_back();
        // The dead test has to come first: a segment can be on the stack several times, and a
        // deleted one must not be read.
        if (dead.count(s) || (s->m_Neighbours[0].m_Count > 0 && s->m_Neighbours[1].m_Count > 0))
            continue;
        // The neighbours are pushed while the tables of s can still be read. In a chain A-B
        // hanging from a loop, A goes first, then B has a free end and goes too; the loop segment
        // is linked at both ends and stays.
        for (const TableSimple& table : s->m_Neighbours) {
            for (unsigned long j = 0; j < table.m_Count; ++j)
                stack.push_back(static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + j]));
        }
        dead.insert(s);
        Destroy(s);
    }
}

std::vector<GPointDouble> ContourBuilder::Walk(VoxSeg2D* start)
{
    std::vector<GPointDouble> points;
    VoxSeg2D* current = start;
    bool forward = true;
    // A segment can be walked once in each direction, which gives twice the count, plus some room.
    // With 10 segments the walk gives up after 36 steps.
    const unsigned long limit = 2 * m_Done.GetCount() + 16;
    for (unsigned long step = 0; step < limit; ++step) {
        points.push_back(forward ? current->m_Start : current->m_End);
        const int end = forward ? 1 : 0;
        const GPointDouble& at = forward ? current->m_End : current->m_Start;
        // The turn taken is neighbour 0 of the end reached, so the walk depends on the order in
        // which the neighbour tables are kept.
        VoxSeg2D* next = current->GetNeighbour(end, 0);
        if (!next)
            break;
        int code = next->WhichEnd(at);
        // When neither end matches the point, the nearer one counts as the entry.
        if (code == 2)
            code = GPointDouble::DistSquare(next->m_Start, at) <= GPointDouble::DistSquare(next->m_End, at) ? 0 : 1;
        // The loop is complete when start is entered at its start point again. Entered at its
        // other end, it is being walked backwards, as on a bridge, and the walk goes on. The first
        // point is not repeated at the end.
        if (next == start && code == 0)
            return points;
        current = next;
        forward = code == 0;
        m_Progress.Progress(1.0, 2);
    }
    return {};
}

// The outline without its back-and-forth spikes (a bridge between two parts
// is walked both ways) and repeated points.
std::vector<GPointDouble> CleanRing(const std::vector<GPointDouble>& points)
{
    std::vector<GPointDouble> ring;
    for (const GPointDouble& p : points) {
        if (!ring.empty() && Cmp::EqualA2D(ring.back(), p))
            continue;
        // Returning to the point before last drops the tip between. From A, B, C, B, D the second
        // B removes C and is itself skipped, which leaves A, B, D.
        if (ring.size() >= 2 && Cmp::EqualA2D(ring[ring.size() - 2], p)) {
            ring.pop_back();
            continue;
        }
        ring.push_back(p);
    }
    // The same spikes can lie across the seam between the last and first point. S, B, C, D, B
    // loses S and the last B; A, B, C, A, T loses T and the last A. Fewer than three points left
    // means there is no outline.
    for (bool changed = true; changed && ring.size() >= 3;) {
        changed = false;
        if (Cmp::EqualA2D(ring.back(), ring.front())) {
            ring.pop_back();
            changed = true;
        } else if (Cmp::EqualA2D(ring.back(), ring[1])) {
            ring.erase(ring.begin());
            ring.pop_back();
            changed = true;
        } else if (Cmp::EqualA2D(ring[ring.size() - 2], ring.front())) {
            ring.pop_back();
            ring.pop_back();
            changed = true;
        }
    }
    return ring;
}

// Positive for a counter-clockwise ring, summed as a fan of triangles from the first point; the
// unit square gives 1 + 1 = 2. The ring must not be empty. Working relative to that point keeps
// precision for coordinates far from the origin.
double TwiceArea(const std::vector<GPointDouble>& ring)
{
    double sum = 0.0;
    const GPointDouble& c = ring.front();
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        sum += (ring[i].x - c.x) * (ring[i + 1].y - c.y) - (ring[i].y - c.y) * (ring[i + 1].x - c.x);
    return sum;
}

void ContourBuilder::DropPartAndInside(VoxSeg2D* start, const std::vector<GPointDouble>& ring)
{
    std::unordered_set<VoxSeg2D*> drop;
    std::vector<VoxSeg2D*> stack{start};
    // The start is in the set from the beginning, so even an empty ring removes a segment and
    // Trace moves on.
    drop.insert(start);
    while (!stack.empty()) {
        VoxSeg2D* s = stack.back();
        stack.pop_back();
        for (const TableSimple& table : s->m_Neighbours) {
            for (unsigned long j = 0; j < table.m_Count; ++j) {
                auto* other = static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + j]);
                if (drop.insert(other).second)
                    stack.push_back(other);
            }
        }
    }
    // The inside test is skipped when the ring bounds no area or the connected part is already
    // everything that is left.
    if (ring.size() >= 3 && drop.size() < m_Done.GetCount()) {
        // The ring as linked segments of its own, for the inside test.
        std::vector<VoxSeg2D*> contour;
        VoxBaseSegment2D contourIndex;
        for (size_t i = 0; i < ring.size(); ++i) {
            VoxSeg2D* previous = contour.empty() ? nullptr : contour.back();
            contour.push_back(new VoxSeg2D(ring[i], ring[(i + 1) % ring.size()], previous, 1, nullptr, -1));
            contourIndex.InsertSegment(contour.back());
        }
        // The constructor links each segment to the previous one; this closes the ring from the
        // last to the first.
        contour.back()->LinkNeighbour(1, contour.front(), 0, 1);
        VoxOcUtil3D::Cell root;
        m_Main.RootCell(root);
        SelPrcSegCnt_2D inside(&contourIndex, contour.data(), static_cast<long>(contour.size()), 0);
        TableCluster hits(sizeof(SelectHit), 2000);
        VoxBaseSegment2D::Explore(&root, &inside, &hits, nullptr, nullptr);
        for (unsigned long i = 0; i < hits.GetCount(); ++i)
            drop.insert(static_cast<VoxSeg2D*>(static_cast<SelectHit*>(hits.GetElm(i))->element));
        // The temporary segments are taken out of their index before they are deleted, as both the
        // index and the list point at them.
        for (VoxSeg2D* s : contour)
            contourIndex.RemoveSegment(s);
        for (VoxSeg2D* s : contour)
            delete s;
    }
    // As drop is a set, a segment that is both connected and inside is destroyed once.
    for (VoxSeg2D* s : drop) {
        Destroy(s);
        m_Progress.Progress(1.0, 2);
    }
}

void ContourBuilder::Trace(TableSimpleOf<GMultiLine>& result, unsigned long starts)
{
    for (unsigned long i = 0; i < starts && m_Done.GetCount() > 0; ++i) {
        VoxSeg2D* start = VoxSeg2D::FindStartSegment(m_Main, m_Done);
        if (!start)
            return;
        const std::vector<GPointDouble> ring = CleanRing(Walk(start));
        // A loop without positive area gives no outline, but its part is still dropped below.
        if (ring.size() >= 3 && TwiceArea(ring) > 0.0) {
            auto* line = new GMultiLine();
            // Recorded at once, so the line is freed with the result if filling it throws.
            result.RecordNewElm_I(line);
            for (const GPointDouble& p : ring)
                line->InsertLast(p, -1.0f);
            line->Close();
        }
        DropPartAndInside(start, ring);
    }
}

}  // namespace

TableSimpleOf<GMultiLine>* GMultiLine::ContourExtern(TableSimpleOf<GMultiLine>& lines, const GVector3* dir,
                                                     const GPointDouble* origin, short keepHeights,
                                                     Thermometer* progress, char* err)
{
    if (err)
        err[0] = '\0';
    TableSimpleOf<GMultiLine>* result = nullptr;
    try {
        ThermProgress steps(progress, VtnString("Computing external contour..."), 100);
        GVector3 normal(0.0, 0.0, 1.0);
        GPointDouble centre(0.0, 0.0, 0.0);
        if (dir) {
            normal = *dir;
            // Without an origin, a given direction uses the plane through (0, 0, 0).
            if (origin)
                centre = *origin;
        } else {
            std::vector<void*> points;
            for (unsigned long i = 0; i < lines.m_Count; ++i)
                for (unsigned long k = 0; k < lines[i]->GetNumber(); ++k)
                    points.push_back(static_cast<GPointDouble*>(lines[i]->GetVertex(k)));
            // A plane cannot be fitted through fewer than three points.
            if (points.size() < 3)
                throw E_BestPlane();
            GPointDouble fitted;
            Util1::BestPlanePoints(points.data(), 0, static_cast<unsigned>(points.size()), normal, fitted);
            centre = origin ? *origin : fitted;
            steps.Progress(1.0, 2);
        }
        const double length = std::sqrt(normal * normal);
        // Written as a negation so that a length that is not a number is refused along with zero.
        if (!(length > 0.0))
            throw E_BestPlane();
        normal = normal / length;

        Matrix3x4 toPlane, back;
        toPlane.InitAlign(GPointDouble(0.0, 0.0, 0.0), GPointDouble(0.0, 0.0, 1.0), centre, centre + normal);
        back.InitInverse(toPlane);

        ContourBuilder builder(steps);
        unsigned long n = 0;
        {
            TableSimpleOf<GMultiLine> copies;
            try {
                for (unsigned long i = 0; i < lines.m_Count; ++i) {
                    // The transformation is applied to copies, so the caller's polylines keep
                    // their place. A copy is recorded before it is transformed, so that the
                    // handler below can free it.
                    auto* copy = new GMultiLine(*lines[i]);
                    copies.RecordNewElm_I(copy);
                    *copy *= toPlane;
                    // A coordinate that is not a number would make the
                    // quadtree grow without end.
                    for (unsigned long k = 0; k < copy->GetNumber(); ++k) {
                        const GVertex& v = *copy->GetElm(k);
                        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                            throw E_InconsistentValue();
                    }
                    // A polyline of 5 vertices counts 4 segments; one with a single vertex or none
                    // counts nothing. The guard keeps the unsigned subtraction from wrapping on an
                    // empty one.
                    if (copy->GetNumber() > 1)
                        n += copy->GetNumber() - 1;
                }
                builder.Build(copies);
            } catch (...) {
                GMultiLine::DestroyTable(&copies, 0);
                throw;
            }
            // The table itself is on the stack, hence 0 here where the tables made with new are
            // destroyed with 1.
            GMultiLine::DestroyTable(&copies, 0);
        }
        // The cap keeps the estimate within 32 bits before the conversion; 200 segments give 301.
        steps.RecalculateRatio(static_cast<unsigned int>(std::min(1.5 * double(n), 4e9)) + 1);
        result = new TableSimpleOf<GMultiLine>();
        try {
            builder.ResolveAll();
            builder.Consolidate();
            builder.PruneDeadEnds();
            builder.Trace(*result, n);
        } catch (...) {
            // With an error buffer, a failure on the way is noted there and the outlines found so
            // far are still returned, so a caller can get a table and a message together. Without
            // one, the result is destroyed and set to null, so that the outer handler does not
            // free it again.
            if (!err) {
                GMultiLine::DestroyTable(result, 1);
                result = nullptr;
                throw;
            }
            E_Exception::CatchToBuffer(err);
        }
        if (result->m_Count == 0) {
            delete result;
            result = nullptr;
            // A message already in the buffer is kept as the reason; otherwise the exception
            // supplies one through the outer handler.
            if (err && err[0])
                return nullptr;
            throw E_ImpossibleOperation();
        }
        for (unsigned long i = result->m_Count; i-- > 0;) {
            GMultiLine* line = (*result)[i];
            *line *= back;
            if (!keepHeights)
                line->Projection(centre, normal, nullptr);
        }
        // The order matters to the other overload, which keeps the first entry.
        GMultiLine::SortByNumber(result, 3);
        return result;
    } catch (...) {
        if (result)
            GMultiLine::DestroyTable(result, 1);
        E_Exception::CatchToBuffer(err);
        return nullptr;
    }
}

// Hands over the first outline and deletes the others; the caller then owns out. Returns 0 on
// success, even if err holds a message about a partial result, and 1 on failure, where out is left
// untouched.
long GMultiLine::ContourExtern(TableSimpleOf<GMultiLine>& lines, const GVector3* dir, const GPointDouble* origin,
                               short keepHeights, GMultiLine*& out, Thermometer* progress, char* err)
{
    if (err)
        err[0] = '\0';
    TableSimpleOf<GMultiLine>* table = ContourExtern(lines, dir, origin, keepHeights, progress, err);
    if (!table)
        return 1;
    // A table that is not null has at least one outline, since an empty one is turned into an
    // error before it is returned.
    out = (*table)[0];
    for (unsigned long i = 1; i < table->m_Count; ++i)
        delete (*table)[i];
    delete table;
    return 0;
}
