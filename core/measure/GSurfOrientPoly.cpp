// GSurf::OrientPoly: the face meshes of a surface set made to agree in
// orientation, matching border edges by their end positions.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/MeshOrientation.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/spatial/VertexOctree.h"

long GSurf::OrientPoly(short* codes)
{
    GGroup& faces = Group(Faces);
    std::vector<GPolyhedron*> meshes;
    for (unsigned long i = 0; i < faces.m_Children.m_Count; ++i) {
        auto* mesh = dynamic_cast<GPolyhedron*>(static_cast<GComp*>(faces.m_Children.GetAt(i)));
        if (!mesh)
            throw E_InconsistentValue();
        meshes.push_back(mesh);
    }
    if (meshes.size() < 2)
        return 0;
    MeshOrientRecords<double> records(meshes);

    // Each position that ends a border edge lists the triangles with a
    // border edge ending there, each once.
    VertexOctree positions;
    std::unordered_map<const GVertex1*, std::vector<GTriangle1*>> at;
    for (GPolyhedron* m : meshes)
        for (unsigned long i = 0; i < m->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = m->m_Triangles.GetAt(i);
            for (int l = 0; l < 3; ++l) {
                if (t->m_Neighbour[l])
                    continue;
                for (GVertex1* end : {t->m_Vertex[l], t->m_Vertex[(l + 1) % 3]}) {
                    int isNew = 0;
                    const GVertex1* key = positions.FindOrInsert(end, 0.0, nullptr, &isNew);
                    std::vector<GTriangle1*>& list = at[key];
                    if (std::find(list.begin(), list.end(), t) == list.end())
                        list.push_back(t);
                }
            }
        }

    auto spread = [&](GPolyhedron* settled) {
        for (unsigned long i = 0; i < settled->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = settled->m_Triangles.GetAt(i);
            for (int l = 0; l < 3; ++l) {
                if (t->m_Neighbour[l])
                    continue;
                GVertex1* a = t->m_Vertex[l];
                const GVertex1* b = t->m_Vertex[(l + 1) % 3];
                int isNew = 0;
                const GVertex1* key = positions.FindOrInsert(a, 0.0, nullptr, &isNew);
                auto found = at.find(key);
                if (found == at.end())
                    continue;
                const double length = (*b - *a).Norm();
                for (GTriangle1* u : found->second) {
                    if (u == t || u->m_Poly == settled)
                        continue;
                    MeshOrientRecord<double>* r = OrientRecordOf<double>(u->m_Poly);
                    if (!r || r->settled)
                        continue;
                    const long p = u->GetIndexPoint(*a);
                    if (p == -1)
                        continue;
                    if (Cmp::EqualA(*u->m_Vertex[(p + 1) % 3], *b))
                        r->invert += length;  // u runs the edge the same way
                    else if (Cmp::EqualA(*u->m_Vertex[(p + 2) % 3], *b))
                        r->keep += length;
                }
            }
        }
    };
    return records.Settle(codes, spread);
}
