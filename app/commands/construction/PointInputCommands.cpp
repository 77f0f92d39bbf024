// The launchers of the point input tool: points, polylines and triangles
// made from clicked or typed points, and measuring with the mouse. Each
// clears the selection and starts a point input dialog of its own in the
// named mode; the dialog runs its loop and ends its own life.
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { ID_POINT_CREATION = 32816, ID_POLYLINE_CREATION = 32824, ID_TRIANGLE_CREATION = 32825,
             ID_MEASURE_WITH_MOUSE = 32905 };

template <void (DlgPoint::*Mode)()>
void StartPointInput(WndChild& child)
{
    DCompTree* doc = child.GetTree();
    doc->SelectionClear();
    DlgPoint* input = new DlgPoint(doc);
    (input->*Mode)();
}

const CommandRegistration s_PointCreation(ID_POINT_CREATION, &StartPointInput<&DlgPoint::InputPoint>);
const CommandRegistration s_PolylineCreation(ID_POLYLINE_CREATION, &StartPointInput<&DlgPoint::InputPolyline>);
const CommandRegistration s_TriangleCreation(ID_TRIANGLE_CREATION, &StartPointInput<&DlgPoint::InputTriangle>);
const CommandRegistration s_MeasureWithMouse(ID_MEASURE_WITH_MOUSE, &StartPointInput<&DlgPoint::Distance>);

}  // namespace
