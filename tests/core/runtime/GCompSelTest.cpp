/*
 * Tests the selection record: what its constructor stores, that copies share no memory with their
 * source, and which of two records GetBestSel prefers. A record without a projected point counts
 * as having no hit.
 */
#include <gtest/gtest.h>

#include "core/runtime/GCompSel.h"

TEST(GCompSel, ConstructionNormalisesTheDirectionAndClearsTheCandidate)
{
    // Length 5, so the stored copy must be (0, 0.6, 0.8) while the caller's vector stays separate.
    const GVector3 direction(0, 3, 4);
    GCompSel sel(GPointDouble(1, 2, 3), &direction, 0.5, 1);
    ASSERT_NE(sel.m_Direction, nullptr);
    EXPECT_NE(sel.m_Direction, &direction);
    EXPECT_NEAR(sel.m_Direction->y, 0.6, 1e-15);
    EXPECT_NEAR(sel.m_Direction->z, 0.8, 1e-15);
    EXPECT_EQ(sel.m_Point.z, 3.0);
    EXPECT_EQ(sel.m_Tolerance, 0.5);
    EXPECT_EQ(sel.m_Mode, 1);
    EXPECT_EQ(sel.m_KindMask, -1);
    EXPECT_EQ(sel.m_SelIndex, -1);
    EXPECT_EQ(sel.m_SelComp, nullptr);
    EXPECT_EQ(sel.m_ProjPoint, nullptr);

    const GCompSel none(GPointDouble(), nullptr, 0.5, 0);
    EXPECT_EQ(none.m_Direction, nullptr);
    const GCompSel empty;
    EXPECT_EQ(empty.m_KindMask, -1);
    EXPECT_EQ(empty.m_SelIndex, -1);
    EXPECT_EQ(empty.m_Direction, nullptr);
}

TEST(GCompSel, CopiesOwnTheirDirectionAndProjectedPoint)
{
    const GVector3 direction(2, 0, 0);
    GCompSel sel(GPointDouble(), &direction, 1.0, 0);
    sel.SetProjPoint(GPointDouble(4, 5, 6));
    sel.m_Free1 = 11;
    sel.m_Free3 = 33;

    GCompSel copy(sel);
    GCompSel assigned;
    // Gives the target a point of its own first, so that the assignment has to replace one and not
    // just fill a null pointer.
    assigned.SetProjPoint(GPointDouble(1, 1, 1));
    assigned = sel;
    for (const GCompSel* c : {&copy, &assigned}) {
        ASSERT_NE(c->m_Direction, nullptr);
        ASSERT_NE(c->m_ProjPoint, nullptr);
        EXPECT_NE(c->m_Direction, sel.m_Direction);
        EXPECT_NE(c->m_ProjPoint, sel.m_ProjPoint);
        EXPECT_EQ(c->m_Direction->x, 1.0);
        EXPECT_EQ(c->m_ProjPoint->y, 5.0);
        EXPECT_EQ(c->m_Free1, 11);
        EXPECT_EQ(c->m_Free3, 33);
    }
    // Self-assignment must not free the owned objects before reading them.
    assigned = assigned;
    EXPECT_EQ(assigned.m_ProjPoint->z, 6.0);
}

TEST(GCompSel, BestOfTwoRecords)
{
    // The ray starts at the origin and points down, so the distance along it is -z: high gives -5,
    // low gives 5. The smaller signed value wins, even when it lies behind the start. highAside
    // also gives -5, as a sideways offset does not count, and b wins such ties. Without a ray the
    // plain distance from the origin decides.
    const GVector3 down(0, 0, -1);
    struct Case {
        const char* name;
        const GVector3* direction;
        const GPointDouble* projA;
        const GPointDouble* projB;
        bool bWins;
    };
    const GPointDouble high(0, 0, 5), low(0, 0, -5), highAside(3, 0, 5), near(1, 0, 0), far(2, 0, 0),
        nearOther(0, 1, 0);
    const Case cases[] = {
        {"only a has a hit", &down, &high, nullptr, false},
        {"neither has a hit", &down, nullptr, nullptr, false},
        {"only b has a hit", &down, nullptr, &high, true},
        {"b nearer along the ray", &down, &low, &high, true},
        {"b farther along the ray", &down, &high, &low, false},
        {"equally far along the ray", &down, &high, &highAside, true},
        {"no ray: b nearer", nullptr, &far, &near, true},
        {"no ray: b farther", nullptr, &near, &far, false},
        {"no ray: equally near", nullptr, &near, &nearOther, true},
    };
    for (const Case& c : cases) {
        GCompSel a(GPointDouble(), c.direction, 1.0, 0), b(GPointDouble(), c.direction, 1.0, 0);
        if (c.projA)
            a.SetProjPoint(*c.projA);
        if (c.projB)
            b.SetProjPoint(*c.projB);
        // Compares addresses, because GetBestSel returns a reference to one of its two arguments
        // and not a new record.
        EXPECT_EQ(&GCompSel::GetBestSel(a, b), c.bWins ? &b : &a) << c.name;
    }
}
