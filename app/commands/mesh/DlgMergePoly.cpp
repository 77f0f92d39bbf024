/*
 * Carries the merge from menu command to undo step. Command settles the CAD question, then Start
 * builds the dialog and has Collect fill two tables: the components to replace and the borrowed
 * meshes to merge. ComputePreview turns the meshes into m_Previews, which sit in the document's
 * temporary group. OnOK takes those previews, or computes them first, and hands them to the
 * document inside one undo scope; OnStop drops what is left. Since ComputePreview runs a progress
 * display and modal boxes, the dialog may be gone when it returns, so a caller that goes on needs
 * an alive token taken beforehand.
 */
#include "app/commands/mesh/DlgMergePoly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/commands/mesh/CompoundMesh.h"
#include "app/shell/CommandTable.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/WndChild.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

// Profile section of the last accepted settings. The constructor reads the same three keys that
// OnOK writes, so a key renamed on one side loses its saved value.
const char16_t* const kSection = u"MergeConvertPoly";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// The entries with %d or %s serve as snprintf formats in ComputePreview: the conversions must keep
// matching the int or the string passed there. The texts are UTF-8 (\xC2\xB0 is the degree sign)
// and go through Wide before they become names.
const CmdTextEntry kTexts[] = {
    {DlgMergePoly::IdsError, "ERROR ! an exception has interrupted the treatment."},
    {DlgMergePoly::IdsMesh, "Mesh"},
    {DlgMergePoly::IdsPolyPart, "Poly part n\xC2\xB0%d"},
    {DlgMergePoly::IdsElement, "Element n\xC2\xB0%d -> "},
    {DlgMergePoly::IdsFusion, "Fusion %s"},
    {DlgMergePoly::IdsAccuracyTooHigh,
     "The accuracy entered seems to be bee too high compared to\nthe dimensions of objetcs ! \n\nDo you want to "
     "restore default accuracy ?\n\n- If your enter Yes accuracy will be reseted and command will be aborted.\n -If "
     "you enter Cancel, command will be aborted\n -If you enter no command will continue processing."},
    {DlgMergePoly::IdsCadQuestion,
     "You selected at least one object containing CAD informations. To ensure best projection results, it is "
     "highly recommanded to create a compound.\nWould you switch to the compound's creation command?"},
};

// A saved accuracy the core can work with, else the default.
float Accuracy(double saved, float fallback)
{
    // The tests also stop NaN and infinity, which a damaged profile could hold. A saved 0 or -1
    // gives the fallback, 0.002 is kept.
    return std::isfinite(saved) && saved > 0.0 && saved < 1e30 ? float(saved) : fallback;
}

bool HasCadNormals(const GPolyhedron& poly)
{
    // One vertex whose compressed normal type is 0 settles it, so the scan stops there; a mesh
    // without such a vertex is read to the end, and an empty one gives false.
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        if (poly.m_Vertices.GetAt(i)->NormalCompressedType() == 0)
            return true;
    return false;
}

VtnString Wide(const std::string& text) { return VtnString::FromUtf8(text.c_str()); }

}  // namespace

std::string DlgMergePoly::Text(int id) { return CmdText::Load(id, kTexts); }

std::unique_ptr<DlgMergePoly> DlgMergePoly::Command(DCompTree& doc)
{
    // A selected surface set or CAD surface raises the question by itself. The meshes are scanned
    // vertex by vertex only if neither is selected, and no further than the first hit.
    bool cad = doc.m_SelSurf.m_Count > 0 || doc.m_SelCADSurf.m_Count > 0;
    for (unsigned long i = 0; i < doc.m_SelPoly.m_Count && !cad; ++i)
        if (const GPolyhedron* poly = doc.m_SelPoly.GetAt(i)->m_Entity)
            cad = HasCadNormals(*poly);
    if (cad) {
        const int answer = VtnUi::MessageBox(Text(IdsCadQuestion), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES) {
            CompoundMesh::Group(doc);
            return nullptr;
        }
        // No goes on with the merge on the selection as it stands; any other answer but Yes ends
        // the command with nothing opened.
        if (answer != IDNO)
            return nullptr;
    }
    return Start(doc);
}

std::unique_ptr<DlgMergePoly> DlgMergePoly::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgMergePoly>(doc);
    dialog->Collect();
    // Tested before Create, so a selection without a usable mesh (components whose entity is null,
    // for instance) never shows a window.
    if (dialog->m_Meshes.m_Count == 0)
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

