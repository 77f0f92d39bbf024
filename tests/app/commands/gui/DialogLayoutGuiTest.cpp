// Every dialog of the program, opened on real wx controls under Xvfb, must
// fit: each visible control lies inside the window's client area (and inside
// the group box or page that holds it), and each button, check box, radio
// button, label and group box is at least as large as its own text. Tabbed
// dialogs are checked on every page.
//
// The list below opens each dialog class the way its command does where the
// class has an entry point for it. A dialog class added to the sources and
// missing here fails EveryDialogClassOfTheSourcesIsListed, so no dialog goes
// unchecked.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/cloud/DlgCleanCloud.h"
#include "app/commands/cloud/DlgConvertToCloud.h"
#include "app/commands/edit/DlgAspect.h"
#include "app/commands/construction/DlgChainMulti.h"
#include "app/commands/construction/DlgCutPolyline.h"
#include "app/commands/construction/DlgGetEntity.h"
#include "app/commands/mesh/Dlg2DMeshCreation.h"
#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/DlgBoolean.h"
#include "app/commands/mesh/DlgBridge.h"
#include "app/commands/mesh/DlgCleanSeparate.h"
#include "app/commands/mesh/DlgCleanSize.h"
#include "app/commands/mesh/DlgContourMesh.h"
#include "app/commands/mesh/DlgCubature.h"
#include "app/commands/mesh/DlgFillHoles.h"
#include "app/commands/mesh/DlgOffsetPoly.h"
#include "app/commands/mesh/DlgSwitchMeshLine.h"
#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "app/files/DlgCleanCompound.h"
#include "app/files/DlgCleanVivid.h"
#include "app/files/DlgImportClouds.h"
#include "app/files/DlgImportSurfaces.h"
#include "app/files/DlgPrintSetupVal.h"
#include "app/res/AppResources.h"
#include "app/res/InterfaceLookPicture.h"
#include "app/shell/DlgAbout.h"
#include "app/shell/DlgGenericEnterValue.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "app/shell/DlgLanguage.h"
#include "app/shell/DlgProgression.h"
#include "app/shell/DlgProjectionDir.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/DlgRectFilter.h"
#include "app/shell/DlgRename.h"
#include "app/shell/DlgSaveTrash.h"
#include "app/shell/DlgSettings.h"
#include "app/shell/DlgViewDir.h"
#include "core/cloud/GCloud.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "platform/ui/VtnWxText.h"
#include "scene/annotation/ColorTracker.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/DlgPoint.h"
#include "app/commands/cloud/DlgNoiseReduction.h"
#include "app/commands/alignment/Dlg321Registration.h"
#include "scene/document/CIniFile.h"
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
#include "app/commands/mesh/DlgDirect3DMesh.h"
#include "app/commands/mesh/DlgPolyColor.h"
#include "app/commands/mesh/DlgShowCurvature.h"
#include "app/commands/mesh/DlgStretchGlobal.h"
#include "app/commands/mesh/DlgStretchLocal.h"
#include "app/commands/mesh/DlgTextureMap.h"
#include "app/commands/sections/DlgPlanarSections.h"
#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureOptions.h"
#include "app/commands/sections/DlgContourExtract.h"
#include "app/commands/sections/DlgContourJoin.h"
#include "app/commands/sections/DlgConvexContour.h"
#include "app/commands/sections/DlgStretchMultiLine.h"
#include "app/commands/sections/DlgContourOffset.h"
#include "app/commands/sections/DlgContourSmooth.h"
#include "app/commands/sections/DlgContourView.h"
#include "app/commands/sections/DlgPlanarFreehand.h"
#include "app/commands/sections/DlgRadialSections.h"
#include "app/commands/sections/DlgSectionsOnCurve.h"
#include "app/commands/mesh/DlgSpike.h"
#include "app/commands/mesh/DlgMergePoly.h"
#include "app/commands/mesh/DlgCleanAlphaShape.h"
#include "app/commands/cloud/DlgGridProjection.h"
#include "app/commands/mesh/DlgContourJoin2.h"
#include "app/commands/mesh/DlgCleanSeparateMeshChoice.h"
#include "app/commands/mesh/DlgSmoothingMesh.h"
#include "app/commands/inspection/DlgInspection.h"
#include "app/commands/inspection/DlgCompareInspect.h"
#include "app/commands/inspection/DlgExportInspect.h"
#include "app/commands/inspection/DlgLabelPrint.h"
#include "app/commands/inspection/DlgLabelCreate.h"
#include "app/commands/inspection/DlgLabelTab.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "tests/app/WxGuiTest.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

