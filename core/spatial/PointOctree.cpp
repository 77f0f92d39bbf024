#include "core/spatial/PointOctree.h"

#include "core/runtime/GPointSimple.h"

PointOctree::PointOctree() : m_Tree(0) {}

PointOctree::~PointOctree() { DeleteNodes(); }

GPointSimple* PointOctree::InsertUnique(GPointSimple* p, double tolerance)
{
    Entry& e = m_Entries.emplace_back();
    e.x = p->x;
    e.y = p->y;
    e.z = p->z;
    e.source = p;
    long isNew = 0;
    GPointDouble* found = nullptr;
    try {
        found = m_Tree.FindOrInsert(static_cast<GPointDouble*>(&e), tolerance, 0, &isNew);
    } catch (...) {
        m_Entries.pop_back();
        throw;
    }
    if (!isNew) {
        m_Entries.pop_back();
        return static_cast<Entry*>(found)->source;
    }
    return p;
}

void PointOctree::DeleteNodes()
{
    m_Tree.Clear();
    m_Entries.clear();
}
