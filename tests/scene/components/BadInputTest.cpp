// Damaged blocks and values outside the tables: a clear result, never a
// crash; representation and style values outside their tables take the
// "other" branch.
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "tests/scene/components/ComponentFixtures.h"

namespace {

// Every truncation of the block's body gives a non-zero result.
template <class Comp>
void EveryTruncationFails(DComp& source)
{
    const std::string bytes = comptest::Bytes(source);
    ASSERT_GT(bytes.size(), 8u);
    for (size_t keep = 7; keep < bytes.size(); ++keep) {
        FILE* f = std::tmpfile();
        std::fwrite(bytes.data(), 1, keep, f);
        std::rewind(f);
        FileBlocType type;
        FileBlocRead header(f, type);
        Comp back;
        EXPECT_NE(back.ReadBin(f, 0, nullptr), 0) << keep << " of " << bytes.size();
        std::fclose(f);
    }
}

TEST(ComponentBlocks, TruncatedBlocksAreRefused)
{
    DPolyhedron mesh(comptest::Grid(2, 1));
    EveryTruncationFails<DPolyhedron>(mesh);
    GCloud* cloud = new GCloud(0);
    for (int i = 0; i < 5; ++i)
        cloud->AddPointInMemory(GPointDouble(i, 0, 0));
    DCloud c(cloud);
    c.m_AttachedMesh = new DPolyhedron(comptest::Grid(1, 1));
    EveryTruncationFails<DCloud>(c);
    DPoint p(GPointDouble(1, 2, 3));
    EveryTruncationFails<DPoint>(p);
    DCoorSys s;
    EveryTruncationFails<DCoorSys>(s);
}

class OutOfTable : public LitOffscreenTest {};

TEST_F(OutOfTable, RepresentationsAndStylesBeyondTheirTables)
{
    // A mesh draws smooth for an unknown representation.
    DPolyhedron smooth(comptest::Grid(2, 2, 2.0, -2.0, -2.0)), other(comptest::Grid(2, 2, 2.0, -2.0, -2.0));
    smooth.m_Representation = REPR_SMOOTH;
    other.m_Representation = RepresentationType(200);
    smooth.Display(1, &view);
    Read();
    const uint32_t expected = Pixel(200, 200);
    Clear();
    EXPECT_EQ(other.Display(1, &view), 0);
    Read();
    EXPECT_TRUE(NearColor(Pixel(200, 200), expected, 2));
    EXPECT_GT(other.m_DisplayTables.m_Count, 0ul);

    // A cloud draws plain points.
    GCloud* cloud = new GCloud(0);
    cloud->AddPointInMemory(GPointDouble(0.0, 0.0, 0.0));
    DCloud c(cloud);
    c.m_Representation = RepresentationType(200);
    c.SetColors(0.0f, 1.0f, 0.0f);
    c.m_PointSize = 3.0f;
    Clear();
    EXPECT_EQ(c.Display(1, &view), 0);
    Read();
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(0.0, 0.0, 0.0)), 0x00FF00, 8));

    // A point of an unknown style is a square point.
    DPoint p(GPointDouble(0.0, 0.0, 0.0));
    p.m_PointStyle = 7;
    p.m_PointSize = 4.0f;
    p.SetColors(0.0f, 0.0f, 1.0f);
    Clear();
    EXPECT_EQ(p.Display(1, &view), 0);
    Read();
    EXPECT_EQ(CountNear(0x0000FF), 16);
}

}  // namespace
