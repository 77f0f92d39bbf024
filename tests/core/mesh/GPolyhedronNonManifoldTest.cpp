#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

// Two closed cones sharing their apex vertex (index 0): one opening upwards
// with `up` sectors, one downwards with `down` sectors; each has an apex fan,
// a band between two rings and a cap.
void TwoCones(topotest::Mesh& m, int up, int down)
{
    std::vector<std::array<double, 3>> pts{{0, 0, 0}};
    std::vector<topotest::Tri> tris;
    auto cone = [&](int n, double sign) {
        const int r1 = static_cast<int>(pts.size());
        for (int ring = 1; ring <= 2; ++ring)
            for (int s = 0; s < n; ++s) {
                const double a = 2 * M_PI * s / n;
                pts.push_back({ring * std::cos(a), ring * std::sin(a), sign * ring});
            }
        const int cap = static_cast<int>(pts.size());
        pts.push_back({0, 0, sign * 2});
        auto id = [&](int ring, int s) { return r1 + (ring - 1) * n + (s % n); };
        for (int s = 0; s < n; ++s) {
            // Outward orientation for the upward cone, mirrored for the other.
            auto tri = [&](int a, int b, int c) {
                if (sign > 0)
                    tris.push_back({a, b, c});
                else
                    tris.push_back({a, c, b});
            };
            tri(0, id(1, s + 1), id(1, s));
            tri(id(1, s), id(1, s + 1), id(2, s + 1));
            tri(id(1, s), id(2, s + 1), id(2, s));
            tri(id(2, s), id(2, s + 1), cap);
        }
    };
    cone(up, 1.0);
    cone(down, -1.0);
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
