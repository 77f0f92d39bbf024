// Joining polylines into longer ones: by coincident end points (Chain), then
// by nearest ends within a gap (ChainSegment).
#include <algorithm>
#include <memory>
#include <vector>

#include "core/spatial/VertexOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Joins open polylines by looking up their end points in an octree, where ends within the
// tolerance share one EndNode. Add registers the lines, then Run picks an unused one, copies it
// into the result and lets Grow extend it from node to node, past its last vertex and then before
// its first. A line leaves both of its nodes when taken, so it is used once. ChainSegment starts
// from the polylines Chain returns and bridges the gaps between their nearest ends, with Finish
// closing the outlines.
struct EndNode;

// An open input polyline and the nodes of its two ends, which may be one and the same node. It
// points at the caller's polyline, so that one must stay alive until Run is done.
struct OpenLine {
    const GMultiLine* line;
    EndNode* first;
    EndNode* last;
};

// A merged end point and the open polylines that start or end there.
struct EndNode {
    std::vector<OpenLine*> lines;
    void Remove(OpenLine* l)
    {
        auto it = std::find(lines.begin(), lines.end(), l);
        if (it != lines.end())
            lines.erase(it);
    }
};

class EndChainer {
public:
    EndChainer(float tol, TableSimpleOf<GMultiLine>& result) : m_Octree(1), m_Tol(tol), m_Result(result) {}

    void Add(const GMultiLine& l)
    {
        m_Lines.push_back(std::make_unique<OpenLine>(OpenLine{&l, nullptr, nullptr}));
        OpenLine* o = m_Lines.back().get();
        o->first = NodeAt(*l.GetVertex(0));
        o->last = NodeAt(*l.GetVertex(l.GetNumber() - 1));
        o->first->lines.push_back(o);
        // A line whose two ends merged is listed once in its node; the second Remove in Take then
        // finds nothing.
        if (o->last != o->first)
            o->last->lines.push_back(o);
    }

    void Run()
    {
        while (!m_Order.empty()) {
            EndNode* head = m_Order.front();
            if (head->lines.empty()) {
                // The last node takes the place of a used-up one, which saves shifting the list
                // but does not keep its order.
                m_Order.front() = m_Order.back();
                m_Order.pop_back();
                continue;
            }
            OpenLine* g = head->lines.front();
            Take(g);
            auto* v = new GMultiLine(*g->line);
            // Recorded before it grows, so that Chain frees it with the result if an insertion
            // throws.
            m_Result.RecordNewElm_I(v);
            Grow(v, g->last, false);
            if (!v->IsClosed())
                Grow(v, g->first, true);
        }
    }

private:
    // The stored vertex carries its node in m_WorkPtr, set when the point is new, so a later end
    // that merges with it gets the same node.
    EndNode* NodeAt(const GVertex& v)
    {
        long isNew = 0;
        GVertex* stored = m_Octree.FindOrInsert(const_cast<GVertex&>(v), m_Tol, 1, &isNew);
        if (isNew) {
            m_Nodes.push_back(std::make_unique<EndNode>());
            stored->m_WorkPtr = m_Nodes.back().get();
            m_Order.push_back(m_Nodes.back().get());
        }
        return static_cast<EndNode*>(stored->m_WorkPtr);
    }

    static void Take(OpenLine* g)
    {
        g->first->Remove(g);
        g->last->Remove(g);
    }

    // Adds the polylines meeting at one end of v (the last vertex, or the
    // first with atFront), one after the other; v may be replaced by a new
    // result polyline when it closes midway.
    void Grow(GMultiLine*& v, EndNode* node, bool atFront)
    {
        while (node && !node->lines.empty() && !v->IsClosed()) {
            OpenLine* g = node->lines.front();
            Take(g);
            const GMultiLine& l = *g->line;
            const long n = static_cast<long>(l.GetNumber());
            const bool startsHere = g->first == node;
            const GVertex& far = *l.GetVertex(startsHere ? n - 1 : 0);
            // A segment that runs back over v's end segment adds nothing.
            const unsigned long nv = v->GetNumber();
            if (n == 2 && nv >= 2 && Cmp::EqualA(far, *v->GetVertex(atFront ? 1 : nv - 2), 0.0f))
                continue;
            // Vertex 0 on this side is the shared end and already in v. For a line of 4 vertices
            // that ends here, the indices run 2, 1, 0.
            for (long k = 1; k < n; ++k) {
                const GVertex& p = *l.GetVertex(startsHere ? k : n - 1 - k);
                // Tested before a further point goes in, so a line whose last point closes v does
                // not leave a new polyline of one vertex behind.
                if (v->IsClosed()) {
                    GMultiLine* next = new GMultiLine();
                    m_Result.RecordNewElm_I(next);
                    next->InsertLast(*v->GetVertex(atFront ? 0 : v->GetNumber() - 1), m_Tol);
                    v = next;
                }
                if (atFront)
                    v->InsertFirst(p, m_Tol);
                else
                    v->InsertLast(p, m_Tol);
            }
            node = startsHere ? g->last : g->first;
        }
    }

