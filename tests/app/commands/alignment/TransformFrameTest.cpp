// The transform frame on a document in memory: previews in place and with
// copies, the undo step of OK, the tree window around large batches, the
// matrix file and the stored measurement systems, and the shared controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands/acquisition/MeasCoordSys.h"
#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DComp.h"
#include "scene/document/MemoryTreeCtrl.h"
#include "scene/document/VtnWndTree.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"

namespace alignment_test {
namespace {

// A dialog with every part of the frame, as a command would lay it out.
class FrameDialog : public VtnDialog {
public:
    // The parts mask decides which control groups exist: by default all three are added, while a
    // test that passes one flag gets a dialog with that group and the OK button.
    explicit FrameDialog(DCompTree& doc, unsigned parts = TransformFrame::Copies | TransformFrame::MatrixFile |
                                                             TransformFrame::CoordSys)
        : VtnDialog(9000, "Frame"), frame(doc, *this, u"DlgFrameTest", parts)
    {
        if (parts & TransformFrame::Copies)
            frame.AddCopyControls("Copy (number of instances):");
        if (parts & TransformFrame::MatrixFile)
            frame.AddMatrixControls();
        if (parts & TransformFrame::CoordSys)
            frame.AddCoordSysControls();
        AddButton(IDOK, "OK");
        frame.Bind({});
    }
    // The dialog exchanges no values of its own, so when a test calls UpdateData(true), a refusal
    // comes from the checks the frame makes in Exchange.
    void DoDataExchange(VtnDataExchange& dx) override { frame.Exchange(dx); }
    TransformFrame frame;
};

// A tree control that still does the real work in memory but counts how often it is emptied.
// Emptying is taken as the sign of a full rebuild, since inserting items one by one does not call
// DeleteAllItems.
class CountingTree : public MemoryTreeCtrl {
public:
    void DeleteAllItems() override
    {
        ++rebuilds;
        MemoryTreeCtrl::DeleteAllItems();
    }
    int rebuilds = 0;
};

// A cloud that refuses to be shown once armed: moving it to the recycle bin
// fails half-way through an OK.
class StubbornCloud : public DCloud {
public:
    explicit StubbornCloud(GCloud* cloud) : DCloud(cloud) {}
    void SetVisible(bool undo, const OpenGLScene* view) override
    {
        // Throws before the base class is reached, so the visibility is still the former one when
        // the failure surfaces. While armed is false the cloud acts like a plain DCloud, which
        // lets the test insert and select it first.
        if (armed)
            throw E_Exception();
        DCloud::SetVisible(undo, view);
    }
    bool armed = false;
};

// The fixture has the same name as the class under test and hides it from here on, which is why
// the tests write ::TransformFrame for the frame's types and constants. FrameDialog uses the plain
// name and must stay above this class, or that name would mean the fixture.
class TransformFrame : public AlignmentDocument {
protected:
    // Gives a step that shifts a component by dx along x. dx is captured by value, so the step may
    // outlive this call, and since the shift adds to where the component already is, applying it
    // twice moves it by 2 dx.
    static ::TransformFrame::Step Move(double dx)
    {
        return [dx](DComp& c) { c += GVector3(dx, 0, 0); };
    }
};

// In place, the preview hides the sources and puts moved copies in the temporary group. OK then
// makes these the clouds of the document and sends the sources to the recycle bin with "Original "
// before their names.
TEST_F(TransformFrame, InPlaceOkIsOneUndoStepAndOneUndoBringsTheSourcesBack)
{
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    DCloud* b = AddCloud(u"B", {{5, 0, 0}});
    const unsigned long before = m_Doc.m_UndoStack.m_Count;
    FrameDialog dlg(m_Doc);
    dlg.frame.TakeSelection();
    dlg.frame.Preview(Move(1));
    EXPECT_TRUE(dlg.frame.m_PreviewApplied);
    EXPECT_FALSE(a->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 2u);
    dlg.frame.ApplyTransformResults();
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, before + 1) << "the preview leaves no step of its own";
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    EXPECT_TRUE(m_Doc.IsInTrash(b));
    EXPECT_EQ(a->GetName().ToUtf8(), "Original A");
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 2u);
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), GPointDouble(1, 0, 0));
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(1)), GPointDouble(6, 0, 0));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);

    m_Doc.Undo(false);
    std::vector<std::string> back = Names(m_Doc.m_GroupCloud);
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u) << "the results leave the scene";
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_TRUE(b->IsVisible(nullptr));
}

