/*
 * Tests how mesh vertices take the colour of the nearest cloud point within a distance, and a
 * default colour otherwise. The calls in a test run on one mesh and build on each other: colours
 * left by one call decide what the next may change, so their order matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"

namespace {

// Two triangles over the unit square at z = 0, the vertices (0,0), (1,0),
// (1,1) and (0,1) in that order.
std::unique_ptr<GPolyhedron> Square()
{
    const double xyz[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const int32_t index[] = {0, 1, 2, 0, 2, 3};
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> t(GPolyhedron::ReadGlPoly(
        xyz, 1, 4, index, 1, 2, false, static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f));
    // The mesh passes to the caller here, while the table that listed it is freed on return.
    return std::unique_ptr<GPolyhedron>(t->GetAt(0));
}

unsigned char Red(const GVertex1& v)
{
    unsigned char rgb[3];
    v.color.GetRGB(rgb);
    return rgb[0];
}

const GVertex1* At(const GPolyhedron& m, double x, double y)
{
    for (unsigned long i = 0; i < m.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.m_Vertices.GetAt(i);
        // Exact comparison works because the coordinates are 0 and 1, which doubles hold exactly.
        // An unmatched position gives null, which the tests do not check for.
        if (v->x == x && v->y == y)
            return v;
    }
    return nullptr;
}

}  // namespace

TEST(PutColorOnVertex, NearestColouredPointWithinTheDistanceElseTheDefault)
{
    GCloud red(2);
    ColorValue word;
    const unsigned char rgb[3] = {250, 0, 0};
    word.SetRGB(rgb);
    red.AddPointInMemory(GPointDoubleCol(GPointDouble(0, 0, 0.001), word));
    red.AddPointInMemory(GPointDoubleCol(GPointDouble(1, 1, 0.5), word));
    TableSimpleOf<GCloud> clouds;
    // The table holds the address of a local cloud, so its elements must not be deleted through
    // it.
    clouds.RecordNewElm_I(&red);

    std::unique_ptr<GPolyhedron> mesh = Square();
    unsigned char blue[3] = {0, 0, 255};
    EXPECT_EQ(mesh->PutColorOnVertex(clouds, 0.01f, 0, blue, nullptr), 0);
    EXPECT_EQ(Red(*At(*mesh, 0, 0)), 250);
    EXPECT_EQ(Red(*At(*mesh, 1, 1)), 0);  // its point lies beyond the distance
    // Without force a coloured vertex keeps its colour; with force it takes
    // the default.
    EXPECT_EQ(mesh->PutColorOnVertex(clouds, 0.01f, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Red(*At(*mesh, 1, 1)), 0);
    EXPECT_EQ(mesh->PutColorOnVertex(clouds, 0.01f, 1, nullptr, nullptr), 0);
    // With no default passed, the forced colour is grey, 128.
    EXPECT_EQ(Red(*At(*mesh, 1, 1)), 128);
    // A distance of 0 is a hundredth of the mesh's size: (1,1) is still too far.
    EXPECT_EQ(mesh->PutColorOnVertex(clouds, 0.0f, 1, blue, nullptr), 0);
    // A hundredth of a unit square's size is near 0.01, which takes in the point at 0.001 but not
    // the one at 0.5.
    EXPECT_EQ(Red(*At(*mesh, 0, 0)), 250);
    EXPECT_EQ(Red(*At(*mesh, 1, 1)), 0);
}

TEST(PutColorOnVertex, UncolouredCloudsColourNothing)
{
    GCloud plain(0);
    plain.AddPointInMemory(GPointDouble(0, 0, 0));
    TableSimpleOf<GCloud> clouds;
    clouds.RecordNewElm_I(&plain);
    std::unique_ptr<GPolyhedron> mesh = Square();
    // The return value 1 reports that there was nothing to colour from, and even force leaves the
    // vertices without a colour.
    EXPECT_EQ(mesh->PutColorOnVertex(clouds, 1.0f, 1, nullptr, nullptr), 1);
    EXPECT_EQ(mesh->m_Vertices.GetAt(0)->color.GetType(), 0);
    EXPECT_EQ(mesh->PutColorOnVertex(TableSimpleOf<GCloud>(), 1.0f, 1, nullptr, nullptr), 1);
}
