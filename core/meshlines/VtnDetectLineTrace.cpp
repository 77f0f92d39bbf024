// Feature-line detector: validation of the current line into a group of
// polylines, and lines traced from one clicked vertex.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/runtime/GVertex1.h"

namespace {

// Stands for "no curvature here". The means in CreateLineFromOneNode compare against it exactly
// and skip it, because one such number would swamp a sum of real curvatures and make the
// thresholds useless.
constexpr float NoValue = 2e37f;

// Frees a table of polylines made for the caller, with its polylines.
struct ChainedDeleter {
    void operator()(TableSimpleOf<GMultiLine>* table) const { GMultiLine::DestroyTable(table, 1); }
};

// A validation step that answered with a failure code.
struct Refused {
    long code;
};

}  // namespace

// Copies the current paths, chained and smoothed on request, into one group that is kept in
// m_ValidatedLines and also handed out, so detector and caller share the same table. Returns 0 on
// success, 1 when there is no usable path, and otherwise the number of the stage that failed.
// DeleteData(1) runs only once the group is recorded, so a failed smoothing or projection does not
// reach it.
long VtnDetectLine::ValidateCurrentLine(bool chain, bool smooth, bool withClosingLine,
                                        TableSimpleOf<GMultiLine>*& out)
{
    long stage = 10;
    TableSimpleOf<GMultiLine>* group = nullptr;
    bool closingAdded = false;
    // Takes m_ClosingLine out of the paths again, but only if this call stored it. The index comes
    // from the slot address: a slot at m_Slots + m_Start + 3 is entry 3.
    auto takeClosingBack = [&] {
        if (!closingAdded)
            return;
        void** slot = m_Paths.IsPresent(&m_ClosingLine);
        if (slot)
            RemovePathEntries(static_cast<unsigned long>(slot - (m_Paths.m_Slots + m_Paths.m_Start)), true, true);
    };
    try {
        if (m_Paths.m_Count == 0)
            return 1;
        if (withClosingLine && m_ClosingLine.GetNumber() > 0 && !m_Paths.IsPresent(&m_ClosingLine)) {
            StorePath(&m_ClosingLine, SignedCurvature, -1, m_Paths.m_Count);
            closingAdded = true;
        }
        stage = 11;
        // Group numbers start at 1, because a validated mark of 0 means the vertex is free. With
        // two groups already stored, g is 3.
        const long g = static_cast<long>(m_ValidatedLines.m_Count) + 1;
        std::vector<std::vector<GMultiLine*>> runs;
        for (unsigned long i = 0; i < m_Paths.m_Count; ++i) {
            GMultiLine* path = m_Paths.GetAt(i);
            if (!path || path->GetNumber() < 2)
                continue;
            const unsigned long n = path->GetNumber();
            // For g = 3, an end marked 1 belongs to another group and is foreign, while marks 0
            // and 3 are not.
            auto foreign = [&](unsigned long k) {
                const long mark = RecordOf(MeshVertexUnder(path->GetElm(k)))->validated;
                return mark != 0 && mark != g;
            };
            const bool firstForeign = foreign(0);
            const bool lastForeign = foreign(n - 1);
            for (unsigned long k = 0; k < n; ++k) {
                if ((k == 0 && firstForeign) || (k == n - 1 && lastForeign))
                    continue;
                Record& r = *RecordOf(MeshVertexUnder(path->GetElm(k)));
                if (r.validated == 0)
                    r.validated = g;
            }
            // A path that begins on another group's vertex opens a new run, and runs are chained
            // separately below. If only P3 of P1, P2 and P3 begins on a foreign vertex, the runs
            // are {P1, P2} and {P3}.
            if (runs.empty() || firstForeign)
                runs.emplace_back();
            runs.back().push_back(path);
        }
        if (runs.empty()) {
            takeClosingBack();
            return 1;
        }

        stage = 12;
        group = new TableSimpleOf<GMultiLine>;
        for (const std::vector<GMultiLine*>& run : runs) {
            TableSimpleOf<GMultiLine> lines;
            for (GMultiLine* p : run)
                lines.RecordNewElm_I(p);
            std::unique_ptr<TableSimpleOf<GMultiLine>, ChainedDeleter> chained;
            if (chain)
                chained.reset(GMultiLine::Chain(lines, 0.0f));
            // Without chaining, or when Chain returns no table, the paths themselves are the
            // source. Either way the group receives copies, so it shares no polyline with m_Paths
            // or with the chained table, which is destroyed at the end of this run.
            const TableSimpleOf<GMultiLine>& source = chained ? *chained : lines;
            for (unsigned long i = 0; i < source.m_Count; ++i) {
                std::unique_ptr<GMultiLine> copy(new GMultiLine(*source.GetAt(i)));
                if (smooth) {
                    stage = 13;
                    if (copy->Smoothing(1.0f, 8, 1, 0.0f, nullptr) != 0)
                        throw Refused{13};
                    stage = 14;
                    TableSimpleOf<GMultiLine>* results = nullptr;
                    const long projected = copy->ProjectOnPoly(*m_Mesh, nullptr, results, nullptr, 0, 0);
                    // The table gets its owner before the result is tested, so the throw below
                    // frees it too.
                    std::unique_ptr<TableSimpleOf<GMultiLine>, ChainedDeleter> owned(results);
                    if (projected != 0 || !results || results->m_Count == 0)
                        throw Refused{14};
                    copy.reset(results->GetAt(0));
                    // copy now owns the first result, so the entry must leave the table before
                    // owned destroys the rest, or the polyline would be freed twice.
                    results->TableSimple::RemoveElm(0ul, 1);
                    stage = 12;
                }
                group->RecordNewElm_I(copy.release());
            }
        }
        m_ValidatedLines.RecordNewElm_I(group);
        out = group;
        // The group belongs to m_ValidatedLines from here on, and the cleanup after the catch
        // blocks must not delete it.
        group = nullptr;
        DeleteData(1);
        StartNewDetection(1);
        return 0;
    } catch (const Refused& refused) {
        stage = refused.code;
    } catch (...) {
    }
    if (group) {
        for (unsigned long i = 0; i < group->m_Count; ++i)
            delete group->GetAt(i);
        delete group;
    }
    takeClosingBack();
    return stage;
}

