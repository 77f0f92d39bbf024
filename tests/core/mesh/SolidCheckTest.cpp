#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SearchTestMeshes.h"
#include "TopologyTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SolidCheck.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

struct Case {
    std::string name;
    std::unique_ptr<topotest::Mesh> mesh = std::make_unique<topotest::Mesh>();
};

// A UV sphere of about 20,000 triangles (several slices of the check).
void Points(std::vector<std::array<double, 3>>& pts, std::vector<topotest::Tri>& tris, double cx)
{
    searchtest::AddSphere(pts, tris, 100, 100, 1.0, cx, 0.3, -0.2);
}

int Sign(double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; }

}  // namespace

// The sign of the volume (as a double and as a float) and the closedness are
// GetVolume's and IsClosed's on one worker and on several, for all the
// meshes checked in one call. The cases near a zero volume are those where
// another order of the sums could turn the sign: a sphere beside its mirror
// image (terms that cancel exactly, the additions' rounding left over), and
// a sphere pressed flat.
TEST(SolidCheck, SignAndClosednessAreThoseOfTheTableOrderSums)
{
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const std::vector<std::array<double, 3>>& pts,
                   const std::vector<topotest::Tri>& tris) {
        cases.emplace_back();
        cases.back().name = name;
        topotest::Build(*cases.back().mesh, pts, tris);
    };
    for (double cx : {0.0, 1e6}) {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        Points(pts, tris, cx);
        add("sphere at " + std::to_string(cx), pts, tris);
        add("inverted sphere at " + std::to_string(cx), pts, tris);
        cases.back().mesh->poly->Invert(3);
    }
    for (int k = 0; k < 8; ++k) {
        // The sphere's mirror image through the origin after it, on vertices
        // of its own: each term of the volume comes back negated exactly, so
        // the sum is what the additions' rounding leaves.
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        Points(pts, tris, 0.1 * k);
        const int n = static_cast<int>(pts.size());
        const size_t m = tris.size();
        for (int i = 0; i < n; ++i)
            pts.push_back({-pts[i][0], -pts[i][1], -pts[i][2]});
        for (size_t i = 0; i < m; ++i)
            tris.push_back({tris[i][0] + n, tris[i][1] + n, tris[i][2] + n});
        add("sphere and its mirror image " + std::to_string(k), pts, tris);
    }
    {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        Points(pts, tris, 0.0);
        for (auto& p : pts)
            p[2] *= 1e-34;
        add("flat sphere", pts, tris);
        for (auto& p : pts)
            p[2] /= 1e-34;
        add("open sphere", pts, tris);
        // A free edge on the last triangle only: the last slice finds it.
        GTriangle1* last = cases.back().mesh->t.back();
        GTriangle1* across = last->m_Neighbour[0];
        for (GTriangle1*& back : across->m_Neighbour)
            if (back == last)
                back = nullptr;
        last->m_Neighbour[0] = nullptr;
    }
    cases.emplace_back();
    cases.back().name = "empty";
    cases.back().mesh->poly = new GPolyhedron;

    std::vector<const GPolyhedron*> meshes;
    for (const Case& c : cases)
        meshes.push_back(c.mesh->poly);
    const unsigned char workersBefore = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    for (unsigned char workers : {1, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        std::vector<SolidCheck::Result> results(meshes.size());
        SolidCheck::Run(meshes.data(), meshes.size(), results.data());
        for (size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(cases[k].name + ", " + std::to_string(workers) + " workers");
            const GPolyhedron& mesh = *meshes[k];
            ASSERT_EQ(results[k].closed, mesh.IsClosed() != 0);
            if (!results[k].closed) {
                EXPECT_EQ(results[k].volume, 0.0);
                continue;
            }
            const double volume = mesh.GetVolume(nullptr);
            EXPECT_EQ(Sign(results[k].volume), Sign(volume));
            EXPECT_EQ(static_cast<float>(results[k].volume) != 0.0f, static_cast<float>(volume) != 0.0f);
            EXPECT_NEAR(results[k].volume, volume, 1e-9 * (1.0 + std::fabs(volume)));
        }
        EXPECT_FALSE(results[cases.size() - 2].closed);
    }
    VtnThreadFunc::SetNbParallel(workersBefore);
}