// What the dialogs open on: a cloud and one or two meshes, all selected.
struct Scene {
    // Builds the scene in one go and leaves every component both inserted in the document and
    // selected, since most dialogs are opened on the current selection. The cloud is a 10 by 10
    // grid with unit spacing whose heights repeat 0, 0.1 and 0.2: the point i = 2, j = 4 gets 0.1
    // * (8 % 3) = 0.2, so the cloud is not flat.
    explicit Scene(int meshes)
    {
        auto* cloud = new GCloud();
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                cloud->AddPointInMemory(GPointDouble(i, j, 0.1 * ((i * j) % 3)));
        // The local variable hides the member of the same name, so the member has to be set
        // through this. The same holds for mesh further down.
        this->cloud = cloud;
        auto* points = new DCloud(cloud);
        points->SetName(u"Scan");
        doc.CompInsert(points, 0, doc.m_GroupCloud, 0);
        doc.SelectionInsert(points);
        // Mesh k is shifted by k times (0.5, 0.5, 0.2). The first stays in place and a second one
        // lies half a unit aside and 0.2 higher, so two meshes overlap without coinciding.
        for (int k = 0; k < meshes; ++k) {
            topotest::Mesh m;
            topotest::Grid(m, 4);
            // The 4 must match the one given to Grid just above, as both calls have to speak of
            // the same grid for the cell (1, 1) to be the intended one.
            meshedit_test::RemoveCells(m, 4, {{1, 1}});
            auto* mesh = new DPolyhedron(m.poly);
            // The DPolyhedron holds the polyhedron from here on. The helper goes out of scope at
            // the end of each pass and must no longer refer to it by then.
            m.poly = nullptr;
            *mesh += GVector3(0.5 * k, 0.5 * k, 0.2 * k);
            mesh->SetName(k ? u"Second grid" : u"Open grid");
            doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
            doc.SelectionInsert(mesh);
            // Only the first mesh is remembered. With meshes = 0 the member stays null, so an
            // entry whose factory reads s.mesh needs at least one mesh.
            if (!k)
                this->mesh = mesh;
        }
    }
    DCompTree doc;
    // Shortcuts into the document's components for factories that need the geometry itself. Scene
    // deletes nothing through them.
    GCloud* cloud = nullptr;
    DPolyhedron* mesh = nullptr;
};

// Bases that only their subclasses make into windows.
const std::set<std::string> kAbstractBases = {"DlgAspectTab", "DlgAspectCompPage", "DlgTabReduce",
                                              "VtnPropertyPage", "VtnPropertySheet", "CmdModelessDialog",
                                              "DlgBestShapeInputs", "DlgShapeHost", "DlgShapeInputs",
                                              "DlgExtractInputs", "DlgBestRadiusTab"};

// Names a control in a fault message by its wx class, its id and its label, for example wxButton
// 5100 "Apply". The mnemonic marks are taken out, so "&Apply" reads as it does on screen.
std::string Describe(wxWindow* w)
{
    std::ostringstream s;
    s << VtnWxText::FromWx(w->GetClassInfo()->GetClassName()) << " " << w->GetId() << " \"" << VtnWxText::FromWx(wxControl::RemoveMnemonics(w->GetLabel()))
      << "\"";
    return s.str();
}

// Writes a rectangle as its corner and size, for example (10, 20) 80 x 24.
std::string Rect(const wxRect& r)
{
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
    return s.str();
}

// Where the window lies in the client area of its top-level window, from
// its place in each parent: screen positions are not to be trusted while a
// window manager is still framing the window, and a group box places its
// children below its caption.
wxRect InTop(wxWindow* w)
{
    // The position is relative to the parent, so each turn adds where that parent's children start
    // and then the parent's own position. A button at (5, 10) in a panel at (20, 30) with no
    // client offset ends at (25, 40). The loop stops before the top-level window, whose position
    // is on the screen and would spoil the sum.
    wxPoint p = w->GetPosition();
    for (wxWindow* parent = w->GetParent(); parent && !parent->IsTopLevel(); parent = parent->GetParent()) {
        if (auto* box = dynamic_cast<wxStaticBox*>(parent)) {
            // The left border takes the value wx gives for the sides other than the top. With top
            // = 18 and other = 5, a child at (3, 4) counts as (8, 22) within the box.
            int top = 0, other = 0;
            box->GetBordersForSizer(&top, &other);
            p += wxPoint(other, top);
        } else {
            p += parent->GetClientAreaOrigin();
        }
        p += parent->GetPosition();
    }
    return wxRect(p, w->GetSize());
}

// The room a window's own text takes, in its own font.
wxSize TextSize(wxWindow* w, const wxString& text)
{
    // A label with line breaks is measured as its widest line by the height of all its lines. The
    // font is set from the control so that a bold or enlarged label is measured as it is drawn.
    wxClientDC dc(w);
    dc.SetFont(w->GetFont());
    return dc.GetMultiLineTextExtent(text);
}

// Walks the window tree below one top-level window and gathers every fault instead of stopping at
// the first. Children hands each visible child to One, which goes back to Children for group boxes
// and panels and to Pages for tab controls. All rectangles are in the client coordinates of the
// top-level window, as InTop returns them, so they can be compared at any depth.
class LayoutCheck {
public:
    // The client size is read once, here, so the window's layout must have settled before the
    // checker is made.
    explicit LayoutCheck(wxTopLevelWindow* top) : m_client(wxPoint(0, 0), top->GetClientSize()) {}

    // Checks the children of container, which must lie inside area.
    void Children(wxWindow* container, const wxRect& area)
    {
        for (wxWindow* child : container->GetChildren()) {
            // A dialog or frame owned by this window is among its children in wx but has a client
            // area of its own. Hidden controls are left out too, together with those under a
            // hidden parent, so the controls of a page count only while that page is selected.
            if (child->IsTopLevel() || !child->IsShownOnScreen())
                continue;
            One(child, area);
        }
    }

