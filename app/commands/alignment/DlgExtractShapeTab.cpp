#include "app/commands/alignment/DlgExtractShapeTab.h"

#include "app/commands/alignment/DlgExtractShape.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/DlgPoint.h"

void DlgExtractShapeTab::NotImplemented()
{
    VtnUi::MessageBox("This function is not implemented", MB_OK | MB_ICONERROR);
}

void DlgExtractShapeTab::ExtractShape() { NotImplemented(); }
void DlgExtractShapeTab::UpdateResult() { NotImplemented(); }
void DlgExtractShapeTab::NextSolution() { NotImplemented(); }
void DlgExtractShapeTab::ResetInput() { NotImplemented(); }
void DlgExtractShapeTab::AddLabelInfo(DlgGenericLabel*) { NotImplemented(); }

int DlgExtractShapeTab::ShapeKind()
{
    NotImplemented();
    return 8;
}

void DlgExtractShapeTab::OnPageShown()
{
    m_Host->m_CurrentPage = this;
    // A page extracts from what is clicked while it shows.
    m_Host->ForgetSource();
    ResetInput();
}

void DlgExtractShapeTab::OnPageHidden()
{
    m_Host->ClearResults();
    if (m_Host->m_CurrentPage == this)
        m_Host->m_CurrentPage = nullptr;
}

bool DlgExtractShapeTab::PickPoint(VtnDialog& page, GPointDouble& point)
{
    const CmdAliveToken host = m_Host->AliveToken();
    m_Host->EnableWindow(false);
    auto* input = new DlgPoint(&m_Host->Doc());
    input->AttachDialog(&page);
    const int status = input->GetPoint(point, nullptr, nullptr, 1, 0);
    if (status != DlgPoint::Deleted)
        delete input;
    if (!host)
        return false;
    m_Host->EnableWindow(true);
    return status == DlgPoint::PointGiven;
}
