/*
 * Fits a sphere to a cloud in world coordinates and shows its centre in the host's local ones.
 * FitShape reads the inputs, calls BestSphere, wraps the outline in a component and writes radius,
 * diameter and centre back to the controls. KeepFit receives the world centre, while ScaleResult
 * and AddLabelInfo work from m_Anchors.
 */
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

DlgBestSphereTab::DlgBestSphereTab(DlgBestShape* host) : DlgBestRadiusTab(IDD, "Sphere", host)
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
        // The preview point is used as it stands, whereas the typed centre is local and must pass
        // through ToWorld first.
        GPointDouble centre = PreviewPoint() && PreviewPoint()->m_Entity
                                  ? GPointDouble(*PreviewPoint()->m_Entity)
                                  : m_Host->ToWorld(GPointDouble(m_CenterX, m_CenterY, m_CenterZ));
        double radius = static_cast<float>(m_Radius);
        // Bit 1 forces the radius and bit 2 the centre, so forcing both gives 3.
        unsigned flags = 0;
        if (m_ForceRadius)
            flags |= 1;
        if (m_ForceCenter)
            flags |= 2;
        m_LastFlags = flags;
        outline = new GMultiLine();
        float worst = 0.0f, deviation = 0.0f;
        // Without a cloud the status is 1, which takes the same path as a failed fit.
        const long status = cloud ? cloud->BestSphere(m_Host->EliminateFor(cloud->GetNumber()), centre, radius, flags,
                                                      worst, deviation, outline, eliminated->m_Entity, kept->m_Entity)
                                  : 1;
        if (status != 0) {
            delete outline;
            FitFailed(error);
            return nullptr;
        }
        *error = 0;
        // Copied before centre becomes local, because KeepFit below is given the world position.
        const GPointDouble world = centre;
        centre = m_Host->ToLocal(centre);
        auto* result = new DMultiLine(outline);
        // The result holds the outline from here on; cleared so that the catch block does not
        // delete it as well.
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
        KeepFit(static_cast<size_t>(index), radius, world);
        return result;
    } catch (...) {
        delete outline;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

void DlgBestSphereTab::ScaleResult(DComp& result, size_t i, double factor)
{
    // Scaling about the anchor leaves the centre where it is: a radius of 10 with a factor of 1.1
    // becomes 11.
    Matrix3x4 m;
    m.InitScale(m_Anchors[i], factor);
    result *= m;
}

void DlgBestSphereTab::AddLabelInfo(DlgGenericLabel* label, unsigned index)
{
    // An index past the last anchor yields a default point instead of reading outside the vector.
    const GPointDouble c = index < m_Anchors.size() ? m_Host->ToLocal(m_Anchors[index]) : GPointDouble();
    AddRow(label, LABELINFO_X, c.x);
    AddRow(label, LABELINFO_Y, c.y);
    AddRow(label, LABELINFO_Z, c.z);
    AddRadiusRows(label, index);
}
