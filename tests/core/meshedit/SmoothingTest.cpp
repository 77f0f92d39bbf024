#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/ReorgScreen.h"
#include "core/meshedit/SmoothingBrush.h"
#include "core/meshedit/SmoothingSparsePath.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/WorkArray.h"

using meshedit_test::Integrity;

namespace {

std::vector<GPointDouble> Positions(const GPolyhedron& poly)
{
    std::vector<GPointDouble> out;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        out.emplace_back(v->x, v->y, v->z);
    }
    return out;
}

void SelectAll(GPolyhedron& poly, unsigned int b = 1)
{
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        poly.m_Vertices.GetAt(i)->SetAttribSelect(b);
}

// An n by n grid whose heights are jittered by up to 0.2, every vertex
// selected.
void JitteredGrid(topotest::Mesh& m, int n, unsigned seed)
{
    topotest::Grid(m, n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    for (GVertex1* v : m.v)
        v->z += jitter(rng);
    SelectAll(*m.poly);
}

void ExpectNoWorkLeft(const GPolyhedron& poly)
{
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        EXPECT_EQ(poly.m_Triangles.GetAt(i)->m_Link, nullptr);
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        EXPECT_EQ(poly.m_Vertices.GetAt(i)->m_WorkPtr, nullptr);
}

double MaxMove(const std::vector<GPointDouble>& a, const std::vector<GPointDouble>& b)
{
    double m = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        m = std::max(m, std::sqrt(GPointDouble::DistSquare(a[i], b[i])));
    return m;
}

// Each vertex scaled from the origin by 1 plus normal noise of the given
// deviation.
void ScaleRadially(topotest::Mesh& m, std::mt19937& rng, double deviation)
{
    std::normal_distribution<double> noise(0.0, deviation);
    for (GVertex1* v : m.v) {
        const double f = 1.0 + noise(rng);
        v->x *= f;
        v->y *= f;
        v->z *= f;
    }
}

// A grid folded along x = 2 so that the normals of its two halves differ
// by angle (radians).
void FoldedGrid(topotest::Mesh& m, double angle)
{
    topotest::Grid(m, 4);
    for (GVertex1* v : m.v)
        if (v->x > 2.0) {
            const double d = v->x - 2.0;
            v->x = 2.0 + d * std::cos(angle);
            v->z = d * std::sin(angle);
        }
}

}  // namespace

TEST(Smoothing, EquilateralGridIsAFixedPointOfMode1)
{
    topotest::Mesh m;
    meshedit_test::EquilateralGrid(m, 8);
    SelectAll(*m.poly);
    const auto before = Positions(*m.poly);
    const auto corners = meshedit_test::Corners(*m.poly);
    GPolyhedron::Smoothing(*m.poly, 1.0f, 5, 1, 0.0, 2, 0.0001, nullptr, 10.0f, 150.0f);
    EXPECT_LT(MaxMove(before, Positions(*m.poly)), 1e-9);
    EXPECT_EQ(meshedit_test::Corners(*m.poly), corners);
    ExpectNoWorkLeft(*m.poly);
}

TEST(Smoothing, BorderAndUnselectedVerticesStayInBothModes)
{
    for (long mode : {1L, 2L}) {
        topotest::Mesh m;
        JitteredGrid(m, 8, 3);
        for (size_t i = 0; i < m.v.size(); i += 3)
            m.v[i]->SetAttribSelect(0);
        const auto before = Positions(*m.poly);
        GPolyhedron::Smoothing(*m.poly, 1.0f, 4, mode, 1.0, -1, 0.0001, nullptr, 61.0f, 60.0f);
        const auto after = Positions(*m.poly);
        bool someMoved = false;
        for (size_t i = 0; i < m.v.size(); ++i) {
            const GVertex1* v = m.v[i];
            const bool border = v->x == 0 || v->y == 0 || v->x == 8 || v->y == 8;
            const double d = std::sqrt(GPointDouble::DistSquare(before[i], after[i]));
            if (border || i % 3 == 0)
                EXPECT_EQ(d, 0.0) << mode << " " << i;
            else
                someMoved = someMoved || d > 1e-6;
        }
        EXPECT_TRUE(someMoved) << mode;
        EXPECT_EQ(Integrity(*m.poly), 0);
        ExpectNoWorkLeft(*m.poly);
    }
}

