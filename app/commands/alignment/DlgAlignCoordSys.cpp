/*
 * Moves the selected components by the matrix that carries a user-built coordinate system onto a
 * reference system. The builder supplies the built system, while the frame holds the selection,
 * the preview copies and the matrix options. A preview puts moved copies in the document's
 * temporary group and hides the sources; OK turns those copies into document components, running
 * the preview first when none is up. Stopping goes through CancelPreview, which gives up whatever
 * the preview still holds.
 */
#include "app/commands/alignment/DlgAlignCoordSys.h"

#include <string>

#include "app/shell/ModelessCommandRegistration.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgAlignCoordSys";

}  // namespace

std::unique_ptr<DlgAlignCoordSys> DlgAlignCoordSys::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgAlignCoordSys>(doc);
    dialog->OpenModeless();
    return dialog;
}

// The reference is read once here, so activating another system while the dialog is open does not
// change where the components go. CancelPreview is handed to the builder because a preview is
// valid only for the system it was computed from.
DlgAlignCoordSys::DlgAlignCoordSys(DCompTree& doc)
    : CmdModelessDialog(IDD, "Align Coordinate System", &doc),
      m_Frame(doc, *this, kSection, TransformFrame::MatrixFile | TransformFrame::CoordSys),
      m_Builder(doc, *this),
      m_Doc(doc),
      m_Reference(doc.m_ActiveCoorSys)
{
    m_Frame.LoadMatrixSettings();
    m_Builder.AddControls();
    m_Frame.AddMatrixControls();
    m_Frame.AddCoordSysControls();
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    m_Frame.Bind({});
    m_Builder.Bind([this] { CancelPreview(); }, AliveToken());
    m_Frame.BindPreview([this] { return OnPreview(); }, IDC_PREVIEW);
}

DlgAlignCoordSys::~DlgAlignCoordSys()
{
    // Called here while this class's members and overrides still exist; in the base destructor
    // both would be gone.
    EndInDestructor();
}

void DlgAlignCoordSys::OpenModeless()
{
    Create();
    ShowWindow(true);
    m_Frame.TakeSelection();
    m_Frame.UpdateSaveMatrixText();
    m_Frame.OnUpdateCoordSysCheck();
}

bool DlgAlignCoordSys::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_Builder.Init(m_Reference);
    m_Frame.m_DeleteText = GetItemText(TransformFrame::IDC_DELETE_COORDSYS);
    return true;
}

void DlgAlignCoordSys::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    m_Builder.Exchange(dx);
}

void DlgAlignCoordSys::CancelPreview()
{
    // The sources are hidden only by a preview, so they are shown again only when preview copies
    // exist. The count has to be read before the frame gives up its own preview.
    if (m_Frame.m_ResultComps.m_Count > 0)
        for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count; ++i)
            m_Frame.m_SelComps.GetAt(i)->SetVisible(false, nullptr);
    m_Frame.CancelPreview();
    // Shown as a component, not as the active system.
    if (DCoorSys* built = m_Builder.Built())
        built->DComp::SetVisible(false, nullptr);
}

Matrix3x4 DlgAlignCoordSys::Transform() const
{
    const DCoorSys* built = m_Builder.Built();
    if (!built)
        return Matrix3x4();
    // Read from right to left: a world point is expressed in the built system, then those
    // coordinates are taken as the reference's. The built origin thus lands on the reference
    // origin.
    if (m_Reference)
        return m_Reference->m_LocalToWorld * built->m_WorldToLocal;
    return built->m_WorldToLocal;
}

bool DlgAlignCoordSys::OnPreview()
{
    if (!UpdateData(true))
        return true;
    CancelPreview();
    return CmdFailure::Guard([&] {
        const Matrix3x4 t = Transform();
        TableSimpleOf<DComp>& results = m_Frame.m_ResultComps;
        // Copy i belongs to selected component i, which the next loop relies on. All copies exist
        // before the first source is hidden.
        for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count; ++i)
            results.RecordNewElm_I(m_Frame.m_SelComps.GetAt(i)->GetCopy());
        for (unsigned long i = 0; i < results.m_Count; ++i) {
            DComp* copy = results.GetAt(i);
            *copy *= t;
            m_Doc.m_GroupTemp->Insert(copy, 0);
            m_Frame.m_SelComps.GetAt(i)->SetInvisible(false, nullptr);
        }
        m_Builder.Built()->DComp::SetInvisible(false, nullptr);
        m_Doc.Invalidate(0);
    });
}

void DlgAlignCoordSys::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_Frame.m_ResultComps.m_Count == 0 && !OnPreview()) {
        Stop();
        return;
    }
    {
        UndoScope scope(m_Doc);
        CmdFailure::Guard([&] {
            TableSimpleOf<DComp>& results = m_Frame.m_ResultComps;
            // Each turn takes the first remaining copy and removes it, so source i still meets its
            // own copy: at i = 1 the first copy is gone and GetAt(0) is the second. The emptied
            // table also keeps the CancelPreview run by OnStop from touching the sources again.
            for (unsigned long i = 0; i < m_Frame.m_SelComps.m_Count && results.m_Count > 0; ++i) {
                DComp* source = m_Frame.m_SelComps.GetAt(i);
                // The preview hid the source without an undo record, so it is made visible before
                // it goes to the trash.
                source->SetVisible(false, nullptr);
                m_Doc.CompMoveInTrash(source, 1);
                DComp* result = results.GetAt(0);
                m_Doc.CompInsertUndo(result, 0, 0, 0);
                results.RemoveElm(0ul, 1L);
            }
        });
    }
    m_Doc.RePaint(3);
    const Matrix3x4 t = Transform();
    const bool withFile = m_Frame.m_SaveMatrix && !m_Frame.m_MatrixFile.empty();
    m_Frame.SaveMatrixSettings(withFile);
    if (withFile)
        TransformFrame::WriteMatrixFileShown(m_Frame.m_MatrixFile, t);
    if (m_Frame.m_UpdateCoordSys)
        TransformFrame::UpdateMeasCoordSys(m_Frame.m_CoordSysNum, t);
    Stop();
}

void DlgAlignCoordSys::OnStop()
{
    CancelPreview();
    m_Doc.RePaint(2);
}

namespace {

enum : int { ID_ALIGN_COORD_SYS = 33051 };

const ModelessCommandRegistration s_AlignCoordSys(ID_ALIGN_COORD_SYS, &DlgAlignCoordSys::Start,
                                                  ModelessCommandRegistration::WithSelectedComponent);

}  // namespace
