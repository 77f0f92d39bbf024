// The lattice's faces against OpenCASCADE's B-spline surfaces built from the
// same control points and knots.
#include <gtest/gtest.h>

#include <random>

#include "core/meshproc/StretchGlobal.h"
#include "core/meshproc/StretchGlobalOcctFaces.h"

// Each shape is built, jittered and only then turned into a reference, so both evaluators work
// from the same moved control points; the fixed seed makes a failure repeatable.
TEST(StretchGlobalOcct, FacesMatchGeomBSplineSurface)
{
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> jitter(-0.15, 0.15), param(0.0, 1.0);
    // The counts in {3, 4, 5} and {7, 3, 6} all differ, so a face that swapped its two directions,
    // or took its points from the wrong axis, would part from the reference.
    const unsigned int shapes[][3] = {{2, 2, 2}, {3, 4, 5}, {5, 5, 5}, {7, 3, 6}};
    for (const auto& shape : shapes) {
        unsigned int counts[3] = {shape[0], shape[1], shape[2]};
        float extents[3] = {1.6f, 1.2f, 1.8f};
        GPointDouble centre(0.1, -0.2, 0.05);
        StretchGlobal lattice(extents, counts, centre, nullptr);
        // Every control point moved, corners and edges included.
        for (long n = 0; n < lattice.GetCtrlPointNumber(); ++n) {
            GPointDouble p;
            ASSERT_EQ(lattice.GetControlPoint(n, p), 0);
            p = p + GVector3(jitter(rng), jitter(rng), jitter(rng));
            ASSERT_EQ(lattice.SetControlPoint(n, p), 0);
        }
        for (int face = 0; face < 6; ++face) {
            // Must follow the moves above: a surface built earlier would describe the unmoved box.
            Handle(Geom_BSplineSurface) reference = lattice_occt::Face(lattice, face);
            for (int sample = 0; sample < 200; ++sample) {
                // The first two samples are the opposite corners (0, 1) and (1, 0). The
                // distribution excludes 1.0, so random draws alone would not test the upper end of
                // the knot range.
                const double s = sample == 0 ? 0.0 : (sample == 1 ? 1.0 : param(rng));
                const double t = sample == 0 ? 1.0 : (sample == 1 ? 0.0 : param(rng));
                GPointDouble ours;
                ASSERT_EQ(lattice.GetFacePoint(face, static_cast<float>(s), static_cast<float>(t), ours), 0);
                // The parameters as the lattice sees them, in float.
                const gp_Pnt ref = reference->Value(static_cast<float>(s), static_cast<float>(t));
                EXPECT_NEAR(ours.x, ref.X(), 1e-6) << "face " << face << " at " << s << ", " << t;
                EXPECT_NEAR(ours.y, ref.Y(), 1e-6) << "face " << face;
                EXPECT_NEAR(ours.z, ref.Z(), 1e-6) << "face " << face;
            }
        }
    }
}
