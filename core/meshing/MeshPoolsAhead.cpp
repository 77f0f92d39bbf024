#include "core/meshing/MeshPoolsAhead.h"

#include <algorithm>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

MeshPoolsAhead::~MeshPoolsAhead()
{
    if (m_Mark == 0)
        return;
    GVertex1::GetBlockPool().ReleasePrefaulted();
    GTriangle1::GetBlockPool().ReleasePrefaulted();
}

void MeshPoolsAhead::Ready(unsigned long vertices, unsigned long added)
{
    // Two steps of room at each mark keep the faulting a step ahead of the
    // insertions that need it.
    const unsigned long more = std::min(2 * m_Step, m_Limit - added);
    GVertex1::GetBlockPool().Prefault(more);
    GTriangle1::GetBlockPool().Prefault(2 * more);
    m_Mark = vertices + m_Step;
}
