/*
 * Turns the open borders of a clicked mesh, surface or CAD shape into polyline or wire components
 * in the document. Run holds the command: it waits for clicks in a loop and passes each one to
 * OnClick, which sorts the picked entity into meshes or CAD topology and inserts one border or all
 * of them, according to m_Mode. The selection button does the same work once for the selected
 * meshes and surfaces, then ends the command. The ways to end from the dialog go through
 * EndPicking, which stops the pick loop rather than closing the window, because Run is still using
 * the dialog.
 */
#include "app/commands/sections/DlgContourExtract.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "cad/topology/GTopology.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnDT_Compound.h"
#include "scene/components/VtnDT_Face.h"
#include "scene/components/VtnDT_Shell.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/DGroup.h"
#include "scene/document/DCompTree.h"
#include "scene/document/PrefOverride.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnPickService.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgContourExtract::IdsClosed, "No contour / hole. The model is closed."},
    {DlgContourExtract::IdsContour, "Contour"},
    {DlgContourExtract::IdsContourSet, "Contour Set"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The border polylines as one component: a polyline, or a set of several.
DComp* Wrap(TableSimpleOf<GMultiLine>* lines)
{
    DComp* comp;
    // The caller gives up the table. For a single polyline only the table is deleted, since the
    // polyline lives on in the component; otherwise the whole table goes to the set. Callers rule
    // out an empty table first.
    if (lines->m_Count == 1) {
        comp = new DMultiLine(lines->GetAt(0));
        delete lines;
        comp->SetName(VtnString::FromUtf8(Text(DlgContourExtract::IdsContour).c_str()).m_Wide);
    } else {
        comp = new DSetMultiLine(lines);
        comp->SetName(VtnString::FromUtf8(Text(DlgContourExtract::IdsContourSet).c_str()).m_Wide);
    }
    return comp;
}

}  // namespace

void DlgContourExtract::Command(DCompTree& doc)
{
    auto* dialog = new DlgContourExtract(doc);
    // The dialog disposes of itself once closed, so its pointer must not be used after Run
    // returns.
    dialog->DeleteOnClose();
    dialog->Run();
}

DlgContourExtract::DlgContourExtract(DCompTree& doc)
    : CmdModelessDialog(IDD, "Extract contour(s) / hole(s)", &doc), m_Doc(doc)
{
    AddGroupBox(IDC_GROUP, "What should be extracted ?");
    AddButton(IDC_ALL_SELECTION, "    Extract all contours / holes from\n meshes / faces inside the selection", 0,
              IDC_GROUP);
    // The order of the two radio buttons gives m_Mode its meaning: 0 extracts all borders, 1 only
    // the nearest.
    AddRadio(IDC_ALL, "All contours / holes of clicked entities", VtnStyleGroup, IDC_GROUP);
    AddRadio(IDC_NEAREST, "Nearest clicked coutour / hole", 0, IDC_GROUP);
    AddLabel(IDC_TEXT, "Click on the mesh or surface to proceed");
    AddButton(IDOK, "End", VtnStyleDefault);
    OnClicked(IDC_ALL_SELECTION, [this] { OnExtractSelection(); });
}

DlgContourExtract::~DlgContourExtract() { EndInDestructor(); }

void DlgContourExtract::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_ALL, m_Mode); }

void DlgContourExtract::Run()
{
    // Other handlers can run while a click is awaited, so the token is tested after the wait and
    // again after OnClick, before another round begins.
    const CmdAliveToken alive = AliveToken();
    DCompTree& doc = m_Doc;
    // Views do not spin while the command runs; the preference and the undo
    // step close on every way out, the dialog's own end included.
    PrefOverride still(PrefGlobal, &Preference::m_Animation, 0);
    UndoScope step(doc);
    // The loop is the command: the dialog stays until it has returned (and
    // goes before the step folds and the preference comes back).
    BusyScope busy(*this);
    Create();
    ShowWindow(true);
    // Decided once, at the start: with CAD surfaces selected, a clicked CAD shape gives its wires;
    // otherwise it is turned into meshes. Later changes to the selection do not switch the mode.
    m_CadMode = doc.m_SelCADSurf.m_Count > 0;
    for (;;) {
        GPointDouble clicked;
        GCompSel* pick = nullptr;
        const int code = doc.GetEntFromClick(nullptr, 2, 0, 0, 0, nullptr, clicked, nullptr, &pick, 0, this);
        // The pick belongs to this round of the loop and is freed on the breaks as well. OnClick
        // only borrows it.
        std::unique_ptr<GCompSel> owned(pick);
        if (!alive || code != 0)
            break;
        // OnClick returns nonzero only when projecting the click onto a mesh fails with an error.
        // A click that finds nothing returns 0, and the user may try again.
        if (OnClick(clicked, pick) != 0 || !alive)
            break;
    }
    Stop();
}

