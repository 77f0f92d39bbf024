// Patch groups and patches without pixels: the points each patch draws,
// the box, and the blocks (zero patches, bad counts, round trip).
#include <gtest/gtest.h>

#include <cstdio>

#include "core/cloud/GCloud.h"
#include "scene/components/DPatch.h"
#include "scene/components/DPatchGroup.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"

namespace {

GCloud* LineCloud(int n)
{
    GCloud* cloud = new GCloud(0);
    for (int i = 0; i < n; ++i)
        cloud->AddPointInMemory(GPointDouble(i, 0.0, 0.0));
    return cloud;
}

DPatchGroup* ReadGroup(FILE* f, int* result)
{
    std::rewind(f);
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead header(f, type);
    EXPECT_EQ(type, FB_PATCH_GROUP);
    DComp* comp = VtnFindDCompCreator(type)();
    *result = comp->ReadBin(f, 0, nullptr);
    return dynamic_cast<DPatchGroup*>(comp);
}

}  // namespace

TEST(DPatch, PointsDrawnFollowTheBudgetsAndTheCloud)
{
    struct Case {
        uint32_t first, count;
        unsigned long cloud, budget;
        double step;
        unsigned long drawn;
    } cases[] = {
        {0, 300000, 300000, 100000, 3.0, 100000},   // still
        {0, 300000, 300000, 20000, 15.0, 20000},    // moving
        {0, 5000, 5000, 100000, 1.0, 5000},
        {0, 5000, 5000, 20000, 1.0, 5000},
        {90, 50, 100, 100000, 1.0, 10},             // range beyond the cloud
        {200, 50, 100, 100000, 1.0, 0},
    };
    for (const Case& c : cases) {
        const DPatch::Range r = DPatch::PointsToDraw(c.first, c.count, c.cloud, c.budget);
        EXPECT_DOUBLE_EQ(r.step, c.step) << c.count << "/" << c.budget;
        EXPECT_EQ(r.drawn, c.drawn) << c.count << "/" << c.budget;
    }
}

TEST(DPatch, BoxIsWalkedAndClampedToTheCloud)
{
    DPatchGroup group;
    delete group.m_Entity;  // the cloud the group made for itself
    group.m_Entity = LineCloud(100);
    DPatch* patch = new DPatch(group);
    EXPECT_EQ(patch->m_FirstPoint, 100u);
    patch->m_FirstPoint = 90;
    patch->m_PointCount = 50;
    GPointDouble a, b;
    ASSERT_EQ(patch->GetBoundingBox(a, b, 2, nullptr), 0);
    EXPECT_DOUBLE_EQ(a.x, 90.0);
    EXPECT_DOUBLE_EQ(b.x, 99.0);
}

TEST(DPatchGroupBlock, RoundTripAndZeroPatches)
{
    DPatchGroup group;
    delete group.m_Entity;  // the cloud the group made for itself
    group.m_Entity = LineCloud(20);
    DPatch* first = new DPatch(group);
    first->m_FirstPoint = 0;
    first->m_PointCount = 10;
    first->SetColors(0x0000FF);
    DPatch* second = new DPatch(group);
    second->m_FirstPoint = 10;
    second->m_PointCount = 10;
    second->SetColors(0xFF0000);
    EXPECT_EQ(group.GetColor(0), VTN_ANY_COLOR);

    FILE* f = std::tmpfile();
    ASSERT_EQ(group.SaveBin(f, 0, nullptr), 0);
    int result = -1;
    DPatchGroup* back = ReadGroup(f, &result);
    std::fclose(f);
    ASSERT_EQ(result, 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->m_Children.m_Count, 2u);
    const DPatch* p = dynamic_cast<const DPatch*>(back->m_Children.GetAt(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_FirstPoint, 10u);
    EXPECT_EQ(p->m_PointCount, 10u);
    EXPECT_FLOAT_EQ(p->m_Blue, 1.0f);  // each patch keeps the aspect it read
    ASSERT_NE(back->m_Entity, nullptr);
    EXPECT_EQ(back->m_Entity->GetNumber(), 20u);
    delete back;

    // A group with no patch is written with count 0 and reads back with one
    // empty patch.
    DPatchGroup empty;
    delete empty.m_Entity;  // the cloud the group made for itself
    empty.m_Entity = LineCloud(3);
    FILE* g = std::tmpfile();
    ASSERT_EQ(empty.SaveBin(g, 0, nullptr), 0);
    back = ReadGroup(g, &result);
    std::fclose(g);
    EXPECT_EQ(result, 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->m_Children.m_Count, 1u);
    EXPECT_EQ(dynamic_cast<const DPatch*>(back->m_Children.GetAt(0))->m_PointCount, 0u);
    delete back;
}

TEST(DPatchGroupBlock, ForeignBlocksAndShortFiles)
{
    DPatchGroup group;
    delete group.m_Entity;  // the cloud the group made for itself
    group.m_Entity = LineCloud(5);
    DPatch* patch = new DPatch(group);
    patch->m_PointCount = 5;
    FILE* f = std::tmpfile();
    ASSERT_EQ(group.SaveBin(f, 0, nullptr), 0);
    const long size = std::ftell(f);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::rewind(f);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // Every cut gives a failure code and at least one patch, never a crash.
    for (long keep = 8; keep < size; keep += 7) {
        FILE* cut = std::tmpfile();
        std::fwrite(bytes.data(), 1, static_cast<std::size_t>(keep), cut);
        int result = 0;
        DPatchGroup* back = ReadGroup(cut, &result);
        std::fclose(cut);
        EXPECT_NE(result, 0) << keep;
        delete back;
    }
}
