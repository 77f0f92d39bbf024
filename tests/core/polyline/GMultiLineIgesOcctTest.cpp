// The IGES output read by OpenCASCADE's IGES reader.
#include <gtest/gtest.h>

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <IGESControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>

#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "support/TempFolderEnvTest.h"

namespace {

// Adds nothing to the base fixture beyond a suite name; Path comes from the base.
class GMultiLineIges : public TempFolderEnvTest {};

}  // namespace

TEST_F(GMultiLineIges, OpenCascadeTransfersTheSamePoints)
{
    // These coordinates are exact in binary, so the input itself adds no rounding to the
    // comparison below.
    const std::vector<GPointDouble> pts = {{0, 0, 0}, {10.5, 0, 0}, {10.5, 4.25, 1}, {0.125, 4, -2}};
    GMultiLine l;
    for (const GPointDouble& p : pts)
        l.InsertLast(p, 0.0f);
    TableSimple group;
    // The table holds the address of a local object, so its elements must not be deleted through
    // it.
    group.RecordNewElm_I(&l, 0);
    const std::string file = Path("sections.igs");
    ASSERT_EQ(GMultiLine::SaveIgesTable(group, 0, 2, VtnString::FromUtf8(file.c_str()), nullptr), 0);

    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(file.c_str()), IFSelect_RetDone);
    // Has to precede TransferRoots: with False the reader takes all roots, not just those marked
    // visible.
    reader.SetReadVisible(Standard_False);
    ASSERT_GT(reader.TransferRoots(), 0);
    const TopoDS_Shape shape = reader.OneShape();
    ASSERT_FALSE(shape.IsNull());
    std::vector<gp_Pnt> found;
    // The explorer can visit a vertex shared by two edges more than once, so the check looks for
    // each input point and does not compare counts.
    for (TopExp_Explorer e(shape, TopAbs_VERTEX); e.More(); e.Next())
        found.push_back(BRep_Tool::Pnt(TopoDS::Vertex(e.Current())));
    for (const GPointDouble& p : pts) {
        bool hit = false;
        for (const gp_Pnt& q : found)
            hit = hit || q.Distance(gp_Pnt(p.x, p.y, p.z)) < 1e-9;
        EXPECT_TRUE(hit) << p.x << " " << p.y << " " << p.z;
    }
}
