#include "core/meshedit/ReorgRing.h"

#include "core/mesh/GTriangle1.h"

VTN_BLOCKPOOL_DEFINE(ReorgRing, 1024)

long ReorgRing::FrozenFor(const GTriangle1* t, long edge)
{
    const GTriangle1* n = t->m_Neighbour[edge];
    return (!n || !n->m_Link) ? 1 : 0;
}

ReorgRing* ReorgRing::Init(GTriangle1* t)
{
    auto* count = new int(1);
    auto* first = new ReorgRing{t, 0, FrozenFor(t, 0), count, nullptr, nullptr};
    first->m_Prev = first->m_Next = first;
    first->InsertAfter(t, 1)->InsertAfter(t, 2);
    return first;
}

ReorgRing* ReorgRing::InsertAfter(GTriangle1* t, long edge)
{
    auto* node = new ReorgRing{t, edge, FrozenFor(t, edge), m_Count, this, m_Next};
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
            delete a;
        if (b != node && b != a)
            delete b;
        delete count;
        delete node;
        return;
    }
    node->m_Prev->m_Next = node->m_Next;
    node->m_Next->m_Prev = node->m_Prev;
    --*node->m_Count;
    delete node;
}
