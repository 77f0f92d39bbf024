/*
 * Gives the extraction pages their shared behaviour by joining the input controls of
 * DlgShapeInputs to the page handling of DlgExtractShapeTab. Changed inputs reach ExtractShape
 * through Recompute, and Seeds supplies the points it starts from. ExtractionFailed and
 * ExtractionDone report how it ended.
 */
#include "app/commands/alignment/DlgExtractInputs.h"

#include <cstdio>

#include "app/commands/alignment/DlgBestShape.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnUi.h"
#include "scene/components/DCloud.h"

DlgExtractInputs::DlgExtractInputs(int templateId, const std::string& caption, DlgExtractShape* host)
    : DlgShapeInputs(templateId, caption, *host), DlgExtractShapeTab(host)
{
}

void DlgExtractInputs::Recompute()
{
    // Handlers also run while a page is being initialized or reset; a page that isn't current must
    // not replace the host's results.
    if (m_Host->m_CurrentPage == this)
        ExtractShape();
}

double DlgExtractInputs::LengthWithoutView() const
{
    // Half the source.
    GCloud* source = m_Host->m_Source;
    // A source whose largest dimension is 8 gives 4; a missing or empty one gives 1.
    return source && source->GetNumber() > 0 ? source->m_Header.GetMaxDimension() / 2.0 : 1.0;
}

void DlgExtractInputs::OnPageShown()
{
    Previews().SetShown(true);
    DlgExtractShapeTab::OnPageShown();
}

void DlgExtractInputs::OnPageHidden()
{
    Previews().SetShown(false);
    DlgExtractShapeTab::OnPageHidden();
}

std::vector<GPointDouble> DlgExtractInputs::Seeds() const
{
    std::vector<GPointDouble> points;
    // Picked vertices replace the clicked points entirely; the two are not mixed.
    if (!m_Host->m_PickedVertices.empty())
        for (GVertex1* v : m_Host->m_PickedVertices)
            points.emplace_back(v->x, v->y, v->z);
    else
        points = m_Host->m_PickedPoints;
    return points;
}

void DlgExtractInputs::ExtractionFailed(const char* error)
{
    // An empty text opens no box, and the status line alone tells the failure.
    if (error && error[0])
        VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
    m_Host->SetStatus(DlgBestShape::Text(DlgBestShape::IdsFitError));
}

void DlgExtractInputs::ExtractionDone(unsigned long points, double worst, double deviation, int keptName,
                                      int eliminatedName)
{
    char text[320];
    // The loaded text is the format, so it must take an int and then two doubles; the cast makes
    // the count fit.
    std::snprintf(text, sizeof text, DlgBestShape::Text(DlgBestShape::IdsCalculation).c_str(), static_cast<int>(points),
                  worst, deviation);
    m_Host->SetStatus(text);
    m_Host->m_Extracted->SetName(DlgBestShape::Name(keptName).m_Wide);
    m_Host->m_Eliminated->SetName(DlgBestShape::Name(eliminatedName).m_Wide);
}
