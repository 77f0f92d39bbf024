#include "core/meshedit/VtnContTriExtList.h"

// A hole's loop is made and dropped node by node, and the filler drops a
// node at every cut: a per-thread cache spares the lock and the block
// upkeep of a release for each of them.
VTN_BLOCKPOOL_DEFINE_CACHED(VtnContTriExtNode, 1024)

void VtnContTriExtList::Link(VtnContTriExtNode* node)
{
    if (!m_Head) {
        node->m_Prev = node->m_Next = node;
        m_Head = node;
    } else {
        VtnContTriExtNode* tail = m_Head->m_Prev;
        node->m_Prev = tail;
        node->m_Next = m_Head;
        tail->m_Next = node;
        m_Head->m_Prev = node;
    }
    ++m_Count;
}

void VtnContTriExtList::Unlink(VtnContTriExtNode* node)
{
    if (node->m_Next == node) {
        m_Head = nullptr;
    } else {
        node->m_Prev->m_Next = node->m_Next;
        node->m_Next->m_Prev = node->m_Prev;
        if (m_Head == node)
            m_Head = node->m_Next;
    }
    node->m_Prev = node->m_Next = node;
    --m_Count;
}

VtnContTriExtNode* VtnContTriExtList::InsertLast(GVertex1* vertex, GTriangle1* triangle)
{
    auto* node = new VtnContTriExtNode(vertex, triangle);
    Link(node);
    return node;
}

VtnContTriExtNode* VtnContTriExtList::InsertFirst(GVertex1* vertex, GTriangle1* triangle)
{
    VtnContTriExtNode* node = InsertLast(vertex, triangle);
    m_Head = node;
    return node;
}

void VtnContTriExtList::Remove(VtnContTriExtNode* node)
{
    Unlink(node);
    delete node;
}

void VtnContTriExtList::MoveLastTo(VtnContTriExtNode* node, VtnContTriExtList& other)
{
    Unlink(node);
    other.Link(node);
}

void VtnContTriExtList::Clear()
{
    while (m_Head)
        Remove(m_Head);
}
