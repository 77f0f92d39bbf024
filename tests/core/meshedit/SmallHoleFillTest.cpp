#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/SmallHoleFill.h"

namespace {

using Points = std::vector<std::array<double, 3>>;
using Tris = std::vector<topotest::Tri>;

// The whole mesh as numbers: each triangle's corners (by input vertex),
// neighbours (by table position) and each vertex's triangle link, in table
// order. Equal snapshots: the same triangles, links and order.
std::vector<long> Snapshot(const topotest::Mesh& m)
{
    std::map<const GVertex1*, long> vertexId;
    for (size_t i = 0; i < m.v.size(); ++i)
        vertexId[m.v[i]] = static_cast<long>(i);
    std::map<const GTriangle1*, long> slot;
    const GPolyhedron& poly = *m.poly;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        slot[poly.m_Triangles.GetAt(i)] = static_cast<long>(i);
    auto slotOf = [&](const GTriangle1* t) {
        auto it = slot.find(t);
        return it == slot.end() ? -1L : it->second;
    };
    std::vector<long> s;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            s.push_back(vertexId.at(t->m_Vertex[k]));
            s.push_back(slotOf(t->m_Neighbour[k]));
        }
    }
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        s.push_back(slotOf(poly.m_Vertices.GetAt(i)->m_Triangle));
    return s;
}

struct Tally {
    int direct = 0;
    int general = 0;  // holes the direct path declined
};

// Removes vertex vi with its fan and refills the hole, starting from the
// triangle across the far edge of the fan's triangle number s: by the
// general filler in one copy, by the direct path in another. Returns
// whether the direct path took the hole; when it did, both meshes must be
// the same.
bool RemoveAndCompare(const Points& points, const Tris& tris, int vi, size_t s, std::string& why)
{
    topotest::Mesh a, b;
    topotest::Build(a, points, tris);
    topotest::Build(b, points, tris);
    auto fanOf = [&](topotest::Mesh& m) {
        std::vector<GTriangle1*> fan;
        for (GTriangle1* t : m.t)
            if (t->m_Vertex[0] == m.v[vi] || t->m_Vertex[1] == m.v[vi] || t->m_Vertex[2] == m.v[vi])
                fan.push_back(t);
        return fan;
    };
    auto startOf = [&](topotest::Mesh& m, const std::vector<GTriangle1*>& fan) {
        GTriangle1* f = fan[s % fan.size()];
        const long k = f->EdgeAtVertex(m.v[vi], -1);
        return f->m_Neighbour[(k + 1) % 3];
    };
    auto remove = [&](topotest::Mesh& m, const std::vector<GTriangle1*>& fan) {
        for (GTriangle1* t : fan)
            m.poly->DeleteTriangle(t);
        m.poly->m_Vertices.RemoveElm(m.v[vi], 0);
    };
    const std::vector<GTriangle1*> fanA = fanOf(a), fanB = fanOf(b);
    GTriangle1* startA = startOf(a, fanA);
    GTriangle1* startB = startOf(b, fanB);
    SmallHoleFill direct;
    const bool taken = direct.Prepare(b.v[vi], fanB.data(), static_cast<unsigned>(fanB.size()), startB);
    remove(a, fanA);
    remove(b, fanB);
    a.poly->FillOrSmoothHolesFromFacet(startA, nullptr, -1.0, -1.0f, nullptr, 1, 0.0f);
    if (taken) {
        direct.Fill(*b.poly, nullptr);
        if (Snapshot(a) != Snapshot(b))
            why = "vertex " + std::to_string(vi) + ", start " + std::to_string(s);
    }
    delete a.v[vi];
    delete b.v[vi];
    return taken;
}

// Every vertex of the mesh whose ring has no border, from every start.
Tally CompareEverywhere(const Points& points, const Tris& tris, std::vector<std::string>& differences)
{
    std::vector<int> valence(points.size(), 0);
    std::vector<bool> border(points.size(), false);
    std::map<std::pair<int, int>, int> edges;
    for (const auto& t : tris)
        for (int e = 0; e < 3; ++e) {
            ++valence[t[e]];
            ++edges[{std::min(t[e], t[(e + 1) % 3]), std::max(t[e], t[(e + 1) % 3])}];
        }
    for (const auto& [edge, uses] : edges)
        if (uses != 2)
            border[edge.first] = border[edge.second] = true;
    // A vertex whose neighbour is on a border is never removed.
    std::vector<bool> nearBorder = border;
    for (const auto& [edge, uses] : edges)
        if (border[edge.first] || border[edge.second])
            nearBorder[edge.first] = nearBorder[edge.second] = true;
    Tally tally;
    for (int vi = 0; vi < static_cast<int>(points.size()); ++vi) {
        if (nearBorder[vi])
            continue;
        for (int s = 0; s < valence[vi]; ++s) {
            std::string why;
            (RemoveAndCompare(points, tris, vi, static_cast<size_t>(s), why) ? tally.direct : tally.general)++;
            if (!why.empty())
                differences.push_back(why);
        }
    }
    return tally;
}

