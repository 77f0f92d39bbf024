#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

GMultiLine* Line(std::initializer_list<std::array<double, 2>> points)
{
    auto* l = new GMultiLine();
    for (const auto& p : points)
        l->InsertLast(GVertex(p[0], p[1], 0.0), 0.0f);
    return l;
}

struct Pieces {
    TableSimpleOf<GMultiLine> table;
    ~Pieces() { GMultiLine::DestroyTable(&table, 0); }
};

// A closed square of perimeter 10, an open piece of length 3 and one of
// length 4 whose nearest ends are 1 apart.
void FillCase(Pieces& p)
{
    p.table.RecordNewElm_I(Line({{20, 0}, {22.5, 0}, {22.5, 2.5}, {20, 2.5}, {20, 0}}));
    p.table.RecordNewElm_I(Line({{0, 0}, {3, 0}}));
    p.table.RecordNewElm_I(Line({{4, 0}, {8, 0}}));
}

}  // namespace

TEST(GMultiLineSection, ModeOneKeepsTheLongestResult)
{
    Pieces p;
    FillCase(p);
    ASSERT_TRUE(p.table[0]->IsClosed());
    EXPECT_FLOAT_EQ(GMultiLine::SectionGroupLength(p.table, 1, 0.0f, nullptr, nullptr), 10.0f);
    ASSERT_EQ(p.table.m_Count, 1u);
    EXPECT_TRUE(p.table[0]->IsClosed());

    // Without the closed piece the joined open pieces are the result.
    Pieces open;
    open.table.RecordNewElm_I(Line({{0, 0}, {3, 0}}));
    open.table.RecordNewElm_I(Line({{4, 0}, {8, 0}}));
    EXPECT_FLOAT_EQ(GMultiLine::SectionGroupLength(open.table, 1, 0.0f, nullptr, nullptr), 8.0f);
}

TEST(GMultiLineSection, ModeZeroJoinsOpenPiecesByNearestEndsClosedLast)
{
    Pieces p;
    FillCase(p);
    EXPECT_EQ(GMultiLine::SectionGroupLength(p.table, 0, 0.0f, nullptr, nullptr), 0.0f);
    ASSERT_EQ(p.table.m_Count, 2u);
    GMultiLine& joined = *p.table[0];
    ASSERT_EQ(joined.GetNumber(), 4u);
    EXPECT_DOUBLE_EQ(joined.GetPerimeter(), 8.0);
    EXPECT_EQ(joined.GetElm(0)->x, 0.0);
    EXPECT_EQ(joined.GetElm(3)->x, 8.0);
    EXPECT_TRUE(p.table[1]->IsClosed());
}

TEST(GMultiLineSection, ModeTwoCutsTheBridgesOutAgain)
{
    Pieces p;
    p.table.RecordNewElm_I(Line({{0, 0}, {0.5, 0}, {1, 0}}));
    p.table.RecordNewElm_I(Line({{3, 0}, {3.5, 0}, {4, 0}}));
    p.table.RecordNewElm_I(Line({{6, 0}, {6.5, 0}, {7, 0}}));
    const GVector3 up(0, 0, 1);
    EXPECT_EQ(GMultiLine::SectionGroupLength(p.table, 2, 0.0f, &up, nullptr), 0.0f);
    // The pieces and the straight junctions between them, in chain order.
    ASSERT_EQ(p.table.m_Count, 5u);
    const unsigned long counts[5] = {3, 2, 3, 2, 3};
    const double starts[5] = {0, 1, 3, 4, 6};
    for (unsigned long i = 0; i < 5; ++i) {
        GMultiLine& l = *p.table[i];
        ASSERT_EQ(l.GetNumber(), counts[i]) << i;
        EXPECT_DOUBLE_EQ(l.GetElm(0)->x, starts[i]) << i;
        for (unsigned long k = 0; k < l.GetNumber(); ++k)
            EXPECT_NEAR(l.GetElm(k)->y, 0.0, 1e-12);
    }
}

TEST(GMultiLineSection, JoinWithHeightAddsABridgeAcrossTheGap)
{
    std::unique_ptr<GMultiLine> a(Line({{0, 0}, {1, 0}}));
    const GVector3 up(0, 0, 1);
    a->JoinAtEnds(Line({{3, 0}, {4, 0}}), 3, 0.5f, &up, nullptr);
    ASSERT_EQ(a->GetNumber(), 6u);
    // u = (F - E) x dir = (2, 0, 0) x (0, 0, 1) = (0, -2, 0), turned to the
    // side of (1, 1, 1).
    EXPECT_DOUBLE_EQ(a->GetElm(2)->y, 0.5);
    EXPECT_DOUBLE_EQ(a->GetElm(2)->x, 1.0);
    EXPECT_DOUBLE_EQ(a->GetElm(3)->y, 0.5);
    EXPECT_DOUBLE_EQ(a->GetElm(3)->x, 3.0);
    EXPECT_DOUBLE_EQ(a->GetElm(5)->x, 4.0);
}

TEST(GMultiLineSection, ClosestEndsAndAlignment)
{
    std::unique_ptr<GMultiLine> p(Line({{0, 0}, {1, 0}})), q(Line({{5, 0}, {2, 0}}));
    long code = 0;
    double dist = 0.0;
    EXPECT_DOUBLE_EQ(GMultiLine::ClosestEnds(*p, *q, &dist, &code), 1.0);
    EXPECT_EQ(code, 4);  // last-last
    EXPECT_EQ(dist, 1.0);

    // An open polyline running against the other is reversed.
    std::unique_ptr<GMultiLine> ref(Line({{0, 1}, {5, 1}}));
    std::unique_ptr<GMultiLine> back(Line({{5, 0}, {0, 0}}));
    back->AlignStartTo(*ref);
    EXPECT_EQ(back->GetElm(0)->x, 0.0);

    // A closed square starts at the corner nearest the other's start and
    // runs its way.
    std::unique_ptr<GMultiLine> square(Line({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}));
    ASSERT_TRUE(square->IsClosed());
    std::unique_ptr<GMultiLine> other(Line({{2.1, 2.1}, {0.1, 2.1}, {0.1, 0.1}, {2.1, 0.1}, {2.1, 2.1}}));
    square->AlignStartTo(*other);
    EXPECT_EQ(square->GetElm(0)->x, 2.0);
    EXPECT_EQ(square->GetElm(0)->y, 2.0);
    EXPECT_EQ(square->GetElm(1)->x, 0.0);
    EXPECT_EQ(square->GetElm(1)->y, 2.0);

    // Fewer than two vertices: nothing happens.
    std::unique_ptr<GMultiLine> dot(Line({{9, 9}}));
    back->AlignStartTo(*dot);
    EXPECT_EQ(back->GetElm(0)->x, 0.0);
}
