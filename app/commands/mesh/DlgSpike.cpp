/*
 * Removes spiky vertices from the selected meshes with settings taken from a modal dialog. Command
 * copies the selection, runs the dialog and passes its Choice to Eliminate, a static method that
 * does not touch the dialog and returns a text report, which Command then shows. Eliminate works
 * on a copy of each mesh and swaps it for the source when some vertex was changed, with one undo
 * step around the whole run. The constructor loads the settings and OnOK stores them, so a
 * cancelled dialog leaves the stored ones as they were.
 */
#include "app/commands/mesh/DlgSpike.h"

#include <cstdio>
#include <memory>

#include "app/shell/CommandTable.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgSpike";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
constexpr int kMaxIterations = 5;

const CmdTextEntry kTexts[] = {
    {DlgSpike::IdsError, "ERROR ! an exception has interrupted the treatment."},
    {DlgSpike::IdsElement, "Element n\xC2\xB0%d -> "},
    {DlgSpike::IdsIterations, "Iteration number: %d"},
    {DlgSpike::IdsSuppressed, "Element n\xC2\xB0%d -> %d vertices have been suppressed\r\n\t%d have been corrected"},
    {DlgSpike::IdsKept, "Element n\xC2\xB0%d -> No modification done. Keeping original."},
};

long Clamp(long value, long low, long high) { return value < low ? low : value > high ? high : value; }

}  // namespace

std::string DlgSpike::Text(int id) { return CmdText::Load(id, kTexts); }

DlgSpike::DlgSpike() : VtnDialog(IDD, "Eliminate spikes")
{
    CIniFile ini{VtnString(kSection)};
    // Stored values are pulled into range because they select a radio button and a slider
    // position: a stored 7 becomes 3, a stored -2 becomes 0.
    m_Criterion = int(Clamp(ini.Load(VtnString(u"m_Criterion"), 0L, kFlags), 0, 3));
    m_IterNumber = int(Clamp(ini.Load(VtnString(u"m_IterNumber"), 1L, kFlags), 1, kMaxIterations));
    m_LimitNeighb = ini.Load(VtnString(u"m_LimitNeighb"), 0L, kFlags) ? 1 : 0;
    m_RecalBorder = ini.Load(VtnString(u"m_RecalBorder"), 0L, kFlags) ? 1 : 0;

    AddGroupBox(IDC_GROUP_CRITERION, "Spike criterion");
    AddRadio(IDC_NON_MANIFOLD, "Non manifold vertices only", VtnStyleGroup, IDC_GROUP_CRITERION);
    AddRadio(IDC_LOW, "Low (most spiky vertex elimination)", 0, IDC_GROUP_CRITERION);
    AddRadio(IDC_MEDIUM, "Medium", 0, IDC_GROUP_CRITERION);
    AddRadio(IDC_HIGH, "High (eliminate more vertices)", 0, IDC_GROUP_CRITERION);
    AddLabel(IDC_ITERATIONS_LABEL, "Iteration number: 5");
    AddSlider(IDC_ITERATIONS, VtnStyleGrow);
    AddCheckBox(IDC_LIMIT, "Limit propagation neighborhood");
    AddEdit(IDC_NEIGHBOURHOOD, VtnStyleSameRow);
    AddCheckBox(IDC_RECALC_BORDER, "&Recalculate free borders");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    // The first radio button disables the options and the other three enable them again.
    // OnInitDialog applies the same rule to the loaded criterion.
    OnClicked(IDC_NON_MANIFOLD, [this] { EnableOptions(false); });
    for (int id : {IDC_LOW, IDC_MEDIUM, IDC_HIGH})
        OnClicked(id, [this] { EnableOptions(true); });
    OnClicked(IDC_LIMIT, [this] { OnLimit(); });
    OnScroll(IDC_ITERATIONS, [this] { OnIterations(); });
}

void DlgSpike::DoDataExchange(VtnDataExchange& dx)
{
    // m_Criterion is a position within the radio group, so the order in which the constructor adds
    // the buttons gives the numbers their meaning: 2 is Medium.
    dx.Radio(IDC_NON_MANIFOLD, m_Criterion);
    dx.Slider(IDC_ITERATIONS, m_IterNumber);
    dx.Check(IDC_LIMIT, m_LimitNeighb);
    dx.Text(IDC_NEIGHBOURHOOD, m_Neighbourhood);
    dx.Check(IDC_RECALC_BORDER, m_RecalBorder);
}

bool DlgSpike::OnInitDialog()
{
    SetRange(IDC_ITERATIONS, 1, kMaxIterations);
    VtnDialog::OnInitDialog();
    ShowItem(IDC_NEIGHBOURHOOD, m_LimitNeighb != 0);
    EnableOptions(m_Criterion != 0);
    SetItemText(IDC_ITERATIONS_LABEL, "");
    // OnIterations reads the slider and not the member, so it has to come after the range is set
    // and the base class has initialised the dialog.
    OnIterations();
    return true;
}

void DlgSpike::EnableOptions(bool enable)
{
    for (int id : {IDC_ITERATIONS_LABEL, IDC_ITERATIONS, IDC_NEIGHBOURHOOD, IDC_LIMIT, IDC_RECALC_BORDER})
        EnableItem(id, enable);
}

