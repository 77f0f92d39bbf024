// The growing set's four-way heap (see the header).
#include "core/meshing/GVoroGrowHeap.h"

void GVoroGrowHeap::Heapify()
{
    if (m_Count < 2)
        return;
    for (std::size_t i = Parent(m_Count - 1) + 1; i-- > 0;)
        SiftDown(i, m_Slots[Offset + i]);
}
