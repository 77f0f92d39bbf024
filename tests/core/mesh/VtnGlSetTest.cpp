/*
 * Checks that a set of triangle tables applies translation, matrix and inversion to its tables,
 * and that it copies, empties and swaps them correctly. Null entries are put between real tables
 * on purpose, because they take up a slot and have to survive both the operations and a copy. The
 * operations in the first test build on each other, so its expected values depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/mesh/VtnGlSet.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"

namespace {

// One triangle facing +z at height z.
VtnGlTable* MakeTriangle(float z)
{
    // The arrays are handed to the table and not freed here, hence plain malloc blocks.
    auto* idx = static_cast<uint16_t*>(std::malloc(3 * sizeof(uint16_t)));
    idx[0] = 0, idx[1] = 1, idx[2] = 2;
    auto* pos = static_cast<GPointSimple*>(std::malloc(3 * sizeof(GPointSimple)));
    pos[0] = GPointSimple(0, 0, z), pos[1] = GPointSimple(1, 0, z), pos[2] = GPointSimple(0, 1, z);
    auto* nrm = static_cast<int16_t*>(std::malloc(9 * sizeof(int16_t)));
    // Three components per vertex, where 32767 stands for 1.0, so the normals are (0, 0, 1).
    for (int i = 0; i < 9; ++i)
        nrm[i] = i % 3 == 2 ? 32767 : 0;
    return new VtnGlTable(idx, pos, nrm, nullptr, nullptr, nullptr, 1, 3, nullptr);
}

} // namespace

TEST(VtnGlSet, OperationsReachEveryTableInOrderAndSkipNullEntries)
{
    VtnGlSet set;
    set.AddTable(MakeTriangle(0));
    set.AddTable(nullptr);
    set.AddTable(MakeTriangle(5));
    ASSERT_EQ(set.m_Count, 3u);
    EXPECT_EQ(set[1], nullptr);

    // The heights 0 and 5 become 1 and 6.
    set += GVector3(0, 0, 1);
    EXPECT_FLOAT_EQ(set[0]->m_Positions[0].z, 1.0f);
    EXPECT_FLOAT_EQ(set[2]->m_Positions[0].z, 6.0f);

    Matrix3x4 mirror;
    mirror.InitMirrorPlane(GPointDouble(0, 0, 0), GVector3(0, 0, 1));
    set *= mirror;
    EXPECT_FLOAT_EQ(set[2]->m_Positions[0].z, -6.0f);
    EXPECT_EQ(set[0]->m_Normals[2], -32767);
    // The mirror also turns the winding by swapping the last two indices, from 0, 1, 2 to 0, 2, 1.
    EXPECT_EQ(set[2]->m_Indices[1], 2);

    set.Invert();
    EXPECT_EQ(set[0]->m_Normals[2], 32767);
    // Invert swaps the first two indices instead, which makes 0, 2, 1 into 2, 0, 1.
    EXPECT_EQ(set[0]->m_Indices[0], 2);
}

TEST(VtnGlSet, CopyOwnsItsOwnTables)
{
    VtnGlSet set;
    set.AddTable(MakeTriangle(1));
    set.AddTable(nullptr);
    set.AddTable(MakeTriangle(2));
    {
        VtnGlSet copy(set);
        ASSERT_EQ(copy.m_Count, 3u);
        EXPECT_NE(copy[0], set[0]);
        EXPECT_EQ(copy[1], nullptr);
        EXPECT_FLOAT_EQ(copy[2]->m_Positions[1].z, 2.0f);
        // Shifting the copy would show up in the originals below if the position arrays were
        // shared.
        copy += GVector3(0, 0, 10);
    }
    // The copy and its tables are gone; the originals are intact.
    ASSERT_EQ(set.m_Count, 3u);
    EXPECT_FLOAT_EQ(set[0]->m_Positions[1].z, 1.0f);
    EXPECT_FLOAT_EQ(set[2]->m_Positions[1].z, 2.0f);
}

TEST(VtnGlSet, DeleteEmptiesAndReleasesTheSlotArray)
{
    VtnGlSet set;
    // Delete must also work on a set that has never held a table.
    set.Delete();
    EXPECT_EQ(set.m_Count, 0u);
    EXPECT_EQ(set.m_Slots, nullptr);

    set.AddTable(MakeTriangle(0));
    set.AddTable(MakeTriangle(1));
    set.Delete();
    EXPECT_EQ(set.m_Count, 0u);
    EXPECT_EQ(set.m_Capacity, 0u);
    EXPECT_EQ(set.m_Slots, nullptr);

    set.AddTable(MakeTriangle(3));  // usable again after Delete
    EXPECT_EQ(set.m_Count, 1u);
}

TEST(VtnGlSet, SwapExchangesContents)
{
    VtnGlSet a, b;
    VtnGlTable* t = MakeTriangle(0);
    a.AddTable(t);
    VtnGlSet::Swap(a, b);
    EXPECT_EQ(a.m_Count, 0u);
    ASSERT_EQ(b.m_Count, 1u);
    // The table pointer itself changes sides; a swap that copied tables would fail here.
    EXPECT_EQ(b[0], t);
}
