// The stand-alone modes of the point input dialog: measuring with the mouse
// and point creation. Each mode runs its own loop of GetPoint; a status 5
// means the dialog is gone and is never touched again.
#include "core/runtime/GPointDouble.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DPoint.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

void DlgPoint::OpenStandAlone(const char* caption)
{
    if (!IsWindow())
        Create();
    if (caption)
        SetWindowText(caption);
    ShowWindow(true);
}

void DlgPoint::Distance()
{
    OpenStandAlone(CVtnDCompApp::LoadString(289).ToUtf8().c_str());
    m_PlaneMeasures = m_SegmentMeasures = m_DistanceLines = m_CircleMeasures = 1;
    TableSimpleOf<GPointDouble> rubber;
    GPointDouble last;
    int status;
    while ((status = GetPoint(last, nullptr, &rubber, 1, 0)) == PointGiven) {
        // The rubber band follows the mouse from the last point only.
        rubber.Clear();
        rubber.RecordNewElm_I(&last);
    }
    if (status != Deleted)
        ClearCommand();
}

void DlgPoint::InputPoint()
{
    OpenStandAlone(nullptr);
    GPointDouble p;
    int status;
    while ((status = GetPoint(p, nullptr, nullptr, 1, 0)) == PointGiven)
        AddNewPoint(new DPoint(p));
    if (status != Deleted)
        ClearCommand();
}

void DlgPoint::AddNewPoint(DPoint* point)
{
    if (!point || !m_Document)
        return;
    point->SetName(CVtnDCompApp::LoadString(623).m_Wide);
    point->MakeGenericName(*m_Document->m_Root, nullptr, nullptr, 0);
    m_Document->CompInsertUndo(point, 0, 3, 0);
}
