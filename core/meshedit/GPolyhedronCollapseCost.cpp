// The cost of an edge collapse in a deviation-bounded reduction.
#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/ReduceVertexData.h"
#include "core/runtime/Util1.h"

double GPolyhedron::EdgeCollapseCost(GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>*)
{
    // The volume swept by moving v onto w, over v's triangles that do not
    // already hold w (those vanish with the edge).
    const ReduceVertexData* r = ReduceVertexData::Of(v);
    if (!r)
        return 0.0;
    double sum = 0.0;
    for (unsigned long i = 0; i < r->m_Triangles.m_Count; ++i) {
        const auto* t = static_cast<const GTriangle1*>(r->m_Triangles.m_Slots[r->m_Triangles.m_Start + i]);
        if (t->m_Vertex[0] == w || t->m_Vertex[1] == w || t->m_Vertex[2] == w)
            continue;
        sum += Util1::VolumeTetra(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], *w);
    }
    return std::fabs(static_cast<double>(static_cast<float>(sum)));
}
