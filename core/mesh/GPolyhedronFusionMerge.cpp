// Merging meshes: every triangle of every mesh goes into one indexed soup,
// whose topology rebuild welds the vertices the meshes share.
#include <cstdint>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"

// Appends the vertices and index triples of all non-null meshes to two tables and hands them to
// RebuildTopology, which makes the result. The input meshes are only read, since the soup holds
// copies of their vertices. Input without a vertex or without a triangle is an error. Every
// exception ends here: its text goes through the error buffer and the caller gets null.
TableSimpleOf<GPolyhedron>* GPolyhedron::FusionMerge(const TableSimpleOf<GPolyhedron>& meshes, Thermometer* progress,
                                                     char* error, float tolerance)
{
    try {
        unsigned long totalVertices = 0, totalTriangles = 0;
        for (unsigned long i = 0; i < meshes.m_Count; ++i) {
            if (const GPolyhedron* mesh = meshes.GetAt(i)) {
                totalVertices += mesh->m_Vertices.GetCount();
                totalTriangles += mesh->m_Triangles.GetCount();
            }
        }
        if (totalVertices == 0 || totalTriangles == 0)
            throw E_FreePoly();

        TableCluster vertices(sizeof(GVertex1), 10000);
        TableCluster triangles(3 * sizeof(int32_t), 10000);
        unsigned long offset = 0;
        for (unsigned long i = 0; i < meshes.m_Count; ++i) {
            const GPolyhedron* mesh = meshes.GetAt(i);
            if (!mesh)
                continue;
            for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it) {
                auto* index = static_cast<int32_t*>(triangles.New(false));
                // m_Index must be the vertex's position in its own mesh, because the vertices are
                // appended below in table order.
                for (int k = 0; k < 3; ++k)
                    index[k] = static_cast<int32_t>(offset + (*it)->m_Vertex[k]->m_Index);
            }
            for (auto it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it)
                new (vertices.New(false)) GVertex1(**it);
            // Raised only after the mesh's triangles are written: if the first mesh has 4
            // vertices, vertex 2 of the second becomes 6.
            offset += mesh->m_Vertices.GetCount();
        }

        const SoupIndexedVertices soup = {static_cast<long>(triangles.GetCount()), &vertices, &triangles};
        long suppressed = 0;
        return RebuildTopology(nullptr, nullptr, &soup, &suppressed, progress, SoupIndexedVerticesCode, tolerance);
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}
