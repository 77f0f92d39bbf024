/*
 * Supplies fallback operations that merely put up an error box until a page overrides them, and
 * keeps the host's current page pointer in step as pages show and hide.
 */
#include "app/commands/alignment/DlgExtractShapeTab.h"

#include "app/commands/alignment/DlgExtractShape.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/LabelInfo.h"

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
    // The next page may have registered itself before this one is told it is hidden, so the
    // pointer is cleared only while it still names this page; otherwise the new page's entry would
    // be lost.
    if (m_Host->m_CurrentPage == this)
        m_Host->m_CurrentPage = nullptr;
}

void DlgExtractShapeTab::AddRow(DlgGenericLabel* label, int kind, double value)
{
    LabelInfo row;
    row.m_Type = static_cast<LabelInfoType>(kind);
    row.m_Meas = value;
    label->AddInfo(row);
}
