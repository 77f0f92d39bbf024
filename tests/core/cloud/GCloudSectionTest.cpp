// Plane sections of a cloud: where the planes fall, and the polylines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

// Holds one section result and destroys it when the test ends, also when a failed ASSERT leaves it
// early. A null table is skipped. Use one holder per result, since a copy would destroy the same
// table twice.
struct Sections {
    ~Sections()
    {
        if (table)
            GMultiLine::DestroyTable(table, 1);
    }
    TableSimpleOf<GMultiLine>* table = nullptr;
};

// A cylinder of radius 2 around the axis through (10, -5, z) along z, from
// z0 to z1, in rings 0.02 apart of 600 points.
void FillCylinder(GCloud& c, double z0, double z1)
{
    const int rings = static_cast<int>(std::lround((z1 - z0) / 0.02));
    for (int k = 0; k <= rings; ++k)
        for (int i = 0; i < 600; ++i) {
            // The turn of 0.003 per ring keeps the points of neighbouring rings from lining up in
            // columns. From 0.95 to 3.05, rings is 105 and the inclusive loop gives 106 rings, 63
            // 600 points.
            const double a = i * 2.0 * M_PI / 600.0 + 0.003 * k;
            c.AddPointInMemory(GPointDouble(10 + 2 * std::cos(a), -5 + 2 * std::sin(a), z0 + (z1 - z0) * k / rings));
        }
}

// Every vertex at the plane's height and on the cylinder.
void ExpectCircle(const GMultiLine& l, double z, size_t minVertices)
{
    EXPECT_GE(l.GetNumber(), minVertices);
    for (unsigned long i = 0; i < l.GetNumber(); ++i) {
        const GVertex& v = *l.GetVertex(i);
        ASSERT_NEAR(v.z, z, 1e-4);
        ASSERT_NEAR(std::hypot(v.x - 10, v.y + 5), 2.0, 2e-3);
    }
}

TEST(GCloudSection, AllPlanesThroughTheCloudWithCountZero)
{
    GCloud c;
    FillCylinder(c, 0.95, 3.05);
    for (const bool raw : {true, false}) {
        Sections s;
        // The normal has length 2, yet the planes are expected 1.0 apart, at 1, 2 and 3. Around z
        // = 1 the rings at 0.97, 0.99, 1.01 and 1.03 lie within 0.031, 2400 points in all, hence
        // the minimum of 2000 for the rebuilt line.
        s.table = c.SectionPlane(GVector3(0, 0, 2), GPointDouble(0, 0, 0), 0, 1.0, 3, 0, 0.031f, 0.5f, raw, nullptr);
        ASSERT_NE(s.table, nullptr);
        ASSERT_EQ(s.table->m_Count, 3u) << raw;
        for (unsigned long k = 0; k < 3; ++k) {
            const GMultiLine& l = *s.table->GetAt(k);
            EXPECT_TRUE(l.IsClosed()) << raw << " " << k;
            // Raw: one point per leaf; rebuilt: the four rings of the slab.
            ExpectCircle(l, 1.0 + k, raw ? 40 : 2000);
        }
    }
}

TEST(GCloudSection, PlanesBeforeTheCloudCountAgainstTheCount)
{
    GCloud c;
    FillCylinder(c, 2.95, 5.05);
    Sections s;
    // The five planes fall at 0, 1, 2, 3 and 4. The first three miss the cloud but use up the
    // count, so two remain, and the plane at 5, which would cut the cloud, is not reached.
    s.table = c.SectionPlane(GVector3(0, 0, 1), GPointDouble(7, 7, 0), 5, 1.0, 3, 0, 0.031f, 0.5f, true, nullptr);
    ASSERT_NE(s.table, nullptr);
    ASSERT_EQ(s.table->m_Count, 2u);
    ExpectCircle(*s.table->GetAt(0), 3.0, 40);
    ExpectCircle(*s.table->GetAt(1), 4.0, 40);

    // A single plane is taken where it is given.
    Sections one;
    one.table = c.SectionPlane(GVector3(0, 0, 1), GPointDouble(0, 0, 4.5), 1, 1.0, 3, 0, 0.031f, 0.5f, false, nullptr);
    ASSERT_NE(one.table, nullptr);
    ASSERT_EQ(one.table->m_Count, 1u);
    ExpectCircle(*one.table->GetAt(0), 4.5, 500);
}

TEST(GCloudSection, NothingBehindTheOriginNorWithoutAPositiveStep)
{
    GCloud c;
    FillCylinder(c, 0.95, 2.05);
    const GVector3 up(0, 0, 1);
    EXPECT_EQ(c.SectionPlane(up, GPointDouble(0, 0, 10), 3, 1.0, 3, 0, 0.031f, 0.5f, true, nullptr), nullptr);
    // A step of zero or less is refused even for a count of 1, where no second plane is needed.
    for (const double step : {0.0, -1.0})
        for (const long count : {0l, 1l, 4l})
            EXPECT_EQ(c.SectionPlane(up, GPointDouble(0, 0, 0), count, step, 3, 0, 0.031f, 0.5f, true, nullptr),
                      nullptr)
                << step << " " << count;
    // Chains shorter than the minimum are dropped; a plane meeting no
    // point gives nothing.
    EXPECT_EQ(c.SectionPlane(up, GPointDouble(0, 0, 0), 0, 1.0, 100000, 0, 0.031f, 0.5f, true, nullptr), nullptr);
    // The nearest rings lie at 1.49 and 1.51, each 0.01 from the plane, so a tolerance of 0.001
    // catches neither.
    EXPECT_EQ(c.SectionPlane(up, GPointDouble(0, 0, 1.5), 1, 1.0, 3, 0, 0.001f, 0.0f, true, nullptr), nullptr);
    GCloud empty;
    EXPECT_EQ(empty.SectionPlane(up, GPointDouble(0, 0, 0), 0, 1.0, 3, 0, 0.031f, 0.5f, true, nullptr), nullptr);
}

TEST(GCloudSection, TiltedPlanesOfACylinderGiveEllipsesInTheirPlanes)
{
    GCloud c;
    FillCylinder(c, 0.0, 4.0);
    GVector3 n(0.2, 0.1, 1.0);
    Sections s;
    s.table = c.SectionPlane(n, GPointDouble(10, -5, 2), 1, 1.0, 3, 0, 0.011f, 0.5f, false, nullptr);
    ASSERT_NE(s.table, nullptr);
    ASSERT_EQ(s.table->m_Count, 1u);
    // Normalised after the call, so that SectionPlane gets the longer vector and the dot product
    // below is a true distance from the plane. The tilt moves heights by at most 2 * sqrt(0.05),
    // about 0.45 around z = 2, so the cylinder's ends at 0 and 4 stay clear.
    n.SetNormed();
    const GMultiLine& l = *s.table->GetAt(0);
    EXPECT_GT(l.GetNumber(), 100u);
    for (unsigned long i = 0; i < l.GetNumber(); ++i) {
        const GVertex& v = *l.GetVertex(i);
        ASSERT_NEAR(n * GVector3(v.x - 10, v.y + 5, v.z - 2), 0.0, 1e-4);
        ASSERT_NEAR(std::hypot(v.x - 10, v.y + 5), 2.0, 3e-3);
    }
}

}  // namespace
