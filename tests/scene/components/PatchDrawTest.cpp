// Patches drawn off screen: their display lists are built once, called
// while nothing changes (even when the view pans), made again after they
// were deleted or lost, and not kept for clouds of fewer than ten points.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "core/cloud/GCloud.h"
#include "scene/components/DPatch.h"
#include "scene/components/DPatchGroup.h"
#include "tests/scene/components/OffscreenGlFixture.h"

namespace {

class PatchDraw : public OffscreenGlTest {
protected:
    // A group over a cloud of n points along x from -4, one red patch of
    // them all, drawn as plain points of 5 pixels.
    DPatch* Make(int n)
    {
        GCloud* cloud = new GCloud(0);
        for (int i = 0; i < n; ++i)
            cloud->AddPointInMemory(GPointDouble(-4.0 + i, 0.0, 0.0));
        delete group.m_Entity;  // the cloud the group made for itself
        group.m_Entity = cloud;
        DPatch* patch = new DPatch(group);
        patch->m_FirstPoint = 0;
        patch->m_PointCount = static_cast<uint32_t>(n);
        patch->SetColors(0x0000FF);
        patch->m_PointSize = 5.0f;
        patch->m_Representation = REPR_WIRE;
        return patch;
    }
    // Moves the cloud's first point without telling the patch.
    void MoveFirstPoint(double dy)
    {
        group.m_Entity->GetPointPtr(0)->y += static_cast<float>(dy);
    }
    bool Red(double x, double y) { return NearColor(PixelAt(GPointDouble(x, y, 0)), 0xFF0000, 40); }
    void Draw(DPatch& patch, short still = 1)
    {
        Clear();
        patch.Display(still, &view);
        Read();
    }

    DPatchGroup group;
};

}  // namespace

TEST_F(PatchDraw, ListIsReusedUntilDeletedOrLost)
{
    DPatch& patch = *Make(12);
    Draw(patch);
    const uint32_t list = patch.m_DisplayList2;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(Red(-4, 0));

    // Reused: the moved point still shows where the list has it.
    MoveFirstPoint(3.0);
    Draw(patch);
    EXPECT_EQ(patch.m_DisplayList2, list);
    EXPECT_TRUE(Red(-4, 0));
    EXPECT_FALSE(Red(-4, 3));

    // Rebuilt after a deletion (a change of the points' drawing).
    patch.DeleteDisplayList();
    Draw(patch);
    EXPECT_FALSE(Red(-4, 0));
    EXPECT_TRUE(Red(-4, 3));

    // Lost with a context switch (names deleted under the component): made
    // again from the cloud.
    MoveFirstPoint(-3.0);
    glDeleteLists(1, 1000000);
    Draw(patch);
    EXPECT_TRUE(glIsList(patch.m_DisplayList2));
    EXPECT_TRUE(Red(-4, 0));
}

TEST_F(PatchDraw, PanningKeepsTheListAndMovesThePoints)
{
    DPatch& patch = *Make(12);
    Draw(patch);
    const uint32_t list = patch.m_DisplayList2;
    view.Frame(GPointDouble(2.0, 1.0, 0.0), 10.0);
    Draw(patch);
    EXPECT_EQ(patch.m_DisplayList2, list);
    EXPECT_TRUE(Red(-4, 0));
    EXPECT_TRUE(Red(7, 0));
}

TEST_F(PatchDraw, MovingAndStillDrawingsKeepTheirOwnLists)
{
    DPatch& patch = *Make(12);
    Draw(patch, 0);
    EXPECT_NE(patch.m_DisplayList1, 0u);
    EXPECT_EQ(patch.m_DisplayList2, 0u);
    Draw(patch, 1);
    EXPECT_NE(patch.m_DisplayList2, 0u);
    EXPECT_NE(patch.m_DisplayList1, patch.m_DisplayList2);
    // A new representation drops both.
    patch.SetShadingType(REPR_SMOOTH);
    EXPECT_EQ(patch.m_DisplayList1, 0u);
    EXPECT_EQ(patch.m_DisplayList2, 0u);
}

TEST_F(PatchDraw, CloudsOfFewerThanTenPointsAreDrawnDirectly)
{
    DPatch& patch = *Make(9);
    Draw(patch);
    EXPECT_EQ(patch.m_DisplayList2, 0u);
    EXPECT_TRUE(Red(-4, 0));
    MoveFirstPoint(3.0);
    Draw(patch);
    EXPECT_TRUE(Red(-4, 3));
}
