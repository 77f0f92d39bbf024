#include "app/commands/alignment/DlgBestSphereTab.h"

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnWaitCursor.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"

namespace {

template <class T>
void Store(std::vector<T>& table, size_t i, const T& value)
{
    if (table.size() <= i)
        table.resize(i + 1);
    table[i] = value;
}

}  // namespace

DlgBestSphereTab::DlgBestSphereTab(DlgBestShape* host) : DlgBestShapeInputs(IDD, "Sphere", host)
{
    Layout layout;
    layout.axis = false;
    DeclareInputs(layout);
}

DMultiLine* DlgBestSphereTab::FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error, int)
{
    VtnWaitCursor wait;
    GMultiLine* outline = nullptr;
    try {
        UpdateData(true);
        GPointDouble centre = PreviewPoint() && PreviewPoint()->m_Entity
                                  ? GPointDouble(*PreviewPoint()->m_Entity)
                                  : m_Host->ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ));
        double radius = static_cast<float>(m_Radius);
        unsigned flags = 0;
        if (m_ForceRadius)
            flags |= 1;
        if (m_ForceCenter)
            flags |= 2;
        m_LastFlags = flags;
        outline = new GMultiLine();
        float worst = 0.0f, deviation = 0.0f;
        const long status = cloud ? cloud->BestSphere(m_Host->EliminateFor(cloud->GetNumber()), centre, radius, flags,
                                                      worst, deviation, outline, eliminated->m_Entity, kept->m_Entity)
                                  : 1;
        if (status != 0) {
            delete outline;
            FitFailed(error);
            return nullptr;
        }
        *error = 0;
        const GPointDouble world = centre;
        centre = m_Host->ToLocal(centre);
        auto* result = new DMultiLine(outline);
        outline = nullptr;
        result->SetName(DlgBestShape::Name(310).m_Wide);
        FitDone(kept->m_Entity->GetNumber(), worst, deviation);
        NameClouds(kept, eliminated, DlgBestShape::Name(433).m_Wide, DlgBestShape::Name(434).m_Wide);
        m_Radius = static_cast<float>(radius);
        m_Diameter = static_cast<float>(2.0 * radius);
        m_CenterX = centre.x;
        m_CenterY = centre.y;
        m_CenterZ = centre.z;
        ToControls();
        const size_t i = static_cast<size_t>(index);
        Store(m_CurrentRadius, i, radius);
        Store(m_FittedRadius, i, radius);
        Store(m_Anchors, i, world);
        if (m_Count < i + 1)
            m_Count = static_cast<unsigned>(i + 1);
        return result;
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

void DlgBestSphereTab::UpdateResult()
{
    try {
        bool scaled = false;
        const auto& results = m_Host->m_Results;
        for (size_t i = 0; i < results.size() && i < m_CurrentRadius.size(); ++i) {
            DComp* r = results[i];
            m_Radius = m_CurrentRadius[i];
            const double f = m_FittedRadius[i];
            const GPointDouble c = m_Anchors[i];
            if (f != m_CurrentRadius[i] && m_CurrentRadius[i] != 0.0) {
                Matrix3x4 m;
                m.InitScale(c, f / m_CurrentRadius[i]);
                *r *= m;
                r->DeleteDisplayList();
                m_Radius = m_CurrentRadius[i] = f;
                m_Diameter = 2.0 * f;
                ToControls();
                scaled = true;
            }
            const double p = m_Host->m_ProbeRadius;
            if (!m_Host->m_Compensate || p == 0.0) {
                if (m_Host->IsWindow())
                    m_Host->ShowItem(DlgBestShape::IDC_NEXT_SOLUTION, false);
                continue;
            }
            if (m_ForceRadius) {
                m_ForceRadius = 0;
                ToControls();
                OnForceRadius();
                return;
            }
            const double radius = m_CurrentRadius[i];
            if (radius <= p) {
                m_ProbeInside = 0;
                if (m_Host->IsWindow())
                    m_Host->ShowItem(DlgBestShape::IDC_NEXT_SOLUTION, false);
            } else if (m_Host->IsWindow()) {
                m_Host->ShowItem(DlgBestShape::IDC_NEXT_SOLUTION, true);
            }
            const double factor = m_ProbeInside ? (radius - p) / radius : (radius + p) / radius;
            Matrix3x4 m;
            m.InitScale(c, factor);
            *r *= m;
            r->DeleteDisplayList();
            m_CurrentRadius[i] = radius * factor;
            m_Radius = radius * factor;
            m_Diameter = 2.0 * m_Radius;
            ToControls();
            scaled = true;
        }
        if (scaled)
            m_Host->Doc().Invalidate(0);
    } catch (...) {
    }
}

void DlgBestSphereTab::NextSolution()
{
    m_ProbeInside = m_ProbeInside ? 0 : 1;
    UpdateResult();
}

void DlgBestSphereTab::AddLabelInfo(DlgGenericLabel* label, unsigned index)
{
    const GPointDouble c = index < m_Anchors.size() ? m_Host->ToLocal(m_Anchors[index]) : GPointDouble();
    const double r = index < m_CurrentRadius.size() ? m_CurrentRadius[index] : 0.0;
    AddRow(label, LABELINFO_X, c.x);
    AddRow(label, LABELINFO_Y, c.y);
    AddRow(label, LABELINFO_Z, c.z);
    AddRow(label, LABELINFO_RADIUS, r);
    AddRow(label, LABELINFO_DIAMETER, 2.0 * r);
}
