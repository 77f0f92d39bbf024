/*
 * Compares a surface over a 4 by 3 grid with the curve of its border row, then checks closing,
 * editing and refused arguments. Grid supplies the points as one pointer per row, the form the
 * constructor takes, and must stay alive while those pointers are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnSrfBSpline3DCurve.h"
#include "core/runtime/VtnSrfBSplineSurf.h"

namespace {

// A 4 x 3 grid bent in z, rows along U.
struct Grid {
    Grid()
    {
        // z adds a parabola in i, a slope in j and one bump: point (2, 1) gets 0.25 - 0.5 + 3 =
        // 2.75, its neighbour (1, 1) gets -0.25.
        for (int i = 0; i < 4; ++i) {
            std::vector<GPointDouble> row;
            for (int j = 0; j < 3; ++j)
                row.emplace_back(i, j, (i - 1.5) * (i - 1.5) - j * 0.5 + (i == 2 && j == 1 ? 3 : 0));
            points.push_back(row);
        }
        for (auto& row : points)
            rows.push_back(row.data());
    }
    std::vector<std::vector<GPointDouble>> points;
    // Pointers into the buffers of points, so a copied Grid would still refer to the original.
    std::vector<GPointDouble*> rows;
};

}  // namespace

TEST(VtnSrfBSplineSurf, BorderOfAnOpenSurfaceIsTheCurveOfItsBorderRow)
{
    Grid grid;
    const VtnSrfBSplineSurf surface(4, 3, grid.rows.data(), 3, 2, false, false, true, true);
    // v = 0 is the curve over the points (i, 0), whatever the V degree.
    std::vector<GPointDouble> border;
    for (int i = 0; i < 4; ++i)
        border.push_back(grid.points[static_cast<std::size_t>(i)][0]);
    const VtnSrfBSpline3DCurve curve(4, border.data(), 3, false, true);
    for (double u : {0.0, 0.3, 0.6, 1.0}) {
        GPointDouble s, c;
        surface.Point(u, 0.0, s);
        curve.Point(u, c);
        EXPECT_NEAR(s.x, c.x, 1e-12);
        EXPECT_NEAR(s.y, c.y, 1e-12);
        EXPECT_NEAR(s.z, c.z, 1e-12);
    }
    GPointDouble corner;
    surface.Point(1.0, 1.0, corner);
    EXPECT_NEAR(corner.x, 3.0, 1e-12);
    EXPECT_NEAR(corner.y, 2.0, 1e-12);
}

TEST(VtnSrfBSplineSurf, SetControlPointReshapesAndLoopsClose)
{
    Grid grid;
    // Closed in U only, so the ends u = 0 and u = 1 must meet at the same v.
    VtnSrfBSplineSurf surface(4, 3, grid.rows.data(), 2, 2, true, false, false, true);
    GPointDouble a, b;
    surface.Point(0.0, 0.4, a);
    surface.Point(1.0, 0.4, b);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);

    GPointDouble before, after;
    surface.Point(0.5, 0.5, before);
    surface.SetControlPoint(2, 1, GPointDouble(2, 1, 20));
    surface.Point(0.5, 0.5, after);
    EXPECT_GT(after.z, before.z);
    EXPECT_THROW(surface.SetControlPoint(0, 3, before), E_InconsistentValue);
}

TEST(VtnSrfBSplineSurf, ArgumentsTheKitRefusesRaiseInconsistentValue)
{
    Grid grid;
    // V has three points, one short of what degree 3 needs.
    EXPECT_THROW(VtnSrfBSplineSurf(4, 3, grid.rows.data(), 3, 3, false, false, true, true),
                 E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSplineSurf(-4, 3, grid.rows.data(), 1, 1, false, false, true, true),
                 E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSplineSurf(4, 3, nullptr, 1, 1, false, false, true, true),
                 E_InconsistentValue);
}