// A failure half-way through OK shows its message and leaves one undo step
// of what was done, which one Undo takes back.
TEST_F(TransformFrame, AFailingApplyStillLeavesOneStep)
{
    // A and C come before B in the selection, so both have already been moved to the bin when B
    // throws, and there is something for the single step to hold.
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    DCloud* c = AddCloud(u"C", {{2, 0, 0}});
    auto* cloud = new GCloud(0);
    cloud->AddPointInMemory(GPointDouble(1, 0, 0));
    auto* b = new StubbornCloud(cloud);
    b->SetName(u"B");
    m_Doc.CompInsert(b, 0, m_Doc.m_GroupCloud, 0);
    m_Doc.SelectionInsert(b);
    FrameDialog dlg(m_Doc);
    dlg.frame.TakeSelection();
    for (unsigned long i = 0; i < 3; ++i) {
        DComp* copy = dlg.frame.m_SelComps.GetAt(i)->GetCopy();
        dlg.frame.m_ResultComps.RecordNewElm_I(copy);
        m_Doc.m_GroupTemp->Insert(copy, 0);
    }
    // Armed only around the apply: the copies above need a working cloud, and Undo and
    // CancelPreview below must be free to show B again.
    b->armed = true;
    const unsigned long before = m_Doc.m_UndoStack.m_Count;
    Script().AnswerMessageBox(IDOK);
    dlg.frame.ApplyTransformResults();
    b->armed = false;
    EXPECT_EQ(Script().Messages().size(), 1u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, before + 1) << "A and C moved: one step";
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    EXPECT_TRUE(m_Doc.IsInTrash(c));
    m_Doc.Undo(false);
    EXPECT_FALSE(m_Doc.IsInTrash(a));
    EXPECT_FALSE(m_Doc.IsInTrash(c));
    EXPECT_EQ(a->GetName().ToUtf8(), "A");
    dlg.frame.CancelPreview();
}

// Two previews in a row leave one result in the temporary group, not two, and neither leaves an
// undo step. The inner block ends the dialog before the last checks, so they also cover what its
// destruction does.
TEST_F(TransformFrame, CancelAfterAnInPlacePreviewLeavesTheUndoStackAsBefore)
{
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    const unsigned long before = m_Doc.m_UndoStack.m_Count;
    {
        FrameDialog dlg(m_Doc);
        dlg.frame.TakeSelection();
        dlg.frame.Preview(Move(1));
        dlg.frame.Preview(Move(2));  // a new preview replaces the former
        EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
        dlg.frame.CancelPreview();
    }
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, before);
    EXPECT_EQ(m_Doc.m_UndoCursor, before);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    ExpectNear(First(a), GPointDouble(0, 0, 0));
}

// Count 3 on A and B: A1, B1, A2, B2, pass by pass; the second copies moved
// twice; the sources untouched.
TEST_F(TransformFrame, CopiesComePassByPassNamedAfterTheirSources)
{
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    DCloud* b = AddCloud(u"B", {{10, 0, 0}});
    FrameDialog dlg(m_Doc);
    dlg.frame.TakeSelection();
    dlg.frame.m_NbCopy = 3;
    dlg.frame.Preview(Move(1));
    EXPECT_FALSE(dlg.frame.m_PreviewApplied);
    EXPECT_TRUE(a->IsVisible(nullptr));
    ASSERT_EQ(dlg.frame.m_ResultComps.m_Count, 4u);
    // The count includes the source, so 3 means two passes over A and B. Pass 1 gives 0 + 1 and 10
    // + 1, pass 2 gives 0 + 2 and 10 + 2, with the results grouped by pass and not by source.
    const double expected[4] = {1, 11, 2, 12};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(First(dlg.frame.m_ResultComps.GetAt(i)).x, expected[i], 1e-12) << i;
    const unsigned long before = m_Doc.m_UndoStack.m_Count;
    dlg.frame.ApplyTransformResults();
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, before + 1);
    EXPECT_EQ(Names(m_Doc.m_GroupCloud), (std::vector<std::string>{"A", "B", "Copy A", "Copy B", "Copy A", "Copy B"}));
    ExpectNear(First(a), GPointDouble(0, 0, 0));
    ExpectNear(First(b), GPointDouble(10, 0, 0));
    m_Doc.Undo(false);
    EXPECT_EQ(Names(m_Doc.m_GroupCloud), (std::vector<std::string>{"A", "B"}));
}

