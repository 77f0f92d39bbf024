/*
 * Answers mouse picks for the document by passing them on: point and polygon picks go to the
 * shared s_PickService, entity picks and coordinate conversion go to the current scene. The two
 * interactive picks return 5 while no service is set, and GetEntFromClick returns 5 while there is
 * no current scene. The document hands itself to the service as the first argument, so one service
 * can serve several documents.
 */
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnPickService.h"

VtnPickService* DCompTree::s_PickService = nullptr;

VtnPickService::~VtnPickService() = default;

long DCompTree::GetPointFromClick(OpenGLScene*& view, GPointDouble& point, TableSimpleOf<GPointDouble>* previous,
                                  long useDepth, long dragThreshold, GMultiLine* line, long rectangle, void* window)
{
    if (!s_PickService)
        return 5;
    return s_PickService->GetPointFromClick(*this, view, point, previous, useDepth, dragThreshold, line, rectangle,
                                            window);
}

int DCompTree::GetPolygon(GMultiLine& polygon, int dragThreshold, unsigned int maxPoints, unsigned long colour,
                          int showStart, void* window)
{
    if (!s_PickService)
        return 5;
    return s_PickService->GetPolygon(*this, polygon, dragThreshold, maxPoints, colour, showStart, window);
}

int DCompTree::GetEntFromClick(GPointDouble* ignored, long flags, unsigned long value, long makePoint,
                               long tolerance, TableSimpleOf<GPointDouble>* points, GPointDouble& result, long* kind,
                               GCompSel** selection, int filter, void* owner)
{
    if (!m_CurScene)
        return 5;
    return m_CurScene->GetEntFromClick(ignored, flags, value, makePoint, tolerance, points, result, kind, selection,
                                       filter, owner);
}

GPointDouble& DCompTree::Get3DCoorFromMouse(const GPointDouble& windowPoint, int addTarget, int yUp, int useDepth)
{
    // Gives the returned reference something to point at without a scene. It is shared by all
    // calls, so a later call without a scene overwrites the value; copy it if it must last.
    static GPointDouble none;
    if (!m_CurScene) {
        none = windowPoint;
        return none;
    }
    return m_CurScene->WindowToWorld(windowPoint, addTarget, yUp, useDepth);
}
