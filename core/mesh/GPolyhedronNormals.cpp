// Packed normals of a whole mesh: the triangles' three signed bytes and the
// vertices' packed words, the latter from the sums of the former.
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {
bool HasNormal(const GVertex1* v)
{
    return v->NormalCompressedType() >= 0;
}
}  // namespace

void GPolyhedron::NormalCompressedUpdate(long mode)
{
    switch (mode) {
    case 0:
    case 6: {
        // Each triangle's bytes from its own corners: the workers share the
        // table.
        const unsigned long nt = m_Triangles.GetCount();
        VtnParallelSlices(nt, [this](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i)
                m_Triangles.GetAt(i)->NormalCompressedUpdate(1e-20f);
        });
        break;
    }
    case 1:
    case 3:
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it)
            (*it)->m_Normal[0] = (*it)->m_Normal[1] = (*it)->m_Normal[2] = 0;
        break;
    case 4:
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            GTriangle1* t = *it;
            if (!HasNormal(t->m_Vertex[0]) || !HasNormal(t->m_Vertex[1]) || !HasNormal(t->m_Vertex[2]))
                t->NormalCompressedUpdate();
        }
        break;
    default:
        break;
    }
    if (mode == 2 || mode == 3)
        for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it)
            (*it)->NormalCompressedReset();
    if (mode != 5 && mode != 6 && mode != 7)
        return;

    // Sums by the vertices' table positions; every incident triangle counts
    // the same, whatever its area.
    const unsigned long nv = m_Vertices.GetCount();
    std::vector<GVertex::NormalSum> sums(nv);
    std::vector<unsigned char> lacking(nv, 0);
    if (mode == 7)
        for (unsigned long i = 0; i < nv; ++i)
            lacking[i] = HasNormal(m_Vertices.GetAt(i)) ? 0 : 1;
    for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        GTriangle1* t = *it;
        if (mode == 7) {
            auto lacks = [&](const GVertex1* v) { return v->m_Index < nv && lacking[v->m_Index]; };
            if (!lacks(t->m_Vertex[0]) && !lacks(t->m_Vertex[1]) && !lacks(t->m_Vertex[2]))
                continue;
            t->NormalCompressedUpdate();
        }
        for (GVertex1* v : t->m_Vertex) {
            if (v->m_Index >= nv || m_Vertices.GetAt(v->m_Index) != v)
                continue;
            if (mode == 7 && !lacking[v->m_Index])
                continue;
            sums[v->m_Index].Add(t->m_Normal);
        }
    }
    for (unsigned long i = 0; i < nv; ++i)
        if (mode != 7 || lacking[i])
            m_Vertices.GetAt(i)->NormalCompressedSet(sums[i]);
}