    VertexOctree m_Octree;
    float m_Tol;
    TableSimpleOf<GMultiLine>& m_Result;
    // Lines and nodes are held by pointer because m_Order, the nodes and the octree vertices keep
    // raw addresses, which must survive the growth of these vectors.
    std::vector<std::unique_ptr<OpenLine>> m_Lines;
    std::vector<std::unique_ptr<EndNode>> m_Nodes;
    std::vector<EndNode*> m_Order;
};

// R is the squared gap, and 0 means no limit. With a gap of 0.5, R is 0.25, and ends 0.4 apart
// (0.16) are closed.
void Finish(GMultiLine& line, long close, double R)
{
    if (close != 0 && line.GetNumber() > 2 && !line.IsClosed() &&
        (R == 0.0 || GPointDouble::DistSquare(*line.GetVertex(0), *line.GetVertex(line.GetNumber() - 1)) < R))
        line.Close();
}

}  // namespace

TableSimpleOf<GMultiLine>* GMultiLine::Chain(const TableSimpleOf<GMultiLine>& lines, float tol)
{
    auto* result = new TableSimpleOf<GMultiLine>();
    try {
        EndChainer chainer(tol, *result);
        for (unsigned long i = 0; i < lines.m_Count; ++i) {
            const GMultiLine* l = lines[i];
            if (!l || l->GetNumber() < 2)
                continue;
            if (l->IsClosed())
                result->RecordNewElm_I(new GMultiLine(*l));
            else
                chainer.Add(*l);
        }
        chainer.Run();
    } catch (...) {
        DestroyTable(result, 1);
        throw;
    }
    return result;
}

TableSimpleOf<GMultiLine>* GMultiLine::ChainSegment(const TableSimpleOf<GMultiLine>& lines, long close, float gap,
                                                    float tol)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>, void (*)(TableSimpleOf<GMultiLine>*)> work(
        Chain(lines, tol), [](TableSimpleOf<GMultiLine>* t) { DestroyTable(t, 1); });
    auto* result = new TableSimpleOf<GMultiLine>();
    try {
        if (work->m_Count == 0)
            return result;
        const double R = gap < 0.0f ? 0.0 : double(gap) * gap;
        // Remaining working polylines and their ends, two entries each.
        std::vector<GMultiLine*> rest;
        // Entries 2k and 2k + 1 are the first and last vertex of rest[k], so both lists must be
        // erased together. They point into work, which stays unchanged meanwhile.
        std::vector<GPointDouble*> ends;
        for (unsigned long i = 1; i < work->m_Count; ++i) {
            GMultiLine* l = (*work)[i];
            rest.push_back(l);
            ends.push_back(l->GetVertex(0));
            ends.push_back(l->GetVertex(l->GetNumber() - 1));
        }
        auto takeNext = [&]() {
            result->RecordNewElm_I(new GMultiLine(*rest.front()));
            rest.erase(rest.begin());
            ends.erase(ends.begin(), ends.begin() + 2);
        };
        result->RecordNewElm_I(new GMultiLine(*(*work)[0]));
        while (!rest.empty()) {
            GMultiLine& cur = *(*result)[result->m_Count - 1];
            if (cur.IsClosed()) {
                Finish(cur, close, R);
                takeNext();
                continue;
            }
            const unsigned n = static_cast<unsigned>(ends.size());
            double dF, dL;
            const unsigned eF = Util1::NearestPoint(*cur.GetVertex(0), ends.data(), n, dF, true);
            const unsigned eL = Util1::NearestPoint(*cur.GetVertex(cur.GetNumber() - 1), ends.data(), n, dL, true);
            // Neither end has a partner within the gap: the current polyline is finished and the
            // next one becomes current. Without a limit this never happens.
            if (R != 0.0 && dF > R && dL > R) {
                Finish(cur, close, R);
                takeNext();
                continue;
            }
            const bool inFront = dL > dF;
            // Entry 5, for example, is the last vertex of rest[2]. On equal distances the polyline
            // grows at its last vertex.
            const unsigned entry = inFront ? eF : eL;
            const unsigned k = entry / 2;
            const bool atLast = (entry & 1u) != 0;
            const GMultiLine& g = *rest[k];
            const long m = static_cast<long>(g.GetNumber());
            // Unlike in Grow, the entry vertex is inserted too, since it lies across a gap and is
            // not shared.
            for (long j = 0; j < m; ++j) {
                // In front: from the entry's end towards the other, so that
                // the entry's vertex comes next to the current first one.
                const long idx = atLast ? m - 1 - j : j;
                if (inFront)
                    cur.InsertFirst(*g.GetVertex(idx), 0.0f);
                else
                    cur.InsertLast(*g.GetVertex(idx), 0.0f);
            }
            rest.erase(rest.begin() + k);
            ends.erase(ends.begin() + 2 * k, ends.begin() + 2 * k + 2);
        }
        // The loop finishes a polyline when it moves on to another, so the last one is still to be
        // closed here.
        Finish(*(*result)[result->m_Count - 1], close, R);
    } catch (...) {
        DestroyTable(result, 1);
        throw;
    }
    return result;
}
