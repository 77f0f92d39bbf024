/*
 * Draws, picks, measures and moves a curve-like CAD object on behalf of the edge and wire
 * components. Polylines is the common source: Display draws its lines, while the pick methods call
 * it first so that the object's cache is current. Moving or transforming changes the object and
 * then drops that cache through DeleteDisplayList. A concrete class supplies KindBit, which
 * filters the picks, and must set m_Object itself when copying.
 */
#include "scene/components/VtnDT_Curve.h"

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadObject.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Curve*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Curve* c = dynamic_cast<const VtnDT_Curve*>(comp);
    return c && c->m_Object;
}

// Only the kind is registered: the class is abstract, so there is nothing a creator could make.
const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_CURVE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

}  // namespace

VtnDT_Curve::VtnDT_Curve()
{
    VtnDT_Curve::InitGraphicParam();
}

VtnDT_Curve::VtnDT_Curve(GTopology* object)
{
    VtnDT_Curve::InitGraphicParam();
    m_Object = object;
}

VtnDT_Curve::VtnDT_Curve(const VtnDT_Curve& other) : DComp(other) {}

VtnDT_Curve::~VtnDT_Curve()
{
    // An object with a parent is left alone, since deleting it here would leave the parent with a
    // dangling pointer.
    if (m_Object && !m_Object->m_Parent)
        delete m_Object;
}

void VtnDT_Curve::InitGraphicParam()
{
    VtnCAD_Func::LoadPtrFunctionsGlobal();
    SetColors(PrefGlobal.m_ColorCADCurve);
    m_PointSize = static_cast<float>(PrefGlobal.m_CADPointSize);
    m_LineWidth = static_cast<float>(PrefGlobal.m_CADLineWidth);
    m_Deviation = static_cast<float>(PrefGlobal.m_DefaultCADCurveDeviation);
}

void VtnDT_Curve::Polylines(TableSimpleOf<GMultiLine>& lines)
{
    m_Object->DiscretGet(&lines, nullptr, nullptr, nullptr, nullptr, nullptr, m_Deviation, 0.0f, 0.0f, 0, 0, 1, nullptr);
}

int VtnDT_Curve::Display(short still, OpenGLScene* view)
{
    if (!m_Object || !view)
        return 1;
    const bool shown = IsVisible(view);
    // A hidden curve is drawn only from selection state 3 up, and then with still set to 0; in
    // state 2 it is skipped and the result is 0.
    if (!shown && m_SelectionState < 3)
        return 0;
    if (!shown)
        still = 0;
    TableSimpleOf<GMultiLine> lines;
    Polylines(lines);
    VtnCadDrawLines(*this, lines, VTN_NO_COLOR, m_LineWidth, still, view);
    return 0;
}

int VtnDT_Curve::DeleteDisplayList()
{
    if (m_Object)
        m_Object->DiscretFree();
    return 0;
}

int VtnDT_Curve::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    // Mode 0 admits only invisible components and mode 1 only visible ones; other modes do not
    // filter. A refused component gives 1 and leaves min and max alone.
    if (!m_Object || (mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    return VtnCAD_Lib::GShape_BoundingBoxGet(m_Object, min, max, 0);
}

int VtnDT_Curve::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!GetCrit(visKind, selKind, includeTemp) || !m_Object || !(static_cast<unsigned long>(pick.m_KindMask) & KindBit()))
        return 0;
    TableSimpleOf<GMultiLine> lines;
    // The list is not read afterwards; the call refreshes the cached polylines at m_Deviation
    // before the object tests the pick.
    Polylines(lines);
    if (!m_Object->IsSelected(pick))
        return 0;
    pick.m_SelComp = m_Object;
    pick.m_SelIndex = 0;
    return 1;
}

int VtnDT_Curve::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!GetCrit(visKind, selKind, 0) || !m_Object || !(kindMask & KindBit()))
        return 0;
    TableSimpleOf<GMultiLine> lines;
    Polylines(lines);
    return static_cast<int>(m_Object->IsSelected(polygon, mode, kindMask));
}

void VtnDT_Curve::operator+=(const GVector3& translation)
{
    if (m_Object)
        *m_Object += translation;
    DeleteDisplayList();
}

void VtnDT_Curve::operator*=(const Matrix3x4& transform)
{
    if (m_Object)
        *m_Object *= transform;
    DeleteDisplayList();
}