// From 21 results the tree window is detached and rebuilt once; 20 are
// inserted one by one.
TEST_F(TransformFrame, TwentyOneResultsRebuildTheTreeOnceTwentyDoNot)
{
    // With m_NbCopy at 2 each source gives one copy, so count is also the number of results: the
    // last one that is still inserted singly and the first that rebuilds.
    for (int count : {20, 21}) {
        SCOPED_TRACE(count);
        DCompTree doc;
        CountingTree control;
        VtnWndTree tree(&control, &doc);
        doc.m_WndTree = &tree;
        for (int i = 0; i < count; ++i) {
            auto* cloud = new GCloud(0);
            cloud->AddPointInMemory(GPointDouble(i, 0, 0));
            auto* comp = new DCloud(cloud);
            doc.CompInsert(comp, 0, doc.m_GroupCloud, 0);
            doc.SelectionInsert(comp);
        }
        control.rebuilds = 0;
        {
            FrameDialog dlg(doc);
            dlg.frame.TakeSelection();
            dlg.frame.m_NbCopy = 2;
            dlg.frame.Preview(Move(1));
            dlg.frame.ApplyTransformResults();
        }
        EXPECT_EQ(control.rebuilds, count > 20 ? 1 : 0);
        EXPECT_EQ(doc.m_WndTree, &tree);
        EXPECT_EQ(doc.m_GroupCloud->m_Children.m_Count, 2u * count);
        // The tree and the control are destroyed before doc, which was declared first, so the
        // document must let go of its pointer to the window now.
        doc.m_WndTree = nullptr;
    }
}

// Opened in binary so that CR LF reaches the comparison unchanged on every platform. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The identity: 1 with sixteen decimals on the diagonal, 0 elsewhere, row
// by row, CR LF; a reader of ini files gets the twelve values back.
TEST_F(TransformFrame, MatrixFileOfTheIdentityAndOfAMotionReadsBack)
{
    const std::string path = m_Dir + "/identity.mat";
    ::TransformFrame::WriteMatrixFile(path, Matrix3x4());
    std::string expected = "[MATRIX]\r\n";
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            expected += "Mat[" + std::to_string(r) + "][" + std::to_string(c) +
                        "]=" + (r == c ? "1.0000000000000000" : "0.0000000000000000") + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);

    Matrix3x4 motion;
    motion.InitRot(GPointDouble(1, 2, 3), GVector3(1, 1, 0), 30.0, 1);
    motion.t = motion.t + GVector3(0.5, -7.25, 100);
    const std::string moved = m_Dir + "/motion.mat";
    ::TransformFrame::WriteMatrixFile(moved, motion);
    const std::string script = m_Dir + "/read.py";
    {
        std::ofstream py(script);
        // ConfigParser lowers the case of keys unless optionxform is replaced, so with str the
        // keys must be spelled exactly as Mat[r][k]. The script prints the twelve values on one
        // line, row by row, with the translation as the fourth of each row.
        py << "import configparser, sys\n"
              "c = configparser.ConfigParser()\n"
              "c.optionxform = str\n"
              "c.read(sys.argv[1])\n"
              "print(' '.join(c['MATRIX']['Mat[%d][%d]' % (r, k)] for r in (1, 2, 3) for k in (1, 2, 3, 4)))\n";
    }
    const std::string out = m_Dir + "/read.txt";
    if (std::system(("python3 " + script + " " + moved + " > " + out + " 2>&1").c_str()) != 0)
        GTEST_SKIP() << "python3 is not here: " << ReadFile(out);
    std::istringstream values(ReadFile(out));
    const double want[12] = {motion.R.m00, motion.R.m01, motion.R.m02, motion.t.x, motion.R.m10, motion.R.m11,
                             motion.R.m12, motion.t.y, motion.R.m20, motion.R.m21, motion.R.m22, motion.t.z};
    for (double w : want) {
        // Once the printed values run out, reading leaves v as it is, so a missing value appears
        // as 1e300 and cannot pass for a 0.
        double v = 1e300;
        values >> v;
        // Sixteen decimals round by at most 5e-17, far below the tolerance. For the entry near 100
        // neighbouring doubles lie about 1.4e-14 apart, so that one has to come back exactly.
        EXPECT_NEAR(v, w, 1e-15);
    }
}

