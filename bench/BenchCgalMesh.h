#pragma once
// Our meshes as CGAL surface meshes, for the benchmarks that compare with
// CGAL on the same polyhedra.
#include <CGAL/Surface_mesh.h>

#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

// Appends p's vertices (in table order) and triangles to sm.
template <class Point>
void ToSurfaceMesh(const GPolyhedron& p, CGAL::Surface_mesh<Point>& sm)
{
    using Mesh = CGAL::Surface_mesh<Point>;
    std::vector<typename Mesh::Vertex_index> v(p.m_Vertices.GetCount());
    for (unsigned long i = 0; i < p.m_Vertices.GetCount(); ++i) {
        const GVertex1* w = p.m_Vertices.GetAt(i);
        v[i] = sm.add_vertex(Point(w->x, w->y, w->z));
    }
    for (unsigned long i = 0; i < p.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = p.m_Triangles.GetAt(i);
        sm.add_face(v[t->m_Vertex[0]->m_Index], v[t->m_Vertex[1]->m_Index], v[t->m_Vertex[2]->m_Index]);
    }
}