    std::vector<std::string> faults;

private:
    void One(wxWindow* w, const wxRect& area)
    {
        const wxRect r = InTop(w);
        // A control gets at most one position fault, and leaving the window outranks leaving the
        // container. In a client area 300 wide, a control at x = 250 with a width of 60 ends at
        // 310 and is reported, while one that ends exactly at the edge passes. For direct children
        // of the window both areas are the same, so the second case can only arise deeper down.
        if (!m_client.Contains(r))
            faults.push_back(Describe(w) + " at " + Rect(r) + " leaves the client area " + Rect(m_client));
        else if (!area.Contains(r))
            faults.push_back(Describe(w) + " at " + Rect(r) + " leaves its container " + Rect(area));
        // Only kinds that draw their label in full are measured; an edit field or a list may
        // rightly be smaller than its content. The casts also accept classes derived from these.
        const bool texted = dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
                            dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxStaticText*>(w) ||
                            dynamic_cast<wxStaticBox*>(w);
        const wxString label = wxControl::RemoveMnemonics(w->GetLabel());
        // A control without a label, such as a button showing just a picture, has no text to hold.
        if (texted && !label.empty()) {
            // The bare text is compared with the whole control, without adding a button's border
            // or a check box's mark. This is therefore a lower bound: a control 80 wide with a
            // text of 95 is surely cut, while one that passes may still be tight.
            const wxSize text = TextSize(w, label);
            if (r.width < text.x || r.height < text.y)
                faults.push_back(Describe(w) + " is " + Rect(r) + ", smaller than its text (" +
                                 std::to_string(text.x) + " x " + std::to_string(text.y) + ")");
        }
        // The container's own rectangle becomes the limit for what it holds. Other composite
        // controls are not entered, so their inner windows are not judged.
        if (dynamic_cast<wxStaticBox*>(w) || dynamic_cast<wxPanel*>(w))
            Children(w, r);
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w))
            Pages(book, r);
    }

    // Shows each page in turn and checks it, because Children skips whatever is not on screen. The
    // page must lie inside the tab control, and the page's controls inside the page.
    void Pages(wxBookCtrlBase* book, const wxRect& area)
    {
        // Kept so that the dialog is left on the page it opened with, which is also the one the
        // screenshot shows.
        const int kept = book->GetSelection();
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            // ChangeSelection sends no page change events, unlike SetSelection, so the dialog's
            // own handlers do not run because of the check.
            book->ChangeSelection(i);
            wxWindow* page = book->GetPage(i);
            page->Update();
            // Lets the pending size and paint events of the newly shown page run before its
            // controls are measured.
            wxYield();
            const wxRect r = InTop(page);
            if (!area.Contains(r))
                faults.push_back("page " + std::to_string(i) + " \"" + VtnWxText::FromWx(book->GetPageText(i)) +
                                 "\" at " + Rect(r) + " leaves its tab control " + Rect(area));
            Children(page, r);
        }
        // A book without a selected page reports a negative index, which must not be turned into a
        // size_t.
        if (kept >= 0)
            book->ChangeSelection(size_t(kept));
    }

    wxRect m_client;
};

// Compared with the outer size of the window, frame included. A window of exactly this size still
// passes; exceeding either dimension is enough for a fault.
const wxSize kSmallScreen(1024, 768);

// The faults of the dialog's window as it shows now; a screenshot of it is
// kept for review.
std::vector<std::string> Faults(VtnDialog& dlg, const std::string& name)
{
    // Peer() gives no wx peer while the dialog has no window, or when it is not run by the wx
    // backend. Such cases are returned as faults, so that a dialog that cannot be checked does not
    // count as one that fits.
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg.Peer());
    if (!peer)
        return {"no wx window"};
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(peer->Window()));
    if (!top)
        return {"no top-level window"};
    // Handling one batch of events may queue another, as when a resize leads to a new layout, so
    // several rounds are run before anything is measured.
    for (int i = 0; i < 5; ++i)
        wxYield();
    LayoutCheck check(top);
    check.Children(top, wxRect(wxPoint(0, 0), top->GetClientSize()));
    // It must fit on a small screen too.
    const wxSize outer = top->GetSize();
    if (outer.x > kSmallScreen.x || outer.y > kSmallScreen.y)
        check.faults.push_back("the window is " + std::to_string(outer.x) + " x " + std::to_string(outer.y) +
                               ", larger than a screen of " + std::to_string(kSmallScreen.x) + " x " +
                               std::to_string(kSmallScreen.y));
    // Taken whether or not there are faults. The name is part of the file's name, so two checks
    // sharing a name would overwrite each other's picture.
    KeepScreenshot(WindowShot(top), "layout-" + name + ".png");
    return check.faults;
}

// Opens the dialog in the scene, checks it and closes it: its faults.
using Runner = std::function<std::vector<std::string>(Scene&, VtnUiScript&, const std::string& name)>;

// One row of the dialog list. The members are filled by position, so a row that sets meshes has to
// give pages as well, if only as {}, as DlgBoolean does.
struct Listed {
    // Also used for the screenshot's file name and in failure messages. It must match the class
    // name in the header exactly, as the listing test compares the two as text.
    const char* name;  // the dialog's class
    Runner run;
    // Page classes the dialog shows in its tabs, checked with it.
    std::vector<const char*> pages = {};
    // DlgBoolean asks for two; the other rows keep the default of one.
    int meshes = 1;  // selected in the scene
};

