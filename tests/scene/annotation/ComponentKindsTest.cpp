/*
 * Checks how a document treats its components according to their kind: the tree icon, the group a
 * new one lands in and the selection table it enters. Further tests cover the refusal to delete
 * while commands run, the saving of a coordinate system and the conversion of a core group into a
 * scene group. Each test builds its own DCompTree, and the tests that create CAD shapes install
 * the CAD test library first. Components inserted in a document are left to it, while loose ones
 * are deleted by the test or handed to a group.
 */
#include <gtest/gtest.h>

#include "scene/annotation/CmdNonMod.h"
#include "scene/annotation/DLabel.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Compound.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Face.h"
#include "scene/components/VtnDT_Shell.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/MemoryTreeCtrl.h"
#include "scene/document/TestComponents.h"
#include "scene/document/VtnWndTree.h"

namespace {

// Registers with the document when constructed and leaves it when destroyed, so the enclosing
// block decides how long it counts as running.
class Command : public CmdNonMod {
public:
    explicit Command(DCompTree* doc) : CmdNonMod(doc) {}
    void StopCommand() override { ++m_Stops; }
    int m_Stops = 0;
};

TEST(ComponentKinds, IconsFollowTheKindOrder)
{
    UseTestCadLibrary();
    DCompTree doc;
    MemoryTreeCtrl control;
    VtnWndTree tree(&control, &doc);
    // The components are never inserted in doc: IconOf judges the object alone, and the loop
    // deletes each one itself. TestComp belongs to none of the listed kinds and falls to
    // ICON_OTHER.
    struct Case {
        DComp* comp;
        int icon;
    } cases[] = {
        {new DCloud(), VtnWndTree::ICON_CLOUD},         {new DPolyhedron(), VtnWndTree::ICON_MESH},
        {new DPoint(), VtnWndTree::ICON_POINT},         {new DSetMultiLine(), VtnWndTree::ICON_SET_MULTILINE},
        {new DMultiLine(), VtnWndTree::ICON_MULTILINE}, {new DSurf(), VtnWndTree::ICON_SURF},
        {new DLabel(), VtnWndTree::ICON_LABEL},         {new DCoorSys(), VtnWndTree::ICON_COOR_SYS},
        {new VtnDT_Edge(), VtnWndTree::ICON_EDGE},      {new VtnDT_Wire(), VtnWndTree::ICON_WIRE},
        {new VtnDT_Face(), VtnWndTree::ICON_FACE},      {new VtnDT_Shell(), VtnWndTree::ICON_SHELL},
        {new VtnDT_Compound(), VtnWndTree::ICON_COMPOUND}, {new TestComp(), VtnWndTree::ICON_OTHER},
        {new DGroup(), VtnWndTree::ICON_GROUP},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree.IconOf(c.comp), c.icon);
        delete c.comp;
    }
}

TEST(ComponentKinds, NewComponentsGoToTheGroupOfTheirKind)
{
    UseTestCadLibrary();
    DCompTree doc;
    struct Case {
        DComp* comp;
        DGroup* group;
    } cases[] = {
        {new DCloud(), doc.m_GroupCloud}, {new DPolyhedron(), doc.m_GroupMesh}, {new DSurf(), doc.m_GroupCAD},
        {new VtnDT_Face(), doc.m_GroupCAD}, {new VtnDT_Edge(), doc.m_GroupCAD}, {new DGroup(), doc.m_Root},
        {new DLabel(), doc.m_GroupContour}, {new DCoorSys(), doc.m_GroupContour}, {new DPoint(), doc.m_GroupContour},
    };
    for (const Case& c : cases) {
        // This overload takes no group, so the document picks one from the kind. Nothing is
        // deleted afterwards, because the components now hang in the tree.
        EXPECT_EQ(doc.CompInsertUndo(c.comp, 0, 0, 0), 0);
        EXPECT_EQ(c.comp->m_Parent, c.group);
    }
    // The DGroup case went under the root, yet the trash group is still the last child: new groups
    // are placed ahead of it.
    EXPECT_EQ(doc.m_Root->m_Children.GetAt(doc.m_Root->m_Children.m_Count - 1), doc.m_GroupTrash);
}

TEST(ComponentKinds, SelectionTablesOfCadAndLabels)
{
    UseTestCadLibrary();
    DCompTree doc;
    VtnDT_Face* face = new VtnDT_Face(VtnCAD_Lib::GT_Face_Ctor0());
    VtnDT_Wire* wire = new VtnDT_Wire(VtnCAD_Lib::GT_Wire_Ctor0());
    DLabel* label = new DLabel();
    for (DComp* c : {static_cast<DComp*>(face), static_cast<DComp*>(wire), static_cast<DComp*>(label)}) {
        // All three go into the contour group whatever their kind, so the selection tables can
        // only be sorting by kind and not by group.
        doc.CompInsert(c, 0, doc.m_GroupContour, 0);
        doc.SelectionInsert(c);
    }
    EXPECT_EQ(doc.m_SelCADSurf.m_Count, 1u);
    EXPECT_EQ(doc.m_SelWire.m_Count, 1u);
    EXPECT_EQ(doc.m_SelLabel.m_Count, 1u);
    // The general table counts every selected component, 3 here, while each kind's table holds
    // just its own one.
    EXPECT_EQ(doc.m_SelComp.m_Count, 3u);
    doc.SelectionClear();
    EXPECT_EQ(doc.m_SelCADSurf.m_Count, 0u);
}

