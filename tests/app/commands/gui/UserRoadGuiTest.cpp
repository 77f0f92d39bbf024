// The user's road through the real program under Xvfb, from a first start
// with empty settings to the exit: the interface question, the splash, a
// cloud and a mesh with holes imported, the cloud cleaned and meshed, the
// holes filled, the mesh reduced, the project saved, a second modified
// project closed without saving, the first closed and opened again, the mesh
// exported as STL, and the exit. Every command is chosen from the menu bar
// (it must be there and enabled), every question is answered through the
// window layer's script, and the document is checked after each step.
// tools/gui-road.sh runs this road under AddressSanitizer.
#include <gtest/gtest.h>

#include <wx/tooltip.h>
#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/cloud/DlgCleanCloud.h"
#include "app/commands/cloud/DlgNoiseReduction.h"
#include "app/commands/mesh/Dlg2DMeshCreation.h"
#include "app/commands/mesh/DlgDirect3DMesh.h"
#include "app/commands/mesh/DlgFillHoles.h"
#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "app/commands/mesh/DlgSpike.h"
#include "app/commands/mesh/DlgMergePoly.h"
#include "app/commands/mesh/DlgCleanAlphaShape.h"
#include "app/commands/cloud/DlgGridProjection.h"
#include "app/commands/mesh/DlgContourJoin2.h"
#include "app/commands/mesh/DlgCleanSeparate.h"
#include "app/commands/mesh/DlgCleanSeparateMeshChoice.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "tests/app/WxGuiTest.h"
#include "app/shell/DlgProperties.h"
#include "app/commands/mesh/DlgTabReduceAngle.h"
#include "app/files/DlgImportClouds.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndExplorer.h"
#include "app/shell/WndMain.h"
#include "app/shell/WxPickLoop.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnWndTree.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// Close of a modified project asks "Save changes to <name>?" with Yes, No
// and Cancel.
constexpr bool kSaveQuestionAsked = true;
// File > Close and File > Exit are chosen from the menu (the tab's close
// button and the window's close button are the other roads).
constexpr bool kCloseFromMenuIsSafe = true;

enum : int {
    ID_NEW = 57600,
    ID_OPEN = 57601,
    ID_CLOSE = 57602,
    ID_SAVE = 57603,
    ID_EXIT = 57665,
    ID_IMPORT_CLOUDS = 32775,
    ID_IMPORT_MESHES = 32791,
    ID_EXPORT_MESHES = 32797,
    ID_CLEAN_CLOUD = 32794,
    ID_FILTER_CLOUDS = 32808,
    ID_3D_MESH = 32800,
    ID_UNDO = 32880,
    ID_2D_MESH = 32826,
    ID_FILL_HOLES = 32827,
    ID_REDUCE = 32812,
    ID_ZOOM_ALL = 32898,
    ID_VIEW_TOP = 32981,
    ID_ELIMINATE_SPIKES = 32828,
    ID_MERGE_BORDERS = 32823,
    ID_CLEAN_SEPARATE = 32821,
    ID_GRID_PROJECTION = 32809,
    ID_JOIN_CONTOURS = 33000,
    ID_VERIFY_INTEGRITY = 32810
};

// The scan: a 40 x 40 grid of a gentle bump (x, y from 0 to 39) and, beside
// it, a clump of 5 stray points to clean away.
constexpr int kGrid = 40;
constexpr unsigned long kScanPoints = kGrid * kGrid;
constexpr unsigned long kStrayPoints = 5;

std::string WriteScan(const std::string& dir)
{
    const std::string path = dir + "/scan.xyz";
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
            std::fprintf(f, "%d %d %.4f\n", i, j, 2.0 * std::sin(i / 8.0) * std::cos(j / 8.0));
    for (unsigned long k = 0; k < kStrayPoints; ++k)
        std::fprintf(f, "%.1f %.1f 0\n", 45.0 + 0.5 * double(k), 46.0 + 0.3 * double(k));
    std::fclose(f);
    return path;
}

// A closed torus (40 x 25 quads, 2,000 triangles) with two holes: one quad
// (a border of 4 edges) and a block of 2 x 2 quads (8 edges), as binary STL.
constexpr unsigned long kTorusTriangles = 2000 - 2 - 8;