// A modal dialog, run as its command runs it (through its own DoModal),
// checked once it shows.
template <typename T, typename Make> Runner Modal(Make make)
{
    // The factory is captured by copy because the runner is stored in the list and called long
    // after Modal has returned.
    return [make](Scene& s, VtnUiScript& script, const std::string& name) {
        std::unique_ptr<T> dlg = make(s);
        // Stays as the result if the scripted step below never runs, so a dialog that fails to
        // open is reported.
        std::vector<std::string> faults = {"did not open"};
        // DoModal does not return until the dialog ends, so the check has to be handed to the
        // script beforehand. The captured references stay valid because the step runs inside that
        // call.
        script.RunDialog([&](VtnDialogDriver&) {
            faults = Faults(*dlg, name);
            // Without this the modal loop would never end and DoModal would not return.
            dlg->EndDialog(IDCANCEL);
        });
        dlg->DoModal();
        return faults;
    };
}

// A modeless dialog, from its command's entry point (which makes its
// window) or made here; closed after the check. deletesItself: the dialog
// deletes itself once its window is gone.
template <typename T, typename Make> Runner Modeless(Make make, bool deletesItself = false)
{
    return [make, deletesItself](Scene& s, VtnUiScript&, const std::string& name) {
        auto dlg = make(s);
        // A factory may return null when its command refuses the scene, which becomes a fault here
        // instead of a crash.
        if (!dlg)
            return std::vector<std::string>{"did not open"};
        // Entry points such as Start may already have made the window. A dialog that was merely
        // constructed gets it here, and a second Create is avoided for the others.
        if (!dlg->IsWindow())
            dlg->Create();
        std::vector<std::string> faults = Faults(*dlg, name);
        dlg->DestroyWindow();
        // Such a dialog is already gone once its window is destroyed, so the pointer is given up
        // without deleting it again. Nothing may use dlg after DestroyWindow in this case, which
        // is why the faults are gathered before it.
        if (deletesItself)
            (void)dlg.release();
        return faults;
    };
}

