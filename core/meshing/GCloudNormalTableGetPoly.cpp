// The mesh of a cloud at its normal table's cell size; the cloud keeps only
// the points of the table's leaves that the mesh reached.
#include <unordered_set>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {
// Points the table's leaves hold, one copy per leaf however many vertices
// fall in it (a leaf taken once per vertex would repeat its points).
void KeepLeavesOfVertices(const GCloud& cloud, CloudOctree& table, GPolyhedron& mesh, GCloud& kept)
{
    std::unordered_set<CloudOctree::Node*> taken;
    const unsigned long n = mesh.m_Vertices.GetCount();
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDouble stored = cloud.m_Header.WorldToStored(*mesh.m_Vertices[i]);
        const GPointSimple q(static_cast<float>(stored.x), static_cast<float>(stored.y),
                             static_cast<float>(stored.z));
        GPointDouble centre;
        double edge = 0.0;
        int level = 0;
        unsigned index = 0;
        CloudOctree::Node* leaf = table.FindLeaf(nullptr, q, centre, edge, level, index, nullptr);
        TableSimple* points = leaf ? CloudOctree::NodeList(leaf) : nullptr;
        if (!points || !taken.insert(leaf).second)
            continue;
        for (unsigned long k = 0; k < points->m_Count; ++k) {
            const GPointSimple* p = static_cast<const GPointSimple*>(points->m_Slots[points->m_Start + k]);
            kept.AddPointInMemory(GPointSimple(p->x, p->y, p->z));
        }
    }
}
}  // namespace

GPolyhedron* GCloud::NormalTableGetPoly(Thermometer* progress)
{
    if (!m_NormalTable)
        return nullptr;
    GPolyhedron* mesh = nullptr;
    try {
        const double s = NormalTableGetSize();
        mesh = GPolyhedron::Direct3DMesh(*this, 0.0f, 0.0f, s, 0, 2.0 * s, progress, nullptr);
        if (mesh && mesh->m_Vertices.GetCount() == 0) {
            mesh->Destroy();
            mesh = nullptr;
        }
        // A disk-backed cloud's table holds no points: replacing its points
        // by the leaves' would empty it.
        if (mesh && !m_OnDisk && m_NormalTable) {
            GCloud kept(0);
            kept.m_Header.m_Origin = m_Header.m_Origin;
            kept.m_Header.m_Scale = m_Header.m_Scale;
            KeepLeavesOfVertices(*this, *m_NormalTable, *mesh, kept);
            Swap(*this, kept);
        }
    } catch (...) {
        // The caller gets what was made; the table goes in every case.
    }
    try {
        NormalTableDelete();
        OptimStructAddPoint(nullptr, 1);
    } catch (...) {
    }
    return mesh;
}