DlgMergePoly::DlgMergePoly(DCompTree& doc)
    : CmdModelessDialog(IDD, "Merge common borders / Convert", &doc), m_Doc(doc)
{
    CIniFile ini{VtnString(kSection)};
    m_AccuracyVrtx = Accuracy(ini.Load(VtnString(u"m_AccuracyVrtx"), kDefaultVertexAccuracy, kFlags),
                              kDefaultVertexAccuracy);
    m_AccuracyBorders = Accuracy(ini.Load(VtnString(u"m_AccuracyBorders"), kDefaultBorderAccuracy, kFlags),
                                 kDefaultBorderAccuracy);
    const long option = ini.Load(VtnString(u"m_OptionFusion"), 0L, kFlags);
    // The value selects a radio button and a fusion mode, so one outside 0 to 3, say 7 from an
    // edited profile, falls back to 0.
    m_OptionFusion = option >= 0 && option <= 3 ? int(option) : 0;

    AddLabel(IDC_VERTEX_LABEL, "Accuracy beetween vertices (distance under which two points are considered "
                               "identical); Most often 1.E-5");
    AddEdit(IDC_ACCURACY_VERTEX);
    AddGroupBox(IDC_GROUP_RESULT, "Type of result");
    // The four radios stand in the order of the m_OptionFusion values 0 to 3, and the exchange
    // works from the first of them. A button moved or inserted here must be matched in the click
    // handlers below and in the range test above.
    AddRadio(IDC_NO_BORDER_CHANGE, "Do &not modify borders", VtnStyleGroup, IDC_GROUP_RESULT);
    AddRadio(IDC_MERGE_PARALLEL, "&Merge parallel borders", 0, IDC_GROUP_RESULT);
    AddRadio(IDC_OUTSIDE_BORDER, "Try to fill holes to keep only the &outside border", 0, IDC_GROUP_RESULT);
    AddRadio(IDC_WATERTIGHT, "Try to fill holes to make a closed mesh (&watertight)", 0, IDC_GROUP_RESULT);
    AddLabel(IDC_BORDER_LABEL,
             "Accuracy beetween parallel borders (distance under which two free borders are sewed ");
    AddEdit(IDC_ACCURACY_BORDERS);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(IDC_PREVIEW, "PreView", VtnStyleSameRow);

    // The handlers set the option at once instead of waiting for UpdateData, because
    // ShowBorderAccuracy decides from the member and not from the buttons.
    OnClicked(IDC_NO_BORDER_CHANGE, [this] {
        m_OptionFusion = 0;
        ShowBorderAccuracy();
    });
    for (int id : {IDC_MERGE_PARALLEL, IDC_OUTSIDE_BORDER, IDC_WATERTIGHT})
        OnClicked(id, [this, id] {
            m_OptionFusion = id == IDC_MERGE_PARALLEL ? 1 : id == IDC_OUTSIDE_BORDER ? 2 : 3;
            ShowBorderAccuracy();
        });
    OnClicked(IDC_PREVIEW, [this] { ComputePreview(); });
}

// Called here and not left to the base class: once this destructor has finished, a virtual call no
// longer reaches this class's OnStop, and the members it uses are gone.
DlgMergePoly::~DlgMergePoly() { EndInDestructor(); }