// The list is built on the first call and shared by the tests. Building it opens nothing: each row
// stores a factory that runs only when the row's runner is called with a scene.
const std::vector<Listed>& Dialogs()
{
    using std::make_unique;
    // Static because the ColorTracker row passes its address from a lambda that captures nothing
    // and runs after this function has returned.
    static ColorTrackerRecord s_record{};
    static const std::vector<Listed> list = {
        {"DlgInterfaceChoice", Modal<DlgInterfaceChoice>([](Scene&) { return make_unique<DlgInterfaceChoice>(0, 0u); })},
        {"DlgAbout", Modal<DlgAbout>([](Scene&) { return make_unique<DlgAbout>(); })},
        {"DlgSettings", Modal<DlgSettings>([](Scene& s) { return make_unique<DlgSettings>(&s.doc); })},
        {"DlgProgression", Modeless<DlgProgression>([](Scene&) { return make_unique<DlgProgression>(); })},
        {"DlgGenericEnterValue", Modal<DlgGenericEnterValue>([](Scene&) { return make_unique<DlgGenericEnterValue>(); })},
        {"DlgRename", Modal<DlgRename>([](Scene&) { return make_unique<DlgRename>(); })},
        {"DlgRectFilter", Modeless<DlgRectFilter>([](Scene&) { return make_unique<DlgRectFilter>(nullptr); })},
        {"DlgProjectionDir", Modal<DlgProjectionDir>([](Scene&) { return make_unique<DlgProjectionDir>(); })},
        {"DlgLanguage", Modal<DlgLanguage>([](Scene&) { return make_unique<DlgLanguage>(); })},
        {"DlgProperties", Modeless<DlgProperties>([](Scene&) { return make_unique<DlgProperties>(nullptr); }, true)},
        {"DlgViewDir", Modeless<DlgViewDir>([](Scene&) { return make_unique<DlgViewDir>(nullptr); }, true)},
        {"DlgSaveTrash", Modal<DlgSaveTrash>([](Scene&) { return make_unique<DlgSaveTrash>(); })},
        {"DlgCleanCompound", Modal<DlgCleanCompound>([](Scene&) { return make_unique<DlgCleanCompound>(); })},
        {"DlgCleanVivid", Modal<DlgCleanVivid>([](Scene&) { return make_unique<DlgCleanVivid>(); })},
        {"DlgImportClouds", Modal<DlgImportClouds>([](Scene& s) { return make_unique<DlgImportClouds>(&s.doc); })},
        {"DlgAspect", Modal<DlgAspect>([](Scene& s) { return make_unique<DlgAspect>(&s.doc); }),
         {"DlgAspectGeneral", "DlgAspectPoint", "DlgAspectCloud", "DlgAspectPolyline", "DlgAspectMultiset",
          "DlgAspectMesh", "DlgAspectSurface", "DlgAspectSurfaceCAD"}},
        {"DlgReducePolyhedron", Modal<DlgReducePolyhedron>([](Scene& s) { return make_unique<DlgReducePolyhedron>(s.doc); }),
         {"DlgTabReduceAngle", "DlgTabReduceDeviation"}},
        {"DlgBoolean",
         Modeless<DlgBoolean>([](Scene& s) { return std::unique_ptr<DlgBoolean>(DlgBoolean::Start(s.doc)); }, true), {}, 2},
        {"DlgContourMesh", Modeless<DlgContourMesh>([](Scene& s) { return DlgContourMesh::Start(s.doc, nullptr, nullptr, nullptr); })},
        {"DlgBridge", Modeless<DlgBridge>([](Scene& s) { return make_unique<DlgBridge>(s.doc); })},
        {"DlgCubature", Modeless<DlgCubature>([](Scene& s) { return make_unique<DlgCubature>(s.doc, s.mesh->m_Entity, nullptr, 0); })},
        {"DlgFillHoles", Modeless<DlgFillHoles>([](Scene& s) { return DlgFillHoles::Start(s.doc); })},
        {"DlgCleanSeparate", Modeless<DlgCleanSeparate>([](Scene& s) { return DlgCleanSeparate::Command(s.doc); })},
        {"DlgCleanSize", Modeless<DlgCleanSize>([](Scene& s) { return make_unique<DlgCleanSize>(s.doc, nullptr); }, true)},
        {"Dlg3DCordal", Modeless<Dlg3DCordal>([](Scene& s) { return Dlg3DCordal::Start(s.doc, nullptr, false, nullptr); })},
        {"Dlg2DMeshCreation", Modal<Dlg2DMeshCreation>([](Scene&) { return make_unique<Dlg2DMeshCreation>(); })},
        {"DlgConvertToCloud", Modal<DlgConvertToCloud>([](Scene&) { return make_unique<DlgConvertToCloud>("Convert to Cloud"); })},
        {"DlgCleanCloud", Modeless<DlgCleanCloud>([](Scene& s) { return make_unique<DlgCleanCloud>(s.doc); })},
        {"DlgGenericLabel", Modal<DlgGenericLabel>([](Scene& s) {
             return make_unique<DlgGenericLabel>(GPointDouble(1, 2, 3), LABELTYPE_DEFAULT, &s.doc, nullptr);
         })},
        {"DlgDirect3DMesh", Modal<DlgDirect3DMesh>([](Scene& s) {
             // The factory returns before the dialog is run, so a local table would be gone by
             // then if the dialog keeps a reference to it. Being static, it would also carry over
             // the cloud of an earlier scene, hence the Empty() before the new one is recorded.
             static TableSimpleOf<GCloud> clouds;
             clouds.Empty();
             clouds.RecordNewElm_I(s.cloud);
             return make_unique<DlgDirect3DMesh>(clouds);
         })},
        {"DlgNoiseReduction", Modeless<DlgNoiseReduction>([](Scene& s) { return DlgNoiseReduction::Start(s.doc); })},
        {"DlgPlanarSections", Modeless<DlgPlanarSections>([](Scene& s) { return DlgPlanarSections::Start(s.doc); })},
        {"DlgFeatureBorderFictiveLines",
         Modeless<DlgFeatureBorderFictiveLines>([](Scene& s) { return DlgFeatureBorderFictiveLines::Start(s.doc); }),
         {"DlgFeatureLine2", "DlgBorderFictiveLines", "DlgSmoothingFeatureBorderFictiveLines"}},
        {"DlgFeatureOptions", Modal<DlgFeatureOptions>([](Scene&) { return make_unique<DlgFeatureOptions>(nullptr); })},
        {"DlgRadialSections", Modeless<DlgRadialSections>([](Scene& s) { return DlgRadialSections::Start(s.doc); })},
        {"DlgContourView", Modeless<DlgContourView>([](Scene& s) { return DlgContourView::Start(s.doc); })},
        {"DlgContourExtract", Modeless<DlgContourExtract>([](Scene& s) { return std::make_unique<DlgContourExtract>(s.doc); })},
        {"DlgChainMulti", Modeless<DlgChainMulti>([](Scene& s) { return std::make_unique<DlgChainMulti>(s.doc); })},
        {"DlgContourOffset", Modeless<DlgContourOffset>([](Scene& s) { return std::make_unique<DlgContourOffset>(s.doc); })},
        {"DlgContourSmooth", Modeless<DlgContourSmooth>([](Scene& s) { return std::make_unique<DlgContourSmooth>(s.doc); })},
        {"DlgOffsetPoly", Modeless<DlgOffsetPoly>([](Scene& s) { return DlgOffsetPoly::Start(s.doc); })},
        {"DlgSwitchMeshLine", Modal<DlgSwitchMeshLine>([](Scene&) { return std::make_unique<DlgSwitchMeshLine>(); })},
        {"DlgPlanarFreehand", Modeless<DlgPlanarFreehand>([](Scene& s) { return std::make_unique<DlgPlanarFreehand>(s.doc); })},
        {"DlgSectionsOnCurve", Modeless<DlgSectionsOnCurve>([](Scene& s) { return std::make_unique<DlgSectionsOnCurve>(s.doc); })},
        {"DlgContourJoin", Modeless<DlgContourJoin>([](Scene& s) { return std::make_unique<DlgContourJoin>(s.doc); })},
        {"DlgConvexContour", Modal<DlgConvexContour>([](Scene&) { return std::make_unique<DlgConvexContour>(); })},
        {"DlgCutPolyline", Modeless<DlgCutPolyline>([](Scene& s) { return std::make_unique<DlgCutPolyline>(s.doc); })},
        {"DlgStretchMultiLine", Modeless<DlgStretchMultiLine>([](Scene& s) { return std::make_unique<DlgStretchMultiLine>(s.doc); })},
        {"DlgGetEntity", Modeless<DlgGetEntity>([](Scene& s) {
             // Title and prompt come from the caller, not from the dialog, so the room the label
             // needs depends on the text given here.
             return std::make_unique<DlgGetEntity>(s.doc, "Projection onto line / plane / mesh / surface",
                                                   "Select the entity to project onto : line OR plane (planar "
                                                   "polyline) OR mesh OR surface");
         })},
        {"DlgSmoothingMesh", Modeless<DlgSmoothingMesh>([](Scene& s) { return DlgSmoothingMesh::Start(s.doc); }),
         {"DlgSmoothingMeshTab1", "DlgSmoothingMeshTab2"}},
        {"DlgPoint", Modeless<DlgPoint>([](Scene& s) { return make_unique<DlgPoint>(&s.doc); })},
        // After a preview: the report with the angles shows.
        {"DlgAlign", [](Scene& s, VtnUiScript&, const std::string& name) {
             // Written out instead of using Modeless, because the dialog must be filled in and
             // clicked between opening and checking.
             std::unique_ptr<DlgAlign> dlg = DlgAlign::Start(s.doc);
             // The two couples describe a real movement: the first points are one unit apart along
             // Y, the second points one unit apart along Z. That makes a quarter turn together
             // with a unit shift along X, so the preview has both to work on. Both couples must be
             // set before the click.
             dlg->SetCouple(0, GPointDouble(0, 0, 0), GPointDouble(1, 0, 0));
             dlg->SetCouple(1, GPointDouble(0, 1, 0), GPointDouble(1, 0, 1));
             VtnDialogDriver(*dlg).Click(TransformFrame::IDC_PREVIEW);
             std::vector<std::string> faults = Faults(*dlg, name);
             // The layout check skips hidden controls, so a missing report would pass unnoticed
             // without this test.
             if (!dlg->IsItemVisible(DlgAlign::IDC_REPORT))
                 faults.push_back("the report is not shown after a preview");
             dlg->DestroyWindow();
             return faults;
         }},
        {"DlgAlignCoordSys", Modeless<DlgAlignCoordSys>([](Scene& s) { return DlgAlignCoordSys::Start(s.doc); })},
        {"DlgTranslation", Modeless<DlgTranslation>([](Scene& s) { return DlgTranslation::Start(s.doc); })},
        {"DlgRotation", Modeless<DlgRotation>([](Scene& s) { return DlgRotation::Start(s.doc); })},
        {"DlgMirror", Modeless<DlgMirror>([](Scene& s) { return DlgMirror::Start(s.doc); })},
        {"DlgScale", Modeless<DlgScale>([](Scene& s) { return DlgScale::Start(s.doc); })},
        // In replay mode: no "Define", no "Compensate ball radius", the report.
        {"Dlg321Registration", [](Scene& s, VtnUiScript&, const std::string& name) {
             // The mode comes from the settings, so the flag is saved before Start. It goes back
             // to 0 right afterwards, so that no later opening finds it set.
             CIniFile ini{VtnString(u"Dlg321Registration")};
             ini.Save(VtnString(u"m_Replay"), 1, 5);
             std::unique_ptr<Dlg321Registration> dlg = Dlg321Registration::Start(s.doc);
             ini.Save(VtnString(u"m_Replay"), 0, 5);
             std::vector<std::string> faults = Faults(*dlg, name);
             // Hidden controls are not looked at by Faults, so whether these two are hidden has to
             // be asked separately.
             if (dlg->IsItemVisible(Dlg321Registration::IDC_DEFINE) ||
                 dlg->IsItemVisible(Dlg321Registration::IDC_COMPENS))
                 faults.push_back("Define or the compensation shows in replay mode");
             dlg->DestroyWindow();
             return faults;
         }},
        {"DlgCoorSys", Modeless<DlgCoorSys>([](Scene& s) { return DlgCoorSys::Start(s.doc); })},
        {"DlgBestFit", Modeless<DlgBestFit>([](Scene& s) { return DlgBestFit::Start(s.doc); })},
        {"DlgBestAlign", Modeless<DlgBestAlign>([](Scene& s) { return DlgBestAlign::Start(s.doc); })},
        {"DlgBestShape", Modeless<DlgBestShape>([](Scene& s) { return DlgBestShape::Start(s.doc); }),
         {"DlgBestPlaneTab", "DlgBestCylinderTab", "DlgBestCircleTab", "DlgBestSphereTab", "DlgBestLineTab"}},
        {"DlgExtractShape", Modeless<DlgExtractShape>([](Scene& s) { return DlgExtractShape::Start(s.doc); }),
         {"DlgExtractPlaneTab", "DlgExtractCylinderTab"}},
        {"DlgPolyColor", Modeless<DlgPolyColor>([](Scene& s) { return make_unique<DlgPolyColor>(s.doc); })},
        {"DlgShowCurvature",
         Modeless<DlgShowCurvature>([](Scene& s) { return std::unique_ptr<DlgShowCurvature>(DlgShowCurvature::Start(s.doc)); }, true)},
        {"DlgTextureMap",
         Modeless<DlgTextureMap>([](Scene& s) { return std::unique_ptr<DlgTextureMap>(DlgTextureMap::Start(s.doc)); }, true),
         {"DlgTextureByRefPt", "DlgTextureByCamDef"}},
        {"DlgStretchGlobal",
         Modeless<DlgStretchGlobal>([](Scene& s) { return std::unique_ptr<DlgStretchGlobal>(DlgStretchGlobal::Start(s.doc)); }, true)},
        {"DlgSpike", Modal<DlgSpike>([](Scene&) { return make_unique<DlgSpike>(); })},
        {"DlgMergePoly", Modeless<DlgMergePoly>([](Scene& s) { return DlgMergePoly::Start(s.doc); })},
        {"DlgContourJoin2", Modeless<DlgContourJoin2>([](Scene& s) { return make_unique<DlgContourJoin2>(s.doc); })},
        {"DlgGridProjection", Modeless<DlgGridProjection>([](Scene& s) { return DlgGridProjection::Start(s.doc); })},
        {"DlgCleanSeparateMeshChoice",
         Modal<DlgCleanSeparateMeshChoice>([](Scene&) { return make_unique<DlgCleanSeparateMeshChoice>(nullptr); })},
        {"DlgCleanAlphaShape",
         Modeless<DlgCleanAlphaShape>([](Scene& s) { return DlgCleanAlphaShape::StartContourRestrictions(s.doc, nullptr); })},
        {"DlgStretchLocal",
         Modeless<DlgStretchLocal>([](Scene& s) { return std::unique_ptr<DlgStretchLocal>(DlgStretchLocal::Start(s.doc)); }, true)},
        {"DlgInspection", Modeless<DlgInspection>([](Scene& s) {
             // The mesh gets a color scale running from -1 to 1 before the dialog is made, and the
             // dialog is given that same gradient. The row relies on s.mesh, which the default of
             // one mesh provides.
             s.mesh->m_ColorScale = new ColorGradient();
             s.mesh->m_ColorScale->InitGradient2(-1, 1);
             auto dlg = make_unique<DlgInspection>(nullptr, s.doc);
             dlg->SetGradient(s.mesh->m_ColorScale);
             // Shown by the factory itself; Modeless then calls Create only if there is still no
             // window.
             dlg->ShowModeless();
             return dlg;
         })},
        {"DlgCompareInspect", Modeless<DlgCompareInspect>([](Scene& s) {
             auto dlg = make_unique<DlgCompareInspect>(nullptr, s.doc);
             // When the dialog does not accept the selection, the null pointer makes Modeless
             // report that it did not open.
             if (!dlg->InitFromSelection())
                 dlg.reset();
             return dlg;
         })},
        {"DlgLabelCreate", Modeless<DlgLabelCreate>([](Scene& s) { return make_unique<DlgLabelCreate>(nullptr, s.doc); })},
        {"DlgLabelTab", Modeless<DlgLabelTab>([](Scene& s) { return make_unique<DlgLabelTab>(nullptr, s.doc); }),
         {"DlgLabelStyle", "DlgLabelPrint"}},
        {"DlgExportInspect", Modal<DlgExportInspect>([](Scene&) { return make_unique<DlgExportInspect>(); })},
        {"ColorTracker", Modal<ColorTracker>([](Scene&) { return make_unique<ColorTracker>(0x102030ul, &s_record); })},
        {"DlgImportSurfaces", Modal<DlgImportSurfaces>([](Scene& s) { return make_unique<DlgImportSurfaces>(&s.doc); })},
        {"DlgPrintSetupVal", Modal<DlgPrintSetupVal>([](Scene&) { return make_unique<DlgPrintSetupVal>(); })},
        {"DlgLabelPrint", Modeless<DlgLabelPrint>([](Scene& s) { return make_unique<DlgLabelPrint>(nullptr, &s.doc); })},
    };
    return list;
}

