#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

// A noisy icosphere whose triangles get records, but for every seventh;
// some edges flagged (their value is 0 from the flagged side only). Unless
// listed in table order, some values are already set and the triangles
// listed in a shuffled order, so that table positions and turns disagree.
struct Fixture {
    explicit Fixture(std::vector<ReorgTriData>& records, bool inTableOrder = false)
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
                if (t->m_Index % 5 == 0 && !inTableOrder)
                    r->m_Value[1] = 0.25f;
            }
        for (unsigned long i = 0; i < n; ++i)
            if (ReorgTriData::Of(m.poly->m_Triangles.GetAt(i)))
                order.push_back(m.poly->m_Triangles.GetAt(i));
        if (!inTableOrder)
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

// Weighed (and, listed whole in table order, written) on the workers, the
// missing edge values come out bit for bit as when each triangle fills its
// own in turn, on one worker and on several: shuffled turns with values
// already set, table order (an edge flagged on its first side takes the
// second side's value on both), table order with one value set, and table
// order with one edge linked from one side only; the last two must leave
// the workers' writing of both sides.
TEST(ReorgTriData, MissingValuesOfManyTrianglesAreThoseFilledInTurn)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    struct Case {
        bool inTableOrder, everyRecord;
        long presetAt, oneSidedAt;
    };
    for (const unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        for (const Case c : {Case{false, false, -1, -1}, Case{false, true, -1, -1}, Case{true, true, -1, -1},
                             Case{true, true, 400, -1}, Case{true, true, -1, 2000}}) {
            SCOPED_TRACE(testing::Message() << int(workers) << " workers, table order " << c.inTableOrder
                                            << ", preset " << c.presetAt << ", one-sided " << c.oneSidedAt);
            std::vector<ReorgTriData> inTurn, ahead;
            Fixture a(inTurn, c.inTableOrder), b(ahead, c.inTableOrder);
            for (Fixture* f : {&a, &b}) {
                if (c.presetAt >= 0)
                    ReorgTriData::Of(f->order[c.presetAt])->m_Value[2] = 0.5f;
                if (c.oneSidedAt >= 0) {
                    // The neighbour across edge 0 no longer links back.
                    GTriangle1* t = f->order[c.oneSidedAt];
                    GTriangle1* n = t->m_Neighbour[0];
                    ASSERT_TRUE(n && ReorgTriData::Of(n));
                    n->m_Neighbour[n->GetNeighbourIndex(t)] = nullptr;
                }
            }
            for (GTriangle1* t : a.order)
                ReorgTriData::Of(t)->FillMissingValues(t);
            ReorgTriData::FillMissingValues(b.order.data(), b.order.size(), c.everyRecord);
            ASSERT_EQ(inTurn.size(), ahead.size());
            unsigned long filled = 0;
            for (size_t i = 0; i < inTurn.size(); ++i) {
                ASSERT_EQ(std::memcmp(inTurn[i].m_Value, ahead[i].m_Value, sizeof(inTurn[i].m_Value)), 0)
                    << "triangle " << i;
                for (float v : inTurn[i].m_Value)
                    filled += v != 0.0f && v != 0.25f && v != 0.5f;
            }
            EXPECT_GT(filled, inTurn.size());
        }
    }
    VtnThreadFunc::SetNbParallel(before);
}

// Made on the workers, the records' geometry is the one the turns make: an
// edge two listed triangles share takes its direction from the first one
// listed and the other copies it negated, and a triangle linked to a record
// from outside the list copies from that record. The sphere is not shaken,
// so that edges in the coordinate planes have zero components: a direction
// worked out from the vertices has +0 where the negated copy has -0, and
// the records differ byte for byte when the wrong side works it out.
TEST(ReorgTriData, GeometryOfLinkedTrianglesIsTheOneMadeInTurn)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    VtnThreadFunc::SetNbParallel(4);
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4);
    std::vector<GTriangle1*> list;
    std::vector<ReorgTriData> outside(m.t.size());
    for (size_t i = 0; i < m.t.size(); ++i) {
        GTriangle1* t = m.t[i];
        if (i % 7 != 3) {
            list.push_back(t);
        } else if (i % 2 == 0) {
            outside[i].InitGeometry(t, false);
            t->m_Link = &outside[i];
        }
    }
    std::shuffle(list.begin(), list.end(), std::mt19937(5));
    ASSERT_GE(list.size(), 4096u);

    std::vector<ReorgTriData> inTurn(list.size()), ahead(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        list[k]->m_Link = &inTurn[k];
        inTurn[k].InitGeometry(list[k], false);
    }
    for (size_t k = 0; k < list.size(); ++k)
        list[k]->m_Link = nullptr;
    for (size_t k = 0; k < list.size(); ++k)
        list[k]->m_Link = &ahead[k];
    ReorgTriData::InitLinkedGeometry(list.data(), ahead.data(), list.size());
    VtnThreadFunc::SetNbParallel(before);

    size_t negativeZeros = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        ASSERT_EQ(std::memcmp(&inTurn[k], &ahead[k], sizeof(ReorgTriData)), 0) << "triangle " << k;
        for (const auto& d : inTurn[k].m_Dir)
            for (float c : d)
                negativeZeros += c == 0.0f && std::signbit(c);
    }
    EXPECT_GT(negativeZeros, 0u);
    for (GTriangle1* t : m.t)
        t->m_Link = nullptr;
}

// The swap search gives up its sums early only while every record value is
// a number: a vector with an infinity or a not-a-number in any place must
// be noted, and finite ones (however large, small or signed) must not.
TEST(ReorgTriData, NotesEveryVectorThatIsNotFiniteAndNoOther)
{
    const float finite[][3] = {{0.0f, -0.0f, 1.0f},
                               {3.4e38f, -3.4e38f, 1e-45f},
                               {-1e-40f, 0.5f, -2.0f}};
    ReorgTriData::s_NonFinite.store(false);
    for (const auto& v : finite)
        ReorgTriData::NoteValues(v, 3);
    EXPECT_TRUE(ReorgTriData::AllFinite());
    const float bad[] = {INFINITY, -INFINITY, NAN};
    for (const float b : bad)
        for (int k = 0; k < 3; ++k) {
            float v[3] = {0.25f, -1.0f, 7.0f};
            v[k] = b;
            ReorgTriData::s_NonFinite.store(false);
            ReorgTriData::NoteValues(v, 3);
            EXPECT_FALSE(ReorgTriData::AllFinite()) << b << " at " << k;
        }
    ReorgTriData::s_NonFinite.store(false);
}