TEST(Smoothing, NothingSelectedOrNoMovementAllowedChangesNothing)
{
    topotest::Mesh m;
    FoldedGrid(m, M_PI / 2);
    SelectAll(*m.poly, 0);
    const auto before = Positions(*m.poly);
    GPolyhedron::Smoothing(*m.poly, 1.0f, 3, 1, 0.0, 2, 0.0001, nullptr, 10.0f, 150.0f);
    EXPECT_EQ(MaxMove(before, Positions(*m.poly)), 0.0);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), before.size());

    SelectAll(*m.poly);
    GPolyhedron::Smoothing(*m.poly, 1.0f, 3, 2, 0.0, -1, 0.0001, nullptr, 61.0f, 60.0f);
    EXPECT_LT(MaxMove(before, Positions(*m.poly)), 1e-12);
    ExpectNoWorkLeft(*m.poly);
}

TEST(Smoothing, CreaseBandIsRefinedAndASharpFoldIsNot)
{
    struct Case {
        double foldDegrees;
        bool refined;
    } cases[] = {{90.0, true}, {160.0, false}};
    for (const Case& c : cases) {
        topotest::Mesh m;
        FoldedGrid(m, c.foldDegrees * M_PI / 180.0);
        SelectAll(*m.poly);
        const unsigned long vertices = m.poly->m_Vertices.GetCount();
        GPolyhedron::Smoothing(*m.poly, 1.0f, 1, 1, 0.0, -1, 0.0001, nullptr, 10.0f, 150.0f);
        EXPECT_EQ(m.poly->m_Vertices.GetCount() > vertices, c.refined) << c.foldDegrees;
        EXPECT_EQ(Integrity(*m.poly), 0) << c.foldDegrees;
        ExpectNoWorkLeft(*m.poly);
    }
}

TEST(Smoothing, NoisyIcosphereLosesAtLeastHalfItsRadialSpread)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4);
    std::mt19937 rng(11);
    ScaleRadially(m, rng, 0.01);
    auto spread = [&]() {
        double sum = 0.0, sum2 = 0.0;
        for (GVertex1* v : m.v) {
            const double r = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
            sum += r;
            sum2 += r * r;
        }
        const double n = double(m.v.size());
        return std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    };
    SelectAll(*m.poly);
    const double before = spread();
    GPolyhedron::Smoothing(*m.poly, 1.0f, 10, 1, 0.0, -1, 0.0001, nullptr, 61.0f, 60.0f);
    EXPECT_LE(spread(), before / 2);
    EXPECT_EQ(Integrity(*m.poly), 0);
    // With the swap search after every iteration the mesh stays sound.
    GPolyhedron::Smoothing(*m.poly, 0.5f, 3, 2, 0.01, 1, 0.0001, nullptr, 61.0f, 60.0f);
    EXPECT_EQ(Integrity(*m.poly), 0);
    ExpectNoWorkLeft(*m.poly);
}

TEST(Smoothing, LoopWeights)
{
    const GPointDouble p(0, 0, 0), c(1, 0, 0);
    EXPECT_NEAR(GPolyhedron::LoopDisplacement(p, c, 6, 0.0f).x, 0.375, 1e-6);
    EXPECT_NEAR(GPolyhedron::LoopDisplacement(p, c, 6, -1.0f).x, 0.375, 1e-6);
    EXPECT_NEAR(GPolyhedron::LoopDisplacement(p, c, 3, -0.5f).x, 0.28125, 1e-6);
    EXPECT_NEAR(GPolyhedron::LoopDisplacement(p, c, 6, 0.25f).x, 0.25, 1e-6);
}