void Sphere(int level, Points& points, Tris& tris)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, level);
    for (const GVertex1* v : m.v)
        points.push_back({v->x, v->y, v->z});
    for (const GTriangle1* t : m.t) {
        topotest::Tri c{};
        for (int k = 0; k < 3; ++k)
            for (size_t i = 0; i < m.v.size(); ++i)
                if (m.v[i] == t->m_Vertex[k])
                    c[k] = static_cast<int>(i);
        tris.push_back(c);
    }
}

void Grid(int n, Points& points, Tris& tris)
{
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            points.push_back({double(i), double(j), 0.0});
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
}

void ExpectSame(const Tally& tally, const std::vector<std::string>& differences)
{
    EXPECT_GT(tally.direct, 0);
    EXPECT_TRUE(differences.empty()) << differences.size() << " holes differ, first at " << differences.front();
}

}  // namespace

// The regular sphere ties many scores: the tie goes to the first corner
// from the loop's start, so every start of every ring is compared.
TEST(SmallHoleFill, FillsLikeTheGeneralFillerOnRegularAndNoisySpheres)
{
    for (const double noise : {0.0, 0.02, 0.2}) {
        Points points;
        Tris tris;
        Sphere(2, points, tris);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> shift(-noise, noise);
        for (auto& p : points)
            for (double& c : p)
                c += shift(random);
        std::vector<std::string> differences;
        const Tally tally = CompareEverywhere(points, tris, differences);
        SCOPED_TRACE(noise);
        ExpectSame(tally, differences);
        EXPECT_EQ(tally.general, 0);
    }
}

// Flat rings, straight corners (a ring vertex on the line of its two ring
// neighbours) and reflex ones (pushed past it) make the filler refuse
// corners and fall back to its second choice.
TEST(SmallHoleFill, FillsLikeTheGeneralFillerOnFlatStraightAndReflexRings)
{
    for (const double push : {0.0, 0.5, 0.9, 1.3}) {
        Points points;
        Tris tris;
        Grid(7, points, tris);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> wobble(-0.3, 0.3);
        for (size_t i = 0; i < points.size(); ++i) {
            // Every third vertex moves towards its diagonal neighbour by push
            // (half a diagonal: on the line of two ring vertices).
            if (i % 3 == 0) {
                points[i][0] += push * 0.5;
                points[i][1] += push * 0.5;
            }
            if (push > 1.0)
                points[i][2] += wobble(random) * 0.01;
        }
        std::vector<std::string> differences;
        const Tally tally = CompareEverywhere(points, tris, differences);
        SCOPED_TRACE(push);
        ExpectSame(tally, differences);
    }
}

// A vertex of valence 3 leaves a loop of three; its neighbour's hole has a
// triangle with two free edges, which the loop holds twice.
TEST(SmallHoleFill, FillsLikeTheGeneralFillerAroundValenceThreeVertices)
{
    Points points;
    Tris tris;
    Sphere(1, points, tris);
    Tris split;
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        if (i % 4 != 0) {
            split.push_back(t);
            continue;
        }
        std::array<double, 3> c{};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d)
                c[d] += points[t[k]][d] * 1.05 / 3.0;
        points.push_back(c);
        const int ci = static_cast<int>(points.size()) - 1;
        split.push_back({t[0], t[1], ci});
        split.push_back({t[1], t[2], ci});
        split.push_back({t[2], t[0], ci});
    }
    std::vector<std::string> differences;
    const Tally tally = CompareEverywhere(points, split, differences);
    ExpectSame(tally, differences);
}

// Two ring vertices at one position: the general filler cuts the loop in
// pieces there, which the direct path leaves to it. Just above the
// accuracy, the ring is an ordinary one.
TEST(SmallHoleFill, LeavesRingsWithRepeatedPositionsToTheGeneralFiller)
{
    for (const double gap : {0.0, 5e-6, 3e-5}) {
        Points points;
        Tris tris;
        Grid(6, points, tris);
        // Vertex (3, 3) has ring vertices (4, 3) and (3, 4); the first goes
        // onto the second.
        const int n = 6;
        auto id = [n](int i, int j) { return j * (n + 1) + i; };
        points[id(4, 3)] = {3.0 + gap, 4.0, 0.0};
        std::string why;
        const bool taken = RemoveAndCompare(points, tris, id(3, 3), 0, why);
        SCOPED_TRACE(gap);
        EXPECT_EQ(taken, gap > 1e-5);
        EXPECT_TRUE(why.empty()) << why;
    }
}

