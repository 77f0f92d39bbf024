#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/ReorgBlocks.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/SearchTestMeshes.h"

// The cut runs on the workers: blocks, their members and which triangles
// have every corner inside their block must be the same on any worker count
// and follow the definition (a vertex is inside a block when all its
// triangles are in it; a triangle without a record puts its corners on the
// seam).
TEST(ReorgBlocks, CutIsTheSameOnAnyWorkerCountAndKeepsSeamVerticesOut)
{
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    topotest::Mesh m;
    searchtest::Sphere(m, 60, 200, 1.0);
    GPolyhedron& mesh = *m.poly;
    std::vector<GTriangle1*> owned;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (i % 97 != 5)
            owned.push_back(mesh.m_Triangles.GetAt(i));
    ASSERT_GT(owned.size(), 20000u);
    std::vector<ReorgTriData> records(owned.size());
    for (std::size_t k = 0; k < owned.size(); ++k) {
        records[k].m_Flags = ReorgTriData::Stored;
        owned[k]->m_Link = &records[k];
    }
    const double cell = ReorgBlocks::CellSize(owned.data(), owned.size(), 1024.0);

    std::vector<int32_t> firstBlocks;
    for (unsigned char workers : {1, 2, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        ReorgBlocks blocks;
        blocks.Cut(owned.data(), records.data(), owned.size(), cell, 1.0 / 3.0);
        std::vector<int32_t> blockOf(owned.size());
        int32_t most = -1;
        for (std::size_t k = 0; k < owned.size(); ++k) {
            blockOf[k] = blocks.BlockOf(k);
            EXPECT_LE(blockOf[k], most + 1) << "numbered in the order of their first triangle";
            most = std::max(most, blockOf[k]);
        }
        ASSERT_GT(blocks.Count(), 10u);
        // Each block lists its own triangles, in array order, and every
        // triangle is listed once.
        std::size_t listed = 0;
        for (std::size_t b = 0; b < blocks.Count(); ++b)
            for (const uint32_t* p = blocks.Begin(b); p != blocks.End(b); ++p, ++listed) {
                ASSERT_EQ(blocks.BlockOf(*p), static_cast<int32_t>(b)) << int(workers) << " workers";
                if (p != blocks.Begin(b)) {
                    ASSERT_LT(p[-1], *p) << int(workers) << " workers";
                }
            }
        EXPECT_EQ(listed, owned.size());
        if (firstBlocks.empty())
            firstBlocks = blockOf;
        EXPECT_EQ(blockOf, firstBlocks) << int(workers) << " workers";

        std::vector<std::set<int32_t>> around(mesh.m_Vertices.GetCount());
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh.m_Triangles.GetAt(i);
            const ReorgTriData* r = ReorgTriData::Of(t);
            const int32_t b = r ? blockOf[static_cast<std::size_t>(r - records.data())] : ReorgBlocks::Seam;
            for (const GVertex1* v : t->m_Vertex)
                around[v->m_Index].insert(b);
        }
        std::size_t inside = 0;
        for (std::size_t k = 0; k < owned.size(); ++k) {
            bool expected = true;
            for (const GVertex1* v : owned[k]->m_Vertex)
                expected = expected && around[v->m_Index] == std::set<int32_t>{blockOf[k]};
            inside += expected ? 1 : 0;
            ASSERT_EQ(blocks.CornersInside(blockOf[k], owned[k]), expected) << int(workers) << " workers, " << k;
        }
        EXPECT_GT(inside, owned.size() / 2);
        EXPECT_LT(inside, owned.size());

        // The cut that works out its own cell size gives that size to the
        // bit and the cut made with it.
        ReorgBlocks sized;
        const double size = sized.CutSized(owned.data(), records.data(), owned.size(), 1024.0, 0.0);
        EXPECT_EQ(size, cell) << int(workers) << " workers";
        blocks.Cut(owned.data(), records.data(), owned.size(), cell, 0.0);
        ASSERT_EQ(sized.Count(), blocks.Count()) << int(workers) << " workers";
        for (std::size_t k = 0; k < owned.size(); ++k)
            ASSERT_EQ(sized.BlockOf(k), blocks.BlockOf(k)) << int(workers) << " workers, " << k;
        for (std::size_t k = 0; k < owned.size(); ++k) {
            const bool inSized = sized.CornersInside(sized.BlockOf(k), owned[k]);
            ASSERT_EQ(inSized, blocks.CornersInside(blocks.BlockOf(k), owned[k])) << int(workers) << " workers, " << k;
        }

        // A cut from the centroids the blocks measured after the mesh moved
        // is the cut of the moved mesh: every block's triangles measured,
        // each at its own place, the bounds those of all of them.
        std::vector<double> xs;
        for (auto it = mesh.m_Vertices.First(); it != mesh.m_Vertices.End(); ++it) {
            xs.push_back((*it)->x);
            (*it)->x += 0.37 * (*it)->y + 0.1;
        }
        for (std::size_t b = 0; b < sized.Count(); ++b)
            sized.Remeasure(b, owned.data());
        sized.CutRemeasured(owned.data(), records.data(), owned.size(), cell, 2.0 / 3.0);
        blocks.Cut(owned.data(), records.data(), owned.size(), cell, 2.0 / 3.0);
        ASSERT_EQ(sized.Count(), blocks.Count()) << int(workers) << " workers";
        for (std::size_t k = 0; k < owned.size(); ++k)
            ASSERT_EQ(sized.BlockOf(k), blocks.BlockOf(k)) << int(workers) << " workers, " << k;
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
            mesh.m_Vertices.GetAt(i)->x = xs[i];
    }
    for (GTriangle1* t : owned)
        t->m_Link = nullptr;
    VtnThreadFunc::SetNbParallel(before);
}