std::string WriteHoledTorus(const std::string& dir)
{
    const int nu = 40, nv = 25;
    auto point = [&](int i, int j) {
        const double a = 2 * M_PI * (i % nu) / nu, b = 2 * M_PI * (j % nv) / nv;
        return std::array<float, 3>{float(10 * (2 + std::cos(b)) * std::cos(a)),
                                    float(10 * (2 + std::cos(b)) * std::sin(a)), float(10 * std::sin(b))};
    };
    auto hole = [](int i, int j) { return (i == 5 && j == 5) || (i >= 20 && i <= 21 && j >= 10 && j <= 11); };
    std::vector<std::array<std::array<float, 3>, 3>> triangles;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            if (hole(i, j))
                continue;
            const auto a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            triangles.push_back({a, b, c});
            triangles.push_back({a, c, d});
        }
    const std::string path = dir + "/holed-torus.stl";
    std::ofstream out(path, std::ios::binary);
    char header[80] = "holed torus";
    out.write(header, sizeof header);
    const uint32_t count = uint32_t(triangles.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& t : triangles) {
        const float normal[3] = {0, 0, 0};
        out.write(reinterpret_cast<const char*>(normal), sizeof normal);
        for (const auto& p : t)
            out.write(reinterpret_cast<const char*>(p.data()), 12);
        const uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    }
    return path;
}

long FreeEdges(const GPolyhedron& poly)
{
    long n = 0;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        for (GTriangle1* nb : poly.m_Triangles.GetAt(i)->m_Neighbour)
            n += nb ? 0 : 1;
    return n;
}

template <class T>
std::vector<T*> Children(const DGroup* group)
{
    std::vector<T*> found;
    for (unsigned long i = 0; group && i < group->m_Children.m_Count; ++i)
        if (auto* c = dynamic_cast<T*>(group->m_Children.GetAt(i)))
            found.push_back(c);
    return found;
}

DPolyhedron* MeshNamed(const DCompTree& tree, const std::string& part)
{
    for (DPolyhedron* m : Children<DPolyhedron>(tree.m_GroupMesh))
        if (m->GetName().ToUtf8().find(part) != std::string::npos)
            return m;
    return nullptr;
}

// What the user does while a command runs its own loop (picking in the
// view, a modeless dialog): each step acts once its loop is ready. The
// steps run from a timer, as the user's hand would.
struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
};

class UserRoad {
public:
    explicit UserRoad(AppTestRun& run) : m_Run(run) {}

    WndMain* Main() { return m_Run.App().MainFrame(); }
    WndChildPanel* Page() { return Main() ? Main()->ActiveProject() : nullptr; }
    DCompTree& Tree() { return *Page()->Child().GetTree(); }

    // Chooses a command from the menu bar: the item must be there and
    // enabled once the menu has asked about it.
    bool Choose(int command)
    {
        wxMenuBar* bar = Main() ? Main()->GetMenuBar() : nullptr;
        if (!bar) {
            ADD_FAILURE() << "no menu bar for command " << command;
            return false;
        }
        const int wxId = VtnWxCommandBridge::WxId(command);
        wxMenu* menu = nullptr;
        wxMenuItem* item = bar->FindItem(wxId, &menu);
        if (!item || !menu) {
            ADD_FAILURE() << "command " << command << " is in no menu";
            return false;
        }
        menu->UpdateUI(Main());
        if (!item->IsEnabled()) {
            ADD_FAILURE() << "\"" << item->GetItemLabelText() << "\" is greyed";
            return false;
        }
        wxCommandEvent e(wxEVT_MENU, wxId);
        e.SetEventObject(menu);
        Main()->GetEventHandler()->ProcessEvent(e);
        return true;
    }

    // Runs the command with the user's steps while it runs, then pumps until
    // every step is done and the command's loops have ended.
    void ChooseWithSteps(int command, std::vector<Step> steps)
    {
        size_t next = 0;
        int ticks = 0;
        auto* loop = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        DCompTree* tree = &Tree();
        StepTimer timer([&] {
            if (next >= steps.size())
                return false;
            if (++ticks > 1500) {
                // Stalled: the command is ended so that the test reports it.
                ADD_FAILURE() << "step \"" << steps[next].name << "\" never became ready";
                if (loop) {
                    loop->PostKey(*tree, 27);
                    loop->PostKey(*tree, 27);
                }
                next = steps.size();
                return false;
            }
            if (steps[next].ready()) {
                try {
                    steps[next].act();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "step \"" << steps[next].name << "\": " << e.what();
                }
                ++next;
            }
            return true;
        });
        timer.Start(10);
        Choose(command);
        for (int i = 0; i < 300 && next < steps.size(); ++i)
            m_Run.Pump(50);
        timer.Stop();
        EXPECT_EQ(next, steps.size()) << "command " << command;
        m_Run.Pump(100);
    }

    GLSceneView* View() { return Page()->FirstView(); }

    // A click on the component's row in the object explorer: it alone is
    // selected.
    void ClickInExplorer(DComp* comp)
    {
        WndExplorer* explorer = Page()->Explorer();
        const wxTreeItemId item(explorer->WndTree()->FindItem(comp));
        if (!item.IsOk()) {
            ADD_FAILURE() << comp->GetName().ToUtf8() << " has no row in the explorer";
            return;
        }
        explorer->LeftDown(item, wxTREE_HITTEST_ONITEMLABEL);
        explorer->LeftUp(item, false, false);
        m_Run.Pump(50);
        EXPECT_EQ(Tree().m_Sel.m_Count, 1u) << comp->GetName().ToUtf8();
        EXPECT_TRUE(Tree().m_Sel.IsPresent(comp)) << comp->GetName().ToUtf8();
    }

