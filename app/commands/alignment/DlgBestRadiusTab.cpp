/*
 * Keeps two radii for each shape, fitted and current, and rescales the host's results by their
 * ratio. UpdateResult first returns a shape to its fitted size and then applies the present probe
 * setting, so it can run repeatedly without a refit. NextSolution depends on this: it only
 * switches the side and runs it again.
 */
#include "app/commands/alignment/DlgBestRadiusTab.h"

#include "app/commands/alignment/DlgBestShape.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"

void DlgBestRadiusTab::KeepFit(size_t i, double radius, const GPointDouble& anchor)
{
    // Equal radii mark the shape as uncompensated. Storing both also keeps the lists in step, as
    // UpdateResult bounds its loop by m_CurrentRadius alone.
    Store(m_CurrentRadius, i, radius);
    Store(m_FittedRadius, i, radius);
    Keep(i, anchor);
}

void DlgBestRadiusTab::UpdateResult()
{
    try {
        bool scaled = false;
        const auto& results = m_Host->m_Results;
        for (size_t i = 0; i < results.size() && i < m_CurrentRadius.size(); ++i) {
            DComp* r = results[i];
            m_Radius = m_CurrentRadius[i];
            const double f = m_FittedRadius[i];
            // An earlier compensation removed first.
            if (f != m_CurrentRadius[i] && m_CurrentRadius[i] != 0.0) {
                // With a fitted radius of 10 and a current one of 12, the factor 10 / 12 brings
                // the shape back to 10.
                ScaleResult(*r, i, f / m_CurrentRadius[i]);
                r->DeleteDisplayList();
                m_Radius = m_CurrentRadius[i] = f;
                m_Diameter = 2.0 * f;
                ToControls();
                scaled = true;
            }
            const double p = m_Host->m_ProbeRadius;
            if (!m_Host->m_Compensate || p == 0.0) {
                m_Host->ShowNextSolution(false);
                continue;
            }
            if (m_ForceRadius) {
                m_ForceRadius = 0;
                ToControls();
                OnForceRadius();
                return;
            }
            const double radius = m_CurrentRadius[i];
            // The inside factor needs p < radius, or it would be zero or negative. For radius 10
            // and p = 2 it is 0.8, and outside 1.2.
            if (p >= radius)
                m_ProbeInside = 0;
            m_Host->ShowNextSolution(p < radius);
            const double factor = m_ProbeInside ? (radius - p) / radius : (radius + p) / radius;
            ScaleResult(*r, i, factor);
            r->DeleteDisplayList();
            m_CurrentRadius[i] = radius * factor;
            if (ShowsCompensatedRadius())
                m_Radius = radius * factor;
            m_Diameter = ShowsCompensatedRadius() ? 2.0 * m_Radius : 2.0 * radius;
            ToControls();
            scaled = true;
        }
        if (scaled)
            m_Host->Doc().Invalidate(0);
    } catch (...) {
    }
}

void DlgBestRadiusTab::NextSolution()
{
    m_ProbeInside = m_ProbeInside ? 0 : 1;
    UpdateResult();
}

void DlgBestRadiusTab::AddRadiusRows(DlgGenericLabel* label, unsigned index) const
{
    const double r = index < m_CurrentRadius.size() ? m_CurrentRadius[index] : 0.0;
    AddRow(label, LABELINFO_RADIUS, r);
    AddRow(label, LABELINFO_DIAMETER, 2.0 * r);
}