void DlgContourExtract::Closed()
{
    VtnUi::MessageBeep(MB_ICONINFORMATION);
    VtnUi::MessageBox(Text(IdsClosed), MB_OK | MB_ICONINFORMATION);
}

void DlgContourExtract::InsertContours(DComp* comp) { m_Doc.CompInsertUndo(comp, 0, 3, 0); }

namespace {

// The CAD component whose shape is the entity hit, searched below group:
// run-time type tests of CAD classes do not cross into the CAD library, so
// the shape's class is known through its component.
VtnDT_Surface* CadOwner(DGroup& group, const GComp* entity)
{
    // Searches depth first, in child order, and returns the first component whose m_Object is the
    // very entity picked; equal shapes at other addresses do not match.
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        DComp* c = group.m_Children.GetAt(i);
        if (auto* surface = dynamic_cast<VtnDT_Surface*>(c))
            if (surface->m_Object && static_cast<const GComp*>(surface->m_Object) == entity)
                return surface;
        if (auto* sub = dynamic_cast<DGroup*>(c))
            if (VtnDT_Surface* found = CadOwner(*sub, entity))
                return found;
    }
    return nullptr;
}

}  // namespace

// Works in stages: sort the entity into meshes or topology, find the clicked mesh if there is no
// topology, collect wires, then insert. The borders of a mesh are looked for only when no wires
// were found.
int DlgContourExtract::OnClick(const GPointDouble& clicked, GCompSel* pick)
{
    TableSimpleOf<GPolyhedron> meshes;
    struct Topology {
        GT_Face* face;
        GT_Shell* shell;
        GT_Compound* compound;
    };
    std::deque<Topology> topologies;
    std::deque<GComp*> queue;
    if (pick && pick->m_SelComp)
        queue.push_back(pick->m_SelComp);
    // Surfaces and discretised CAD shapes put their meshes back into the queue, so one loop
    // handles them like a directly picked mesh. Entities of other kinds drop out.
    while (!queue.empty()) {
        GComp* e = queue.front();
        queue.pop_front();
        if (auto* mesh = dynamic_cast<GPolyhedron*>(e)) {
            meshes.RecordNewElm_I(mesh);
        } else if (auto* surf = dynamic_cast<GSurf*>(e)) {
            TableSimpleOf<GPolyhedron> parts = surf->GetPolyTable(0);
            for (unsigned long i = 0; i < parts.m_Count; ++i)
                queue.push_back(parts.GetAt(i));
        } else if (VtnDT_Surface* owner = m_Doc.m_Root ? CadOwner(*m_Doc.m_Root, e) : nullptr) {
            if (m_CadMode) {
                Topology t{nullptr, nullptr, nullptr};
                if (auto* face = dynamic_cast<VtnDT_Face*>(owner))
                    t.face = face->GetFace();
                else if (auto* shell = dynamic_cast<VtnDT_Shell*>(owner))
                    t.shell = shell->GetShell();
                else if (auto* compound = dynamic_cast<VtnDT_Compound*>(owner))
                    t.compound = compound->GetCompound();
                // Just one of the three pointers is set. An owner of another kind adds nothing,
                // and the click is then treated as having hit no shape.
                if (t.face || t.shell || t.compound)
                    topologies.push_back(t);
            } else {
                TableSimpleOf<GPolyhedron> parts;
                owner->m_Object->DiscretGet(nullptr, nullptr, nullptr, nullptr, nullptr, &parts, 0.0f, 0.0f, 0.0f, 0,
                                            0, 1, nullptr);
                for (unsigned long i = 0; i < parts.m_Count; ++i)
                    queue.push_back(parts.GetAt(i));
            }
        }
    }
    long result = 0;
    GPointDouble projected = clicked;
    GPolyhedron* clickedMesh = nullptr;
    const GVector3 v = m_Doc.GetViewDirection();
    const GVector3 back(-v.x, -v.y, -v.z);
    if (topologies.empty()) {
        // The nearest hit among the meshes names the clicked mesh.
        result = 1;
        double best = 1e300;
        for (unsigned long i = 0; i < meshes.m_Count; ++i) {
            GPointDouble hit;
            GTriangle1* triangle = nullptr;
            char error[256] = {};
            const long r = meshes.GetAt(i)->GetProjPoint(clicked, &back, hit, triangle, error, 0, nullptr);
            if (r == 2) {
                // Shows at most the first 200 characters of the buffer.
                VtnUi::MessageBox(std::string(error, 0, 200), MB_OK | MB_ICONERROR);
                return 2;
            }
            const double d = GPointDouble::DistSquare(hit, clicked);
            // Squared distances are enough for a comparison: with hits at 9 and 4 the second mesh
            // wins. On a tie the earlier mesh stays.
            if (r == 0 && d < best) {
                best = d;
                projected = hit;
                clickedMesh = meshes.GetAt(i);
                result = 0;
            }
        }
    }
    // Reads the radio buttons into m_Mode, which the branches below test; without it a choice made
    // since the last exchange would be missed.
    UpdateData(true);
    // Faces give their wires (last first); shells their faces. A compound's
    // children reach no class of their own here (no type test crosses into
    // the CAD library), so a compound gives only what its component shows.
    TableSimpleOf<GT_Wire> wires;
    while (!topologies.empty()) {
        const Topology t = topologies.front();
        topologies.pop_front();
        if (t.face) {
            for (unsigned long k = t.face->m_Wires.m_Count; k-- > 0;)
                wires.RecordNewElm_I(t.face->m_Wires.GetAt(k));
        } else if (t.shell) {
            for (unsigned long k = t.shell->m_Faces.m_Count; k-- > 0;)
                topologies.push_back({t.shell->m_Faces.GetAt(k), nullptr, nullptr});
        }
    }
    // The click met no mesh, so a beep is the only answer and picking goes on.
    if (result == 1) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return 0;
    }
    // The returns inside leave only the lambda; OnClick still goes on to return 0, which keeps the
    // loop running.
    CmdFailure::Guard([&] {
        if (wires.m_Count > 0) {
            if (m_Mode == 0) {
                // The wires were collected last first, so walking backwards restores their order.
                // A face with wires A and B is stored as B, A: A is inserted first with number 1,
                // then B with number 0.
                for (unsigned long i = wires.m_Count; i-- > 0;) {
                    // The component gets a wire of its own, apart from the one in the face. A wire
                    // that cannot be copied is skipped and the rest still go in.
                    GT_Wire* copy = VtnCadCopy(wires.GetAt(i));
                    if (!copy)
                        continue;
                    auto* comp = new VtnDT_Wire(copy);
                    char name[256];
                    std::snprintf(name, sizeof name, "%s : %d", comp->GetName().ToUtf8().c_str(), int(i));
                    comp->SetName(VtnString::FromUtf8(name).m_Wide);
                    InsertContours(comp);
                }
            } else {
                GT_Wire* nearest = nullptr;
                double best = 1e300;
                for (unsigned long i = 0; i < wires.m_Count; ++i) {
                    // A wire is measured through its polylines, made here for the distance only;
                    // what is inserted later is a copy of the wire itself.
                    TableSimpleOf<GMultiLine> lines;
                    wires.GetAt(i)->DiscretGet(&lines, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.0f,
                                               1, 1, 1, nullptr);
                    double d = 1e200;
                    GPointDouble foot;
                    long segment = -1;
                    if (lines.m_Count > 0 &&
                        GMultiLine::GetClosestProjPoint(lines, clicked, nullptr, 0.0, &d, &foot, &segment) && d < best) {
                        best = d;
                        nearest = wires.GetAt(i);
                    }
                }
                // Stays null if no wire could be measured, and then nothing is inserted.
                if (nearest)
                    if (GT_Wire* copy = VtnCadCopy(nearest))
                        InsertContours(new VtnDT_Wire(copy));
            }
            return;
        }
        // Reached with no mesh when the picked topology gave no wires, as with a compound.
        if (!clickedMesh)
            return;
        if (m_Mode == 0) {
            TableSimpleOf<GMultiLine>* lines = clickedMesh->ContourPolyhedron();
            // A null table and an empty one both mean there is no border; deleting null is
            // harmless.
            if (!lines || lines->m_Count == 0) {
                delete lines;
                Closed();
                return;
            }
            InsertContours(Wrap(lines));
        } else {
            double dist = 0.0;
            GPointDouble foot;
            long segment = 0;
            // Measures from the point found on the mesh, not from the raw click. With no line
            // returned, a segment of -2 is taken as a closed model; any other value only beeps.
            GMultiLine* line = clickedMesh->ContourClosest(projected, &back, 0.0, &dist, &foot, &segment);
            if (!line) {
                // No border could be measured: nothing is inserted.
                if (segment == -2)
                    Closed();
                else
                    VtnUi::MessageBeep(MB_ICONINFORMATION);
                return;
            }
            auto* comp = new DMultiLine(line);
            comp->SetName(VtnString::FromUtf8(Text(IdsContour).c_str()).m_Wide);
            InsertContours(comp);
        }
    });
    return 0;
}

