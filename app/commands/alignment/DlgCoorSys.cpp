/*
 * Lets the user build a coordinate system in a modeless dialog and makes it the document's active
 * one on OK. The builder supplies the inputs and holds the new system until OnOK releases it. The
 * system active at construction serves as the reference and is hidden when the new one is
 * inserted.
 */
#include "app/commands/alignment/DlgCoorSys.h"

#include "app/shell/ModelessCommandRegistration.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

enum : int { IdsName = 4280 };

const CmdTextEntry kTexts[] = {{IdsName, "Coordinate system"}};

}  // namespace

std::unique_ptr<DlgCoorSys> DlgCoorSys::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgCoorSys>(doc);
    dialog->CreateAndShow();
    return dialog;
}

DlgCoorSys::DlgCoorSys(DCompTree& doc)
    : CmdModelessDialog(IDD, "Create local coordinate system", &doc),
      m_Builder(doc, *this),
      m_Doc(doc),
      m_Reference(doc.m_ActiveCoorSys)
{
    // The builder's controls are added before Bind connects them.
    m_Builder.AddControls();
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    m_Builder.Bind({}, AliveToken());
}

DlgCoorSys::~DlgCoorSys()
{
    // Runs while m_Builder still exists, as members are destroyed only after this body.
    EndInDestructor();
    m_Doc.Invalidate(0);
}

void DlgCoorSys::CreateAndShow()
{
    Create();
    ShowWindow(true);
}

bool DlgCoorSys::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_Builder.Init(m_Reference);
    return true;
}

void DlgCoorSys::DoDataExchange(VtnDataExchange& dx) { m_Builder.Exchange(dx); }

void DlgCoorSys::OnOK()
{
    // A failed transfer or an unbuilt system leaves the dialog open and the document untouched.
    if (!UpdateData(true) || !m_Builder.Built())
        return;
    DCoorSys* built = m_Builder.Built();
    {
        // Hiding the reference and inserting the new system share this scope, so a single undo
        // reverts both.
        UndoScope scope(m_Doc);
        if (m_Reference && m_Reference->m_Parent)
            m_Reference->SetInvisible(true, nullptr);
        built->SetName(VtnString::FromUtf8(CmdText::Load(IdsName, kTexts).c_str()).m_Wide);
        built->MakeGenericName(*m_Doc.m_Root, nullptr, nullptr, 0);
        // Recorded hidden: undoing the step hides it again, which takes it
        // out of the active place, and the former system's record puts that
        // one back; redoing shows and activates it.
        built->DComp::SetInvisible(false, nullptr);
        m_Doc.CompInsertUndo(built, 0, 1, 0);
        built->SetDefaultAspect();
        built->m_AutoActivate = 1;
        built->SetVisible(false, nullptr);
    }
    // Release ends the builder's hold on the system now that the document uses it; it must come
    // before Stop ends the command.
    m_Doc.m_ActiveCoorSys = m_Builder.Release();
    Stop();
}

namespace {

enum : int { ID_CREATE_COORD_SYS = 33028 };

// Constructed during static initialization, which ties the command id to Start without a call from
// elsewhere.
const ModelessCommandRegistration s_CreateCoordSys(ID_CREATE_COORD_SYS, &DlgCoorSys::Start,
                                                   ModelessCommandRegistration::Always);

}  // namespace
