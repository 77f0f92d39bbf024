/*
 * Registers the shown page with its host and runs its fits. OnPageShown picks one shape or one per
 * entity and calls Compute, which clears the old results, calls the virtual FitShape and passes
 * accepted outlines to the host. Points and results stay in the host, so a page only supplies the
 * fit. The base versions of the page operations report that they are not implemented.
 */
#include "app/commands/alignment/DlgBestShapeTab.h"

#include <memory>

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"

void DlgBestShapeTab::NotImplemented()
{
    VtnUi::MessageBox("This function is not implemented", MB_OK | MB_ICONERROR);
}

void DlgBestShapeTab::AddLabelInfo(DlgGenericLabel*, unsigned) { NotImplemented(); }

int DlgBestShapeTab::ShapeKind()
{
    NotImplemented();
    return 8;
}

// Signals failure by null and by *error, so Compute adds nothing to the results.
DMultiLine* DlgBestShapeTab::FitShape(GCloud*, DCloud*, DCloud*, int, int* error, int)
{
    NotImplemented();
    if (error)
        *error = 1;
    return nullptr;
}

void DlgBestShapeTab::UseSeveralShapes() { NotImplemented(); }
void DlgBestShapeTab::UseOneShape() { NotImplemented(); }
void DlgBestShapeTab::UpdateResult() { NotImplemented(); }
void DlgBestShapeTab::NextSolution() { NotImplemented(); }

bool DlgBestShapeTab::IsCurrent() const { return m_Host && m_Host->m_CurrentPage == this; }

void DlgBestShapeTab::OnPageShown()
{
    // Set before the fit, so IsCurrent already holds while Compute runs.
    m_Host->m_CurrentPage = this;
    if (m_Host->m_OnePerEntity)
        UseSeveralShapes();
    else
        UseOneShape();
    Compute();
}

void DlgBestShapeTab::OnPageHidden()
{
    m_Host->ClearResults();
    // A page that has already taken the place keeps it; only this page's own entry is cleared.
    if (m_Host->m_CurrentPage == this)
        m_Host->m_CurrentPage = nullptr;
}

namespace {

// The points of a fit's clouds appended to a preview (its type taken from
// the first points it receives).
void Append(DCloud* preview, DCloud* part)
{
    if (!preview || !preview->m_Entity || !part || !part->m_Entity || part->m_Entity->GetNumber() == 0)
        return;
    if (preview->m_Entity->GetNumber() == 0)
        *preview->m_Entity = *part->m_Entity;
    else
        *preview->m_Entity += *part->m_Entity;
}

}  // namespace

void DlgBestShapeTab::Compute()
{
    DlgBestShape& host = *m_Host;
    auto kept = std::make_unique<DCloud>();
    auto eliminated = std::make_unique<DCloud>();
    try {
        host.ClearResults();
        int error = 0;
        if (host.m_OnePerEntity) {
            bool marked = false;
            for (size_t i = 0; i < host.m_EntityClouds.size(); ++i) {
                // The two scratch clouds serve every entity in turn; unless emptied, points of one
                // fit would be appended again with the next.
                kept->m_Entity->Empty();
                eliminated->m_Entity->Empty();
                error = 0;
                DMultiLine* result =
                    FitShape(host.m_EntityClouds[i], kept.get(), eliminated.get(), static_cast<int>(i), &error, 0);
                if (result && error == 0) {
                    host.m_Results.push_back(result);
                    Append(host.m_BestCloud, kept.get());
                    Append(host.m_WorstCloud, eliminated.get());
                } else {
                    // A result that comes with an error is dropped too, and deleting null does
                    // nothing. Since error is reset for each entity, marked remembers the failure
                    // until the loop ends.
                    delete result;
                    marked = true;
                }
            }
            if (marked || error)
                VtnUi::MessageBox(DlgBestShape::Text(DlgBestShape::IdsFitError), MB_OK | MB_ICONINFORMATION);
        } else {
            // A single fit needs no scratch clouds: it writes straight into the host's previews.
            DMultiLine* result = FitShape(host.m_Cloud, host.m_BestCloud, host.m_WorstCloud, 0, &error, 0);
            if (result && error == 0)
                host.m_Results.push_back(result);
            else
                delete result;
            if (error)
                VtnUi::MessageBox(DlgBestShape::Text(DlgBestShape::IdsFitError), MB_OK | MB_ICONINFORMATION);
        }
        host.ShowResults();
    } catch (...) {
    }
}