// Takes all borders whatever m_Mode says. Meshes of selected surfaces come first, then the
// selected meshes, and their borders end up in one component.
void DlgContourExtract::OnExtractSelection()
{
    TableSimpleOf<GPolyhedron> meshes;
    for (unsigned long i = 0; i < m_Doc.m_SelSurf.m_Count; ++i)
        if (GSurf* surf = m_Doc.m_SelSurf.GetAt(i)->m_Entity)
            meshes += surf->GetPolyTable(0);
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i)
        if (GPolyhedron* mesh = m_Doc.m_SelPoly.GetAt(i)->m_Entity)
            meshes.RecordNewElm_I(mesh);
    auto* all = new TableSimpleOf<GMultiLine>();
    CmdFailure::Guard([&] {
        for (unsigned long i = 0; i < meshes.m_Count; ++i) {
            // Only the table is freed at the end of each round; its polylines live on in the joint
            // table.
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(meshes.GetAt(i)->ContourPolyhedron());
            if (lines)
                *all += *lines;
        }
    });
    // An empty selection ends here too, with the same message as closed meshes.
    if (all->m_Count == 0) {
        delete all;
        Closed();
    } else {
        InsertContours(Wrap(all));
    }
    EndPicking();
}

void DlgContourExtract::EndPicking()
{
    // Without a pick service there is no loop to end. Otherwise Run gets control back and does the
    // closing itself.
    if (DCompTree::s_PickService)
        DCompTree::s_PickService->EndLoop(1);
}

void DlgContourExtract::OnOK() { EndPicking(); }

void DlgContourExtract::OnCancel() { EndPicking(); }

void DlgContourExtract::StopCommand() { EndPicking(); }

namespace {

enum : int { ID_EXTRACT_CONTOURS = 32817 };

void OnExtractContours(WndChild& child) { DlgContourExtract::Command(*child.GetTree()); }

// Stays enabled without a selection, since the entity can be clicked after the command has
// started.
void OnUpdateExtractContours(WndChild&, VtnCmdUI& ui) { ui.Enable(true); }

// Its construction at program start ties the command id to the two handlers; nothing here calls
// them directly.
const CommandRegistration s_ExtractContours(ID_EXTRACT_CONTOURS, &OnExtractContours, &OnUpdateExtractContours);

}  // namespace