// Adds to the branches counts without clearing them, so a caller who wants fresh counts zeroes
// them first. For a chain root, a, b, vertex a gets 2, b gets 1 and the result is 2: the more
// routes pass through a vertex, the higher its count.
long VtnDetectLine::CountBranches(GVertex1* root)
{
    // Every reached vertex adds one route to each vertex of its chain back to
    // the root (itself included, the root excluded); the root counts the
    // routes. The chain walk is bounded in case the links loop.
    const unsigned long limit = static_cast<unsigned long>(m_Records.size());
    long routes = 0;
    for (Record& r : m_Records) {
        if (!r.candidate || !r.predecessor || r.vertex == root)
            continue;
        ++routes;
        GVertex1* v = r.vertex;
        for (unsigned long steps = 0; v && v != root && steps < limit; ++steps) {
            Record& rv = *RecordOf(v);
            ++rv.branches;
            v = rv.predecessor;
        }
    }
    return routes;
}

// Walks outward from the seed along the highest branches counts, which CountBranches must have
// filled, and stores the lines as numbered paths. With ramification 1 lines may split and short
// stubs are dropped; otherwise exactly two lines leave the seed. Returns the number of paths held,
// including any stored earlier.
long VtnDetectLine::Trace(GVertex1* seed, long ramification, long pathMode, unsigned long threshold)
{
    Record& rs = *RecordOf(seed);
    // Taking the seed out of the candidates and banding it keeps a line from running back through
    // it.
    rs.candidate = 0;
    rs.band = 1;
    std::deque<GVertex1*> starts;
    if (ramification == 1) {
        GVertex1* const* ring = Ring(rs);
        // Only the number of strong neighbours matters here: the seed is queued once for each, and
        // the bands set by earlier lines make the next one leave by another neighbour.
        for (unsigned long k = 0; k < rs.ringCount; ++k)
            if (RecordOf(ring[k])->branches > threshold)
                starts.push_back(seed);
    } else {
        starts.push_back(seed);
        starts.push_back(seed);
    }
    m_LineEnds.clear();
    long n = 1;
    while (!starts.empty()) {
        GVertex1* start = starts.front();
        starts.pop_front();
        auto* line = new GMultiLine;
        line->InsertLast(*start, -1.0f);
        // JoinBranches matches line ends by m_Index, so the stored point must carry the index of
        // its mesh vertex.
        line->GetElm(0)->m_Index = start->m_Index;
        GVertex1* current = start;
        bool ended = false;
        for (;;) {
            const Record& rc = *RecordOf(current);
            // A neighbour at or below the threshold still qualifies if it carries nearly all of
            // the current count. From 20 the bound is 18, so an unbranched chain goes on with 19;
            // from 10 it is 9, so a next vertex with 9 is refused.
            const unsigned long follow = static_cast<unsigned long>(std::floor(0.9 * rc.branches));
            GVertex1* const* ring = Ring(rc);
            long k = 0;
            GVertex1* best = nullptr;
            for (unsigned long i = 0; i < rc.ringCount; ++i) {
                const Record& ry = *RecordOf(ring[i]);
                if (!ry.candidate || ry.band || !(ry.branches > threshold || ry.branches > follow))
                    continue;
                ++k;
                if (!best || ry.branches > RecordOf(best)->branches)
                    best = ring[i];
            }
            if (!best) {
                ended = true;
                if (std::find(m_LineEnds.begin(), m_LineEnds.end(), current) == m_LineEnds.end())
                    m_LineEnds.push_back(current);
                break;
            }
            line->InsertLast(*best, -1.0f);
            line->GetElm(line->GetNumber() - 1)->m_Index = best->m_Index;
            // Banding the vertex at once bars it from later steps. As every step uses up a free
            // vertex, the walk ends even on a ring.
            RecordOf(best)->band = n;
            current = best;
            ended = k < 2;
            if (ramification == 1 && k > 2) {
                for (long q = 0; q < k - 1; ++q)
                    starts.push_back(current);
                break;
            }
        }
        // A stub of at most five points that ran out is dropped, while an equally short piece that
        // stopped at a branching has ended false and is kept. The number n is not advanced, so the
        // next line takes it.
        if (ramification == 1 && ended && line->GetNumber() <= 5) {
            delete line;
            continue;
        }
        if (ramification != 1) {
            long band = n;
            BuildPath(start, current, band, nullptr);
        }
        StorePath(line, pathMode, n, m_Paths.m_Count);
        ++n;
    }
    m_BandCounter = static_cast<long>(m_Paths.m_Count);
    return static_cast<long>(m_Paths.m_Count);
}

