/*
 * Point cloud files are written to the fixture's folder, listed in a DlgImportClouds and loaded
 * into m_Doc, either by direct calls or by a scripted run of the dialog. AddFile pairs a path with
 * a filter number, and loading then puts clouds in m_GroupCloud and single points in
 * m_GroupContour. Messages collect in m_App.m_Ui, where Shown() reads their texts. Answers and
 * dialog scripts must be queued before the call that will ask for them.
 */
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "app/files/DlgImportClouds.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiScript.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"

namespace {

class CloudImportTest : public FilesTest {
protected:
    // A text cloud of n points written by Python.
    std::string PythonXyz(const std::string& name, int n)
    {
        const std::string path = Path(name);
        // The single \n breaks the Python program itself into lines, while the doubled \\n reaches
        // Python as an escape inside its format string. The path sits within both shell and Python
        // quotes, so it must hold neither kind. Row i = 8 gives 4.0, 0.25 and 1.0.
        Run(Python() + " -c \"import sys\nwith open('" + path +
            "','w') as f:\n for i in range(" + std::to_string(n) +
            "): f.write('%f %f %f\\n' % (i*0.5, (i%7)*0.25, i*0.125))\"");
        return path;
    }
    // All paths go through one dialog under the same filter, so they form a single run. Reduction
    // is switched off to keep the point counts as written, and LoadClouds is called directly,
    // without the target count question that Accept can ask.
    void Load(const std::vector<std::string>& paths, int filter = 1)
    {
        DlgImportClouds dlg(m_Doc.get());
        for (const std::string& p : paths)
            dlg.AddFile(p, filter);
        dlg.m_Reduce = 0;
        dlg.LoadClouds();
    }
};

TEST_F(CloudImportTest, NinePointsAskForSinglePointsTenDoNot)
{
    // Nine is the largest count that raises the question and ten the smallest that does not. The
    // single queued answer therefore serves the first file alone.
    const std::string nine = PythonXyz("nine.xyz", 9);
    const std::string ten = PythonXyz("ten.xyz", 10);
    m_App.m_Ui.m_Answers = {VTN_IDYES};
    Load({nine, ten});
    ASSERT_EQ(m_App.m_Ui.m_Shown.size(), 1u);
    EXPECT_EQ(Shown()[0], "nine.xyz contains only 9 points !\nWould you like to create single point(s) ?");
    EXPECT_EQ(m_App.m_Ui.m_Shown[0].type, unsigned(VTN_MB_YESNO | VTN_MB_ICONQUESTION));
    const std::vector<std::string> points = Names(m_Doc->m_GroupContour);
    // Yes turns each row into a point of its own, named after the file without its extension and
    // numbered from 1.
    ASSERT_EQ(points.size(), 9u);
    EXPECT_EQ(points[0], "nine 1");
    EXPECT_EQ(points[8], "nine 9");
    ASSERT_EQ(Names(m_Doc->m_GroupCloud), std::vector<std::string>{"ten"});
    auto* cloud = dynamic_cast<DCloud*>(m_Doc->m_GroupCloud->m_Children[0]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->m_Entity->GetNumber(), 10u);
    // One undo removes the whole run.
    m_Doc->Undo(false);
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc->m_GroupContour->m_Children.m_Count, 0u);
}

TEST_F(CloudImportTest, AnsweringNoKeepsTheSmallCloud)
{
    // After No, the three points stay together as an ordinary cloud.
    m_App.m_Ui.m_Answers = {VTN_IDNO};
    Load({PythonXyz("few.xyz", 3)});
    EXPECT_EQ(Names(m_Doc->m_GroupCloud), std::vector<std::string>{"few"});
}