// Runs each test with the wx backend installed and a script that drives its dialogs. SetUp
// replaces wx's log target and assertion handler and keeps the former ones, and TearDown puts them
// back, so other tests in the same program are unaffected.
class DialogLayoutGui : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiWxBackend>();
        // Must come before Install, which takes the backend over and leaves this pointer empty.
        // The backend is given the address of a member of the fixture, so it has to be removed
        // again while the fixture still exists.
        backend->SetScript(&m_Script);
        VtnUi::Install(std::move(backend));
        AppResources::Register();
        // wx's messages go to the error stream and a wx assertion fails the
        // test, instead of waiting on a message box.
        m_Log = wxLog::SetActiveTarget(new wxLogStderr);
        // The handler is a plain function pointer, so the lambda cannot capture anything.
        // ADD_FAILURE records the assertion and lets the test go on to the next dialogs.
        m_Asserts = wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                                          const wxString& msg) {
            ADD_FAILURE() << "wx assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                          << ":" << line << "): " << msg.utf8_str();
        });
    }
    void TearDown() override
    {
        wxSetAssertHandler(m_Asserts);
        // SetActiveTarget returns the target it replaces, here the wxLogStderr made in SetUp,
        // which is deleted while the former one takes over.
        delete wxLog::SetActiveTarget(m_Log);
        // Takes the backend out before m_Script, which it points to, is destroyed with the
        // fixture.
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }

    VtnUiScript m_Script;
    wxAssertHandler_t m_Asserts = nullptr;
    wxLog* m_Log = nullptr;
};