// Merges paths that meet end to end where no third path joins them. Absorbed and dropped paths are
// only emptied during the scan, because a and b index m_Paths; the tests for an empty path skip
// them until the removal at the end.
void VtnDetectLine::JoinBranches(long pathMode)
{
    auto firstIndex = [](const GMultiLine* p) { return p->GetElm(0)->m_Index; };
    auto lastIndex = [](const GMultiLine* p) { return p->GetElm(p->GetNumber() - 1)->m_Index; };
    for (unsigned long a = 0; a < m_Paths.m_Count; ++a) {
        GMultiLine* pa = m_Paths.GetAt(a);
        if (!pa || pa->GetNumber() == 0)
            continue;
        std::vector<GMultiLine*> atFirst;
        std::vector<GMultiLine*> atLast;
        for (unsigned long b = 0; b < m_Paths.m_Count; ++b) {
            GMultiLine* pb = m_Paths.GetAt(b);
            if (b == a || !pb || pb->GetNumber() == 0)
                continue;
            if (firstIndex(pb) == firstIndex(pa) || lastIndex(pb) == firstIndex(pa))
                atFirst.push_back(pb);
            if (firstIndex(pb) == lastIndex(pa) || lastIndex(pb) == lastIndex(pa))
                atLast.push_back(pb);
        }
        // A path under five points goes when at least one end touches nothing. A short link with
        // neighbours at both ends stays, since it holds the network together.
        if (pa->GetNumber() < 5 && (atFirst.empty() || atLast.empty())) {
            pa->Clear();
            continue;
        }
        // The neighbour's points are walked from its end at the joint to its
        // other end.
        auto join = [&](GMultiLine* pb, uint32_t joint, bool front) {
            const unsigned long n = pb->GetNumber();
            const bool forward = firstIndex(pb) == joint;
            for (unsigned long i = 0; i < n; ++i) {
                const GVertex* p = pb->GetElm(forward ? i : n - 1 - i);
                // A neighbour 7, 8, 9 joined to the front of 7, 5 gives 9, 8, 7, 5. Where the
                // insertion adds nothing, as for a repeated joint, no index is written.
                const long added = front ? pa->InsertFirst(*p, 0.0f) : pa->InsertLast(*p, 0.0f);
                if (added)
                    (front ? pa->GetElm(0) : pa->GetElm(pa->GetNumber() - 1))->m_Index = p->m_Index;
            }
            pb->Clear();
        };
        if (atFirst.size() == 1)
            join(atFirst[0], firstIndex(pa), true);
        // When two paths form a ring, the same neighbour touches both ends. The first join has
        // then emptied it, so its length is tested again.
        if (atLast.size() == 1 && atLast[0]->GetNumber() > 0)
            join(atLast[0], lastIndex(pa), false);
    }
    // Removing from the back keeps the indices of the entries still to be tested.
    for (unsigned long i = m_Paths.m_Count; i-- > 0;)
        if (!m_Paths.GetAt(i) || m_Paths.GetAt(i)->GetNumber() == 0)
            RemovePathEntries(i, true, true);
    for (unsigned long i = 0; i < m_Paths.m_Count; ++i) {
        *m_PathModes.GetAt(i) = pathMode;
        *m_PathBands.GetAt(i) = static_cast<long>(i) + 1;
    }
    m_BandCounter = static_cast<long>(m_Paths.m_Count);
}