// A folder that cannot be written: the message names the file, the
// transform is still applied and stored system n becomes M x S.
TEST_F(TransformFrame, UnwritableMatrixFileIsReportedAndTheRoadGoesOn)
{
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    Matrix3x4 s;
    s.InitRotZ(GPointDouble(0, 0, 0), 0.5);
    MeasCoordSysSave(3, s);
    FrameDialog dlg(m_Doc);
    dlg.Create();
    dlg.frame.TakeSelection();
    dlg.frame.m_SaveMatrix = 1;
    dlg.frame.m_MatrixFile = m_Dir + "/no such folder/m.mat";
    dlg.frame.m_UpdateCoordSys = 1;
    dlg.frame.m_CoordSysNum = 3;
    const Matrix3x4 m(GVector3(1, 2, 3));
    Script().AnswerMessageBox(IDOK, "E_ImpossibleToOpenFile ERROR! Impossible to open the file : " + m_Dir +
                                        "/no such folder/m.mat");
    ::TransformFrame::OkRoad road;
    road.preview = [&] {
        dlg.frame.Preview([m](DComp& c) { c *= m; });
        return true;
    };
    road.transform = [m] { return m; };
    EXPECT_TRUE(dlg.frame.RunOk(road));
    EXPECT_TRUE(dlg.frame.m_Applied);
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    Matrix3x4 stored;
    // MeasCoordSysLoad returns false when the slot holds a system and true when it is free, which
    // the delete test below relies on too.
    EXPECT_FALSE(MeasCoordSysLoad(3, stored));
    ExpectNear(stored, m * s);
    // S first: the point (1, 0, 0) turns about Z, then moves.
    ExpectNear(stored * GPointDouble(1, 0, 0), GPointDouble(std::cos(0.5) + 1, std::sin(0.5) + 2, 3));
    dlg.DestroyWindow();
}

// RunOk returns true although nothing was applied, so m_Applied is what tells the two outcomes
// apart. road.transform is left empty, as this path does not need a matrix. The undo stack can be
// compared with 0 because the test inserts no cloud.
TEST_F(TransformFrame, NothingToApplyBeepsAndLeavesNoStep)
{
    FrameDialog dlg(m_Doc);
    dlg.frame.TakeSelection();
    ::TransformFrame::OkRoad road;
    road.preview = [&] {
        dlg.frame.Preview(Move(1));
        return true;
    };
    EXPECT_TRUE(dlg.frame.RunOk(road));
    EXPECT_FALSE(dlg.frame.m_Applied);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
}

// The count: Copy checked offers the remembered count (at least 2),
// cleared gives 1; out of range or not a number is refused.
TEST_F(TransformFrame, CopyCheckAndCountEdit)
{
    CIniFile ini{VtnString(u"DlgFrameTest")};
    ini.Save(VtnString(u"m_NbCopy"), 2000000000, 5);
    FrameDialog dlg(m_Doc, ::TransformFrame::Copies);
    dlg.frame.LoadCount();
    EXPECT_EQ(dlg.frame.m_NbCopy, ::TransformFrame::kMaxCopies) << "a loaded count is clamped";
    dlg.frame.m_NbCopy = dlg.frame.m_LastNbCopy = 1;
    dlg.Create();
    dlg.frame.InitControls();
    VtnDialogDriver d(dlg);
    EXPECT_FALSE(d.Enabled(::TransformFrame::IDC_NB_COPY));
    EXPECT_EQ(dlg.frame.m_NbCopy, 1u);
    d.Click(::TransformFrame::IDC_COPY);
    EXPECT_EQ(dlg.frame.m_NbCopy, 2u);
    EXPECT_EQ(d.Text(::TransformFrame::IDC_NB_COPY), "2");
    d.SetText(::TransformFrame::IDC_NB_COPY, "7");
    // Clearing the box takes the 7 from the edit as the remembered count before m_NbCopy falls to
    // 1, so checking it again offers 7.
    d.Click(::TransformFrame::IDC_COPY);
    EXPECT_EQ(dlg.frame.m_NbCopy, 1u);
    EXPECT_EQ(dlg.frame.m_LastNbCopy, 7u);
    d.Click(::TransformFrame::IDC_COPY);
    EXPECT_EQ(dlg.frame.m_NbCopy, 7u);
    // One value below the range, one above it, one too large for a double and one that is no
    // number. Each refusal opens a message box, so an answer is queued each time.
    for (const char* bad : {"0", "100000000", "1e999", "x"}) {
        SCOPED_TRACE(bad);
        d.SetText(::TransformFrame::IDC_NB_COPY, bad);
        Script().AnswerMessageBox(IDOK);
        EXPECT_FALSE(dlg.UpdateData(true));
    }
    dlg.DestroyWindow();
}