// A vertex dragged out of its ring: after the first step it still lies
// across one edge of its ring, so one triangle is folded over and the
// orientation repair swaps a diagonal in the middle of an iteration (with
// the swap search after each iteration as well, on the second run): later
// iterations work on connectivity changed under them. The grid ends
// unfolded and consistent.
TEST(Smoothing, FoldedTrianglesAreRepairedAcrossIterations)
{
    for (long budget : {-1L, 2L}) {
        topotest::Mesh m;
        topotest::Grid(m, 8);
        SelectAll(*m.poly);
        for (GVertex1* v : m.v)
            if (v->x == 4.0 && v->y == 4.0) {
                v->x = 6.1;
                v->y = 4.8;
            }
        auto folded = [&] {
            int n = 0;
            for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
                n += m.poly->m_Triangles.GetAt(i)->GetNormal(0).z < 0.0;
            return n;
        };
        ASSERT_GT(folded(), 0);
        GPolyhedron::Smoothing(*m.poly, 1.0f, 6, 1, 0.0, budget, 0.0001, nullptr, 61.0f, 60.0f);
        EXPECT_EQ(folded(), 0) << budget;
        EXPECT_EQ(Integrity(*m.poly), 0) << budget;
        ExpectNoWorkLeft(*m.poly);
    }
}

// The set-up, the frame, the swap search's start list and the release walk
// the tables in chunks on the workers: on a mesh of many chunks, with a
// scattered selection so that records and fans sit at uneven places, one,
// two and eight workers give the same mesh bit for bit, in both modes.
TEST(Smoothing, SameMeshOnAnyWorkerCountOverManyChunks)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    auto run = [](unsigned char workers, long mode) {
        VtnThreadFunc::SetNbParallel(workers);
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 5);
        std::mt19937 rng(5);
        ScaleRadially(m, rng, 0.01);
        std::uniform_int_distribution<int> pick(0, 4);
        for (GVertex1* v : m.v)
            v->SetAttribSelect(pick(rng) != 0 ? 1 : 0);
        GPolyhedron::Smoothing(*m.poly, 1.0f, 2, mode, 0.005, 1, 0.5, nullptr, 61.0f, 60.0f);
        EXPECT_EQ(Integrity(*m.poly), 0);
        ExpectNoWorkLeft(*m.poly);
        return topotest::Fingerprint(*m.poly);
    };
    for (long mode : {1L, 2L}) {
        const unsigned long long one = run(1, mode);
        EXPECT_EQ(run(2, mode), one) << mode;
        EXPECT_EQ(run(8, mode), one) << mode;
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// The frame's large arrays come from kept blocks and some are left unset
// when made, for the workers to fill: a smoothing run whose kept blocks
// were first filled with garbage gives the same mesh as one before it. The
// grid is large enough for the frame's position, edge and link arrays to take kept
// blocks, and its free border gives links to nothing.
TEST(Smoothing, SameMeshWhenTheKeptWorkBlocksHoldGarbage)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(8);
    auto run = []() {
        topotest::Mesh m;
        JitteredGrid(m, 220, 6);
        GPolyhedron::Smoothing(*m.poly, 1.0f, 2, 1, 0.0, 1, 0.5, nullptr, 61.0f, 60.0f);
        EXPECT_EQ(Integrity(*m.poly), 0);
        return topotest::Fingerprint(*m.poly);
    };
    const unsigned long long clean = run();
    std::vector<void*> blocks;
    const std::size_t bytes = std::size_t(2) << 20;
    for (int k = 0; k < 16; ++k) {
        void* b = WorkBlockTake(bytes, true);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x5A, bytes);
        blocks.push_back(b);
    }
    for (void* b : blocks)
        WorkBlockGive(b, true);
    EXPECT_EQ(run(), clean);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// The swap searches after each smoothing step are weighed ahead on the