// Takes the selection once, when the dialog starts; preview and OK work on these tables and not on
// the live selection. m_Components holds what gets hidden or replaced, m_Meshes what the fusion
// reads, and their counts may differ, as one surface set can bring several meshes.
void DlgMergePoly::Collect()
{
    m_Components.Clear();
    m_Meshes.Clear();
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i)
        m_Components.RecordNewElm_I(m_Doc.m_SelPoly.GetAt(i));
    for (unsigned long i = 0; i < m_Doc.m_SelSurf.m_Count; ++i)
        m_Components.RecordNewElm_I(m_Doc.m_SelSurf.GetAt(i));
    for (unsigned long i = 0; i < m_Doc.m_SelCADSurf.m_Count; ++i)
        m_Components.RecordNewElm_I(m_Doc.m_SelCADSurf.GetAt(i));
    // Sums for the mean look given to the previews: red, green, blue, point size, line width. Two
    // components with red 1.0 and 0.0 give previews with red 0.5.
    float sum[5] = {0, 0, 0, 0, 0};
    m_Visible.clear();
    for (unsigned long i = 0; i < m_Components.m_Count; ++i) {
        const DComp* c = m_Components.GetAt(i);
        sum[0] += c->m_Red, sum[1] += c->m_Green, sum[2] += c->m_Blue;
        sum[3] += c->m_PointSize, sum[4] += c->m_LineWidth;
        // One entry per component, at the same index as in m_Components. DiscardPreview relies on
        // this to bring back just those that were visible at the start.
        m_Visible.push_back(c->IsVisible(nullptr) ? 1 : 0);
    }
    // Guards the division; without components the default look of the header stays.
    if (m_Components.m_Count > 0)
        for (int k = 0; k < 5; ++k)
            m_MeanAspect[k] = sum[k] / float(m_Components.m_Count);

    // The CAD surfaces' display meshes (their lines are not merged), then
    // the meshes and the surface sets' meshes; none is owned here.
    for (unsigned long i = 0; i < m_Doc.m_SelCADSurf.m_Count; ++i) {
        TableSimpleOf<GPolyhedron> faces;
        TableSimpleOf<GMultiLine> free, shared, u, v;
        m_Doc.m_SelCADSurf.GetAt(i)->DisplayListGet(faces, free, shared, u, v, nullptr);
        for (unsigned long k = 0; k < faces.m_Count; ++k)
            if (faces.GetAt(k))
                m_Meshes.RecordNewElm_I(faces.GetAt(k));
    }
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i)
        if (GPolyhedron* poly = m_Doc.m_SelPoly.GetAt(i)->m_Entity)
            m_Meshes.RecordNewElm_I(poly);
    for (unsigned long i = 0; i < m_Doc.m_SelSurf.m_Count; ++i)
        if (const GSurf* surf = m_Doc.m_SelSurf.GetAt(i)->m_Entity) {
            const TableSimpleOf<GPolyhedron> polys = surf->GetPolyTable(0);
            for (unsigned long k = 0; k < polys.m_Count; ++k)
                if (polys.GetAt(k))
                    m_Meshes.RecordNewElm_I(polys.GetAt(k));
        }
}

void DlgMergePoly::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_NO_BORDER_CHANGE, m_OptionFusion);
    // Written as !(value > 0) so that NaN is refused as well as zero and negative values.
    dx.Text(IDC_ACCURACY_VERTEX, m_AccuracyVrtx);
    // The fusion divides by the accuracies.
    if (dx.IsSaving() && !(m_AccuracyVrtx > 0.0f))
        dx.Fail("Please enter a positive accuracy.");
    dx.Text(IDC_ACCURACY_BORDERS, m_AccuracyBorders);
    // With option 0 the border field is hidden, so a bad value in it must not block the user, who
    // could not see what to correct.
    if (dx.IsSaving() && m_OptionFusion != 0 && !(m_AccuracyBorders > 0.0f))
        dx.Fail("Please enter a positive accuracy.");
}

bool DlgMergePoly::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The option may come from the profile, so the border fields must follow it before the first
    // click.
    ShowBorderAccuracy();
    return true;
}

void DlgMergePoly::ShowBorderAccuracy()
{
    ShowItem(IDC_BORDER_LABEL, m_OptionFusion != 0);
    ShowItem(IDC_ACCURACY_BORDERS, m_OptionFusion != 0);
}

void DlgMergePoly::DeletePreviews()
{
    if (!m_Previews)
        return;
    for (unsigned long i = 0; i < m_Previews->m_Count; ++i) {
        DPolyhedron* p = m_Previews->GetAt(i);
        // Taken out of the document before the delete, so that the group does not keep a pointer
        // to a dead component.
        m_Doc.CompRemove(p, 0);
        delete p;
    }
    m_Previews->Clear();
}

void DlgMergePoly::DiscardPreview()
{
    DeletePreviews();
    m_Previews.reset();
    // A component already hidden when the command started stays hidden: with m_Visible at 1, 0 the
    // first is shown again and the second is left alone.
    for (unsigned long i = 0; i < m_Components.m_Count && i < m_Visible.size(); ++i)
        if (m_Visible[i] && !m_Components.GetAt(i)->IsVisible(nullptr))
            m_Components.GetAt(i)->SetInvisible(false, nullptr);
    m_Doc.Invalidate(0);
}