// Returns the number of paths, or a negative code for the step that refused or threw. An exception
// also runs DeleteData(1). The polylines recorded in out are the ones m_Paths holds, not copies.
long VtnDetectLine::CreateLineFromOneNode(GVertex1* seed, long ramification, long pathMode,
                                          TableSimpleOf<GMultiLine>& out, Thermometer* progress, long flags,
                                          float snap)
{
    long stage = -100;
    try {
        Record* rs = seed ? RecordOf(seed) : nullptr;
        if (!rs)
            return -100;
        ComputeTypeOfDetection(seed);
        // Vertices without a curvature value do not count in the mean.
        double sum = 0.0;
        long counted = 0;
        GVertex1* const* ring = Ring(*rs);
        for (unsigned long k = 0; k < rs->ringCount; ++k) {
            const Record& ry = *RecordOf(ring[k]);
            const float value = m_CurvatureMode == 1 ? ry.k2 : ry.k0;
            if (value == NoValue)
                continue;
            sum += std::fabs(value);
            ++counted;
        }
        const double mu = counted > 0 ? sum / static_cast<double>(counted) : 0.0;
        // The negated test refuses a mean that is not a number as well as zero; neither gives a
        // scale for the thresholds.
        if (!(mu > 0.0))
            return -1;

        stage = -101;
        StoreNode(seed, m_Nodes.m_Count);

        stage = -102;
        const bool sameSign = pathMode == SignedCurvature;
        float threshold = static_cast<float>(mu * (ramification == 1 ? 0.2 : 0.3));
        bool sign = sameSign;
        if (ComputeCandidateVertex(seed, &threshold, &sign, nullptr, true, nullptr) < 0)
            return -103;
        if (StartNewDetection(0) != 0)
            return -104;
        if (Search(seed, nullptr, pathMode, progress, flags) == 3)
            return -105;

        stage = -107;
        for (Record& r : m_Records)
            r.branches = 0;
        CountBranches(seed);
        unsigned long most = 0;
        for (const Record& r : m_Records)
            most = std::max(most, r.branches);
        // CountBranches leaves the root out, so the seed takes the highest count found instead of
        // staying at 0.
        rs->branches = most;
        // With a highest count of 101 the limit is 40 for ramification 1 and 30 otherwise.
        // Curvature mode 0 replaces it with 4.
        unsigned long limit = static_cast<unsigned long>(std::floor((ramification == 1 ? 0.4 : 0.3) * most));
        if (m_CurvatureMode == 0)
            limit = 4;

        if (ramification == 1) {
            stage = -108;
            // The ends are gathered before any new search, because the loop after this one changes
            // the counts they are judged by.
            std::vector<GVertex1*> ends;
            for (const Record& r : m_Records) {
                if (!r.candidate || r.branches <= limit)
                    continue;
                // A vertex with count 110 is an end if exactly one candidate neighbour exceeds
                // both the limit and 93.
                const unsigned long own = static_cast<unsigned long>(std::floor(0.85 * r.branches));
                long strong = 0;
                GVertex1* const* rr = Ring(r);
                for (unsigned long k = 0; k < r.ringCount; ++k) {
                    const Record& ry = *RecordOf(rr[k]);
                    if (ry.candidate && ry.branches > limit && ry.branches > own)
                        ++strong;
                }
                if (strong == 1)
                    ends.push_back(r.vertex);
            }
            for (GVertex1* q : ends) {
                const Record& rq = *RecordOf(q);
                double qsum = 0.0;
                long qn = 0;
                GVertex1* const* qr = Ring(rq);
                for (unsigned long k = 0; k < rq.ringCount; ++k) {
                    const float value = RecordOf(qr[k])->k2;
                    if (value == NoValue)
                        continue;
                    qsum += std::fabs(value);
                    ++qn;
                }
                float qthreshold = static_cast<float>(qn > 0 ? 0.1 * qsum / static_cast<double>(qn) : 0.0);
                bool qsign = sameSign;
                ComputeCandidateVertex(q, &qthreshold, &qsign, nullptr, false, nullptr);
                if (StartNewDetection(0) != 0)
                    return -106;
                const long r = Search(q, nullptr, pathMode, progress, flags);
                if (r == 2)
                    return -2;
                if (r != 0 && r != 1)
                    return -106;
                // The new counts pile up on those of the first search. The end is the root this
                // time, so its own share comes from the return value.
                RecordOf(q)->branches += static_cast<unsigned long>(CountBranches(q));
            }
            unsigned long total = 0;
            unsigned long nonZero = 0;
            for (const Record& r : m_Records)
                if (r.branches) {
                    total += r.branches;
                    ++nonZero;
                }
            const unsigned long m = nonZero ? total / nonZero : 0;
            // A mean of 300 gives a limit of 30, while a mean of 50 would give 5 and is raised to
            // 20.
            limit = std::max(static_cast<unsigned long>(std::floor(0.1 * static_cast<double>(m))), 20ul);
        }

        stage = -109;
        Trace(seed, ramification, pathMode, limit);

        if (ramification == 1) {
            stage = -110;
            JoinBranches(pathMode);
        } else {
            stage = -111;
            // Here the traced lines serve to find the two ends, which are read before
            // DeleteData(1) runs. The line is then made anew from the seed and both ends through
            // AddNewNode.
            GVertex1* e1 = m_LineEnds.empty() ? nullptr : m_LineEnds.front();
            GVertex1* e2 = m_LineEnds.empty() ? nullptr : m_LineEnds.back();
            DeleteData(1);
            StartNewDetection(1);
            GMultiLine* made = nullptr;
            AddNewNode(seed, 0, SignedCurvature, made, progress, flags, snap);
            StartNewDetection(0);
            AddNewNode(e1, 0, SignedCurvature, made, progress, flags, snap);
            StartNewDetection(0);
            AddNewNode(e2, 2, SignedCurvature, made, progress, flags, snap);
        }
        for (unsigned long i = 0; i < m_Paths.m_Count; ++i)
            out.RecordNewElm_I(m_Paths.GetAt(i));
        return static_cast<long>(m_Paths.m_Count);
    } catch (...) {
        DeleteData(1);
        return stage;
    }
}