// workers and those proven to keep nothing are not made again: the mesh must
// be the one the searches all made in place give, bit for bit. On the
// rough grids many swaps are kept, each changing what later searches near it
// read (and weighed before it), and most searches undo chains of swaps
// whose other changes (vertices' triangle links, smoothing records) must
// still be made.
TEST(Smoothing, WeighedSwapSearchesGiveTheMeshOfTheSearchesInPlace)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    struct Case {
        int grid;  // 0: a noisy icosphere of that level
        unsigned seed;
        long mode;
        long budget;
        int level = 4;
        // Smoothing by the mode's own weights alone, each step's move
        // bounded, no tolerance on parallel edges: on the level-5 sphere
        // many swaps made deep in a chain meet a vertex of three triangles
        // and leave an edge value changed once undone.
        bool bounded = false;
    };
    const Case cases[] = {{60, 11, 1, 1}, {60, 12, 2, 3},    {90, 13, 1, 3},
                          {0, 14, 1, 1},  {0, 15, 2, 1},     {0, 2, 2, 2, 5, true}};
    for (const Case& c : cases) {
        auto run = [&c](unsigned char workers, bool weighed) {
            VtnThreadFunc::SetNbParallel(workers);
            ReorgScreen::SetEnabled(weighed);
            topotest::Mesh m;
            if (c.grid > 0) {
                JitteredGrid(m, c.grid, c.seed);
            } else {
                meshedit_test::Icosphere(m, c.level);
                std::mt19937 rng(c.seed);
                ScaleRadially(m, rng, 0.03);
                if (!c.bounded)
                    SelectAll(*m.poly);
            }
            if (c.bounded)
                GPolyhedron::Smoothing(*m.poly, 0.0f, 4, c.mode, 0.01, c.budget, 0.0, nullptr, 0.0f, 0.0f);
            else
                GPolyhedron::Smoothing(*m.poly, 1.0f, 3, c.mode, 0.0, c.budget, 0.1, nullptr, 61.0f, 60.0f);
            ReorgScreen::SetEnabled(true);
            EXPECT_EQ(Integrity(*m.poly), 0);
            ExpectNoWorkLeft(*m.poly);
            // The vertices' triangle links too, which the searches set on
            // the way and later walks start from.
            unsigned long long h = topotest::Fingerprint(*m.poly);
            for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
                h = (h ^ m.poly->m_Vertices.GetAt(i)->m_Triangle->m_Index) * 1099511628211ull;
            return h;
        };
        const unsigned long long inPlace = run(8, false);
        EXPECT_EQ(run(1, true), inPlace) << c.grid << " " << c.seed;
        EXPECT_EQ(run(2, true), inPlace) << c.grid << " " << c.seed;
        EXPECT_EQ(run(8, true), inPlace) << c.grid << " " << c.seed;
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// A few selected vertices of a large mesh (a brush's) are smoothed from
// their fans alone, and from the caller's list of them or the brush's swept
// triangles without a walk over the vertex table: the mesh must be the one
// the walk over the whole tables gives, bit for bit (positions and
// connectivity), with the swap search, fold repair, several iterations, a
// disc over the free border and both modes.
TEST(Smoothing, FewSelectedVerticesGiveTheMeshOfTheWholeTableWalk)
{
    struct Case {
        double cx, cy;  // the disc's centre on a 70-cell grid
        long mode;
        unsigned int iterations;
        long budget;
        double fx = -1, fy = -1;  // a vertex moved across its ring (a fold)
    };
    // The folds at the disc's centre and on its rim: the repair swaps a
    // triangle in from outside the selected vertices' fans.
    const Case cases[] = {{35, 35, 1, 1, 3},         {35, 35, 2, 1, 3},        {20, 50, 1, 3, 2},
                          {0.5, 30, 1, 2, 3},        {69.5, 69.5, 2, 2, -1},   {40, 20, 1, 4, 3, 40, 20},
                          {40, 20, 1, 2, -1, 40, 20}, {40, 20, 1, 3, 3, 44, 20}, {40, 20, 1, 3, -1, 44, 20},
                          {40, 20, 2, 3, 3, 40, 24}};
    // How the selection reaches the call: the table walk, the sparse path,
    // the caller's list, and the brush's swept triangles (the triangles
    // whose centroid lies in the disc; their corners are the selection the
    // walk compared with gets).
    enum Entry { Walk, Sparse, List, SweptWalk, Brush };
    using Outcome = std::pair<std::vector<GPointDouble>, unsigned long long>;
    for (const Case& c : cases) {
        auto run = [&c](Entry entry, unsigned long& taken) -> Outcome {
            SmoothingSparsePath::SetEnabled(entry != Walk && entry != SweptWalk);
            topotest::Mesh m;
            JitteredGrid(m, 70, 21);
            SelectAll(*m.poly, 0);
            std::vector<GVertex1*> disc;
            for (GVertex1* v : m.v) {
                const double dx = v->x - c.cx, dy = v->y - c.cy;
                if (dx * dx + dy * dy <= 16.0)
                    disc.push_back(v);
            }
            // The swept triangles by their centroids before any vertex moves.
            TableSimpleOf<GTriangle1> swept;
            for (unsigned long t = 0; t < m.poly->m_Triangles.GetCount(); ++t) {
                GTriangle1* tri = m.poly->m_Triangles.GetAt(t);
                double x = 0, y = 0;
                for (const GVertex1* v : tri->m_Vertex) {
                    x += v->x / 3;
                    y += v->y / 3;
                }
                if ((x - c.cx) * (x - c.cx) + (y - c.cy) * (y - c.cy) <= 16.0)
                    swept.RecordNewElm_I(tri);
            }
            if (entry == SweptWalk)
                for (unsigned long t = 0; t < swept.m_Count; ++t)
                    for (GVertex1* v : swept.GetAt(t)->m_Vertex)
                        v->SetAttribSelect(1);
            else if (entry != Brush)
                for (GVertex1* v : disc)
                    v->SetAttribSelect(1);
            for (GVertex1* v : m.v)
                if (v->x == c.fx && v->y == c.fy) {
                    v->x += 2.1;
                    v->y += 0.8;
                }
            const unsigned long before = SmoothingSparsePath::Taken();
            if (entry == Brush)
                SmoothingBrush::Smooth(*m.poly, swept, 1.0f, c.iterations, c.mode, 0.2, c.budget, 0.0001, nullptr,
                                       61.0f, 60.0f);
            else if (entry == List)
                GPolyhedron::Smoothing(*m.poly, 1.0f, c.iterations, c.mode, 0.2, c.budget, 0.0001, nullptr, 61.0f,
                                       60.0f, disc.data(), disc.size());
            else
                GPolyhedron::Smoothing(*m.poly, 1.0f, c.iterations, c.mode, 0.2, c.budget, 0.0001, nullptr, 61.0f,
                                       60.0f);
            taken = SmoothingSparsePath::Taken() - before;
            EXPECT_EQ(Integrity(*m.poly), 0);
            ExpectNoWorkLeft(*m.poly);
            if (entry == Brush) {
                for (const GVertex1* v : m.v)
                    EXPECT_FALSE(v->GetAttribSelect()) << "the brush leaves its marks";
            }
            return {Positions(*m.poly), topotest::Fingerprint(*m.poly)};
        };
        auto expectSame = [&c](const Outcome& a, const Outcome& b, const char* what) {
            ASSERT_EQ(a.first.size(), b.first.size());
            size_t differ = 0;
            for (size_t i = 0; i < a.first.size(); ++i)
                for (auto coordinate : {&GPointDouble::x, &GPointDouble::y, &GPointDouble::z})
                    differ += std::memcmp(&(a.first[i].*coordinate), &(b.first[i].*coordinate), sizeof(double)) != 0;
            EXPECT_EQ(differ, 0u) << what << " " << c.cx << " " << c.cy << " mode " << c.mode;
            EXPECT_EQ(a.second, b.second) << what << " " << c.cx << " " << c.cy << " mode " << c.mode;
        };
        unsigned long fullTaken = 0, sparseTaken = 0, listTaken = 0, sweptTaken = 0, brushTaken = 0;
        const Outcome full = run(Walk, fullTaken);
        const Outcome sparse = run(Sparse, sparseTaken);
        const Outcome list = run(List, listTaken);
        const Outcome sweptFull = run(SweptWalk, sweptTaken);
        const Outcome brush = run(Brush, brushTaken);
        SmoothingSparsePath::SetEnabled(true);
        EXPECT_EQ(fullTaken + sweptTaken, 0u);
        EXPECT_EQ(sparseTaken, 1u) << c.cx << " " << c.cy;
        EXPECT_EQ(listTaken, 1u) << c.cx << " " << c.cy;
        EXPECT_EQ(brushTaken, 1u) << c.cx << " " << c.cy;
        expectSame(full, sparse, "sparse");
        expectSame(full, list, "list");
        expectSame(sweptFull, brush, "brush");
    }
}
