// Orientation of CAD faces meshed one by one, as the CAD library gets
// them: some faces turned the wrong way round must come back outward.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GProp_GProps.hxx>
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
#include "tests/core/measure/occ/OcctFaceMeshes.h"

namespace {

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
            std::vector<GPolyhedron*> faces = OcctFaceMeshes(s.shape, s.flip);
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
