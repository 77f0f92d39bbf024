// A project holding polylines with arrows, a polyline set, a surface set, a
// patch group and a CAD face saves, reads and saves again byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPatch.h"
#include "scene/components/DPatchGroup.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Face.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// Builds a document with one component of each kind under test, saves it, reads it into a second
// document and saves that to another file. The reloaded groups are checked for the expected
// component types and arrow settings, then the two files are compared as raw bytes. Both live in a
// temporary directory made for the run.
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the direct children of the group that are a T or derive from it; nested groups are not
// searched.
template <class T>
int CountOf(DGroup& group)
{
    int n = 0;
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i)
        n += dynamic_cast<T*>(group.m_Children.GetAt(i)) != nullptr;
    return n;
}

}  // namespace

TEST(LinesProjectRoundTrip, PolylinesSetsSurfacesPatchesAndCadFaces)
{
    UseTestCadLibrary();
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X in place, so the
    // file paths can be built only after it returns.
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnlines-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string a = dir + "/a.vtn", b = dir + "/b.vtn";
    const std::u16string wa(a.begin(), a.end()), wb(b.begin(), b.end());

    DCompTree doc;
    DMultiLine* arrows = new DMultiLine(StraightLine(11));
    arrows->m_ArrowCount = -1;
    arrows->m_ArrowPosition = 0.75f;
    doc.CompInsert(arrows, 0, doc.m_GroupContour, 0);
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    lines->RecordNewElm_I(StraightLine(4, 1.0));
    lines->RecordNewElm_I(StraightLine(6, 2.0));
    doc.CompInsert(new DSetMultiLine(lines), 0, doc.m_GroupContour, 0);
    GSurf* set = new GSurf();
    set->Group(GSurf::Faces).m_Children.RecordNewElm_I(BoxMesh(2, 3, 4));
    set->Group(GSurf::UIso).m_Children.RecordNewElm_I(StraightLine(3, 5.0));
    set->m_Deviation = -0.02f;
    set->m_Closed = 3;
    doc.CompInsert(new DSurf(set), 0, doc.m_GroupCAD, 0);
    DPatchGroup* patches = new DPatchGroup();
    delete patches->m_Entity;  // the cloud the group made for itself
    patches->m_Entity = new GCloud(0);
    for (int i = 0; i < 30; ++i)
        patches->m_Entity->AddPointInMemory(GPointDouble(i, 1, 2));
    // The patches cover points 0 to 9 and 10 to 19 of the 30, so the last ten belong to no patch.
    // Each patch is tied to the group only through its constructor argument.
    for (uint32_t first : {0u, 10u}) {
        DPatch* p = new DPatch(*patches);
        p->m_FirstPoint = first;
        p->m_PointCount = 10;
    }
    doc.CompInsert(patches, 0, doc.m_GroupCloud, 0);
    doc.CompInsert(new VtnDT_Face(VtnCAD_Lib::GT_Face_Ctor0()), 0, doc.m_GroupCAD, 0);

    ASSERT_EQ(doc.SaveBin(wa.c_str(), 0, nullptr), 0);
    DCompTree back;
    ASSERT_EQ(back.ReadBin(wa.c_str(), 0, nullptr), 0);
    EXPECT_EQ(CountOf<DMultiLine>(*back.m_GroupContour), 1);
    EXPECT_EQ(CountOf<DSetMultiLine>(*back.m_GroupContour), 1);
    EXPECT_EQ(CountOf<DSurf>(*back.m_GroupCAD), 1);
    EXPECT_EQ(CountOf<VtnDT_Face>(*back.m_GroupCAD), 1);
    ASSERT_EQ(CountOf<DPatchGroup>(*back.m_GroupCloud), 1);
    // The group also holds the polyline set, so the cast picks out the single polyline wherever it
    // stands among the children.
    for (unsigned long i = 0; i < back.m_GroupContour->m_Children.m_Count; ++i)
        if (auto* line = dynamic_cast<DMultiLine*>(back.m_GroupContour->m_Children.GetAt(i))) {
            EXPECT_EQ(line->m_ArrowCount, -1);
            EXPECT_FLOAT_EQ(line->m_ArrowPosition, 0.75f);
        }
    ASSERT_EQ(back.SaveBin(wb.c_str(), 0, nullptr), 0);
    // The second file is written purely from what was read, so a value the reader loses or alters
    // can show up here even if no check above names it.
    EXPECT_EQ(Bytes(a), Bytes(b));
    std::filesystem::remove_all(dir);
}