    void Send(wxEvent& event)
    {
        GLSceneView* view = View();
        event.SetEventObject(view);
        event.SetId(view->GetId());
        view->GetEventHandler()->ProcessEvent(event);
    }
    // A left click in the view on a world point.
    void ClickAt(double x, double y, double z)
    {
        GLSceneView* view = View();
        const GPointDouble w = view->FlipWindowPoint(view->WorldToWindow(GPointDouble(x, y, z), 1, 1, 0));
        const double f = view->GetContentScaleFactor();
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = int(std::lround(w.x / f));
        press.m_y = int(std::lround(w.y / f));
        Send(press);
    }
    void Key(int code)
    {
        wxKeyEvent k(wxEVT_KEY_DOWN);
        k.m_keyCode = code;
        Send(k);
    }

    // The project's page goes: from File > Close, else by its tab's close
    // button (which defers the close past the event).
    void CloseProject()
    {
        if (kCloseFromMenuIsSafe) {
            Choose(ID_CLOSE);
        } else {
            wxAuiNotebook* book = Main()->Notebook();
            wxAuiNotebookEvent e(wxEVT_AUINOTEBOOK_PAGE_CLOSE, book->GetId());
            e.SetSelection(book->GetSelection());
            e.SetEventObject(book);
            book->GetEventHandler()->ProcessEvent(e);
        }
        m_Run.Pump(300);
    }

    template <class T>
    T* Running()
    {
        DCompTree& t = Tree();
        for (unsigned long i = 0; i < t.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<T*>(t.m_RunningCmds.GetAt(i)))
                return d;
        return nullptr;
    }

    void ExpectNoUnansweredQuestion(const std::string& after)
    {
        const std::vector<std::string>& failures = m_Run.Script().Failures();
        for (size_t i = m_FailuresSeen; i < failures.size(); ++i)
            ADD_FAILURE() << "after " << after << ": " << failures[i];
        m_FailuresSeen = m_Run.Script().Failures().size();
        EXPECT_EQ(m_Run.Script().Unconsumed(), 0u) << "after " << after << ": an answer was never asked for";
    }

private:
    AppTestRun& m_Run;
    size_t m_FailuresSeen = 0;
};

}  // namespace

