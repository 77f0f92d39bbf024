#pragma once
// Which corner of a triangle a vertex is: 0, 1 or 2, or -1 when the vertex
// is not one of its corners.
#include "core/mesh/GTriangle1.h"

inline long CornerOf(const GTriangle1* t, const GVertex1* v)
{
    for (long k = 0; k < 3; ++k)
        if (t->m_Vertex[k] == v)
            return k;
    return -1;
}
