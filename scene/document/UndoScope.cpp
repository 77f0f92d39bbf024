#include "scene/document/UndoScope.h"

#include "scene/document/DCompTree.h"

UndoScope::UndoScope(DCompTree& doc)
    : m_Doc(doc), m_Mark(static_cast<unsigned int>(doc.UndoStackClear())), m_Detached(nullptr), m_Closed(false)
{
}

UndoScope::~UndoScope()
{
    try {
        Close();
    } catch (...) {
        // A rebuild of the tree window failing must not end the program from
        // a destructor; the records are folded before it runs.
    }
}

void UndoScope::LargeBatch(unsigned long count)
{
    if (m_Closed || m_Detached || count <= LargeBatchSize || !m_Doc.m_WndTree)
        return;
    m_Detached = m_Doc.DetachTree();
}

void UndoScope::Close()
{
    if (m_Closed)
        return;
    m_Closed = true;
    m_Doc.UndoStackMerge(m_Mark);
    VtnWndTree* tree = m_Detached;
    m_Detached = nullptr;
    m_Doc.ReattachTree(tree);
}