TEST(UserRoadGui, FirstStartToExitThroughTheMenus)
{
    AppTestRun run;
    UserRoad road(run);
    VtnUiScript& script = run.Script();
    const std::string scan = WriteScan(run.Dir());
    const std::string torus = WriteHoledTorus(run.Dir());
    const std::string project = run.Dir() + "/road.vtn";
    const std::string exported = run.Dir() + "/road.stl";
    ASSERT_FALSE(std::filesystem::exists(CIniFile::ProfilePath())) << "the settings folder must start empty";

    // --- First start: the interface question, then the splash, clicked away.
    script.RunDialog([](VtnDialogDriver& d) { d.Click(DlgInterfaceChoice::IDC_CLASSICAL); }, DlgInterfaceChoice::IDD);
    ASSERT_TRUE(run.Start({}));
    run.Pump(500);
    ASSERT_NE(road.Main(), nullptr);
    EXPECT_EQ(run.App().m_nAppLook, 213u);
    EXPECT_FALSE(road.Main()->HasRibbon());
    ASSERT_NE(road.Main()->GetMenuBar(), nullptr);
    if (SplashWnd* splash = SplashWnd::Current()) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(splash);
        splash->GetEventHandler()->ProcessEvent(click);
        run.Pump(100);
    }
    EXPECT_EQ(SplashWnd::Current(), nullptr) << "a click closes the splash";
    ASSERT_EQ(road.Main()->ProjectCount(), 1);
    ASSERT_NE(road.Page(), nullptr);
    EXPECT_EQ(road.Tree().m_GroupCloud->m_Children.m_Count, 0u);
    EXPECT_FALSE(road.Page()->Document().IsModified());
    road.ExpectNoUnansweredQuestion("the start");

    // --- File > Import Cloud(s): Add the scan file, OK.
    auto importScan = [&] {
        script.RunDialog(
            [&](VtnDialogDriver& d) {
                script.AnswerFileDialog(IDOK, {scan}, 1);
                d.Click(DlgImportClouds::IDC_ADD);
                EXPECT_EQ(d.RowCount(DlgImportClouds::IDC_LIST), 1);
                d.Click(IDOK);
            },
            DlgImportClouds::IDD);
        road.Choose(ID_IMPORT_CLOUDS);
        run.Pump(300);
    };
    importScan();
    road.ExpectNoUnansweredQuestion("the cloud import");
    std::vector<DCloud*> clouds = Children<DCloud>(road.Tree().m_GroupCloud);
    ASSERT_EQ(clouds.size(), 1u);
    ASSERT_NE(clouds[0]->m_Entity, nullptr);
    EXPECT_EQ(clouds[0]->m_Entity->GetNumber(), kScanPoints + kStrayPoints);
    EXPECT_TRUE(road.Page()->Document().IsModified());

    // --- File > Import Mesh(es): the holed torus.
    script.AnswerFileDialog(IDOK, {torus}, 1);
    road.Choose(ID_IMPORT_MESHES);
    run.Pump(300);
    road.ExpectNoUnansweredQuestion("the mesh import");
    std::vector<DPolyhedron*> meshes = Children<DPolyhedron>(road.Tree().m_GroupMesh);
    ASSERT_EQ(meshes.size(), 1u);
    DPolyhedron* holed = meshes[0];
    ASSERT_NE(holed->m_Entity, nullptr);
    EXPECT_EQ(holed->m_Entity->m_Triangles.GetCount(), kTorusTriangles);
    EXPECT_EQ(FreeEdges(*holed->m_Entity), 12) << "two holes of 4 and 8 edges";

    // --- Cloud > Clean / Separate: seen from the top, a square clicked
    // around the stray points, Enter shows the split, Enter applies.
    road.Choose(ID_VIEW_TOP);
    road.Choose(ID_ZOOM_ALL);
    run.Pump(200);
    road.ClickInExplorer(clouds[0]);
    auto* loop = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
    ASSERT_NE(loop, nullptr);
    auto picking = [loop] { return loop->IsPicking(); };
    auto previewing = [loop] { return loop->InCommandLoop(); };
    road.ChooseWithSteps(ID_CLEAN_CLOUD, {
                                             {"first corner", picking, [&] { road.ClickAt(44, 45, 0); }},
                                             {"second corner", picking, [&] { road.ClickAt(49, 45, 0); }},
                                             {"third corner", picking, [&] { road.ClickAt(49, 48, 0); }},
                                             {"fourth corner", picking, [&] { road.ClickAt(44, 48, 0); }},
                                             {"polygon done", picking, [&] { road.Key(WXK_RETURN); }},
                                             {"split applied", previewing, [&] { road.Key(WXK_RETURN); }},
                                         });
    road.ExpectNoUnansweredQuestion("the cleaning");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    clouds = Children<DCloud>(road.Tree().m_GroupCloud);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(clouds[0]->m_Entity->GetNumber(), kScanPoints) << "only the stray points went";
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u) << "no preview rows left in the tree";

    // --- Mesh > 3D Mesh Creation: the proposed strategy, OK; Edit > Undo
    // takes the mesh back and shows the cloud again.
    road.ClickInExplorer(clouds[0]);
    script.RunDialog([](VtnDialogDriver& d) { d.Click(IDOK); }, DlgDirect3DMesh::IDD);
    road.Choose(ID_3D_MESH);
    run.Pump(300);
    road.ExpectNoUnansweredQuestion("the 3D meshing");
    ASSERT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
    EXPECT_FALSE(clouds[0]->IsVisible(nullptr));
    road.Choose(ID_UNDO);
    run.Pump(200);
    ASSERT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 1u);
    EXPECT_TRUE(clouds[0]->IsVisible(nullptr));

    // --- Cloud > Filter / Explode Cloud(s): the modeless dialog opens on
    // the cleaned cloud with its noise preview; Cancel leaves it as it was.
    // (A second press on the same row within the rename delay would rename
    // it: the user clicks again later.)
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(clouds[0]);
    road.Choose(ID_FILTER_CLOUDS);
    run.Pump(200);
    ASSERT_EQ(road.Tree().m_RunningCmds.m_Count, 1u);
    auto* filter = dynamic_cast<DlgNoiseReduction*>(road.Tree().m_RunningCmds[0]);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->IsWindowVisible());
    VtnDialogDriver(*filter).Click(IDCANCEL);
    run.Pump(100);
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(Children<DCloud>(road.Tree().m_GroupCloud).size(), 1u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Mesh > 2D Mesh Creation along Z: a mesh of the cleaned cloud.
    road.ClickInExplorer(clouds[0]);
    script.RunDialog(
        [](VtnDialogDriver& d) {
            d.Click(Dlg2DMeshCreation::IDC_DIR_Z);
            d.Click(IDOK);
        },
        Dlg2DMeshCreation::IDD);
    road.Choose(ID_2D_MESH);
    run.Pump(300);
    road.ExpectNoUnansweredQuestion("the 2D meshing");
    meshes = Children<DPolyhedron>(road.Tree().m_GroupMesh);
    ASSERT_EQ(meshes.size(), 2u);
    DPolyhedron* scanMesh = meshes[0] == holed ? meshes[1] : meshes[0];
    ASSERT_NE(scanMesh->m_Entity, nullptr);
    // The points the deviation needs, over the whole grid.
    const GPolyhedron& surface = *scanMesh->m_Entity;
    EXPECT_GT(surface.m_Vertices.GetCount(), 50u);
    EXPECT_LE(surface.m_Vertices.GetCount(), kScanPoints);
    EXPECT_GT(surface.m_Triangles.GetCount(), surface.m_Vertices.GetCount());
    double lowX = 1e9, highX = -1e9, lowY = 1e9, highY = -1e9;
    for (unsigned long i = 0; i < surface.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = surface.m_Vertices.GetAt(i);
        lowX = std::min(lowX, double(v->x)), highX = std::max(highX, double(v->x));
        lowY = std::min(lowY, double(v->y)), highY = std::max(highY, double(v->y));
    }
    EXPECT_NEAR(lowX, 0, 1e-3);
    EXPECT_NEAR(highX, kGrid - 1, 1e-3);
    EXPECT_NEAR(lowY, 0, 1e-3);
    EXPECT_NEAR(highY, kGrid - 1, 1e-3);
    EXPECT_FALSE(clouds[0]->IsVisible(nullptr)) << "the mesh takes the cloud's place in view";

    // The contour restrictions opened on the new mesh with the meshing
    // direction: a restriction is previewed at the left end of the slider,
    // taken back in the middle band, and OK there leaves the mesh as it is.
    {
        auto* restrict = road.Running<DlgCleanAlphaShape>();
        ASSERT_NE(restrict, nullptr) << "the 2D mesh creation opens the contour restrictions";
        EXPECT_TRUE(restrict->IsWindowVisible());
        VtnDialogDriver d(*restrict);
        EXPECT_FALSE(d.Enabled(DlgCleanAlphaShape::IDC_DIR_Z)) << "the meshing direction is fixed";
        d.SetPos(DlgCleanAlphaShape::IDC_SLIDER, 0);
        run.Pump(100);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 1u) << "the restricted mesh previewed";
        EXPECT_FALSE(scanMesh->IsVisible(nullptr));
        d.SetPos(DlgCleanAlphaShape::IDC_SLIDER, 500);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        EXPECT_TRUE(scanMesh->IsVisible(nullptr));
        d.Click(IDOK);
        run.Pump(100);
        EXPECT_EQ(road.Running<DlgCleanAlphaShape>(), nullptr);
        EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
        road.ExpectNoUnansweredQuestion("the contour restrictions");
    }
    const std::string scanMeshName = scanMesh->GetName().ToUtf8();

    // --- Mesh > Clean / Separate Mesh...: the dialog (made without parent)
    // floats over the main frame, its mode buttons carry tooltips; one facet
    // clicked triangle by triangle is selected in "Flat + Wire", OK and
    // "Delete Selected Facets" take it out of the mesh, which keeps its name.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(scanMesh);
    {
        const unsigned long before = scanMesh->m_Entity->m_Triangles.GetCount();
        road.Choose(ID_CLEAN_SEPARATE);
        run.Pump(200);
        auto* clean = road.Running<DlgCleanSeparate>();
        ASSERT_NE(clean, nullptr);
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(clean->Peer());
        ASSERT_NE(peer, nullptr);
        EXPECT_TRUE(peer->Window()->IsShownOnScreen());
        EXPECT_EQ(wxGetTopLevelParent(peer->Window()->GetParent()), road.Main()) << "owned by the main frame: above it";
        EXPECT_EQ(clean->GetItemToolTip(DlgCleanSeparate::IDC_NEW), "New selection");
        ASSERT_NE(peer->Control(DlgCleanSeparate::IDC_ADD)->GetToolTip(), nullptr);
        EXPECT_EQ(peer->Control(DlgCleanSeparate::IDC_ADD)->GetToolTip()->GetTip(), "Add to current selection");
        EXPECT_EQ(scanMesh->m_Representation, REPR_FLAT_WIRE);
        VtnDialogDriver d(*clean);
        d.SelectRow(DlgCleanSeparate::IDC_METHOD, DlgCleanSeparate::ByTriangle);
        {
            GLSceneView* view = road.View();
            const GPointDouble w = view->FlipWindowPoint(view->WorldToWindow(GPointDouble(10.3, 10.6, 0.5), 1, 1, 0));
            const double f = view->GetContentScaleFactor();
            for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
                wxMouseEvent e(type);
                e.m_x = int(std::lround(w.x / f));
                e.m_y = int(std::lround(w.y / f));
                e.m_leftDown = type == wxEVT_LEFT_DOWN;
                road.Send(e);
            }
        }
        run.Pump(200);
        EXPECT_EQ(clean->SelectedCount(), 1u) << "the facet under the click";
        KeepScreenshot(WindowShot(road.Main()), "road-clean-separate.png");
        script.RunDialog([](VtnDialogDriver& q) { q.Click(DlgCleanSeparateMeshChoice::IDC_DELETE); },
                         DlgCleanSeparateMeshChoice::IDD);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the clean / separate");
        EXPECT_EQ(road.Running<DlgCleanSeparate>(), nullptr);
        DPolyhedron* cleaned = MeshNamed(road.Tree(), scanMeshName);
        ASSERT_NE(cleaned, nullptr);
        EXPECT_NE(cleaned, scanMesh);
        EXPECT_EQ(cleaned->m_Entity->m_Triangles.GetCount(), before - 1);
        EXPECT_NE(cleaned->m_Representation, REPR_FLAT_WIRE) << "the aspect given back";
        scanMesh = cleaned;
    }

    // --- Mesh > Fill holes / smooth borders: "All free borders", OK.
    road.ClickInExplorer(holed);
    road.ChooseWithSteps(ID_FILL_HOLES,
                         {
                             {"all free borders", [&] { return road.Running<DlgFillHoles>() != nullptr; },
                              [&] { VtnDialogDriver(*road.Running<DlgFillHoles>()).Click(DlgFillHoles::IDC_ALL); }},
                             {"OK",
                              [&] {
                                  DlgFillHoles* d = road.Running<DlgFillHoles>();
                                  return d && !d->IsPicking();
                              },
                              [&] { VtnDialogDriver(*road.Running<DlgFillHoles>()).Click(IDOK); }},
                         });
    road.ExpectNoUnansweredQuestion("the hole filling");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    meshes = Children<DPolyhedron>(road.Tree().m_GroupMesh);
    ASSERT_EQ(meshes.size(), 2u);
    DPolyhedron* filled = meshes[0]->GetName().ToUtf8() == scanMeshName ? meshes[1] : meshes[0];
    ASSERT_NE(filled->m_Entity, nullptr);
    EXPECT_EQ(FreeEdges(*filled->m_Entity), 0) << "both holes closed";
    // A hole of n edges takes at least n - 2 triangles.
    EXPECT_GE(filled->m_Entity->m_Triangles.GetCount(), kTorusTriangles + 2 + 6);

    // --- Mesh > Eliminate spikes...: non-manifold vertices only on the
    // filled torus, whose report tells what became of it.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(filled);
    std::string spikeReport;
    script.RunDialog(
        [](VtnDialogDriver& d) {
            d.Click(DlgSpike::IDC_NON_MANIFOLD);
            d.Click(IDOK);
        },
        DlgSpike::IDD);
    script.RunDialog(
        [&](VtnDialogDriver& d) {
            spikeReport = d.Text(DlgProperties::IDC_TEXT);
            d.Click(IDCANCEL);
        },
        DlgProperties::IDD);
    road.Choose(ID_ELIMINATE_SPIKES);
    run.Pump(300);
    road.ExpectNoUnansweredQuestion("the spike elimination");
    EXPECT_EQ(spikeReport.rfind("Element n\xC2\xB0" "1 -> ", 0), 0u) << spikeReport;

    // --- Mesh > Merge common borders / Convert...: the torus alone; OK
    // computes, reports and puts the result in its place under its name.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    {
        std::vector<DPolyhedron*> now = Children<DPolyhedron>(road.Tree().m_GroupMesh);
        ASSERT_EQ(now.size(), 2u);
        road.ClickInExplorer(now[0]->GetName().ToUtf8() == scanMeshName ? now[1] : now[0]);
    }
    const std::string torusName = road.Tree().m_SelPoly.GetAt(0)->GetName().ToUtf8();
    std::string mergeReport;
    script.RunDialog(
        [&](VtnDialogDriver& d) {
            mergeReport = d.Text(DlgProperties::IDC_TEXT);
            d.Click(IDCANCEL);
        },
        DlgProperties::IDD);
    road.ChooseWithSteps(ID_MERGE_BORDERS,
                         {{"OK", [&] { return road.Running<DlgMergePoly>() != nullptr; },
                           [&] { VtnDialogDriver(*road.Running<DlgMergePoly>()).Click(IDOK); }}});
    road.ExpectNoUnansweredQuestion("the merge of borders");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(mergeReport.rfind("Element n\xC2\xB0" "1 -> ", 0), 0u) << mergeReport;
    EXPECT_NE(MeshNamed(road.Tree(), torusName), nullptr) << "the result keeps the name " << torusName;
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);

    // --- Cloud > Grid Projection...: a grid along X and Y of step 2 onto the
    // torus, the 3D grid of its low side; the report gives the grid; Edit >
    // Undo takes the cloud back in one step.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(MeshNamed(road.Tree(), torusName));
    {
        std::string gridReport;
        script.RunDialog(
            [&](VtnDialogDriver& d) {
                gridReport = d.Text(DlgProperties::IDC_TEXT);
                d.Click(IDCANCEL);
            },
            DlgProperties::IDD);
        road.ChooseWithSteps(ID_GRID_PROJECTION,
                             {{"U X, V Y, step 2, OK", [&] { return road.Running<DlgGridProjection>() != nullptr; },
                               [&] {
                                   VtnDialogDriver d(*road.Running<DlgGridProjection>());
                                   d.Click(DlgGridProjection::IDC_U_X).Click(DlgGridProjection::IDC_V_Y);
                                   d.SetText(DlgGridProjection::IDC_U_STEP, "2").SetText(DlgGridProjection::IDC_V_STEP, "2");
                                   d.Click(IDOK);
                               }}});
        road.ExpectNoUnansweredQuestion("the grid projection");
        EXPECT_EQ(road.Running<DlgGridProjection>(), nullptr);
        EXPECT_NE(gridReport.find("Origin U0V0 of the grid"), std::string::npos) << gridReport;
        std::vector<DCloud*> now = Children<DCloud>(road.Tree().m_GroupCloud);
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(now[1]->GetName().ToUtf8(), "3D Grid WMin");
        EXPECT_GT(now[1]->m_Entity->GetNumber(), 100u);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(Children<DCloud>(road.Tree().m_GroupCloud).size(), 1u);
    }

    // --- Mesh > Join 2 contours by surface...: the scan mesh's outer border
    // clicked as the first contour (shown in the temporary group), then
    // Escape at the second ends the command with nothing changed.
    {
        const unsigned long meshCount = Children<DPolyhedron>(road.Tree().m_GroupMesh).size();
        const unsigned long undoCount = road.Tree().m_UndoStack.m_Count;
        road.ChooseWithSteps(ID_JOIN_CONTOURS,
                             {{"first contour", picking, [&] { road.ClickAt(38.5, 1.5, 0.0); }},
                              {"shown, Escape at the second",
                               [&] {
                                   auto* join = road.Running<DlgContourJoin2>();
                                   return picking() && join && join->Contour(0) != nullptr;
                               },
                               [&] {
                                   EXPECT_TRUE(road.Running<DlgContourJoin2>()->Contour(0)->IsClosed());
                                   EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 1u);
                                   road.Key(WXK_ESCAPE);
                               }}});
        road.ExpectNoUnansweredQuestion("the contour join");
        EXPECT_EQ(road.Running<DlgContourJoin2>(), nullptr);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), meshCount);
        EXPECT_EQ(road.Tree().m_UndoStack.m_Count, undoCount);
    }
    meshes = Children<DPolyhedron>(road.Tree().m_GroupMesh);
    ASSERT_EQ(meshes.size(), 2u);
    filled = meshes[0]->GetName().ToUtf8() == scanMeshName ? meshes[1] : meshes[0];
    ASSERT_NE(filled->m_Entity, nullptr);
    EXPECT_EQ(FreeEdges(*filled->m_Entity), 0) << "the torus stays closed";
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Mesh > Mesh reduction: half the points.
    const unsigned long filledVertices = filled->m_Entity->m_Vertices.GetCount();
    const unsigned long target = filledVertices / 2;
    road.ClickInExplorer(filled);
    script.RunDialog(
        [&](VtnDialogDriver& d) {
            auto& dialog = dynamic_cast<DlgReducePolyhedron&>(d.Dialog());
            VtnDialogDriver angle(dialog.m_Angle);
            EXPECT_EQ(angle.Check(DlgTabReduceAngle::IdCountMode), 1);
            angle.SetText(DlgTabReduceAngle::IdVertexTarget, std::to_string(target));
            d.Click(IDOK);
        },
        DlgReducePolyhedron::IDD);
    road.Choose(ID_REDUCE);
    run.Pump(300);
    road.ExpectNoUnansweredQuestion("the reduction");
    meshes = Children<DPolyhedron>(road.Tree().m_GroupMesh);
    ASSERT_EQ(meshes.size(), 2u);
    DPolyhedron* reduced = meshes[0]->GetName().ToUtf8() == scanMeshName ? meshes[1] : meshes[0];
    ASSERT_NE(reduced->m_Entity, nullptr);
    EXPECT_GE(reduced->m_Entity->m_Vertices.GetCount(), target);
    EXPECT_LE(reduced->m_Entity->m_Vertices.GetCount(), target + 5);
    EXPECT_EQ(FreeEdges(*reduced->m_Entity), 0) << "the reduction keeps the mesh closed";
    const unsigned long reducedTriangles = reduced->m_Entity->m_Triangles.GetCount();
    const std::string reducedName = reduced->GetName().ToUtf8();

    // --- File > Save: a new project asks for its name.
    script.AnswerFileDialog(IDOK, {project}, 1);
    road.Choose(ID_SAVE);
    run.Pump(200);
    road.ExpectNoUnansweredQuestion("the save");
    ASSERT_TRUE(std::filesystem::exists(project));
    EXPECT_GT(std::filesystem::file_size(project), 100000u);
    EXPECT_FALSE(road.Page()->Document().IsModified());
    EXPECT_EQ(road.Page()->Document().GetPathName().ToUtf8(), project);

    // --- File > New, a cloud imported into it, then closed: the save
    // question answered No.
    road.Choose(ID_NEW);
    run.Pump(300);
    ASSERT_EQ(road.Main()->ProjectCount(), 2);
    importScan();
    EXPECT_EQ(road.Tree().m_GroupCloud->m_Children.m_Count, 1u);
    ASSERT_TRUE(road.Page()->Document().IsModified());
    const size_t messagesBefore = script.Messages().size();
    if (kSaveQuestionAsked)
        script.AnswerMessageBox(IDNO, "Save changes to ");
    road.CloseProject();
    road.ExpectNoUnansweredQuestion("closing the modified project");
    if (kSaveQuestionAsked) {
        EXPECT_EQ(script.Messages().size(), messagesBefore + 1);
    }
    ASSERT_EQ(road.Main()->ProjectCount(), 1);
    EXPECT_EQ(road.Page()->Document().GetPathName().ToUtf8(), project) << "the saved project is the one left";

    // --- The saved project closes without a question.
    road.CloseProject();
    road.ExpectNoUnansweredQuestion("closing the saved project");
    EXPECT_EQ(script.Messages().size(), messagesBefore + (kSaveQuestionAsked ? 1 : 0)) << "nothing was asked";
    ASSERT_EQ(road.Main()->ProjectCount(), 0);

    // --- File > Open: the project as it was saved.
    script.AnswerFileDialog(IDOK, {project}, 1);
    road.Choose(ID_OPEN);
    run.Pump(500);
    road.ExpectNoUnansweredQuestion("the opening");
    ASSERT_EQ(road.Main()->ProjectCount(), 1);
    ASSERT_NE(road.Page(), nullptr);
    EXPECT_FALSE(road.Page()->Document().IsModified());
    EXPECT_EQ(Children<DCloud>(road.Tree().m_GroupCloud).size(), 1u);
    ASSERT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
    DPolyhedron* reopened = MeshNamed(road.Tree(), reducedName);
    ASSERT_NE(reopened, nullptr) << reducedName;
    EXPECT_EQ(reopened->m_Entity->m_Triangles.GetCount(), reducedTriangles);
    EXPECT_EQ(FreeEdges(*reopened->m_Entity), 0);
    ASSERT_NE(MeshNamed(road.Tree(), scanMeshName), nullptr);
    EXPECT_EQ(road.Tree().m_GroupTrash->m_Children.m_Count, 0u) << "the recycle bin is not saved";

    // --- File > Export Mesh(es): the reduced mesh as binary STL.
    road.ClickInExplorer(reopened);
    script.AnswerFileDialog(IDOK, {exported}, 1);
    road.Choose(ID_EXPORT_MESHES);
    run.Pump(300);
    road.ExpectNoUnansweredQuestion("the export");
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_EQ(std::filesystem::file_size(exported), 84u + 50u * reducedTriangles);
    {
        std::ifstream in(exported, std::ios::binary);
        in.seekg(80);
        uint32_t count = 0;
        in.read(reinterpret_cast<char*>(&count), 4);
        EXPECT_EQ(count, reducedTriangles);
    }
    EXPECT_FALSE(road.Page()->Document().IsModified()) << "an export changes nothing";

    // --- Mesh > Verify Integrity: the reopened mesh is sound.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(reopened);
    {
        std::string report;
        script.RunDialog(
            [&](VtnDialogDriver& d) {
                report = d.Text(DlgProperties::IDC_TEXT);
                d.Click(IDCANCEL);
            },
            DlgProperties::IDD);
        road.Choose(ID_VERIFY_INTEGRITY);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the integrity check");
        EXPECT_EQ(report, "Element n\xC2\xB0" "0 -> OK\r\n");
        EXPECT_FALSE(road.Page()->Document().IsModified()) << "the check changes nothing";
    }

    // --- File > Exit: nothing to ask, the frame goes, the settings stay.
    if (kCloseFromMenuIsSafe) {
        road.Choose(ID_EXIT);
    } else {
        road.Main()->Close();  // the window's close button
    }
    run.Pump(500);
    road.ExpectNoUnansweredQuestion("the exit");
    EXPECT_EQ(script.Messages().size(), messagesBefore + (kSaveQuestionAsked ? 1 : 0)) << "nothing was asked";
    EXPECT_EQ(run.App().MainFrame(), nullptr) << "the main frame is gone";
    std::ifstream profile(CIniFile::ProfilePath());
    std::stringstream saved;
    saved << profile.rdbuf();
    EXPECT_NE(saved.str().find("ApplicationLook=dword:213"), std::string::npos) << saved.str();
    EXPECT_NE(saved.str().find("road.vtn"), std::string::npos) << "the project is among the recent files";
}
