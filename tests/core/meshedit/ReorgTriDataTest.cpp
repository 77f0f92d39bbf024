#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// A noisy icosphere whose triangles get records, but for every seventh;
// some values are already set, some edges flagged (their value is 0 from
// the flagged side only), and the triangles listed in a shuffled order, so
// that table positions and turns disagree.
struct Fixture {
    explicit Fixture(std::vector<ReorgTriData>& records)
    {
        meshedit_test::Icosphere(m, 4);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> noise(-0.02, 0.02);
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
            GVertex1* v = m.poly->m_Vertices.GetAt(i);
            v->x += noise(rng);
            v->y += noise(rng);
            v->z += noise(rng);
        }
        const unsigned long n = m.poly->m_Triangles.GetCount();
        records.resize(n);
        for (unsigned long i = 0; i < n; ++i) {
            GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            if (i % 7 == 3)
                continue;
            records[i].m_Flags = ReorgTriData::Stored;
            t->m_Link = &records[i];
            if (i % 11 == 0)
                t->SetEdgeFlag(static_cast<short>(i % 3), 1);
        }
        for (GTriangle1* t : m.t)
            if (ReorgTriData* r = ReorgTriData::Of(t)) {
                r->InitGeometry(t, false);
                if (t->m_Index % 5 == 0)
                    r->m_Value[1] = 0.25f;
                order.push_back(t);
            }
        std::shuffle(order.begin(), order.end(), rng);
    }
    ~Fixture()
    {
        for (GTriangle1* t : m.t)
            t->m_Link = nullptr;
    }
    topotest::Mesh m;
    std::vector<GTriangle1*> order;
};

}  // namespace

// Weighed on the workers ahead, the missing edge values come out bit for bit
// as when each triangle fills its own in turn.
TEST(ReorgTriData, MissingValuesOfManyTrianglesAreThoseFilledInTurn)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    VtnThreadFunc::SetNbParallel(4);
    std::vector<ReorgTriData> inTurn, ahead;
    Fixture a(inTurn), b(ahead);
    for (GTriangle1* t : a.order)
        ReorgTriData::Of(t)->FillMissingValues(t);
    ReorgTriData::FillMissingValues(b.order.data(), b.order.size());
    VtnThreadFunc::SetNbParallel(before);
    ASSERT_EQ(inTurn.size(), ahead.size());
    unsigned long filled = 0;
    for (size_t i = 0; i < inTurn.size(); ++i) {
        ASSERT_EQ(std::memcmp(inTurn[i].m_Value, ahead[i].m_Value, sizeof(inTurn[i].m_Value)), 0) << "triangle " << i;
        for (float v : inTurn[i].m_Value)
            filled += v != 0.0f && v != 0.25f;
    }
    EXPECT_GT(filled, inTurn.size());
}