void DlgSpike::OnLimit()
{
    UpdateData(true);
    ShowItem(IDC_NEIGHBOURHOOD, m_LimitNeighb != 0);
}

void DlgSpike::OnIterations()
{
    // Read without validation: the neighbourhood edit may hold a half-typed
    // value while the slider moves.
    m_IterNumber = int(Clamp(GetPos(IDC_ITERATIONS), 1, kMaxIterations));
    char label[128];
    std::snprintf(label, sizeof label, Text(IdsIterations).c_str(), m_IterNumber);
    SetItemText(IDC_ITERATIONS_LABEL, label);
}

void DlgSpike::OnOK()
{
    // Refused input keeps the dialog open and the settings unsaved.
    if (!UpdateData(true))
        return;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Criterion"), m_Criterion, kFlags);
    ini.Save(VtnString(u"m_IterNumber"), m_IterNumber, kFlags);
    ini.Save(VtnString(u"m_LimitNeighb"), m_LimitNeighb, kFlags);
    ini.Save(VtnString(u"m_RecalBorder"), m_RecalBorder, kFlags);
    EndDialog(IDOK);
}

DlgSpike::Values DlgSpike::Choice() const
{
    Values v;
    v.criterion = m_Criterion;
    v.passes = m_IterNumber;
    // -1 stands for no limit. With the box ticked, a neighbourhood of 0 is passed on as 0, which
    // is not the same thing.
    v.limit = m_LimitNeighb ? long(m_Neighbourhood) : -1;
    v.recalcBorder = m_RecalBorder ? 1 : 0;
    return v;
}

std::string DlgSpike::Eliminate(DCompTree& doc, const TableSimpleOf<DPolyhedron>& given, const Values& values)
{
    // Own copy: the replacements change the document's selection tables.
    const TableSimpleOf<DPolyhedron> meshes(given);
    std::string report;
    UndoScope step(doc);
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        DPolyhedron* source = meshes.GetAt(i);
        const int n = int(i + 1);
        char line[512];
        std::unique_ptr<GPolyhedron> copy;
        try {
            // The throw lands in the handler below, so a component without a mesh gets its line in
            // the report and the loop goes on with the next one.
            if (!source->m_Entity)
                throw E_Exception("Null polyhedron");
            copy = std::make_unique<GPolyhedron>(*source->m_Entity);
            CmdThermometer progress;
            long corrected = 0;
            const long suppressed = copy->SuppressSpikeVertices(corrected, values.passes, values.limit,
                                                                values.criterion, values.recalcBorder, &progress);
            // Both counts matter, since corrected vertices change the mesh even when none was
            // removed. With 0 and 0 the copy is freed and the source stays in place.
            if (suppressed + corrected == 0) {
                std::snprintf(line, sizeof line, Text(IdsKept).c_str(), n);
                report += std::string(line) + "\r\n";
                continue;
            }
            std::snprintf(line, sizeof line, Text(IdsSuppressed).c_str(), n, int(suppressed), int(corrected));
            report += std::string(line) + "\r\n";
            auto* result = new DPolyhedron(copy.release());
            // Assigns just the DAspect part, so the result takes over the source's appearance but
            // keeps its own mesh.
            static_cast<DAspect&>(*result) = static_cast<const DAspect&>(*source);
            result->SetName(source->GetName().m_Wide);
            result->CopyVisibilityMaskFrom(source);
            // The parent is read before the source goes to the trash, so the result is inserted in
            // the group the source was in.
            doc.CompInsertUndo(result, 0, source->m_Parent, 0, 0);
            doc.CompMoveInTrash(source, 1);
        } catch (const E_Exception& e) {
            std::snprintf(line, sizeof line, Text(IdsElement).c_str(), n);
            report += std::string(line) + VtnString(e.m_WideMessage).ToUtf8() + "\r\n";
        } catch (...) {
            std::snprintf(line, sizeof line, Text(IdsElement).c_str(), n);
            report += std::string(line) + Text(IdsError) + "\r\n";
        }
    }
    step.Close();
    return report;
}

void DlgSpike::Command(DCompTree& doc)
{
    const TableSimpleOf<DPolyhedron> meshes(doc.m_SelPoly);
    DlgSpike dialog;
    if (dialog.DoModal() != IDOK)
        return;
    const std::string report = Eliminate(doc, meshes, dialog.Choice());
    DlgProperties result(nullptr);
    const VtnString text = VtnString::FromUtf8(report.c_str());
    // A null m_Wide becomes an empty text, because a u16string cannot be built from a null
    // pointer.
    result.text = text.m_Wide ? std::u16string(text.m_Wide) : std::u16string();
    result.DoModal();
}

namespace {

void OnEliminateSpikes(WndChild& child)
{
    DlgSpike::Command(*child.GetTree());
    // Repaints after a cancelled dialog too, as Command does not tell how it ended.
    child.InvalidateAll();
}

void OnUpdateEliminateSpikes(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

const CommandRegistration s_EliminateSpikes(32828, &OnEliminateSpikes, &OnUpdateEliminateSpikes);

}  // namespace
