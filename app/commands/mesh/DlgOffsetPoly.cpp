/*
 * Computes an offset copy of each selected mesh and adds the copies to the document.
 * ComputePreview fills m_Previews with pairs of source and result, ShowPreview puts the results in
 * the temporary group, and OnOK inserts them under one undo step, computing first if need be.
 * m_Computed records that a computation has run, even one without results. DiscardPreview deletes
 * the pairs still held here, so OnOK must empty the list before it gives the results away.
 */
#include "app/commands/mesh/DlgOffsetPoly.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"DlgOffsetPoly";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
const CmdTextEntry kTexts[] = {
    {DlgOffsetPoly::IdsOffsetName, "Offset %s"},
    {DlgOffsetPoly::IdsFailed, "The offset could not be computed for: %s"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

}  // namespace

std::unique_ptr<DlgOffsetPoly> DlgOffsetPoly::Start(DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count == 0)
        return nullptr;
    auto dialog = std::make_unique<DlgOffsetPoly>(doc);
    // The loops run over this table and not over the selection, which the user can change while
    // the dialog is open.
    dialog->m_Sources = doc.m_SelPoly;
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

void DlgOffsetPoly::Command(DCompTree& doc)
{
    if (auto dialog = Start(doc)) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

DlgOffsetPoly::DlgOffsetPoly(DCompTree& doc) : CmdModelessDialog(IDD, "Offset Mesh", &doc), m_Doc(doc)
{
    CIniFile ini{VtnString(kSection)};
    const double distance = ini.Load(VtnString(u"m_Distance"), m_Distance, kFlags);
    // Negative distances are accepted, as in the exchange; NaN, infinity and sizes from 1e30 up
    // leave the default in place.
    if (std::isfinite(distance) && std::fabs(distance) < 1e30)
        m_Distance = float(distance);
    m_Unbuckle = ini.Load(VtnString(u"m_Unbuckle"), long(m_Unbuckle), kFlags) != 0;
    AddLabel(IDC_DISTANCE_LABEL, "Distance:");
    AddEdit(IDC_DISTANCE, VtnStyleSameRow);
    AddCheckBox(IDC_OTHER_SIDE, "Other side");
    AddCheckBox(IDC_UNBUCKLE, "Unbuckle auto-intersections of continuous surfaces");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "PreView", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    // The exchange also changes this field when it writes the value, and such a change must not
    // throw the preview away; m_Writing tells the two apart.
    OnChanged(IDC_DISTANCE, [this] {
        if (!m_Writing)
            DiscardPreview();
    });
    OnClicked(IDC_OTHER_SIDE, [this] { DiscardPreview(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreView(); });
}

DlgOffsetPoly::~DlgOffsetPoly() { EndInDestructor(); }

void DlgOffsetPoly::DoDataExchange(VtnDataExchange& dx)
{
    // Set before the first control is written. When saving it is false from the start, so a
    // refused value cannot leave it stuck at true.
    m_Writing = !dx.IsSaving();
    dx.Text(IDC_DISTANCE, m_Distance);
    dx.MinMax(m_Distance, -1e30f, 1e30f);
    dx.Check(IDC_OTHER_SIDE, m_OtherSide);
    dx.Check(IDC_UNBUCKLE, m_Unbuckle);
    m_Writing = false;
}

void DlgOffsetPoly::DiscardPreview()
{
    // Does nothing until a computation has run, which makes it cheap to call at each keystroke and
    // harmless to repeat.
    if (!m_Computed)
        return;
    for (const Preview& p : m_Previews) {
        m_Doc.CompRemove(p.result, 0);
        delete p.result;
    }
    m_Previews.clear();
    m_Computed = false;
    m_Doc.Invalidate(0);
}

void DlgOffsetPoly::ComputePreview()
{
    UpdateData(true);
    DiscardPreview();
    std::string failed;
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        DPolyhedron* source = m_Sources.GetAt(i);
        GPolyhedron* made = nullptr;
        if (source->m_Entity) {
            // Caught inside the loop, so a mesh that fails does not keep the others from being
            // computed.
            try {
                made = source->m_Entity->OffsetPoly(m_OtherSide ? 0 : 1, m_Distance, m_Unbuckle ? 8u : 0u);
            } catch (const E_Exception& e) {
                CmdFailure::Show(e);
            } catch (...) {
                CmdFailure::ShowUnknown();
            }
        }
        // A failed offset is not a result: no unchanged copy stands for it
        // (nor an empty mesh).
        if (made && made->m_Triangles.GetCount() == 0) {
            // Nothing owns the mesh yet at this point, so it is deleted here; from the push_back
            // on, the DPolyhedron holds it.
            delete made;
            made = nullptr;
        }
        if (!made) {
            // Collects the names for a single message after the loop: failures of Rim and Hub give
            // "Rim, Hub".
            failed += (failed.empty() ? "" : ", ") + source->GetName().ToUtf8();
            continue;
        }
        m_Previews.push_back({source, new DPolyhedron(made)});
    }
    // Set even if every mesh failed; otherwise OK after such a preview would compute again and
    // repeat the same messages.
    m_Computed = true;
    if (!failed.empty()) {
        char text[1024];
        std::snprintf(text, sizeof text, Text(IdsFailed).c_str(), failed.c_str());
        VtnUi::MessageBox(text, MB_OK | MB_ICONWARNING);
    }
}

void DlgOffsetPoly::ShowPreview()
{
    for (const Preview& p : m_Previews) {
        static_cast<DAspect&>(*p.result) = static_cast<const DAspect&>(*p.source);
        // A result that already has a parent is in a group and must not be inserted twice.
        if (!p.result->m_Parent)
            m_Doc.m_GroupTemp->Insert(p.result, 0);
    }
    m_Doc.Invalidate(0);
}

void DlgOffsetPoly::OnPreView()
{
    // Stops on a bad distance before the old preview is touched; ComputePreview reads the fields
    // again but ignores the outcome.
    if (!UpdateData(true))
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    ComputePreview();
    ShowPreview();
}

void DlgOffsetPoly::OnOK()
{
    if (!UpdateData(true))
        return;
    if (!m_Computed) {
        VtnCursor wait(VTN_WAIT_CURSOR);
        ComputePreview();
    }
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Distance"), m_Distance, kFlags);
    ini.Save(VtnString(u"m_Unbuckle"), m_Unbuckle, kFlags);
    {
        UndoScope step(m_Doc);
        std::vector<Preview> results;
        // From here the results are out of reach of DiscardPreview, and with m_Computed false the
        // OnStop at the end deletes nothing that the document now holds.
        results.swap(m_Previews);
        m_Computed = false;
        for (const Preview& p : results) {
            // A previewed result is still in the temporary group and has to leave it before it is
            // inserted for good.
            m_Doc.CompRemove(p.result, 0);
            static_cast<DAspect&>(*p.result) = static_cast<const DAspect&>(*p.source);
            char name[512];
            std::snprintf(name, sizeof name, Text(IdsOffsetName).c_str(), p.source->GetName().ToUtf8().c_str());
            p.result->SetName(VtnString::FromUtf8(name).m_Wide);
            // The source is neither moved nor hidden: "Offset Wheel" is added next to Wheel with
            // the same look.
            m_Doc.CompInsertUndo(p.result, 0, 0, 0);
        }
    }
    m_Doc.RePaint(3);
    Stop();
}

void DlgOffsetPoly::OnStop() { DiscardPreview(); }

namespace {

enum : int { ID_OFFSET_MESH = 32841 };

void OnOffsetMesh(WndChild& child) { DlgOffsetPoly::Command(*child.GetTree()); }

// The same condition as in Start, which returns null on an empty mesh selection.
void OnUpdateOffsetMesh(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

const CommandRegistration s_OffsetMesh(ID_OFFSET_MESH, &OnOffsetMesh, &OnUpdateOffsetMesh);

}  // namespace