TEST(ComponentKinds, RunningCommandsRegisterAndBlockDeletion)
{
    // Puts a recording user interface in place, so the refusal can be counted as a beep.
    FakeAppScope app;
    DCompTree doc;
    DPoint* p = NewPoint(u"p");
    doc.CompInsert(p, 0, doc.m_GroupContour, 0);
    {
        Command first(&doc);
        Command second(&doc);
        EXPECT_EQ(doc.m_RunningCmds.m_Count, 2u);
        doc.SelectionInsert(p);
        doc.DeleteSel();
        EXPECT_EQ(p->m_Parent, doc.m_GroupContour);  // refused with a beep
        EXPECT_EQ(app.m_Ui.m_Beeps.size(), 1u);
    }
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
    // p is not selected again: the refused deletion left the selection as it was, so this call
    // finds p and moves it to the trash group.
    doc.DeleteSel();
    EXPECT_EQ(p->m_Parent, doc.m_GroupTrash);
}

TEST(ComponentKinds, CoordinateSystemRecordAndActiveSystem)
{
    DCompTree doc;
    DCoorSys* axes = new DCoorSys();
    axes->Init(GPointDouble(1, 2, 3));
    doc.CompInsert(axes, 0, doc.m_GroupContour, 0);
    doc.m_ActiveCoorSys = axes;
    DGroup folder;
    // A copy goes into the file, so axes itself keeps its place in the document as the active
    // system.
    DCoorSys* copy = static_cast<DCoorSys*>(axes->GetCopy());
    folder.Insert(copy, 0);
    FILE* f = std::tmpfile();
    ASSERT_EQ(folder.SaveBin(f, 0, nullptr), 0);
    std::rewind(f);
    FileBlocType type = FB_UNKNOWN;
    // Reading the header moves the file past it, so ReadBin starts at the block's content. The
    // header also knows where the block ends.
    FileBlocRead header(f, type);
    DGroup back;
    // The bounds are static and shared by all group reading. They are opened again right after the
    // read, as a later read would otherwise be held to the end of this file.
    DGroup::SetReadBounds(header.End(), 0);
    EXPECT_EQ(back.ReadBin(f, 0, nullptr), 0);
    DGroup::SetReadBounds(INT64_MAX, 0);
    std::fclose(f);
    ASSERT_EQ(back.m_Children.m_Count, 1u);
    EXPECT_EQ(dynamic_cast<DCoorSys*>(back.m_Children.GetAt(0))->Origin().z, 3.0);
    // Deleting the active system must also clear the document's pointer to it, or later drawing or
    // picking could follow a dead object.
    delete axes;
    EXPECT_EQ(doc.m_ActiveCoorSys, nullptr);
}

}  // namespace

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GGroup.h"

namespace {

// The children keep their order, and each core kind gets its scene counterpart; a nested group is
// converted with its content.
TEST(ComponentKinds, GroupFromACoreGroup)
{
    DCompTree doc;
    GGroup* core = new GGroup(1);
    GGroup* nested = new GGroup(1);
    nested->m_Children.RecordNewElm_I(new GPolyhedron());
    core->m_Children.RecordNewElm_I(nested);
    core->m_Children.RecordNewElm_I(new GCloud());
    GMultiLine* single = new GMultiLine();
    // A polyline of one vertex is turned into a DPoint, while the two-vertex line below stays a
    // DMultiLine.
    single->InsertLast(GPointDouble(4, 5, 6), -1.0f);
    core->m_Children.RecordNewElm_I(single);
    GMultiLine* line = new GMultiLine();
    line->InsertLast(GPointDouble(0, 0, 0), -1.0f);
    line->InsertLast(GPointDouble(1, 0, 0), -1.0f);
    core->m_Children.RecordNewElm_I(line);
    core->m_Children.RecordNewElm_I(new GPointComp(GPointDouble(7, 8, 9)));
    DGroup group(core, &doc);
    // The constructor takes the pointer by reference and sets it to null, so the caller can
    // neither use nor delete the core group again.
    EXPECT_EQ(core, nullptr);
    ASSERT_EQ(group.m_Children.m_Count, 5u);
    DGroup* sub = dynamic_cast<DGroup*>(group.m_Children.GetAt(0));
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(dynamic_cast<DPolyhedron*>(sub->m_Children.GetAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<DCloud*>(group.m_Children.GetAt(1)), nullptr);
    DPoint* point = dynamic_cast<DPoint*>(group.m_Children.GetAt(2));
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->m_Entity, nullptr);
    EXPECT_NE(dynamic_cast<DMultiLine*>(group.m_Children.GetAt(3)), nullptr);
    EXPECT_NE(dynamic_cast<DPoint*>(group.m_Children.GetAt(4)), nullptr);
    // The children already know the document although the group has not been inserted in it.
    EXPECT_EQ(group.m_Children.GetAt(1)->m_Document, &doc);
}

}  // namespace