// The spin steps 1 to 9 and beeps past either end; Delete asks, frees the
// slot and disables itself without its caption changing; the next step
// back shows "Free".
TEST_F(TransformFrame, StoredSystemSpinAndDelete)
{
    Matrix3x4 m(GVector3(1, 0, 0));
    MeasCoordSysSave(2, m);
    FrameDialog dlg(m_Doc, ::TransformFrame::CoordSys);
    dlg.Create();
    dlg.frame.InitControls();
    dlg.frame.UpdateDeleteButton();
    VtnDialogDriver d(dlg);
    EXPECT_FALSE(d.Visible(::TransformFrame::IDC_DELETE_COORDSYS));
    d.Click(::TransformFrame::IDC_UPDATE_COORDSYS);
    EXPECT_TRUE(d.Visible(::TransformFrame::IDC_DELETE_COORDSYS));
    EXPECT_EQ(d.Text(::TransformFrame::IDC_DELETE_COORDSYS), "Free");
    d.SetPos(::TransformFrame::IDC_COORDSYS_SPIN, 0);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(dlg.frame.m_CoordSysNum, 1);
    d.SetPos(::TransformFrame::IDC_COORDSYS_SPIN, 2);
    EXPECT_EQ(d.Text(::TransformFrame::IDC_COORDSYS_NUM), "2");
    EXPECT_TRUE(d.Enabled(::TransformFrame::IDC_DELETE_COORDSYS));
    EXPECT_EQ(d.Text(::TransformFrame::IDC_DELETE_COORDSYS), "Delete");
    // The literal is split after \xB0 because a hex escape takes in all hex digits that follow it
    // and would swallow the 2.
    Script().AnswerMessageBox(IDYES, "Are you sure to reset coordinate system N\xC2\xB0"
                                     "2 ?");
    d.Click(::TransformFrame::IDC_DELETE_COORDSYS);
    EXPECT_FALSE(d.Enabled(::TransformFrame::IDC_DELETE_COORDSYS));
    EXPECT_EQ(d.Text(::TransformFrame::IDC_DELETE_COORDSYS), "Delete");
    Matrix3x4 stored;
    EXPECT_TRUE(MeasCoordSysLoad(2, stored));
    // The caption is worked out again when the number changes, so the spin has to leave slot 2 and
    // return before it shows the slot as free.
    d.SetPos(::TransformFrame::IDC_COORDSYS_SPIN, 1);
    d.SetPos(::TransformFrame::IDC_COORDSYS_SPIN, 2);
    EXPECT_EQ(d.Text(::TransformFrame::IDC_DELETE_COORDSYS), "Free");
    for (int n = 3; n <= 9; ++n)
        d.SetPos(::TransformFrame::IDC_COORDSYS_SPIN, n);
    EXPECT_EQ(dlg.frame.m_CoordSysNum, 9);
    d.SetPos(::TransformFrame::IDC_COORDSYS_SPIN, 10);
    EXPECT_EQ(m_Backend->Beeps().size(), 2u);
    EXPECT_EQ(dlg.frame.m_CoordSysNum, 9);
    dlg.DestroyWindow();
}

// While the box is checked the caption names the target, with "undefined file" until one is
// chosen. Clearing the box restores the plain caption and hides the button that chooses the file.
TEST_F(TransformFrame, SaveMatrixCaptionNamesTheFileAfterItsLastSlash)
{
    FrameDialog dlg(m_Doc, ::TransformFrame::MatrixFile);
    dlg.Create();
    dlg.frame.InitControls();
    VtnDialogDriver d(dlg);
    EXPECT_FALSE(d.Visible(::TransformFrame::IDC_CHOOSE_MATRIX));
    d.Click(::TransformFrame::IDC_SAVE_MATRIX);
    EXPECT_EQ(d.Text(::TransformFrame::IDC_SAVE_MATRIX), "Save Matrix in undefined file.");
    EXPECT_TRUE(d.Visible(::TransformFrame::IDC_CHOOSE_MATRIX));
    Script().AnswerFileDialog(IDOK, {m_Dir + "/sub/part.mat"}, 1);
    d.Click(::TransformFrame::IDC_CHOOSE_MATRIX);
    EXPECT_EQ(d.Text(::TransformFrame::IDC_SAVE_MATRIX), "Save matrix in part.mat");
    d.Click(::TransformFrame::IDC_SAVE_MATRIX);
    EXPECT_EQ(d.Text(::TransformFrame::IDC_SAVE_MATRIX), "Save matrix");
    EXPECT_FALSE(d.Visible(::TransformFrame::IDC_CHOOSE_MATRIX));
    dlg.DestroyWindow();
}

}  // namespace
}  // namespace alignment_test
