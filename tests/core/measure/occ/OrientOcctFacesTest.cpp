// Orientation of CAD faces meshed one by one, as the CAD library gets
// them: some faces turned the wrong way round must come back outward.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {

// One mesh per face, outward as the faces' orientations say; the faces
// numbered in flip are turned inward.
std::vector<GPolyhedron*> FaceMeshes(const TopoDS_Shape& shape, const std::vector<int>& flip)
{
    BRepMesh_IncrementalMesh mesher(shape, 0.5, false, 0.3);
    std::vector<GPolyhedron*> out;
    int index = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next(), ++index) {
        const TopoDS_Face& face = TopoDS::Face(ex.Current());
        TopLoc_Location where;
        const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, where);
        if (tri.IsNull())
            continue;
        auto* mesh = new GPolyhedron;
        std::vector<GVertex1*> vertices;
        for (int i = 1; i <= tri->NbNodes(); ++i) {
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
            GVertex1* c[3] = {vertices[n[0] - 1], vertices[n[1] - 1], vertices[n[2] - 1]};
            auto* t = new GTriangle1(mesh, c[0], c[1], c[2]);
            mesh->RegisterTriangle(t);
            for (int e = 0; e < 3; ++e) {
                c[e]->m_Triangle = t;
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

// The signed volume the triangles of the meshes enclose together.
double EnclosedVolume(const std::vector<GPolyhedron*>& meshes)
{
    double v = 0;
    for (GPolyhedron* m : meshes)
        for (unsigned long i = 0; i < m->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = m->m_Triangles.GetAt(i);
            const GVector3 a = *t->m_Vertex[0] - GPointDouble(0, 0, 0), b = *t->m_Vertex[1] - GPointDouble(0, 0, 0),
                           c = *t->m_Vertex[2] - GPointDouble(0, 0, 0);
            v += (a * (b ^ c)) / 6.0;
        }
    return v;
}

double ShapeVolume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

struct Solid {
    const char* name;
    TopoDS_Shape shape;
    std::vector<int> flip;
};

}  // namespace

TEST(Orient, CadFacesComeBackOutward)
{
    const std::vector<Solid> solids = {
        {"box", BRepPrimAPI_MakeBox(gp_Pnt(1, 2, 3), 10, 20, 30).Shape(), {1, 3, 4}},
        // A sphere cut by two latitudes and two meridians: spherical,
        // conical-free planar caps and side faces.
        {"sphere patches", BRepPrimAPI_MakeSphere(gp_Ax2(), 20, -0.6, 1.1, 4.5).Shape(), {1, 2}},
    };
    for (const Solid& s : solids) {
        const double exact = ShapeVolume(s.shape);
        for (int path = 0; path < 3; ++path) {
            std::vector<GPolyhedron*> faces = FaceMeshes(s.shape, s.flip);
            ASSERT_GT(faces.size(), 3u) << s.name;
            EXPECT_LT(EnclosedVolume(faces), 0.99 * exact) << s.name << ": some faces start inward";
            TableSimpleOf<GPolyhedron> table;
            for (GPolyhedron* f : faces)
                table.RecordNewElm_I(f);
            if (path == 0) {
                // The table as the CAD library orients it.
                std::vector<short> codes(faces.size(), -1);
                const long result = GPolyhedron::Orient(table, codes.data(), nullptr, 0.0f);
                EXPECT_EQ(result & 1, 1) << s.name;
                for (int f : s.flip)
                    EXPECT_TRUE(codes[f] == 1 || codes[f] == 3) << s.name << " " << f;
                EXPECT_NEAR(EnclosedVolume(faces), exact, 0.02 * exact) << s.name;
                for (GPolyhedron* f : faces)
                    delete f;
            } else if (path == 1) {
                // Merged into a compound with orientation.
                GPolyhedron merged;
                merged.AddCompound(table, 1, nullptr);
                EXPECT_NEAR(EnclosedVolume({&merged}), exact, 0.02 * exact) << s.name;
            } else {
                // The same faces as a surface set, matched by positions.
                GSurf set;
                for (GPolyhedron* f : faces)
                    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(f);
                set.OrientPoly(nullptr);
                EXPECT_NEAR(EnclosedVolume(faces), exact, 0.02 * exact) << s.name;
            }
        }
    }
}