// Rebuilds m_Previews from m_Meshes. Bad input or a refused accuracy returns early with the former
// previews untouched, while a failed fusion removes them. There is no return value: callers look
// at m_Previews for the outcome.
void DlgMergePoly::ComputePreview()
{
    if (!UpdateData(true))
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    GPointDouble lower, upper;
    GPointDouble::BoundingBox_Init(lower, upper);
    for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
        GPointDouble lo, up;
        m_Meshes.GetAt(i)->GetBoundingBox(lo, up, 0);
        lo.BoundingBox_Update(lower, upper);
        up.BoundingBox_Update(lower, upper);
    }
    const double d = std::sqrt((upper.x - lower.x) * (upper.x - lower.x) + (upper.y - lower.y) * (upper.y - lower.y) +
                               (upper.z - lower.z) * (upper.z - lower.z));
    // d is the diagonal of the box around the meshes; an accuracy above 1/500 of it raises the
    // question. With the defaults, 0.00001 asks below a diagonal of 0.005, and the border accuracy
    // 0.001 below 0.5, the latter only when borders are changed.
    if (500.0 * m_AccuracyVrtx > d || (m_OptionFusion != 0 && 500.0 * m_AccuracyBorders > d)) {
        const int answer = VtnUi::MessageBox(Text(IdsAccuracyTooHigh), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDYES) {
            // A thousandth of the diagonal passes the test above, since 500 times it is half of d.
            // For d = 0.004 the vertex accuracy becomes 0.000004; on larger models the default is
            // the upper limit.
            m_AccuracyVrtx = float(std::min(d / 1000.0, double(kDefaultVertexAccuracy)));
            if (m_OptionFusion != 0)
                m_AccuracyBorders = float(std::min(d / 1000.0, double(kDefaultBorderAccuracy)));
            UpdateData(false);
            return;
        }
        if (answer != IDNO)
            return;
    }

    // Must be taken before the fusion starts. Afterwards the token is a local that can be tested
    // even if the dialog itself has been deleted.
    const CmdAliveToken alive = AliveToken();
    TableSimpleOf<GPolyhedron>* results = nullptr;
    char error[256] = {0};
    const bool ran = CmdFailure::Guard([&] {
        long count = 0;
        CmdThermometer progress;
        results = GPolyhedron::Fusion(m_Meshes, m_OptionFusion, nullptr, count, &progress, error, m_AccuracyVrtx,
                                      m_AccuracyBorders);
    });
    if (!alive)
        return;  // the progress pump ran a handler that ended the command
    if (!results) {
        // The box is for a fusion that returned normally without a result; its own error text is
        // preferred, the general one stands in when it left none.
        if (ran)
            VtnUi::MessageBox(error[0] ? error : Text(IdsError), MB_OK | MB_ICONERROR);
        DiscardPreview();
        return;
    }
    if (!m_Previews)
        m_Previews = std::make_unique<TableSimpleOf<DPolyhedron>>();
    // The old previews go only now that new ones exist. The table itself is kept and refilled.
    DeletePreviews();
    std::string report;
    for (unsigned long i = 0; i < results->m_Count; ++i) {
        auto* preview = new DPolyhedron(results->GetAt(i));
        char line[256];
        std::snprintf(line, sizeof line, Text(IdsPolyPart).c_str(), int(i + 1));
        preview->SetName(Wide(line).m_Wide);
        preview->SetColors(m_MeanAspect[0], m_MeanAspect[1], m_MeanAspect[2]);
        preview->m_PointSize = m_MeanAspect[3];
        preview->m_LineWidth = m_MeanAspect[4];
        m_Previews->RecordNewElm_I(preview);
        m_Doc.m_GroupTemp->Insert(preview, 0);
        std::snprintf(line, sizeof line, Text(IdsElement).c_str(), int(i + 1));
        report += line + preview->GetProperty(0).ToUtf8() + "\r\n";
    }
    // A lone result gets a plain name in place of its part number: "Fusion Wheel" when the single
    // source is called Wheel, "Mesh" when several sources were merged.
    if (m_Previews->m_Count == 1) {
        std::string name = Text(IdsMesh);
        if (m_Components.m_Count == 1) {
            char line[512];
            std::snprintf(line, sizeof line, Text(IdsFusion).c_str(),
                          m_Components.GetAt(0)->GetName().ToUtf8().c_str());
            name = line;
        }
        m_Previews->GetAt(0)->SetName(Wide(name).m_Wide);
    }
    delete results;  // the table only: the meshes are the previews'
    for (unsigned long i = 0; i < m_Components.m_Count; ++i)
        m_Components.GetAt(i)->SetInvisible(false, nullptr);
    m_Doc.Invalidate(0);
    DlgProperties shown(nullptr);
    // The null test is needed because a u16string cannot be built from a null pointer.
    shown.text = Wide(report).m_Wide ? std::u16string(Wide(report).m_Wide) : std::u16string();
    shown.DoModal();  // the caller checks that the command is still running
}