TEST_F(CloudImportTest, FilesWithoutPointsAndUnreadableFilesAreToldAndTheRunGoesOn)
{
    // This DXF is well formed but its ENTITIES section is empty, and missing.asc is never written.
    // The good file comes last, so it loads only if the run survives both failures.
    Write(Path("nothing.dxf"), "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    const std::string good = PythonXyz("good.xyz", 20);
    Load({Path("nothing.dxf"), Path("missing.asc"), good});
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Warning ! The file seems to be free !\n\nnothing");
    EXPECT_NE(shown[1].find("missing.asc"), std::string::npos);
    EXPECT_EQ(Names(m_Doc->m_GroupCloud), std::vector<std::string>{"good"});
}

TEST_F(CloudImportTest, PtsScansOfZeroOneAndManyPoints)
{
    // The file holds three scans, each a count line followed by that many rows: 0, 1 and 5000. The
    // empty scan creates nothing but still uses up a number, so the lone point is named "three 2"
    // and the cloud "three 3". The one-point scan becomes a point without any question.
    std::string text = "0\n1\n1.5 2.5 3.5\n5000\n";
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i * 0.01) + " " + std::to_string((i % 50) * 0.1) + " 1.0\n";
    Write(Path("three.pts"), text);
    Load({Path("three.pts")}, 2);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Names(m_Doc->m_GroupContour), std::vector<std::string>{"three 2 Registration Vertex"});
    ASSERT_EQ(Names(m_Doc->m_GroupCloud), std::vector<std::string>{"three 3"});
    EXPECT_EQ(dynamic_cast<DCloud*>(m_Doc->m_GroupCloud->m_Children[0])->m_Entity->GetNumber(), 5000u);
    auto* point = dynamic_cast<DPoint*>(m_Doc->m_GroupContour->m_Children[0]);
    ASSERT_NE(point, nullptr);
    // The size is compared with a fresh DPoint, so the check follows the default if that changes.
    EXPECT_FLOAT_EQ(point->m_PointSize, DPoint().m_PointSize * 1.5f);
    m_Doc->Undo(false);
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count + m_Doc->m_GroupContour->m_Children.m_Count, 0u);
}

TEST_F(CloudImportTest, TwoQuarnFilesAskOnce)
{
    const std::string qrn = Data() + "cloud/quarn-v2-cloud-patches.qrn";
    // The list refuses a path it already holds, so the second file has to be a copy under another
    // name. One answer is queued for both.
    std::filesystem::copy_file(qrn, Path("b.qrn"));
    m_App.m_Ui.m_Answers = {VTN_IDNO};
    Load({qrn, Path("b.qrn")}, 11);
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Quarn format may contain patch(es). Do you want to transform\npatches into individual clouds ?");
    // Children of the cloud group and of the root are counted together, so the sum holds wherever
    // a file's result is placed. Less the six standard groups, one object per file remains.
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count + m_Doc->m_Root->m_Children.m_Count -
                  6,  // the standard groups
              2u);
}

TEST_F(CloudImportTest, TargetCountStoredOnlyInItsRange)
{
    const std::string cloud = PythonXyz("c.xyz", 20);
    // The range includes both ends, so the cases take each bound, the value just outside it, and
    // 1000, which is far below. None of them raises a message, not even 1000.
    struct Case {
        unsigned long value;
        bool stored;
    } cases[] = {{1000000, true}, {100000000, true}, {999999, false}, {100000001, false}, {1000, false}};
    for (const Case& c : cases) {
        // A known value is stored before each case. If Accept skips the store, 4242 is read back;
        // the fallback of 0 would show that the entry had gone.
        CIniFile(VtnString("DlgImportCloud")).Save(VtnString("m_NbPtToKeep"), 4242, 5);
        DlgImportClouds dlg(m_Doc.get());
        dlg.AddFile(cloud, 1);
        dlg.m_NbPtToKeep = c.value;
        ASSERT_TRUE(dlg.Accept());
        const unsigned long kept =
            CIniFile(VtnString("DlgImportCloud")).Load(VtnString("m_NbPtToKeep"), 0ul, 5);
        EXPECT_EQ(kept, c.stored ? c.value : 4242ul) << c.value;
    }
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CloudImportTest, SmallTargetAsksAndCancelKeepsTheDialog)
{
    const std::string cloud = PythonXyz("c.xyz", 20);
    DlgImportClouds dlg(m_Doc.get());
    dlg.AddFile(cloud, 1);
    dlg.m_NbPtToKeep = 999;
    // The same dialog is accepted twice. Cancel makes Accept return false with nothing loaded and
    // the list intact, so the second call, answered with OK, can load the file.
    m_App.m_Ui.m_Answers = {VTN_IDCANCEL, VTN_IDOK};
    EXPECT_FALSE(dlg.Accept());
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 0u);
    EXPECT_TRUE(dlg.Accept());
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 1u);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0], "The target point cloud size is very small. You want to keep only 999 points. Click OK to "
                          "continue or CANCEL to enter another value.");
}

