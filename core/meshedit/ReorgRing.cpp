#include "core/meshedit/ReorgRing.h"

#include <new>
#include <vector>

#include "core/mesh/GTriangle1.h"

VTN_BLOCKPOOL_DEFINE(ReorgRing, 1024)

namespace {

// A swap search builds and releases a ring per triangle it starts from, a
// few nodes each, millions of times in one reorganisation: released nodes
// and counters wait in a per-thread spare list for the next ring instead of
// going back to the pool under its lock each time.
struct Spares {
    static constexpr size_t Most = 4096;
    std::vector<ReorgRing*> nodes;
    std::vector<int*> counts;
    Spares(const Spares&) = delete;
    Spares& operator=(const Spares&) = delete;
    Spares() = default;
    ~Spares()
    {
        for (ReorgRing* n : nodes)
            delete n;
        for (int* c : counts)
            delete c;
    }
};

thread_local Spares t_Spares;

ReorgRing* NewNode(const ReorgRing& value)
{
    std::vector<ReorgRing*>& s = t_Spares.nodes;
    if (s.empty())
        return new ReorgRing(value);
    ReorgRing* n = s.back();
    s.pop_back();
    *n = value;
    return n;
}

int* NewCount()
{
    std::vector<int*>& s = t_Spares.counts;
    if (s.empty())
        return new int(1);
    int* c = s.back();
    s.pop_back();
    *c = 1;
    return c;
}

// Keeps p for the next ring, or frees it when the list is full or cannot
// grow.
template <class T>
void Spare(std::vector<T*>& list, T* p)
{
    if (list.size() < Spares::Most) {
        try {
            list.push_back(p);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    delete p;
}

}  // namespace

long ReorgRing::FrozenFor(const GTriangle1* t, long edge)
{
    const GTriangle1* n = t->m_Neighbour[edge];
    return (!n || !n->m_Link) ? 1 : 0;
}

ReorgRing* ReorgRing::Init(GTriangle1* t)
{
    int* count = NewCount();
    ReorgRing* first = NewNode(ReorgRing{t, 0, FrozenFor(t, 0), count, nullptr, nullptr});
    first->m_Prev = first->m_Next = first;
    first->InsertAfter(t, 1)->InsertAfter(t, 2);
    return first;
}

ReorgRing* ReorgRing::InsertAfter(GTriangle1* t, long edge)
{
    ReorgRing* node = NewNode(ReorgRing{t, edge, FrozenFor(t, edge), m_Count, this, m_Next});
    m_Next->m_Prev = node;
    m_Next = node;
    ++*m_Count;
    return node;
}

void ReorgRing::Release(ReorgRing* node)
{
    if (*node->m_Count <= 3) {
        ReorgRing* a = node->m_Next;
        ReorgRing* b = a->m_Next;
        int* count = node->m_Count;
        if (a != node)
            Spare(t_Spares.nodes, a);
        if (b != node && b != a)
            Spare(t_Spares.nodes, b);
        Spare(t_Spares.counts, count);
        Spare(t_Spares.nodes, node);
        return;
    }
    node->m_Prev->m_Next = node->m_Next;
    node->m_Next->m_Prev = node->m_Prev;
    --*node->m_Count;
    Spare(t_Spares.nodes, node);
}