void DlgMergePoly::OnOK()
{
    if (!UpdateData(true))
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    CIniFile ini{VtnString(kSection)};
    // Saved before any merging, so the settings are remembered even if the fusion then fails.
    ini.Save(VtnString(u"m_AccuracyBorders"), m_AccuracyBorders, kFlags);
    ini.Save(VtnString(u"m_AccuracyVrtx"), m_AccuracyVrtx, kFlags);
    ini.Save(VtnString(u"m_OptionFusion"), m_OptionFusion, kFlags);
    if (!m_Previews || m_Previews->m_Count == 0) {
        const CmdAliveToken alive = AliveToken();
        ComputePreview();
        if (!alive)
            return;
    }
    // Without previews, after a failed fusion or a refused accuracy, the sources are not touched
    // and the command simply ends below.
    if (m_Previews && m_Previews->m_Count > 0) {
        TableSimpleOf<DPolyhedron> previews = *m_Previews;
        m_Previews->Clear();  // from here the document owns what is inserted
        try {
            UndoScope step(m_Doc);
            DComp* single = m_Components.m_Count == 1 ? m_Components.GetAt(0) : nullptr;
            // One mesh in, one mesh out: the result takes over the look, name and parent of its
            // source, so it stands in the same place in the tree. Other cases, a single surface
            // set included, go through the general branch.
            if (previews.m_Count == 1 && single && dynamic_cast<DPolyhedron*>(single)) {
                DPolyhedron* result = previews.GetAt(0);
                static_cast<DAspect&>(*result) = static_cast<const DAspect&>(*single);
                result->SetName(single->GetName().m_Wide);
                m_Doc.CompInsertUndo(result, 0, single->m_Parent, 0, 0);
                m_Doc.CompMoveInTrash(single, 1);
            } else {
                step.LargeBatch(previews.m_Count + m_Components.m_Count);
                // Parent shared by the replaced meshes, or null. Parents A, A give A; A, B give
                // null, and it then stays null whatever follows. Surfaces have no say in it, being
                // hidden and not moved.
                DGroup* common = nullptr;
                bool first = true;
                for (unsigned long i = 0; i < m_Components.m_Count; ++i) {
                    DComp* c = m_Components.GetAt(i);
                    if (!dynamic_cast<DPolyhedron*>(c)) {
                        // Recorded visible, then hidden: undo shows it again.
                        c->SetInvisible(false, nullptr);
                        m_Doc.CompAspectUndo(c);
                        c->SetInvisible(true, nullptr);
                        continue;
                    }
                    // The parent is read before the component goes to the trash, as the move may
                    // change it.
                    if (first)
                        common = c->m_Parent, first = false;
                    else if (c->m_Parent != common)
                        common = nullptr;
                    m_Doc.CompMoveInTrash(c, 0);
                }
                for (unsigned long i = 0; i < previews.m_Count; ++i) {
                    DPolyhedron* result = previews.GetAt(i);
                    // Several parts get random colours in place of the one mean colour they shared
                    // as previews.
                    if (previews.m_Count > 1)
                        result->SetRandomColor();
                    if (common)
                        m_Doc.CompInsertUndo(result, 0, common, 0, 0);
                    else
                        m_Doc.CompInsertUndo(result, 0, 0, 0);
                }
            }
        } catch (...) {
            CmdFailure::ShowCurrent();
        }
        // Previews the document did not take are still in the temporary group.
        for (unsigned long i = 0; i < previews.m_Count; ++i)
            if (previews.GetAt(i)->m_Parent == m_Doc.m_GroupTemp)
                m_Previews->RecordNewElm_I(previews.GetAt(i));
        m_Visible.assign(m_Visible.size(), 0);  // the document's undo owns the looks now
    }
    m_Doc.RePaint(3);
    Stop();
}

// Cancel, the close box and the end of the command: the components come
// back as they were.
void DlgMergePoly::OnStop() { DiscardPreview(); }

namespace {

void OnMergeCommonBorders(WndChild& child)
{
    // Null means that nothing was opened or that the compound was made instead. An open dialog is
    // set to delete itself before the pointer lets go of it; in the other order nobody would own
    // it.
    if (auto dialog = DlgMergePoly::Command(*child.GetTree())) {
        dialog->DeleteOnClose();
        dialog.release();
    }
    child.InvalidateAll();
}

void OnUpdateMergeCommonBorders(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || doc.m_SelSurf.m_Count > 0 || doc.m_SelCADSurf.m_Count > 0);
}

// A static object, so the command is registered while the program starts, before any menu asks for
// it.
const CommandRegistration s_MergeCommonBorders(32823, &OnMergeCommonBorders, &OnUpdateMergeCommonBorders);

}  // namespace