// The dialog classes the sources declare: every class deriving, directly or
// through another, from the window layer's dialog.
std::set<std::string> DialogClassesOfTheSources()
{
    const char* data = std::getenv("VTN_TEST_DATA");
    // The source root is two levels above the data folder. Without the variable, tests/data/../..
    // leads back to the working directory, so the program then has to be started from the root.
    const std::filesystem::path root = std::filesystem::path(data ? data : "tests/data") / ".." / "..";
    // Matches a class with a base list, up to its opening brace. For "class APP_API DlgSample
    // final : public VtnDialog {" the first group is DlgSample and the second the text "public
    // VtnDialog ". Forward declarations have no colon and do not match, and neither does anything
    // declared with struct.
    const std::regex decl(R"(class\s+(?:[A-Z_]+_API\s+)?(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{)");
    // Picks each base out of that list. A base counts only if its access word is written in front
    // of it.
    const std::regex base(R"((?:public|protected|private)\s+(\w+))");
    std::multimap<std::string, std::string> derived;  // base -> class
    for (const char* folder : {"app", "scene", "platform/ui"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
            // Only headers are read, so a dialog declared inside a .cpp file is not part of the
            // result.
            if (e.path().extension() != ".h")
                continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            // The whole file is matched at once because a declaration may run over several lines.
            // The text also needs a name of its own: the regex iterators point into it and must
            // not outlive it.
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) {
                // Copied into a named string for the same reason, as the inner iterators refer to
                // it. The default-constructed end serves both loops.
                const std::string bases = (*it)[2];
                for (std::sregex_iterator b(bases.begin(), bases.end(), base); b != end; ++b)
                    derived.emplace((*b)[1], (*it)[1]);
            }
        }
    }
    std::set<std::string> found;
    // Follows the derivations down from VtnDialog. Each turn takes one class and adds those naming
    // it as a direct base, so a class below VtnPropertyPage is found once VtnPropertyPage itself
    // has been reached.
    std::vector<std::string> todo = {"VtnDialog"};
    while (!todo.empty()) {
        const std::string b = todo.back();
        todo.pop_back();
        auto [first, last] = derived.equal_range(b);
        // insert reports true only the first time, so a class reached through two bases is queued
        // once and the loop is sure to end.
        for (auto it = first; it != last; ++it)
            if (found.insert(it->second).second)
                todo.push_back(it->second);
    }
    return found;
}

}  // namespace

