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

#include "app/commands/alignment/Dlg321Registration.h"
#include "app/commands/alignment/DlgAlign.h"
#include "app/commands/alignment/DlgAlignCoordSys.h"
#include "app/commands/alignment/DlgBestAlign.h"
#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "app/commands/alignment/DlgBestFit.h"
#include "app/commands/alignment/DlgCoorSys.h"
#include "app/commands/alignment/DlgMirror.h"
#include "app/commands/alignment/DlgRotation.h"
#include "app/commands/alignment/DlgScale.h"
#include "app/commands/alignment/DlgTranslation.h"
#include "app/commands/cloud/DlgCleanCloud.h"
#include "app/commands/cloud/DlgNoiseReduction.h"
#include "app/commands/construction/DlgChainMulti.h"
#include "app/commands/construction/DlgCutPolyline.h"
#include "scene/annotation/DlgPoint.h"
#include "app/commands/construction/DlgGetEntity.h"
#include "app/shell/DlgProjectionDir.h"
#include "app/commands/mesh/DlgSmoothingMesh.h"
#include "app/commands/mesh/Dlg2DMeshCreation.h"
#include "app/commands/mesh/DlgDirect3DMesh.h"
#include "app/commands/mesh/DlgShowCurvature.h"
#include "app/commands/inspection/DlgInspection.h"
#include "app/commands/inspection/DlgCompareInspect.h"
#include "app/commands/inspection/DlgLabelCreate.h"
#include "app/commands/inspection/DlgLabelTab.h"
#include "scene/annotation/DLabel.h"
#include "scene/colorscale/ColorGradient.h"
#include "app/commands/mesh/DlgStretchGlobal.h"
#include "app/commands/mesh/DlgStretchLocal.h"
#include "scene/components/DPoint.h"
#include "app/commands/mesh/DlgTextureMap.h"
#include "app/commands/mesh/DlgFillHoles.h"
#include "app/commands/mesh/DlgOffsetPoly.h"
#include "app/commands/mesh/DlgSwitchMeshLine.h"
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
#include "app/commands/sections/DlgContourJoin.h"
#include "app/commands/sections/DlgStretchMultiLine.h"
#include "app/commands/sections/DlgContourOffset.h"
#include "app/commands/sections/DlgContourSmooth.h"
#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureLine2.h"
#include "app/commands/sections/DlgContourView.h"
#include "app/commands/sections/DlgPlanarFreehand.h"
#include "app/commands/sections/DlgRadialSections.h"
#include "app/commands/sections/DlgSectionsOnCurve.h"
#include "app/files/DlgImportClouds.h"
#include "app/files/DlgImportSurfaces.h"
#include "app/files/DlgPrintSetupVal.h"
#include "scene/components/DSurf.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "app/shell/DlgProperties.h"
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
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnWndTree.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// The main window's client area with a modeless dialog over it, as the user
// sees them (a shot of one window leaves the others' area black).
wxImage ShotWithDialog(wxWindow* main, VtnDialog& dialog)
{
    wxImage image = WindowShot(main);
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dialog.Peer());
    if (!peer || !peer->Window())
        return image;
    const wxImage over = WindowShot(peer->Window());
    const wxPoint at = peer->Window()->ClientToScreen(wxPoint(0, 0)) - main->ClientToScreen(wxPoint(0, 0));
    image.Paste(over, at.x, at.y);
    return image;
}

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
    ID_IMPORT_IGES_STEP = 32811,
    ID_EXPORT_MESHES = 32797,
    ID_CLEAN_CLOUD = 32794,
    ID_FILTER_CLOUDS = 32808,
    ID_3D_MESH = 32800,
    ID_UNDO = 32880,
    ID_REDO = 32878,
    ID_2D_MESH = 32826,
    ID_FILL_HOLES = 32827,
    ID_REDUCE = 32812,
    ID_SHOW_CURVATURE = 33066,
    ID_INSPECTION_COLORS = 32955,
    ID_COMPARE_INSPECT = 32956,
    ID_CREATE_LABEL = 32962,
    ID_TEXTURE_MAPPING = 33060,
    ID_STRETCH_GLOBAL = 33002,
    ID_SMOOTH_MESH = 32803,
    ID_STRETCH_LOCAL = 33016,
    ID_ZOOM_ALL = 32898,
    ID_VIEW_TOP = 32981,
    ID_ALIGN_AXIS = 32891,
    ID_ALIGN_COORD_SYS = 33051,
    ID_TRANSLATION = 32886,
    ID_ROTATION = 32890,
    ID_MIRROR = 32893,
    ID_SCALE = 33003,
    ID_321_REGISTRATION = 32939,
    ID_CREATE_COORD_SYS = 33028,
    ID_BEST_FIT = 32912,
    ID_BEST_ALIGN = 32910,
    ID_BEST_SHAPE = 32975,
    ID_EXTRACT_SHAPE = 32976,
    ID_RADIAL_SECTIONS = 33018,
    ID_IMPORT_POLYLINES = 32818,
    ID_SECTIONS_ALONG_CURVE = 33025,
    ID_FREEHAND_SECTION = 32788,
    ID_PLANAR_INTERSECTION = 32895,
    ID_EXTERNAL_CONTOUR = 32805,
    ID_EXTRACT_CONTOURS = 32817,
    ID_CHAIN_POLYLINES = 32902,
    ID_ELIMINATE_SPIKES = 32828,
    ID_MERGE_BORDERS = 32823,
    ID_CLEAN_SEPARATE = 32821,
    ID_GRID_PROJECTION = 32809,
    ID_OFFSET_CONTOUR = 32919,
    ID_SMOOTH_CONTOUR = 32931,
    ID_OFFSET_MESH = 32841,
    ID_OFFSET_MESH_OR_POLYLINE = 32949,
    ID_FEATURE_LINE = 33029,
    ID_JOIN_CONTOURS = 33000,
    ID_VERIFY_INTEGRITY = 32810,
    ID_JOIN_POLYLINES = 33014,
    ID_CONVEX_HULL = 32786,
    ID_EXPLODE_POLYLINES = 32785,
    ID_PROJECTION = 32896,
    ID_CUT_POLYLINES = 33109,
    ID_STRETCH_MULTILINE = 33059,
    ID_LABEL_TOOLS = 33110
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

// A straight path across the torus along X, one point a unit, as ASCII.
std::string WritePath(const std::string& dir)
{
    const std::string path = dir + "/path.asc";
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = -35; i <= 35; ++i)
        std::fprintf(f, "%d 0 0\n", i);
    std::fclose(f);
    return path;
}

