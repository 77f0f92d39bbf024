/*
 * Triangulates the whole shape once, then copies each face's nodes and triangles into a new
 * GPolyhedron that the caller must delete. Vertices are made anew per face, so triangles are
 * linked within a face and never across two.
 */
#pragma once
// The faces of an OpenCASCADE shape meshed one by one, as the CAD library
// gets them: one mesh per face, its triangles linked across their shared
// edges, outward as the faces' orientations say (the faces numbered in flip
// turned inward).
#include <map>
#include <utility>
#include <vector>

#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

inline std::vector<GPolyhedron*> OcctFaceMeshes(const TopoDS_Shape& shape, const std::vector<int>& flip = {},
                                                double deflection = 0.5)
{
    BRepMesh_IncrementalMesh mesher(shape, deflection, false, 0.3);
    std::vector<GPolyhedron*> out;
    int index = 0;
    // The index also counts faces skipped for want of a triangulation, so flip numbers match
    // positions in the result only if none is skipped.
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next(), ++index) {
        const TopoDS_Face& face = TopoDS::Face(ex.Current());
        TopLoc_Location where;
        const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, where);
        if (tri.IsNull())
            continue;
        auto* mesh = new GPolyhedron;
        std::vector<GVertex1*> vertices;
        for (int i = 1; i <= tri->NbNodes(); ++i) {
            // Nodes are stored in the face's own frame; the location moves them to their place in
            // the shape.
            const gp_Pnt p = tri->Node(i).Transformed(where.Transformation());
            auto* v = new GVertex1(p.X(), p.Y(), p.Z());
            mesh->RegisterVertex(v);
            vertices.push_back(v);
        }
        bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int f : flip)
            reversed = reversed != (f == index);
        std::map<std::pair<GVertex1*, GVertex1*>, std::pair<GTriangle1*, int>> edges;
        for (int i = 1; i <= tri->NbTriangles(); ++i) {
            int n[3];
            tri->Triangle(i).Get(n[0], n[1], n[2]);
            if (reversed)
                std::swap(n[1], n[2]);
            // OpenCASCADE numbers nodes from 1, the vector from 0.
            GVertex1* c[3] = {vertices[n[0] - 1], vertices[n[1] - 1], vertices[n[2] - 1]};
            auto* t = new GTriangle1(mesh, c[0], c[1], c[2]);
            mesh->RegisterTriangle(t);
            for (int e = 0; e < 3; ++e) {
                c[e]->m_Triangle = t;
                // Neighbours of equal winding run along their shared edge in opposite directions,
                // hence the swapped key. After (A,B,C) has stored B-C, the edge C-B of (C,B,D)
                // finds it.
                auto other = edges.find({c[(e + 1) % 3], c[e]});
                if (other != edges.end())
                    t->LinkNeighbour(e, other->second.first, true, 1);
                edges[{c[e], c[(e + 1) % 3]}] = {t, e};
            }
        }
        out.push_back(mesh);
    }
    return out;
}
