#include "core/meshedit/EdgeCollapseHeap.h"

#include <limits>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/ReduceTriData.h"
#include "core/runtime/TableCluster.h"

namespace {

ReduceEdgeData* NewRecord(TableCluster& store)
{
    auto* r = static_cast<ReduceEdgeData*>(store.New(true));
    r->m_HeapPos = -1;
    return r;
}

// The edge of t running between a and b, either way; -1 when none.
long EdgeBetween(const GTriangle1* t, const GVertex1* a, const GVertex1* b)
{
    for (long k = 0; k < 3; ++k) {
        const GVertex1* p = t->m_Vertex[k];
        const GVertex1* q = t->m_Vertex[(k + 1) % 3];
        if ((p == a && q == b) || (p == b && q == a))
            return k;
    }
    return -1;
}

// Stores r in t's slot for the edge a-b, flagging another record there.
void StoreInSlot(GTriangle1* t, const GVertex1* a, const GVertex1* b, ReduceEdgeData* r)
{
    ReduceTriData* data = ReduceTriData::Of(t);
    const long k = EdgeBetween(t, a, b);
    if (!data || k < 0)
        return;
    ReduceEdgeData*& slot = data->m_Edges[k];
    if (slot && slot != r)
        slot->m_Invalid = 1;
    slot = r;
}

}  // namespace

EdgeCollapseHeap::EdgeCollapseHeap() : m_Sentinel{}
{
    m_Sentinel.m_Key = -std::numeric_limits<float>::infinity();
    m_Sentinel.m_HeapPos = 0;
    m_Index.RecordNewElm(&m_Sentinel);
}

EdgeCollapseHeap::~EdgeCollapseHeap() = default;

void EdgeCollapseHeap::Exchange(unsigned long a, unsigned long b)
{
    m_Index.SwapElmRenumber(a, b);
}

void EdgeCollapseHeap::SiftUp(unsigned long pos)
{
    if (pos == 0)
        pos = m_Index.GetCount() - 1;
    while (pos > 1) {
        const unsigned long parent = pos / 2;
        if (!(m_Index.GetAt(parent)->m_Key > m_Index.GetAt(pos)->m_Key))
            break;
        Exchange(parent, pos);
        pos = parent;
    }
}

void EdgeCollapseHeap::SiftDown(unsigned long pos)
{
    const unsigned long last = m_Index.GetCount() - 1;
    while (pos >= 1 && 2 * pos <= last) {
        unsigned long child = 2 * pos;
        if (child + 1 <= last && m_Index.GetAt(child + 1)->m_Key < m_Index.GetAt(child)->m_Key)
            ++child;
        if (!(m_Index.GetAt(child)->m_Key < m_Index.GetAt(pos)->m_Key))
            break;
        Exchange(pos, child);
        pos = child;
    }
}

void EdgeCollapseHeap::Insert(ReduceEdgeData* r)
{
    if (r->m_InHeap && r->m_HeapPos > 0) {
        SiftUp(static_cast<unsigned long>(r->m_HeapPos));
        SiftDown(static_cast<unsigned long>(r->m_HeapPos));
        return;
    }
    r->m_HeapPos = -1;
    m_Index.RecordNewElm(r);
    r->m_InHeap = 1;
    SiftUp(static_cast<unsigned long>(r->m_HeapPos));
}

long EdgeCollapseHeap::PushEdge(TableCluster& store, GVertex1* a, GVertex1* b, GTriangle1* t,
                                ReduceEdgeData* existing)
{
    ReduceEdgeData* ab = existing ? existing : NewRecord(store);
    ReduceEdgeData* ba = existing && existing->m_Twin ? existing->m_Twin : nullptr;
    const bool newTwin = !ba;
    if (newTwin)
        ba = NewRecord(store);
    // Each direction belongs to the triangle that runs the edge that way:
    // t for a onto b, the neighbour across the edge (when there is one) for
    // b onto a.
    const long k = EdgeBetween(t, a, b);
    GTriangle1* across = k >= 0 ? t->m_Neighbour[k] : nullptr;
    auto fill = [&](ReduceEdgeData* r, GVertex1* from, GVertex1* to, GTriangle1* holder) {
        r->m_From = from;
        r->m_To = to;
        r->m_Triangle = holder;
        r->m_Cost = static_cast<float>(GPolyhedron::EdgeCollapseCost(from, to, nullptr));
        r->m_Key = r->m_Cost;
        r->m_Invalid = 0;
        Insert(r);
    };
    fill(ab, a, b, t);
    fill(ba, b, a, across ? across : t);
    if (!existing)
        StoreInSlot(t, a, b, ab);
    if (newTwin && across)
        StoreInSlot(across, a, b, ba);
    ab->m_Twin = ba;
    ba->m_Twin = ab;
    return 0;
}

ReduceEdgeData* EdgeCollapseHeap::PopMin()
{
    const unsigned long last = m_Index.GetCount() - 1;
    if (last == 0)
        return nullptr;
    ReduceEdgeData* r = m_Index.GetAt(1);
    if (last > 1)
        Exchange(1, last);
    m_Index.RemoveElmRenumber(last, 0);
    r->m_HeapPos = -1;
    r->m_InHeap = 0;
    if (last > 2)
        SiftDown(1);
    return r;
}

void EdgeCollapseHeap::RemoveAt(unsigned long pos, long keepOrder)
{
    const unsigned long last = m_Index.GetCount() - 1;
    if (pos == 0 || pos > last)
        return;
    ReduceEdgeData* r = m_Index.GetAt(pos);
    if (keepOrder && pos != last) {
        // Shifting breaks the parent-child links of everything behind pos:
        // the order is rebuilt bottom up.
        m_Index.RemoveElmRenumber(pos, 1);
        for (unsigned long p = (m_Index.GetCount() - 1) / 2; p >= 1; --p)
            SiftDown(p);
    } else {
        if (pos != last)
            Exchange(pos, last);
        m_Index.RemoveElmRenumber(last, 0);
        if (pos < last) {
            ReduceEdgeData* moved = m_Index.GetAt(pos);
            SiftUp(pos);
            SiftDown(static_cast<unsigned long>(moved->m_HeapPos));
        }
    }
    r->m_HeapPos = -1;
    r->m_InHeap = 0;
}