TEST_F(CloudImportTest, ListKeepsOneLinePerExactPathAndDropsStopAtCsv)
{
    DlgImportClouds dlg(m_Doc.get());
    EXPECT_TRUE(dlg.AddFile("/d/a.asc", 1));
    // The path alone decides what is a duplicate: another filter does not make a new line, and the
    // first filter, 1, stays. Paths are compared by case, so A.asc counts as another file.
    EXPECT_FALSE(dlg.AddFile("/d/a.asc", 3));
    EXPECT_TRUE(dlg.AddFile("/d/A.asc", 1));
    // Dropped files are taken in order with filter 0. The CSV is refused with a message, its
    // upper-case extension notwithstanding, and e.xyz after it is not added either.
    dlg.OnDropFiles({"/d/b.pts", "/d/c.CSV", "/d/e.xyz"});
    EXPECT_EQ(dlg.Files(), (std::vector<std::string>{"/d/a.asc", "/d/A.asc", "/d/b.pts"}));
    EXPECT_EQ(dlg.Filters(), (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("Sorry, impossible to drop", 0), 0u);
}

TEST_F(CloudImportTest, FilesDroppedOnTheWindowAreListedWithFilterZero)
{
    // The steps are queued here and run inside DoModal below. Listing does not need the files to
    // exist, and neither is written.
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.DropFiles({Path("a.xyz"), Path("b.pts")});
        EXPECT_EQ(d.RowCount(DlgImportClouds::IDC_LIST), 2);
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Click(IDCANCEL);
    });
    DlgImportClouds dlg(m_Doc.get());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.Filters(), (std::vector<int>{0, 0}));
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 0u);
}

TEST_F(CloudImportTest, DialogAddsUnderTheChosenFilterAndOkLoads)
{
    // A measuring machine's table: point number, then X, Y, Z.
    std::string rows;
    // Row i = 5 reads 6,2.500000,1,2.5. The leading number must not be taken for X.
    for (int i = 0; i < 30; ++i)
        rows += std::to_string(i + 1) + "," + std::to_string(i * 0.5) + "," + std::to_string(i % 4) + ",2.5\n";
    const std::string cloud = Path("grid.csv");
    Write(cloud, rows);
    // This answer waits until the click on IDC_ADD opens the file dialog. Its 13 becomes the
    // filter stored with the path.
    Script().AnswerFileDialog(IDOK, {cloud}, 13);
    Script().RunDialog([&](VtnDialogDriver& d) {
        // OK stays disabled while the list is empty and is enabled by the first row.
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_TRUE(d.Visible(DlgImportClouds::IDC_NB_PT));
        d.Click(DlgImportClouds::IDC_ADD);
        EXPECT_EQ(d.RowCount(DlgImportClouds::IDC_LIST), 1);
        EXPECT_TRUE(d.Enabled(IDOK));
        // The target count only matters when reducing, so clearing the check hides its edit.
        d.SetCheck(DlgImportClouds::IDC_REDUCE, 0);
        EXPECT_FALSE(d.Visible(DlgImportClouds::IDC_NB_PT));
        d.Click(IDOK);
    });
    DlgImportClouds dlg(m_Doc.get());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.Filters(), std::vector<int>{13});
    // Under filter 13 the text reader takes the first column as a number.
    EXPECT_TRUE(Shown().empty()) << Shown()[0];
    ASSERT_EQ(Names(m_Doc->m_GroupCloud), std::vector<std::string>{"grid"});
    EXPECT_EQ(dynamic_cast<DCloud*>(m_Doc->m_GroupCloud->m_Children[0])->m_Entity->GetNumber(), 30u);
    // Zero left over proves that both the file dialog answer and the dialog steps were used.
    EXPECT_EQ(Script().Unconsumed(), 0u);
}

}  // namespace

namespace {

TEST_F(CloudImportTest, CameraFilesThatCannotBeReadShowTheReadersError)
{
    Write(Path("scan.cdk"), "not a raw file");
    Write(Path("scan.cdm"), "not a camera file");
    Load({Path("scan.cdk"), Path("scan.cdm")}, 0);
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    // Each file gets its own message, so the first failure does not end the run. Only the start of
    // the text is compared.
    for (const std::string& text : shown)
        EXPECT_EQ(text.rfind("E_ImpossibleToOpenFile", 0), 0u) << text;
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 0u);
}

}  // namespace
