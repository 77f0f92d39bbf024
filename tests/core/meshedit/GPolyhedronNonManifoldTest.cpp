#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

// Appends two closed cones sharing their apex vertex at (x, 0, 0): one
// opening upwards with `up` sectors, one downwards with `down` sectors; each
// has an apex fan, a band between two rings and a cap.
void AddTwoCones(std::vector<std::array<double, 3>>& pts, std::vector<topotest::Tri>& tris, int up, int down,
                 double x = 0.0)
{
    const int apex = static_cast<int>(pts.size());
    pts.push_back({x, 0, 0});
    auto cone = [&](int n, double sign) {
        const int r1 = static_cast<int>(pts.size());
        for (int ring = 1; ring <= 2; ++ring)
            for (int s = 0; s < n; ++s) {
                const double a = 2 * M_PI * s / n;
                pts.push_back({x + ring * std::cos(a), ring * std::sin(a), sign * ring});
            }
        const int cap = static_cast<int>(pts.size());
        pts.push_back({x, 0, sign * 2});
        auto id = [&](int ring, int s) { return r1 + (ring - 1) * n + (s % n); };
        for (int s = 0; s < n; ++s) {
            // Outward orientation for the upward cone, mirrored for the other.
            auto tri = [&](int a, int b, int c) {
                if (sign > 0)
                    tris.push_back({a, b, c});
                else
                    tris.push_back({a, c, b});
            };
            tri(apex, id(1, s + 1), id(1, s));
            tri(id(1, s), id(1, s + 1), id(2, s + 1));
            tri(id(1, s), id(2, s + 1), id(2, s));
            tri(id(2, s), id(2, s + 1), cap);
        }
    };
    cone(up, 1.0);
    cone(down, -1.0);
}

void TwoCones(topotest::Mesh& m, int up, int down)
{
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    AddTwoCones(pts, tris, up, down);
    topotest::Build(m, pts, tris);
}

}  // namespace

TEST(RepairNonManifoldVertices, TwoConesTouchingAtTheApex)
{
    topotest::Mesh m;
    TwoCones(m, 12, 8);
    const unsigned long before = m.poly->m_Triangles.GetCount();
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    m.poly->RepairNonManifoldVertices();
    // The smaller cone lost its 8 apex triangles; its 8-gon opening got 6.
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), before - 8 + 6);
    EXPECT_EQ(m.poly->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    EXPECT_EQ(m.poly->IsClosed(), 1);
    unsigned long atApex = 0;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        for (GVertex1* v : m.poly->m_Triangles.GetAt(i)->m_Vertex)
            atApex += v == m.v[0] ? 1 : 0;
    EXPECT_EQ(atApex, 12u);
}

TEST(RepairNonManifoldVertices, ManifoldMeshStaysUnchanged)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 8, 10, 1.0);
    const unsigned long before = m.poly->m_Triangles.GetCount();
    m.poly->RepairNonManifoldVertices();
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), before);
}

// The manifold test runs on the workers for the whole table before any
// repair: a touching pair must be found in whichever slice it sits, also
// behind thousands of manifold vertices, and once a repair has changed the
// mesh the later pairs must still be found.
TEST(RepairNonManifoldVertices, TouchingConesAreRepairedWhereverTheySitInTheTable)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    struct Case {
        const char* name;
        int pairsBefore;  // touching pairs ahead of the sphere
        int pairsAfter;   // and behind it
    };
    const Case cases[] = {{"behind the sphere only", 0, 3}, {"ahead only", 2, 0}, {"on both sides", 2, 3}};
    for (const Case& c : cases)
        for (unsigned char workers : {1, 4}) {
            VtnThreadFunc::SetNbParallel(workers);
            std::vector<std::array<double, 3>> pts;
            std::vector<topotest::Tri> tris;
            double x = 0.0;
            for (int i = 0; i < c.pairsBefore; ++i, x += 10.0)
                AddTwoCones(pts, tris, 12, 8, x);
            // About 14,000 manifold vertices: several slices of the test.
            searchtest::AddSphere(pts, tris, 70, 200, 3.0, -20.0);
            for (int i = 0; i < c.pairsAfter; ++i, x += 10.0)
                AddTwoCones(pts, tris, 12, 8, x);
            topotest::Mesh m;
            topotest::Build(m, pts, tris);
            ASSERT_GT(m.poly->m_Vertices.GetCount(), 3u * 4096u);
            const unsigned long triangles = m.poly->m_Triangles.GetCount();
            m.poly->RepairNonManifoldVertices();
            // Each pair's smaller cone lost its 8 apex triangles; its opening
            // got 6.
            const unsigned long pairs = static_cast<unsigned long>(c.pairsBefore + c.pairsAfter);
            EXPECT_EQ(m.poly->m_Triangles.GetCount(), triangles - 2 * pairs) << c.name << ", " << int(workers);
            char text[GPolyhedron::BadIntegrityTextSize] = {};
            EXPECT_EQ(m.poly->BadIntegrity(nullptr, text, nullptr, 0), 0) << c.name << ": " << text;
        }
    VtnThreadFunc::SetNbParallel(before);
}