TEST(SmallHoleFill, DeclinesFansThatAreNotOneClosedUmbrella)
{
    Points points;
    Tris tris;
    Sphere(1, points, tris);
    topotest::Mesh m;
    topotest::Build(m, points, tris);
    std::vector<GTriangle1*> fan;
    for (GTriangle1* t : m.t)
        if (t->m_Vertex[0] == m.v[0] || t->m_Vertex[1] == m.v[0] || t->m_Vertex[2] == m.v[0])
            fan.push_back(t);
    const long k = fan[0]->EdgeAtVertex(m.v[0], -1);
    GTriangle1* start = fan[0]->m_Neighbour[(k + 1) % 3];
    SmallHoleFill direct;
    EXPECT_TRUE(direct.Prepare(m.v[0], fan.data(), static_cast<unsigned>(fan.size()), start));
    // One triangle short: the ring does not close.
    EXPECT_FALSE(direct.Prepare(m.v[0], fan.data() + 1, static_cast<unsigned>(fan.size() - 1), start));
    // A start that is not beside the fan, and none.
    EXPECT_FALSE(direct.Prepare(m.v[0], fan.data(), static_cast<unsigned>(fan.size()), fan[0]));
    EXPECT_FALSE(direct.Prepare(m.v[0], fan.data(), static_cast<unsigned>(fan.size()), nullptr));
    // A far edge on a border.
    GTriangle1* across = start;
    const long back = across->GetNeighbourIndex(fan[0]);
    across->m_Neighbour[back] = nullptr;
    EXPECT_FALSE(direct.Prepare(m.v[0], fan.data(), static_cast<unsigned>(fan.size()), start));
    across->m_Neighbour[back] = fan[0];
}

namespace {

// A hub of valence n inside two rings of n vertices and a border ring: the
// hub's hole has n corners. squash flattens the first ring towards a line
// (the crowded rim a cascade of removals leaves), lift raises the hub.
void Wheel(int n, double squash, double lift, double noise, Points& points, Tris& tris)
{
    std::mt19937 random(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> shift(-noise, noise);
    points.push_back({0.0, 0.0, lift});
    for (int ring = 1; ring <= 3; ++ring)
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * (i + 0.5 * (ring % 2)) / n;
            const double y = ring == 1 ? squash : 1.0;
            points.push_back({ring * std::cos(a) + shift(random), ring * y * std::sin(a) + shift(random),
                              shift(random)});
        }
    auto at = [n](int ring, int i) { return 1 + (ring - 1) * n + (i % n); };
    for (int i = 0; i < n; ++i) {
        tris.push_back({0, at(1, i), at(1, i + 1)});
        for (int ring = 1; ring < 3; ++ring) {
            // Odd rings sit half a step on: the strip's diagonals follow.
            const int inner = at(ring, i), innerNext = at(ring, i + 1);
            const int outer = ring % 2 ? at(ring + 1, i + 1) : at(ring + 1, i);
            const int outerPrev = ring % 2 ? at(ring + 1, i) : at(ring + 1, i + n - 1);
            tris.push_back({inner, outer, innerNext});
            tris.push_back({inner, outerPrev, outer});
        }
    }
}

}  // namespace

// Loops up to the longest the direct path takes: a regular hub ties every
// score, a squashed ring makes nearly straight corners; one corner more
// goes to the general filler.
TEST(SmallHoleFill, FillsLongLoopsLikeTheGeneralFiller)
{
    const int most = static_cast<int>(SmallHoleFill::MaxCorners);
    struct Case {
        int n;
        double squash, lift, noise;
    };
    for (const Case c : {Case{17, 1.0, 0.0, 0.0}, Case{17, 0.05, 0.2, 0.0}, Case{30, 1.0, 0.4, 0.02},
                         Case{50, 0.02, 0.1, 0.001}, Case{most, 1.0, 0.0, 0.0}, Case{most, 0.1, 0.3, 0.01},
                         Case{most + 1, 1.0, 0.2, 0.0}}) {
        Points points;
        Tris tris;
        Wheel(c.n, c.squash, c.lift, c.noise, points, tris);
        std::vector<std::string> differences;
        const Tally tally = CompareEverywhere(points, tris, differences);
        SCOPED_TRACE(testing::Message() << c.n << " corners, squash " << c.squash << ", lift " << c.lift);
        ExpectSame(tally, differences);
        // Only the hub's hole is long; every start of it.
        EXPECT_EQ(tally.general, c.n > most ? c.n : 0);
    }
}
