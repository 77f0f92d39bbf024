/*
 * Checks how far a StretchLocalZ engine shifts points, first for a zone given by a centre and
 * radius, then for one bounded by a closed polyline. A test builds an engine, hands it a
 * displacement D and a mode through SetDeform, and reads the shift of single points through Moved.
 * The engine holds D and the mode between calls, so each reading reflects the latest accepted
 * SetDeform. The remaining cases feed in zones or displacements that cannot be used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mesh/GPolyhedron.h"
#include "core/meshops/StretchLocalZ.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A closed circle of n distinct vertices in the XY plane.
GMultiLine Circle(double radius, int n, double cx = 0.0, double cy = 0.0)
{
    GMultiLine line;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        line.InsertLast(GPointDouble(cx + radius * std::cos(a), cy + radius * std::sin(a), 0.0), -1.0f);
    }
    line.Close();
    return line;
}

// Returns the shift Deform gives p, not the new position. Tests that expect a zero shift therefore
// also need Deform to write p into out when nothing moves, even on an invalid engine.
GVector3 Moved(const StretchLocalZ& engine, const GPointDouble& p)
{
    GPointDouble out;
    engine.Deform(p, out);
    return out - p;
}

}  // namespace

TEST(StretchLocalZ, PointFormProfiles)
{
    StretchLocalZ engine(GPointDouble(1.0, 2.0, 3.0), 4.0);
    const GVector3 d(0.5, -1.0, 2.0);
    // weight is the share of D the point must receive. In the first case the horizontal distance
    // is 2 and the radius 4, so b = 0.5 and D = (0.5, -1, 2) becomes (0.34375, -0.6875, 1.375).
    struct Case {
        long mode;
        GPointDouble p;
        double weight;
    };
    const Case cases[] = {
        {0, GPointDouble(3.0, 2.0, 7.0), 0.6875},   // b = 0.5, any height
        {1, GPointDouble(1.0, 4.0, -3.0), 0.5},     // b = 0.5
        {1, GPointDouble(1.0, 2.0, 3.0), 1.0},      // the centre moves by D
        {0, GPointDouble(1.0, 2.0, 3.0), 1.0},
        {0, GPointDouble(5.0, 2.0, 3.0), 0.0},      // on the radius
        {1, GPointDouble(1.0, 9.0, 3.0), 0.0},      // beyond it
        {2, GPointDouble(1.0, 2.0, 3.0), 0.0},      // no such mode
    };
    for (const Case& c : cases) {
        GVector3 v = d;
        engine.SetDeform(v, c.mode, nullptr);
        const GVector3 m = Moved(engine, c.p);
        EXPECT_NEAR((m - d * c.weight).Norm(), 0.0, 1e-12) << "mode " << c.mode << " weight " << c.weight;
    }
    // The overload taking a float displaces along z alone. The probe lies 3 below the centre but
    // at horizontal distance 0, so it gets the full 3 and x stays exactly 0.
    engine.SetDeform(3.0f, 1, nullptr);
    EXPECT_NEAR(Moved(engine, GPointDouble(1.0, 2.0, 0.0)).z, 3.0, 1e-12);
    EXPECT_EQ(Moved(engine, GPointDouble(1.0, 2.0, 0.0)).x, 0.0);
}

TEST(StretchLocalZ, PointFormRefusesWhatItCannotWeigh)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With radius 0, probing the centre makes b the quotient 0 / 0; the shift must come out as
    // exactly 0, not NaN.
    StretchLocalZ flat(GPointDouble(0, 0, 0), 0.0);
    flat.SetDeform(1.0f, 1, nullptr);
    EXPECT_EQ(Moved(flat, GPointDouble(0, 0, 0)).Norm(), 0.0);

    StretchLocalZ bad(GPointDouble(nan, 0, 0), 1.0);
    EXPECT_TRUE(bad.IsInvalid());
    bad.SetDeform(1.0f, 1, nullptr);
    EXPECT_EQ(Moved(bad, GPointDouble(0, 0, 0)).Norm(), 0.0);

    StretchLocalZ engine(GPointDouble(0, 0, 0), 1.0);
    engine.SetDeform(2.0f, 1, nullptr);
    // Had this vector replaced D, z would no longer read 2 below.
    engine.SetDeform(GVector3(0, nan, 1), 1, nullptr);  // refused: D stays
    EXPECT_NEAR(Moved(engine, GPointDouble(0, 0, 0)).z, 2.0, 1e-12);
}

TEST(StretchLocalZ, PolylineFormPeakMovesByDAndBoundaryStays)
{
    // Far outside the circle, so the distance check on the peak fails if the constructor does not
    // write it.
    GPointDouble peak(-99, -99, -99);
    StretchLocalZ engine(Circle(10.0, 48, 3.0, -2.0), &peak, nullptr);
    ASSERT_FALSE(engine.IsInvalid());
    ASSERT_NE(engine.GetMembrane(0), nullptr);
    EXPECT_EQ(engine.GetMembrane(1), nullptr);  // built on first use
    // The 48-sided polygon has an inscribed radius of 10 cos(pi / 48), about 9.98, slightly less
    // than the circle's.
    EXPECT_NEAR(engine.GetDepth(), 10.0, 0.6);
    EXPECT_GE(engine.GetBand(), 0.25f * engine.GetDepth());
    // The peak lies well inside the zone.
    EXPECT_LT(std::hypot(peak.x - 3.0, peak.y + 2.0), 5.0);

    const GVector3 d(0.0, 0.0, 4.0);
    for (long mode : {0L, 1L}) {
        GVector3 v = d;
        engine.SetDeform(v, mode, nullptr);
        ASSERT_FALSE(engine.IsInvalid()) << "mode " << mode;
        if (mode == 0) {
            // The height is kept as a float.
            EXPECT_NEAR((Moved(engine, peak) - d).Norm(), 0.0, 4.0 * 1e-6);
        }
        // The boundary and everything outside it stay.
        for (int i = 0; i < 48; i += 7) {
            const double a = 2.0 * kPi * i / 48;
            const GPointDouble onBoundary(3.0 + 10.0 * std::cos(a), -2.0 + 10.0 * std::sin(a), 1.0);
            EXPECT_LT(Moved(engine, onBoundary).Norm(), 1e-6) << "mode " << mode;
            const GPointDouble outside(3.0 + 12.0 * std::cos(a), -2.0 + 12.0 * std::sin(a), 0.0);
            EXPECT_EQ(Moved(engine, outside).Norm(), 0.0) << "mode " << mode;
        }
        // Weights stay within [0, 1] across the zone.
        for (double r = 0.0; r < 10.0; r += 0.7) {
            const GVector3 m = Moved(engine, GPointDouble(3.0 + r, -2.0, 0.0));
            EXPECT_GE(m.z, -1e-6);
            EXPECT_LE(m.z, 4.0 + 1e-6);
        }
    }
    ASSERT_NE(engine.GetMembrane(1), nullptr);
    // Mode 1 stays flat over the band along the border, where mode 0 rises.
    const GPointDouble nearBorder(3.0 + 10.0 - 0.3 * engine.GetBand(), -2.0, 0.0);
    // Must be read before the next SetDeform: the loop ended on mode 1, and the same engine is
    // then switched back to mode 0 for the comparison.
    const double rise1 = Moved(engine, nearBorder).z;
    GVector3 v = d;
    engine.SetDeform(v, 0, nullptr);
    const double rise0 = Moved(engine, nearBorder).z;
    EXPECT_LT(rise1, 0.1 * 4.0);
    EXPECT_GT(rise0, 2.0 * rise1) << rise0 << " against " << rise1;
}

TEST(StretchLocalZ, PolylineFormWithoutAZoneIsInvalid)
{
    // Two points enclose no area, so there is no zone to deform.
    GMultiLine two;
    two.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    two.InsertLast(GPointDouble(1, 0, 0), -1.0f);
    StretchLocalZ engine(two, nullptr, nullptr);
    EXPECT_TRUE(engine.IsInvalid());
    // Setting and applying a deformation on an invalid engine must stay harmless and leave the
    // point in place.
    engine.SetDeform(1.0f, 0, nullptr);
    EXPECT_EQ(Moved(engine, GPointDouble(0.5, 0, 0)).Norm(), 0.0);

    GMultiLine bad = Circle(1.0, 12);
    // A single infinite coordinate among twelve vertices is enough for the polyline to be refused.
    bad.GetElm(3)->y = std::numeric_limits<double>::infinity();
    StretchLocalZ refused(bad, nullptr, nullptr);
    EXPECT_TRUE(refused.IsInvalid());
}