// A polyline of the given points, as ASCII.
std::string WritePolyline(const std::string& path, std::initializer_list<std::array<int, 3>> points)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (const auto& p : points)
        std::fprintf(f, "%d %d %d\n", p[0], p[1], p[2]);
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

    // A control-click on the component's row: added to the selection.
    void CtrlClickInExplorer(DComp* comp)
    {
        WndExplorer* explorer = Page()->Explorer();
        const wxTreeItemId item(explorer->WndTree()->FindItem(comp));
        ASSERT_TRUE(item.IsOk()) << comp->GetName().ToUtf8() << " has no row in the explorer";
        explorer->LeftDown(item, wxTREE_HITTEST_ONITEMLABEL);
        explorer->LeftUp(item, true, false);
        m_Run.Pump(50);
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

    // --- Move - Align > Align axis: one couple lifts the scan mesh by 5 in
    // place, previewed then applied; Edit > Undo puts it back.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_ALIGN_AXIS);
    run.Pump(200);
    {
        DlgAlign* align = road.Running<DlgAlign>();
        ASSERT_NE(align, nullptr);
        EXPECT_TRUE(align->IsWindowVisible());
        align->SetCouple(0, GPointDouble(0, 0, 0), GPointDouble(0, 0, 5));
        VtnDialogDriver(*align).Click(TransformFrame::IDC_PREVIEW);
        run.Pump(100);
        EXPECT_FALSE(scanMesh->IsVisible(nullptr)) << "the preview hides the source";
        EXPECT_NE(align->m_Report.find("DX0,DY0,DZ5"), std::string::npos) << align->m_Report;
        VtnDialogDriver(*align).Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the axis alignment");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(road.Tree().IsInTrash(scanMesh));
    {
        std::vector<DPolyhedron*> lifted = Children<DPolyhedron>(road.Tree().m_GroupMesh);
        ASSERT_EQ(lifted.size(), 2u);
        DPolyhedron* moved = lifted[0] == holed ? lifted[1] : lifted[0];
        ASSERT_NE(moved->m_Entity, nullptr);
        const GVertex1* v0 = moved->m_Entity->m_Vertices.GetAt(0);
        const GVertex1* w0 = scanMesh->m_Entity->m_Vertices.GetAt(0);
        EXPECT_NEAR(v0->z - w0->z, 5.0, 1e-4);
    }
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    EXPECT_EQ(scanMesh->GetName().ToUtf8(), scanMeshName);
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Move - Align > Align Coordinate System: the origin typed 3 along
    // X brings the scan mesh 3 along X onto the world frame; Edit > Undo.
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_ALIGN_COORD_SYS);
    run.Pump(200);
    {
        DlgAlignCoordSys* align = road.Running<DlgAlignCoordSys>();
        ASSERT_NE(align, nullptr);
        VtnDialogDriver(*align).SetText(CoorSysBuilder::IDC_OFFSET_X, "3");
        VtnDialogDriver(*align).Click(DlgAlignCoordSys::IDC_PREVIEW);
        run.Pump(100);
        EXPECT_FALSE(scanMesh->IsVisible(nullptr));
        VtnDialogDriver(*align).Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the coordinate system alignment");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(road.Tree().IsInTrash(scanMesh));
    {
        std::vector<DPolyhedron*> moved = Children<DPolyhedron>(road.Tree().m_GroupMesh);
        ASSERT_EQ(moved.size(), 2u);
        DPolyhedron* shifted = moved[0] == holed ? moved[1] : moved[0];
        EXPECT_NEAR(shifted->m_Entity->m_Vertices.GetAt(0)->x - scanMesh->m_Entity->m_Vertices.GetAt(0)->x, 3.0, 1e-4);
    }
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Move - Align > Translation: the scan mesh 4 along Y; then
    // Rotation: one copy of it turned 90 degrees about Z; each undone.
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_TRANSLATION);
    run.Pump(200);
    {
        DlgTranslation* move = road.Running<DlgTranslation>();
        ASSERT_NE(move, nullptr);
        move->SetPoints(GPointDouble(0, 0, 0), GPointDouble(0, 4, 0));
        VtnDialogDriver(*move).Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the translation");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(road.Tree().IsInTrash(scanMesh));
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_ROTATION);
    run.Pump(200);
    {
        DlgRotation* turn = road.Running<DlgRotation>();
        ASSERT_NE(turn, nullptr);
        VtnDialogDriver d(*turn);
        d.Click(DlgRotation::IDC_OZ);
        d.SetText(DlgRotation::IDC_ANGLE, "90");
        d.Click(TransformFrame::IDC_COPY);
        d.Click(TransformFrame::IDC_PREVIEW);
        run.Pump(100);
        d.Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the rotation");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh)) << "a copy leaves the source";
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 3u);
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Move - Align > Mirror: a mirrored copy of the scan mesh through
    // the "OZ axis"; Scale: the scan mesh twice as large; each undone.
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_MIRROR);
    run.Pump(200);
    {
        DlgMirror* mirror = road.Running<DlgMirror>();
        ASSERT_NE(mirror, nullptr);
        VtnDialogDriver d(*mirror);
        d.Click(DlgMirror::IDC_AXIS);
        d.Click(DlgMirror::IDC_PRESET_3);
        d.Click(DlgMirror::IDC_WITH_COPY);
        d.Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the mirror");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 3u);
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_SCALE);
    run.Pump(200);
    {
        DlgScale* scale = road.Running<DlgScale>();
        ASSERT_NE(scale, nullptr);
        VtnDialogDriver d(*scale);
        d.Click(DlgScale::IDC_UNIFORM);
        d.SetText(DlgScale::IDC_XYZ, "2");
        d.Click(TransformFrame::IDC_PREVIEW);
        run.Pump(100);
        d.Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the scale");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(road.Tree().IsInTrash(scanMesh));
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Move - Align > 3-2-1 registration: one couple onto the torus
    // moves the scan mesh by its translation; Edit > Undo.
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_321_REGISTRATION);
    run.Pump(200);
    {
        Dlg321Registration* reg = road.Running<Dlg321Registration>();
        ASSERT_NE(reg, nullptr);
        VtnDialogDriver d(*reg);
        EXPECT_TRUE(d.Visible(Dlg321Registration::IDC_DEFINE));
        reg->AddCouple(GPointDouble(0, 0, 0), GPointDouble(0, 0, 2), GVector3(0, 0, 1), holed);
        reg->UpdateCouplesDisplay();
        d.Click(TransformFrame::IDC_PREVIEW);
        run.Pump(100);
        EXPECT_NE(reg->m_ResultText.find("DX0,DY0,DZ2"), std::string::npos) << reg->m_ResultText;
        d.Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the 3-2-1 registration");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(road.Tree().IsInTrash(scanMesh));
    EXPECT_FALSE(road.Tree().IsInTrash(holed)) << "the reference stays";
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Construction > Create local coordinate system: its origin typed,
    // OK makes it the active system; Edit > Undo takes it away again.
    road.Choose(ID_CREATE_COORD_SYS);
    run.Pump(200);
    {
        DlgCoorSys* sys = road.Running<DlgCoorSys>();
        ASSERT_NE(sys, nullptr);
        VtnDialogDriver(*sys).SetText(CoorSysBuilder::IDC_OFFSET_Z, "-2");
        VtnDialogDriver(*sys).Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the local coordinate system");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    ASSERT_NE(road.Tree().m_ActiveCoorSys, nullptr);
    EXPECT_NEAR(road.Tree().m_ActiveCoorSys->Origin().z, 2.0, 1e-9);
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_EQ(road.Tree().m_ActiveCoorSys, nullptr);

    // --- Move - Align > Best fit registration: the cleaned cloud fitted
    // onto the scan mesh made from it (nothing to move much); Edit > Undo.
    road.ClickInExplorer(scanMesh);
    road.CtrlClickInExplorer(clouds[0]);
    road.Choose(ID_BEST_FIT);
    run.Pump(200);
    {
        DlgBestFit* fit = road.Running<DlgBestFit>();
        ASSERT_NE(fit, nullptr);
        ASSERT_EQ(fit->Entities().m_Count, 2u);
        VtnDialogDriver d(*fit);
        d.Click(DlgBestFit::IDC_ON_FIRST);
        d.Click(TransformFrame::IDC_PREVIEW);
        run.Pump(100);
        EXPECT_NE(fit->m_ResultText.find("Transformation of element n\xC2\xB0" "2"), std::string::npos)
            << fit->m_ResultText;
        d.Click(IDCANCEL);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the best fit");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    EXPECT_TRUE(clouds[0]->m_Parent == road.Tree().m_GroupCloud);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Construction > Compare / Inspect: the cleaned cloud against the
    // scan mesh made from it, the cloud coloured; the inspection colours
    // open on the new cloud's scale; two Undo give the sources back.
    const bool cloudShown = clouds[0]->IsVisible(nullptr);
    road.ClickInExplorer(scanMesh);
    road.CtrlClickInExplorer(clouds[0]);
    road.Choose(ID_COMPARE_INSPECT);
    run.Pump(200);
    {
        DlgCompareInspect* compare = road.Running<DlgCompareInspect>();
        ASSERT_NE(compare, nullptr);
        EXPECT_EQ(compare->Object(0), scanMesh);
        VtnDialogDriver d(*compare);
        d.Click(DlgCompareInspect::IDC_COLOR_2);
        // An HTML report file shows "Html setup...": the report's page
        // setup opens on it; the report itself is not asked for here.
        compare->m_ExportFileName = "/tmp/road-report.htm";
        d.SetCheck(DlgCompareInspect::IDC_MAKE_REPORT, 1);
        EXPECT_TRUE(compare->IsItemVisible(DlgCompareInspect::IDC_HTML_SETUP));
        script.RunDialog(
            [](VtnDialogDriver& setup) {
                EXPECT_TRUE(setup.Dialog().IsItemVisible(DlgPrintSetupVal::IDC_HEADER1));
                setup.Click(IDCANCEL);
            },
            DlgPrintSetupVal::IDD);
        d.Click(DlgCompareInspect::IDC_HTML_SETUP);
        d.SetCheck(DlgCompareInspect::IDC_MAKE_REPORT, 0);
        d.Click(IDOK);
        run.Pump(300);
    }
    road.ExpectNoUnansweredQuestion("the comparison");
    {
        DlgInspection* colours = road.Running<DlgInspection>();
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(road.Running<DlgCompareInspect>(), nullptr);
        VtnDialogDriver(*colours).Click(IDOK);
        run.Pump(100);
    }
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    {
        std::vector<DCloud*> compared = Children<DCloud>(road.Tree().m_GroupCloud);
        ASSERT_EQ(compared.size(), clouds.size() + 1);
        EXPECT_EQ(compared.back()->GetName().ToUtf8().rfind("Compare ", 0), 0u);
        EXPECT_FALSE(scanMesh->IsVisible(nullptr));
    }
    road.Choose(ID_UNDO);
    run.Pump(100);
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_EQ(Children<DCloud>(road.Tree().m_GroupCloud).size(), clouds.size());
    EXPECT_TRUE(scanMesh->IsVisible(nullptr));
    EXPECT_EQ(clouds[0]->IsVisible(nullptr), cloudShown);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);

    // --- Move - Align > Best align N points: two pairs one unit apart
    // along Y move the scan mesh by one along Y; Edit > Undo.
    road.ClickInExplorer(scanMesh);
    road.Choose(ID_BEST_ALIGN);
    run.Pump(200);
    {
        DlgBestAlign* best = road.Running<DlgBestAlign>();
        ASSERT_NE(best, nullptr);
        best->AddPair(GPointDouble(0, 0, 0), GPointDouble(0, 1, 0));
        best->AddPair(GPointDouble(5, 0, 0), GPointDouble(5, 1, 0));
        best->ShowPairs();
        VtnDialogDriver d(*best);
        d.Click(TransformFrame::IDC_PREVIEW);
        run.Pump(100);
        EXPECT_NE(best->m_ResultText.find("DX0,DY1,DZ0"), std::string::npos) << best->m_ResultText;
        d.Click(IDOK);
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the best alignment");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(road.Tree().IsInTrash(scanMesh));
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_FALSE(road.Tree().IsInTrash(scanMesh));
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    // --- Construction > Best Shape...: a noisy sampled cylinder (radius 4);
    // five tabs, "Plane" first; on the cylinder tab the kept points are
    // coloured by deviation with the legend on; OK adds the cylinder and the
    // kept points as one step, Edit > Undo takes both back.
    {
        auto* samples = new GCloud(0);
        for (int k = 0; k < 20; ++k)
            for (int i = 0; i < 60; ++i) {
                const double a = 6.283185307179586 * (i + 0.5 * k) / 60.0;
                const double r = 4.0 + 0.05 * std::sin(7.0 * i + 3.0 * k);
                samples->AddPointInMemory(GPointDouble(60 + r * std::cos(a), 20 + r * std::sin(a), k * 0.5));
            }
        auto* cylinder = new DCloud(samples);
        cylinder->SetName(u"Cylinder samples");
        road.Tree().CompInsert(cylinder, 0, road.Tree().m_GroupCloud, 1);
        run.Pump(200);
        road.ClickInExplorer(cylinder);
        road.Choose(ID_BEST_SHAPE);
        run.Pump(200);
        DlgBestShape* shape = road.Running<DlgBestShape>();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->Tabs().GetItemCount(), 5);
        EXPECT_EQ(shape->GetRowText(DlgBestShape::IDC_TAB, 0), "Plane");
        // Each tab shows its picture.
        if (auto* peer = dynamic_cast<VtnWxDialogPeer*>(shape->Peer())) {
            auto* book = dynamic_cast<wxAuiNotebook*>(peer->Control(DlgBestShape::IDC_TAB));
            ASSERT_NE(book, nullptr);
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                EXPECT_TRUE(book->GetPageBitmap(i).IsOk()) << i;
        }
        VtnDialogDriver d(*shape);
        d.SetPos(DlgBestShape::IDC_INTENSITY, 10);
        d.ReleaseThumb(DlgBestShape::IDC_INTENSITY);
        d.SelectTab(DlgBestShape::IDC_TAB, DlgBestShape::PageCylinder);
        run.Pump(300);
        ASSERT_EQ(shape->m_Results.size(), 1u);
        EXPECT_EQ(shape->m_BestCloud->m_Representation, REPR_INSPECTION);
        ASSERT_NE(shape->m_BestCloud->m_ColorScale, nullptr);
        EXPECT_EQ(shape->m_BestCloud->m_ColorScale->m_LegendMode, 1);
        EXPECT_EQ(shape->m_WorstCloud->m_Entity->GetNumber(), 120u);
        KeepScreenshot(ShotWithDialog(road.Main(), *shape), "road-best-shape-cylinder.png");
        d.SetCheck(DlgBestShape::IDC_CREATE_BEST, 1);
        d.Click(IDOK);
        run.Pump(200);
        const auto shapes = Children<DMultiLine>(road.Tree().m_GroupContour);
        ASSERT_FALSE(shapes.empty());
        EXPECT_EQ(shapes.back()->GetName().ToUtf8().rfind("Best cylinder", 0), 0u);
        road.ExpectNoUnansweredQuestion("the best shape");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        const unsigned long cloudsNow = road.Tree().m_GroupCloud->m_Children.m_Count;
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupCloud->m_Children.m_Count, cloudsNow - 1);
        EXPECT_EQ(Children<DMultiLine>(road.Tree().m_GroupContour).size(), shapes.size() - 1);
        road.Tree().CompRemove(cylinder, 1);
        delete cylinder;
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the best shape's undo");
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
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

    // --- Mesh > Smooth Mesh: Preview shows the smoothed copy in place of
    // the mesh, "OK && Exit" replaces the mesh by it (closed as before).
    const unsigned long filledTriangles = filled->m_Entity->m_Triangles.GetCount();
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(filled);
    road.Choose(ID_SMOOTH_MESH);
    run.Pump(200);
    DlgSmoothingMesh* smoothing = road.Running<DlgSmoothingMesh>();
    ASSERT_NE(smoothing, nullptr);
    EXPECT_TRUE(smoothing->IsWindowVisible());
    VtnDialogDriver(*smoothing).Click(DlgSmoothingMesh::IDC_PREVIEW);
    run.Pump(100);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 1u);
    EXPECT_FALSE(filled->IsVisible(nullptr));
    VtnDialogDriver(*smoothing).Click(DlgSmoothingMesh::IDC_OK_EXIT);
    run.Pump(200);
    road.ExpectNoUnansweredQuestion("the smoothing");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    meshes = Children<DPolyhedron>(road.Tree().m_GroupMesh);
    ASSERT_EQ(meshes.size(), 2u);
    filled = meshes[0]->GetName().ToUtf8() == scanMeshName ? meshes[1] : meshes[0];
    ASSERT_NE(filled->m_Entity, nullptr);
    EXPECT_EQ(filled->m_Entity->m_Triangles.GetCount(), filledTriangles);
    EXPECT_EQ(FreeEdges(*filled->m_Entity), 0) << "the smoothing keeps the mesh closed";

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

    // --- Mesh > Show curvature on mesh: the mean curvature of the reduced
    // mesh shown in its place; Cancel gives the mesh back as it was.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(reduced);
    road.Choose(ID_SHOW_CURVATURE);
    run.Pump(200);
    road.ExpectNoUnansweredQuestion("the curvature display");
    DlgShowCurvature* curvature = road.Running<DlgShowCurvature>();
    ASSERT_NE(curvature, nullptr);
    EXPECT_TRUE(curvature->IsWindowVisible());
    VtnDialogDriver(*curvature).Click(DlgShowCurvature::IDC_MEAN).Click(DlgShowCurvature::IDC_PREVIEW);
    run.Pump(200);
    ASSERT_EQ(curvature->Copies().size(), 1u);
    EXPECT_EQ(curvature->Copies()[0]->m_Representation, REPR_INSPECTION);
    EXPECT_FALSE(reduced->IsVisible(nullptr));
    VtnDialogDriver(*curvature).Click(IDCANCEL);
    run.Pump(100);
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(reduced->IsVisible(nullptr));
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);

    // --- Construction > Inspection colors: the reduced mesh given deviations'
    // scale (as a comparison leaves it) shows with the inspection
    // representation; the middle band is added, Cancel gives the scale
    // back, and Edit > Undo the representation.
    reduced->m_ColorScale = new ColorGradient();
    reduced->m_ColorScale->InitGradient2(-1, 1);
    const RepresentationType reducedShownAs = reduced->m_Representation;
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(reduced);
    road.Choose(ID_INSPECTION_COLORS);
    run.Pump(200);
    {
        DlgInspection* colours = road.Running<DlgInspection>();
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(reduced->m_Representation, REPR_INSPECTION);
        VtnDialogDriver d(*colours);
        d.SetCheck(DlgInspection::IDC_MIDDLE_RANGE, 1);
        EXPECT_EQ(reduced->m_ColorScale->GetPegCount(), 4);
        d.Click(IDCANCEL);
        run.Pump(100);
    }
    road.ExpectNoUnansweredQuestion("the inspection colours");
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(reduced->m_ColorScale->GetPegCount(), 2);
    road.Choose(ID_UNDO);
    run.Pump(200);
    EXPECT_EQ(reduced->m_Representation, reducedShownAs);
    // Construction > Create / Edit Label on the coloured mesh: the dialog
    // opens and its point input waits for clicks; Cancel ends both and
    // leaves no label behind.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(reduced);
    {
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        auto labels = [&] { return road.Running<DlgLabelCreate>(); };
        road.ChooseWithSteps(ID_CREATE_LABEL,
                             {{"Cancel while picking", [&] { return labels() && picker->IsPicking(); },
                               [&] {
                                   EXPECT_TRUE(labels()->IsWindowVisible());
                                   VtnDialogDriver(*labels()).Click(IDCANCEL);
                               }}});
        run.Pump(200);
    }
    road.ExpectNoUnansweredQuestion("the label creation");
    EXPECT_EQ(road.Running<DlgLabelCreate>(), nullptr);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    VtnDeleteColorScale(reduced->m_ColorScale);
    reduced->m_ColorScale = nullptr;
    // Construction > Label Tools on a document with a deviation label: the
    // dialog shows beside the views, its pages switch, Cancel closes it.
    {
        auto* label = new DLabel(GPointDouble(1, 1, 0), 0.1f, -0.1f);
        label->m_Number = 1;
        label->m_Headline = 0.04f;
        road.Tree().CompInsert(label, 0, road.Tree().m_Root, 0);
        ASSERT_TRUE(road.Choose(ID_LABEL_TOOLS));
        run.Pump(200);
        DlgLabelTab* tools = road.Running<DlgLabelTab>();
        ASSERT_NE(tools, nullptr);
        EXPECT_TRUE(tools->IsWindowVisible());
        VtnDialogDriver d(*tools);
        for (int page = tools->Tabs().GetItemCount(); page-- > 0;) {
            d.SelectTab(DlgLabelTab::IDC_TAB, page);
            run.Pump(50);
            EXPECT_EQ(tools->Tabs().GetCurSel(), page);
        }
        d.Click(IDCANCEL);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the label tools");
        EXPECT_EQ(road.Running<DlgLabelTab>(), nullptr);
        road.Tree().CompRemove(label, 0);
        delete label;
    }

    // --- Mesh > Stretch Mesh globally: the lattice around the reduced mesh;
    // a control point dragged through the view's hooks and released gives
    // the preview; Cancel gives the mesh back.
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(reduced);
    road.Choose(ID_STRETCH_GLOBAL);
    run.Pump(200);
    DlgStretchGlobal* lattice = road.Running<DlgStretchGlobal>();
    ASSERT_NE(lattice, nullptr);
    EXPECT_TRUE(lattice->IsWindowVisible());
    EXPECT_EQ(lattice->Markers().size(), 26u);
    ASSERT_FALSE(lattice->Markers().empty());
    {
        const GPointDouble p = *lattice->Markers().back()->m_Entity;
        road.ClickAt(p.x, p.y, p.z);
        run.Pump(50);
        ASSERT_EQ(lattice->Selected().size(), 1u) << "the press picks a control point";
        GLSceneView* view = road.View();
        const GPointDouble w = view->FlipWindowPoint(view->WorldToWindow(p, 1, 1, 0));
        const double f = view->GetContentScaleFactor();
        wxMouseEvent drag(wxEVT_MOTION);
        drag.m_leftDown = true;
        drag.m_x = int(std::lround(w.x / f)) + 20;
        drag.m_y = int(std::lround(w.y / f)) + 10;
        road.Send(drag);
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.m_x = drag.m_x;
        release.m_y = drag.m_y;
        road.Send(release);
    }
    run.Pump(100);
    EXPECT_EQ(lattice->Preview().size(), 1u);
    EXPECT_FALSE(reduced->IsVisible(nullptr));
    VtnDialogDriver(*lattice).Click(IDCANCEL);
    run.Pump(100);
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(reduced->IsVisible(nullptr));

    // --- Mesh > Stretch Mesh locally: "Enter contour", the centre clicked
    // on the top of the torus' tube and the radius 4 further along it, a
    // height of 3 typed into "Total :"; Cancel gives the mesh back.
    {
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        auto local = [&] { return road.Running<DlgStretchLocal>(); };
        road.ChooseWithSteps(
            ID_STRETCH_LOCAL,
            {
                {"enter contour", [&] { return local() && !picker->IsPicking(); },
                 [&] {
                     // The button's nested pick loop must not run inside the step timer.
                     road.Main()->CallAfter([&] {
                         if (DlgStretchLocal* d = local())
                             VtnDialogDriver(*d).Click(DlgStretchLocal::IDC_ENTER);
                     });
                 }},
                {"centre", [&] { return picker->IsPicking(); }, [&] { road.ClickAt(20, 0, 10); }},
                {"radius", [&] { return picker->IsPicking(); }, [&] { road.ClickAt(24, 0, 10); }},
                {"total, Cancel", [&] { return local() && !picker->IsPicking() && local()->StretchedPart(); },
                 [&] {
                     DlgStretchLocal* d = local();
                     EXPECT_TRUE(d->IsWindowVisible());
                     VtnDialogDriver(*d).SetText(DlgStretchLocal::IDC_TOTAL, "3");
                     EXPECT_NEAR(std::sqrt(d->Displacement() * d->Displacement()), 3.0, 1e-9);
                     EXPECT_FALSE(reduced->IsVisible(nullptr));
                     VtnDialogDriver(*d).Click(IDCANCEL);
                 }},
            });
        road.ExpectNoUnansweredQuestion("the local stretching");
        run.Pump(100);
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        EXPECT_TRUE(reduced->IsVisible(nullptr));
    }

    // --- Mesh > Texture mapping: a photo loaded shows in the view in place
    // of the scene; "Hide image" brings the scene back; Cancel leaves the
    // mesh as it was.
    const std::string photoPath = run.Dir() + "/photo.bmp";
    {
        const int w = 64, h = 48, row = w * 3;
        std::string bmp(54 + size_t(row) * h, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
        };
        bmp[0] = 'B', bmp[1] = 'M';
        put32(2, uint32_t(bmp.size()));
        put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
        bmp[26] = 1, bmp[28] = 24;
        for (size_t i = 54; i < bmp.size(); ++i)
            bmp[i] = char(i * 7);
        std::ofstream(photoPath, std::ios::binary) << bmp;
    }
    run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
    road.ClickInExplorer(reduced);
    road.Choose(ID_TEXTURE_MAPPING);
    run.Pump(200);
    DlgTextureMap* texture = road.Running<DlgTextureMap>();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsWindowVisible());
    script.AnswerFileDialog(IDOK, {photoPath}, 2);
    VtnDialogDriver(*texture).Click(DlgTextureMap::IDC_LOAD);
    run.Pump(200);
    road.ExpectNoUnansweredQuestion("the photo loading");
    ASSERT_NE(texture->CurrentPhoto(), nullptr);
    EXPECT_TRUE(texture->ImageShown());
    EXPECT_FALSE(texture->Copy()->IsVisible(road.View()));
    VtnDialogDriver(*texture).Click(DlgTextureMap::IDC_SHOW_IMAGE);
    run.Pump(100);
    EXPECT_FALSE(texture->ImageShown());
    EXPECT_TRUE(texture->Copy()->IsVisible(road.View()));
    VtnDialogDriver(*texture).Click(IDCANCEL);
    run.Pump(100);
    EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(reduced->IsVisible(nullptr));
    EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);

    // --- Contour / Section > Radial sections: the axis clicked across the
    // reduced torus through the point dialog, OK keeps the sections as one
    // contour component; Edit > Undo takes it back.
    {
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        auto radial = [&] { return road.Running<DlgRadialSections>(); };
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        road.ChooseWithSteps(
            ID_RADIAL_SECTIONS,
            {
                {"define axis", [&] { return radial() && !picker->IsPicking(); },
                 [&] {
                     // The button's nested pick loop must not run inside the step timer.
                     road.Main()->CallAfter([&] {
                         if (DlgRadialSections* d = radial())
                             VtnDialogDriver(*d).Click(DlgRadialSections::IDC_DEFINE_AXIS);
                     });
                 }},
                {"first axis point", [&] { return picker->IsPicking(); }, [&] { road.ClickAt(-20, 0, 10); }},
                {"second axis point", [&] { return picker->IsPicking(); }, [&] { road.ClickAt(20, 0, 10); }},
                {"OK", [&] { return radial() && !picker->IsPicking() && radial()->AxisDefined(); },
                 [&] { VtnDialogDriver(*radial()).Click(IDOK); }},
            });
        road.ExpectNoUnansweredQuestion("the radial sections");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Sections along curve: a path imported across
    // the reduced torus, both selected, a step of 10, PreView, OK: one
    // component per position that meets the torus; Edit > Undo twice takes
    // the sections and the path back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(IDOK, {WritePath(run.Dir())}, 1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* path = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(path);
        road.CtrlClickInExplorer(reduced);
        road.Choose(ID_SECTIONS_ALONG_CURVE);
        run.Pump(200);
        auto* along = road.Running<DlgSectionsOnCurve>();
        ASSERT_NE(along, nullptr);
        EXPECT_TRUE(along->IsWindowVisible());
        VtnDialogDriver d(*along);
        d.SetText(DlgSectionsOnCurve::IDC_STEP, "10");
        d.Click(DlgSectionsOnCurve::IDC_PREVIEW);
        EXPECT_GE(along->Sections().size(), 4u) << "the planes at 5, 15, 55 and 65 cross the torus' ring";
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the sections along a curve");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_GT(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Freehand planar section: three points clicked
    // on the reduced torus from above, Enter keeps the section; Edit > Undo.
    {
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        auto picking = [&] { return picker->IsPicking() && road.Running<DlgPlanarFreehand>(); };
        road.ChooseWithSteps(ID_FREEHAND_SECTION, {
                                                      {"first point", picking, [&] { road.ClickAt(-20, -5, 10); }},
                                                      {"second point", picking, [&] { road.ClickAt(20, -5, 10); }},
                                                      {"third point", picking, [&] { road.ClickAt(0, 20, 10); }},
                                                      {"keep it", picking, [&] { road.Key(WXK_RETURN); }},
                                                  });
        road.ExpectNoUnansweredQuestion("the freehand section");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Construction > Planar intersection: a square in the plane z = 2
    // and a vertical line through it, imported, both selected: one point.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(
            IDOK,
            {WritePolyline(run.Dir() + "/square.asc", {{0, 0, 2}, {4, 0, 2}, {4, 4, 2}, {0, 4, 2}}),
             WritePolyline(run.Dir() + "/line.asc", {{1, 1, -5}, {1, 1, 5}})},
            1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        DComp* square = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        DComp* line = road.Tree().m_GroupContour->m_Children.GetAt(contours + 1);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(square);
        road.CtrlClickInExplorer(line);
        road.Choose(ID_PLANAR_INTERSECTION);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the planar intersection");
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 3);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.GetAt(contours + 2)->GetName().ToUtf8(), "Intersection");
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > External contour; silhouette: the reduced torus
    // seen along Z, OK, the report closed: one contour component, the torus
    // hidden; Edit > Undo shows it again.
    {
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        road.Choose(ID_EXTERNAL_CONTOUR);
        run.Pump(200);
        auto* silhouette = road.Running<DlgContourView>();
        ASSERT_NE(silhouette, nullptr);
        std::string report;
        script.RunDialog(
            [&](VtnDialogDriver& d) {
                report = d.Text(DlgProperties::IDC_TEXT);
                d.Click(IDCANCEL);
            },
            DlgProperties::IDD);
        VtnDialogDriver d(*silhouette);
        d.Click(DlgContourView::IDC_DIR_Z);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the silhouette");
        EXPECT_NE(report.find("contour(s) extracted"), std::string::npos) << report;
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_FALSE(reduced->IsVisible(nullptr));
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
        EXPECT_TRUE(reduced->IsVisible(nullptr));
    }

    // --- Contour / Section > Extract contour(s) / hole(s): a click on the
    // scan's mesh beside the torus, then Escape: its border as one contour,
    // one undo step.
    {
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        auto picking = [&] { return picker->IsPicking(); };
        const double z = 2.0 * std::sin(35 / 8.0) * std::cos(35 / 8.0);
        road.ChooseWithSteps(ID_EXTRACT_CONTOURS, {
                                                      {"click the scan", picking, [&] { road.ClickAt(35, 35, z); }},
                                                      {"end", picking, [&] { road.Key(WXK_ESCAPE); }},
                                                  });
        road.ExpectNoUnansweredQuestion("the contour extraction");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.GetAt(contours)->GetName().ToUtf8(), "Contour");
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Construction > Extract Shape...: a click on the scan's mesh grows a
    // plane there, Enter validates it (one undo step) and Escape ends.
    {
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        auto picking = [&] { return picker->IsPicking() && road.Running<DlgExtractShape>(); };
        const double z = 2.0 * std::sin(35 / 8.0) * std::cos(35 / 8.0);
        road.ChooseWithSteps(ID_EXTRACT_SHAPE, {
                                                   {"click the scan", picking, [&] { road.ClickAt(35, 35, z); }},
                                                   {"shot", picking,
                                                    [&] {
                                                        DlgExtractShape* extract = road.Running<DlgExtractShape>();
                                                        EXPECT_EQ(extract->Tabs().GetItemCount(), 2);
                                                        EXPECT_EQ(extract->m_Results.size(), 1u);
                                                        KeepScreenshot(ShotWithDialog(road.Main(), *extract), "road-extract-shape.png");
                                                    }},
                                                   {"validate", picking, [&] { road.Key(WXK_RETURN); }},
                                                   {"end", picking, [&] { road.Key(WXK_ESCAPE); }},
                                               });
        road.ExpectNoUnansweredQuestion("the shape extraction");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.GetAt(contours)->GetName().ToUtf8(), "Best plane");
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Construction > Projection: an imported polyline above the scan,
    // the scan clicked under the prompt (which the main frame owns), the
    // shortest distance and "hide" chosen: its copy lies on the scan, the
    // source hidden; Edit > Undo twice takes both back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(IDOK, {WritePolyline(run.Dir() + "/above.asc", {{10, 10, 9}, {14, 12, 9}, {18, 10, 9}})},
                                1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* above = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(above);
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        script.RunDialog(
            [](VtnDialogDriver& d) {
                d.Click(DlgProjectionDir::IDC_DIRECTION + 4);
                d.Click(DlgProjectionDir::IDC_ORIGINAL_ACTION + 1);
                d.Click(IDOK);
            },
            DlgProjectionDir::IDD);
        bool owned = false;
        auto prompted = [&] {
            auto* prompt = road.Running<DlgGetEntity>();
            if (!picker->IsPicking() || !prompt)
                return false;
            auto* peer = dynamic_cast<VtnWxDialogPeer*>(prompt->Peer());
            owned = peer && wxGetTopLevelParent(peer->Window()->GetParent()) == road.Main();
            return true;
        };
        const double z = 2.0 * std::sin(25 / 8.0) * std::cos(25 / 8.0);
        road.ChooseWithSteps(ID_PROJECTION, {{"click the scan", prompted, [&] { road.ClickAt(25, 25, z); }}});
        road.ExpectNoUnansweredQuestion("the projection");
        EXPECT_TRUE(owned) << "the prompt is owned by the main frame: above it";
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        auto* copy = dynamic_cast<DMultiLine*>(road.Tree().m_GroupContour->m_Children.GetAt(contours + 1));
        ASSERT_NE(copy, nullptr);
        EXPECT_LT(copy->m_Entity->GetVertex(0)->z, 3.0);
        EXPECT_FALSE(above->IsVisible(nullptr));
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Construction > Cut Polylines: the point input docked under the
    // dialog follows it when it moves; a click in the middle of a segment of
    // an imported polyline cuts it in two, Enter keeps the cut; Edit > Undo
    // twice takes it and the import back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(
            IDOK, {WritePolyline(run.Dir() + "/tocut.asc", {{40, 70, 0}, {42, 70, 0}, {44, 70, 0}, {46, 72, 0}, {48, 72, 0}})},
            1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* tocut = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        auto picking = [&] { return picker->IsPicking() && road.Running<DlgCutPolyline>(); };
        bool docked = false;
        int settle = 0;
        road.ChooseWithSteps(ID_CUT_POLYLINES,
                             {
                                 {"move the dialog", picking,
                                  [&] {
                                      auto* cut = road.Running<DlgCutPolyline>();
                                      int l, t, r, b;
                                      cut->GetWindowRect(l, t, r, b);
                                      cut->MoveWindow(l + 40, t + 30);
                                  }},
                                 {"see it docked", [&] { return picking() && ++settle > 20; },
                                  [&] {
                                      auto* cut = road.Running<DlgCutPolyline>();
                                      int l, t, r, b, pl, pt, pr, pb;
                                      cut->GetWindowRect(l, t, r, b);
                                      cut->PointInput()->GetWindowRect(pl, pt, pr, pb);
                                      docked = std::abs(pl - l) <= 2 && std::abs(pt - b) <= 2;
                                      EXPECT_TRUE(docked) << "dialog " << l << "," << b << " point input " << pl << ","
                                                          << pt;
                                  }},
                                 {"click mid-segment", picking, [&] { road.ClickAt(41, 70, 0); }},
                                 {"keep the cut", picking, [&] { road.Key(WXK_RETURN); }},
                             });
        road.ExpectNoUnansweredQuestion("the cut");
        EXPECT_TRUE(docked);
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(tocut->m_Parent, road.Tree().m_GroupTrash);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Stretch MultiLine: an imported polyline gets
    // five evenly spaced control points, its end is dragged with the mouse,
    // OK puts the stretched copy in its place (the source in the bin);
    // Edit > Undo twice takes it and the import back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(
            IDOK, {WritePolyline(run.Dir() + "/bend.asc", {{40, 80, 0}, {42, 80, 0}, {44, 80, 0}, {46, 80, 0}, {48, 80, 0}})},
            1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* bend = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(bend);
        road.Choose(ID_STRETCH_MULTILINE);
        run.Pump(200);
        auto* stretch = road.Running<DlgStretchMultiLine>();
        ASSERT_NE(stretch, nullptr);
        VtnDialogDriver d(*stretch);
        d.SetText(DlgStretchMultiLine::IDC_COUNT, "5");
        EXPECT_EQ(stretch->Balls().size(), 5u);
        d.Click(DlgStretchMultiLine::IDC_BIGGER);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the stretching");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(bend->m_Parent, road.Tree().m_GroupTrash);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Convex Hull and Construction > Explode
    // Polylines: an imported flat polyline with a dent gets its hull (the
    // perimeter told), then the hull is exploded into its segments; Edit >
    // Undo three times takes it all back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(
            IDOK, {WritePolyline(run.Dir() + "/dent.asc", {{40, 60, 0}, {44, 60, 0}, {44, 64, 0}, {42, 61, 0}, {40, 64, 0}})},
            1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* dent = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(dent);
        script.AnswerMessageBox(IDOK, "The perimeter is");
        road.Choose(ID_CONVEX_HULL);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the convex hull");
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        DComp* hull = road.Tree().m_GroupContour->m_Children.GetAt(contours + 1);
        EXPECT_FALSE(dent->IsVisible(nullptr));
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(hull);
        road.Choose(ID_EXPLODE_POLYLINES);
        run.Pump(200);
        EXPECT_EQ(hull->m_Parent, road.Tree().m_GroupTrash);
        EXPECT_GE(road.Tree().m_GroupContour->m_Children.m_Count, contours + 4);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Construction > Chain/group Polylines: two polylines meeting end to
    // end, imported, sewn into one; the sources go to the recycle bin.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(IDOK,
                                {WritePolyline(run.Dir() + "/first.asc", {{0, 50, 0}, {5, 50, 0}, {10, 52, 0}}),
                                 WritePolyline(run.Dir() + "/second.asc", {{10, 52, 0}, {15, 50, 0}})},
                                1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        DComp* first = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        DComp* second = road.Tree().m_GroupContour->m_Children.GetAt(contours + 1);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(first);
        road.CtrlClickInExplorer(second);
        road.Choose(ID_CHAIN_POLYLINES);
        run.Pump(200);
        auto* chain = road.Running<DlgChainMulti>();
        ASSERT_NE(chain, nullptr);
        VtnDialogDriver d(*chain);
        d.Click(DlgChainMulti::IDC_SEW);
        ASSERT_EQ(chain->Previews().size(), 1u);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the chaining");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(first->m_Parent, road.Tree().m_GroupTrash);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Offset Contour: an imported square offset by 1
    // in the XoY plane, OK; Edit > Undo twice takes it and the square back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(
            IDOK, {WritePolyline(run.Dir() + "/loop.asc", {{60, 0, 0}, {64, 0, 0}, {64, 4, 0}, {60, 4, 0}, {60, 0, 0}})},
            1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(road.Tree().m_GroupContour->m_Children.GetAt(contours));
        road.Choose(ID_OFFSET_CONTOUR);
        run.Pump(200);
        auto* offset = road.Running<DlgContourOffset>();
        ASSERT_NE(offset, nullptr);
        VtnDialogDriver d(*offset);
        d.Click(DlgContourOffset::IDC_DIR_Z);
        d.SetText(DlgContourOffset::IDC_DISTANCE, "1");
        EXPECT_EQ(offset->Previews().size(), 1u);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the contour offset");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Smooth Contour: an imported zigzag smoothed,
    // OK hides it; Edit > Undo twice takes the result and the zigzag back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(IDOK,
                                {WritePolyline(run.Dir() + "/zigzag.asc",
                                               {{0, 70, 0}, {1, 71, 0}, {2, 70, 0}, {3, 71, 0}, {4, 70, 0}, {5, 71, 0}})},
                                1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* zigzag = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(zigzag);
        road.Choose(ID_SMOOTH_CONTOUR);
        run.Pump(200);
        auto* smooth = road.Running<DlgContourSmooth>();
        ASSERT_NE(smooth, nullptr);
        VtnDialogDriver d(*smooth);
        d.Click(DlgContourSmooth::IDC_TYPE1);
        EXPECT_EQ(smooth->Previews().size(), 1u);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the contour smoothing");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        EXPECT_FALSE(zigzag->IsVisible(nullptr));
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Join two polylines: two imported polylines, an
    // end of each clicked from above, OK Exit keeps the junction alone;
    // Edit > Undo takes it back.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(IDOK,
                                {WritePolyline(run.Dir() + "/joinA.asc", {{70, 80, 0}, {72, 80, 0}, {75, 80, 0}}),
                                 WritePolyline(run.Dir() + "/joinB.asc", {{80, 85, 0}, {82, 85, 0}, {85, 85, 0}})},
                                1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 2);
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        auto* picker = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
        ASSERT_NE(picker, nullptr);
        auto picking = [&] { return picker->IsPicking() && road.Running<DlgContourJoin>(); };
        road.ChooseWithSteps(ID_JOIN_POLYLINES, {
                                                    {"first end", picking, [&] { road.ClickAt(75, 80, 0); }},
                                                    {"second end", picking, [&] { road.ClickAt(80, 85, 0); }},
                                                });
        auto* join = road.Running<DlgContourJoin>();
        ASSERT_NE(join, nullptr);
        ASSERT_NE(join->JunctionDisplay(), nullptr);
        VtnDialogDriver(*join).Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the junction");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 3);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u);
        road.Choose(ID_UNDO);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Mesh > Offset Mesh: the reduced torus offset by 1, OK: a new mesh
    // "Offset <name>"; Edit > Undo takes it back.
    {
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        road.Choose(ID_OFFSET_MESH);
        run.Pump(200);
        auto* offset = road.Running<DlgOffsetPoly>();
        ASSERT_NE(offset, nullptr);
        VtnDialogDriver d(*offset);
        d.SetText(DlgOffsetPoly::IDC_DISTANCE, "1");
        d.Click(DlgOffsetPoly::IDC_PREVIEW);
        EXPECT_EQ(offset->Previews().size(), 1u);
        d.Click(IDOK);
        run.Pump(200);
        road.ExpectNoUnansweredQuestion("the mesh offset");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        ASSERT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 3u);
        EXPECT_NE(MeshNamed(road.Tree(), "Offset " + reducedName), nullptr);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(Children<DPolyhedron>(road.Tree().m_GroupMesh).size(), 2u);
    }

    // --- Mesh > Offset mesh(es) or polyline(s): with a mesh and a polyline
    // selected the chooser asks (Cancel opens nothing); with the mesh alone
    // the mesh offset opens at once.
    {
        const unsigned long contours = road.Tree().m_GroupContour->m_Children.m_Count;
        script.AnswerFileDialog(IDOK, {WritePolyline(run.Dir() + "/bend.asc", {{0, 80, 0}, {3, 82, 0}, {6, 80, 1}})}, 1);
        road.Choose(ID_IMPORT_POLYLINES);
        run.Pump(300);
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        DComp* bend = road.Tree().m_GroupContour->m_Children.GetAt(contours);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(bend);
        road.CtrlClickInExplorer(reduced);
        bool asked = false;
        script.RunDialog(
            [&](VtnDialogDriver& d) {
                asked = true;
                d.Click(IDCANCEL);
            },
            DlgSwitchMeshLine::IDD);
        road.Choose(ID_OFFSET_MESH_OR_POLYLINE);
        run.Pump(200);
        EXPECT_TRUE(asked);
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        road.Choose(ID_OFFSET_MESH_OR_POLYLINE);
        run.Pump(200);
        auto* offset = road.Running<DlgOffsetPoly>();
        ASSERT_NE(offset, nullptr);
        VtnDialogDriver(*offset).Click(IDCANCEL);
        run.Pump(100);
        road.ExpectNoUnansweredQuestion("the mesh-or-polyline chooser");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours);
    }

    // --- Contour / Section > Extract Feature Line...: on the reduced mesh,
    // seen from the top, two nodes clicked on its upper vertices give a
    // shortest-distance path; "Next Step >>" takes it and "OK, Exit"
    // commits it.
    {
        road.Choose(ID_VIEW_TOP);
        road.Choose(ID_ZOOM_ALL);
        run.Pump(200);
        const GPolyhedron& top = *reduced->m_Entity;
        const GVertex1* a = nullptr;
        for (unsigned long i = 0; i < top.m_Vertices.GetCount(); ++i)
            if (!a || top.m_Vertices.GetAt(i)->z > a->z)
                a = top.m_Vertices.GetAt(i);
        const GVertex1* b = nullptr;
        for (unsigned long i = 0; i < top.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = top.m_Vertices.GetAt(i);
            if (GPointDouble::Distance(*v, *a) > 0.5 && (!b || v->z > b->z))
                b = v;
        }
        ASSERT_TRUE(a && b);
        run.Pump(static_cast<int>(WndExplorer::kRenameDelay) + 100);
        road.ClickInExplorer(reduced);
        auto tool = [&] { return road.Running<DlgFeatureBorderFictiveLines>(); };
        auto nodes = [&] { return tool() && tool()->m_Page1 ? tool()->m_Page1->NodeCount() : -1L; };
        const size_t contours = road.Tree().m_GroupContour->m_Children.m_Count;
        road.ChooseWithSteps(
            ID_FEATURE_LINE,
            {
                {"first node", [&] { return tool() && loop->IsPicking(); }, [&] { road.ClickAt(a->x, a->y, a->z); }},
                {"shortest distance", [&] { return nodes() == 1 && loop->IsPicking(); },
                 [&] { VtnDialogDriver(*tool()->m_Page1).Click(DlgFeatureLine2::IDC_DISTANCE); }},
                {"second node", [&] { return nodes() == 1 && loop->IsPicking(); },
                 [&] { road.ClickAt(b->x, b->y, b->z); }},
                {"next step", [&] { return nodes() == 2; },
                 [&] { VtnDialogDriver(*tool()->m_Page1).Click(DlgFeatureLine2::IDC_NEXT); }},
                {"OK, Exit", [&] { return tool() && tool()->m_FeatureLine && !loop->IsPicking(); },
                 [&] { VtnDialogDriver(*tool()).Click(DlgFeatureBorderFictiveLines::IDC_OK_EXIT); }},
            });
        road.ExpectNoUnansweredQuestion("the feature line");
        EXPECT_EQ(road.Tree().m_RunningCmds.m_Count, 0u);
        EXPECT_EQ(road.Tree().m_GroupTemp->m_Children.m_Count, 0u) << "no preview left";
        ASSERT_EQ(road.Tree().m_GroupContour->m_Children.m_Count, contours + 1);
        EXPECT_EQ(road.Tree().m_GroupContour->m_Children.GetAt(contours)->GetName().ToUtf8(), "FeatureLine_0");
    }

    // --- File > Import IGES - STEP...: a STEP file OpenCASCADE wrote (a box
    // and a cylinder), chosen with Browse, read by the modelling server
    // beside the program: one group in the CAD group holding two surface
    // sets, one Undo step, saved with the project below.
    {
        ::unsetenv("XDG_RUNTIME_DIR");  // the server's folder in the run's own temporary folder
        const char* data = std::getenv("VTN_TEST_DATA");
        const std::string step = std::string(data ? data : "tests/data") + "/cad/box_and_cylinder.step";
        script.RunDialog(
            [&](VtnDialogDriver& d) {
                EXPECT_FALSE(d.Enabled(IDOK));
                script.AnswerFileDialog(IDOK, {step}, 2);
                d.Click(DlgImportSurfaces::IDC_BROWSE);
                EXPECT_EQ(d.RowText(DlgImportSurfaces::IDC_LIST, 0), step);
                d.Click(IDOK);
            },
            DlgImportSurfaces::IDD);
        road.Choose(ID_IMPORT_IGES_STEP);
        run.Pump(300);
        road.ExpectNoUnansweredQuestion("the IGES - STEP import");
        ASSERT_EQ(road.Tree().m_GroupCAD->m_Children.m_Count, 1u);
        auto* cad = dynamic_cast<DGroup*>(road.Tree().m_GroupCAD->m_Children[0]);
        ASSERT_NE(cad, nullptr);
        EXPECT_EQ(cad->GetName().ToUtf8(), "box_and_cylinder.step");
        ASSERT_EQ(Children<DSurf>(cad).size(), 2u);
        EXPECT_EQ(Children<DSurf>(cad)[0]->m_Entity->Group(GSurf::Faces).m_Children.m_Count, 6u);
        road.Choose(ID_UNDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupCAD->m_Children.m_Count, 0u);
        road.Choose(ID_REDO);
        run.Pump(200);
        EXPECT_EQ(road.Tree().m_GroupCAD->m_Children.m_Count, 1u);
    }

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