TEST_F(DialogLayoutGui, EveryDialogClassOfTheSourcesIsListed)
{
    // Starts from the bases that are never opened by themselves, then adds every row's class and
    // the page classes checked along with it.
    std::set<std::string> listed(kAbstractBases);
    for (const Listed& d : Dialogs()) {
        listed.insert(d.name);
        listed.insert(d.pages.begin(), d.pages.end());
    }
    const std::set<std::string> found = DialogClassesOfTheSources();
    // If nothing were found, the loop below would have nothing to compare and the test would pass
    // for no reason. The number is just a floor and needs no change when a dialog is added.
    EXPECT_GT(found.size(), 30u) << "the sources were not found";
    // Goes one way only: a class in the sources must be listed, but a listed page name that no
    // header declares is not reported.
    for (const std::string& name : found)
        EXPECT_TRUE(listed.count(name)) << name << " is a dialog the layout test does not open";
}

TEST_F(DialogLayoutGui, EveryDialogFitsItsControls)
{
    for (const Listed& entry : Dialogs()) {
        SCOPED_TRACE(entry.name);
        // With the variable set to any value, the name is printed before the dialog opens, so the
        // last line shows which one was open if the run hangs or crashes.
        if (std::getenv("VTN_LAYOUT_TRACE"))
            fprintf(stderr, "opening %s\n", entry.name);
        // A new scene for each dialog, so that what one changes in the document or the selection
        // cannot affect the next. It lives until the runner has closed the dialog.
        Scene scene(entry.meshes);
        for (const std::string& fault : entry.run(scene, m_Script, entry.name))
            ADD_FAILURE() << entry.name << ": " << fault;
    }
    // Drops whatever steps are left over. The object is assigned to and not replaced, so the
    // pointer held by the backend stays valid.
    m_Script = VtnUiScript();
}

// The first window a new user sees: both choices, each under its picture,
// and the group's whole question.
TEST_F(DialogLayoutGui, TheInterfaceChoiceShowsBothChoicesUnderTheirPictures)
{
    DlgInterfaceChoice dlg(0, 0u);
    // Only queued here; the checks run once DoModal below shows the dialog.
    m_Script.RunDialog([&](VtnDialogDriver&) {
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg.Peer());
        ASSERT_NE(peer, nullptr);
        const std::pair<int, int> choices[] = {{DlgInterfaceChoice::IDC_PICTURE_CLASSICAL, DlgInterfaceChoice::IDC_CLASSICAL},
                                               {DlgInterfaceChoice::IDC_PICTURE_MODERN, DlgInterfaceChoice::IDC_MODERN}};
        for (auto [pictureId, radioId] : choices) {
            wxWindow* picture = peer->Control(pictureId);
            wxWindow* radio = peer->Control(radioId);
            EXPECT_TRUE(radio->IsShownOnScreen()) << radioId;
            // A control smaller than the picture would crop it, while a larger one is accepted.
            EXPECT_GE(picture->GetSize().x, InterfaceLookPicture::kWidth) << pictureId;
            EXPECT_GE(picture->GetSize().y, InterfaceLookPicture::kHeight) << pictureId;
            // Both are converted to the window's client area, so they can be compared even if
            // their parents differ.
            const wxRect p = InTop(picture), r = InTop(radio);
            // GetBottom is the last row inside the rectangle: a picture at y = 40 with a height of
            // 100 gives 139, so the radio button must start at 139 or lower.
            EXPECT_GE(r.y, p.GetBottom()) << radioId << " is not under its picture";
            // Only the left edge of the radio button has to fall within the picture's width; its
            // text may reach further to the right.
            EXPECT_TRUE(r.x >= p.x && r.x < p.GetRight()) << radioId << " is not under its picture";
        }
        // The name differs from the one in the list, so this screenshot does not overwrite the one
        // taken by the general test.
        for (const std::string& fault : Faults(dlg, "DlgInterfaceChoice-first-start"))
            ADD_FAILURE() << fault;
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // Shows that the step above was really run. Had the dialog not opened, none of the checks
    // inside it would have taken place and nothing else would tell.
    EXPECT_EQ(m_Script.Unconsumed(), 0u);
}
