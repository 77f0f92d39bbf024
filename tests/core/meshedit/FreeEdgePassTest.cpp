#include <gtest/gtest.h>

#include <vector>

#include "MeshEditTestMeshes.h"
#include "TestWorkers.h"
#include "core/meshedit/FreeEdgePass.h"
#include "core/runtime/VtnThreadFunc.h"

using meshedit_test::WithWorkers;

namespace {

// A level-6 sphere (81,920 triangles: five chunks of the pass, the last one
// short) with caps cut around spread axes, so that border triangles lie in
// several chunks.
void CappedSphere(topotest::Mesh& m)
{
    meshedit_test::Icosphere(m, 6);
    const std::vector<GVector3> axes = meshedit_test::DodecahedronAxes();
    for (size_t k = 0; k < axes.size(); k += 3)
        meshedit_test::PunchCap(m, axes[k], 0.08 + 0.02 * static_cast<double>(k % 4));
}

std::vector<unsigned long> WithFreeEdgeOneByOne(const GPolyhedron& mesh, unsigned long n)
{
    std::vector<unsigned long> found;
    for (unsigned long i = 0; i < n; ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2])
            found.push_back(i);
    }
    return found;
}

// Runs a pass from inside a pool task: there it must read alone rather than
// wait for tasks queued behind its own.
struct PassInTask : VtnThreadFunc {
    PassInTask(const GPolyhedron& m, unsigned long c) : VtnThreadFunc(0.0f, nullptr), mesh(m), count(c) {}
    void Run() override
    {
        FreeEdgePass pass(mesh);
        found = pass.Find(count);
    }
    const GPolyhedron& mesh;
    unsigned long count;
    std::vector<unsigned long> found;
};

}  // namespace

TEST(FreeEdgePass, ListsTheBorderTrianglesInTableOrderOnAnyWorkerCount)
{
    topotest::Mesh m;
    CappedSphere(m);
    const GPolyhedron& mesh = *m.poly;
    const unsigned long all = mesh.m_Triangles.GetCount();
    ASSERT_GT(all, 4 * 16384ul);
    // The whole table, a prefix ending inside a chunk, one ending on a
    // chunk's end, and a table too short to share.
    for (const unsigned long n : {all, 2 * 16384ul + 5, 3 * 16384ul, 100ul}) {
        const std::vector<unsigned long> expected = WithFreeEdgeOneByOne(mesh, n);
        for (const unsigned char workers : {1, 3, 8})
            WithWorkers(workers, [&] {
                for (int round = 0; round < 3; ++round) {
                    FreeEdgePass pass(mesh);
                    EXPECT_EQ(pass.Find(n), expected) << "n " << n << ", " << int(workers) << " workers";
                }
            });
    }
    EXPECT_GT(WithFreeEdgeOneByOne(mesh, all).size(), 100u);

    WithWorkers(8, [&] {
        PassInTask task(mesh, all);
        ASSERT_EQ(task.Submit(0), 0);
        EXPECT_EQ(task.Wait(-1, 1), VtnThreadFunc::Done);
        EXPECT_EQ(task.found, WithFreeEdgeOneByOne(mesh, all));
    });

    topotest::Mesh closed;
    meshedit_test::Icosphere(closed, 6);
    WithWorkers(8, [&] {
        FreeEdgePass pass(*closed.poly);
        EXPECT_TRUE(pass.Find(closed.poly->m_Triangles.GetCount()).empty());
    });
}

// The driver's pass returns before its tasks are known to have ended, and
// the filling that follows changes the mesh: the result must be the one of a
// single thread, whatever the workers do meanwhile.
TEST(FreeEdgePass, HoleDriverOnSeveralWorkersFillsAsOnOne)
{
    topotest::Mesh source;
    CappedSphere(source);
    unsigned long long expected = 0;
    for (const unsigned char workers : {1, 3, 8})
        WithWorkers(workers, [&] {
            for (int round = 0; round < 3; ++round) {
                GPolyhedron copy(*source.poly);
                ASSERT_EQ(copy.FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, nullptr, nullptr, 0.0f), 0);
                EXPECT_EQ(copy.IsClosed(), 1);
                const unsigned long long print = topotest::Fingerprint(copy);
                if (expected == 0)
                    expected = print;
                EXPECT_EQ(print, expected) << int(workers) << " workers, round " << round;
            }
        });
}
