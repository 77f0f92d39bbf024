/*
 * Shows an edge as a curve component and adds the centre of its circle to both drawing and
 * picking. CircleCentre decides whether there is such a centre; Display draws a temporary point
 * there before the curve, and IsSelected tries one only after the curve itself was missed. Saving
 * and reading work with m_Edge and m_Object, which must name the same object.
 */
#include "scene/components/VtnDT_Edge.h"

#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointComp.h"
#include "scene/components/DPoint.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadText.h"
#include "scene/components/VtnCadObject.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Edge*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Edge* c = dynamic_cast<const VtnDT_Edge*>(comp);
    return c && c->m_Object;
}

DComp* Make()
{
    return new VtnDT_Edge();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_EDGE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_CAD_EDGE, &Make), true);

using Io = VtnCadIoOf<GT_Edge, &VtnCAD_Lib::GT_Edge_Ctor0, &VtnCAD_Lib::GT_Edge_SaveInExternalFile,
                      &VtnCAD_Lib::GT_Edge_LoadFromExternalFile>;

}  // namespace

VtnDT_Edge::VtnDT_Edge()
{
    m_Name = CVtnDCompApp::LoadString(823);
}

VtnDT_Edge::VtnDT_Edge(GT_Edge* edge) : VtnDT_Curve(edge), m_Edge(edge)
{
    m_Name = CVtnDCompApp::LoadString(823);
}

VtnDT_Edge::VtnDT_Edge(const VtnDT_Edge& other) : VtnDT_Curve(other), m_Edge(VtnCadCopy(other.m_Edge))
{
    m_Object = m_Edge;
    // The copy stands alone: with a parent still set, ~VtnDT_Curve would take it for the parent's
    // and not delete it.
    if (m_Edge)
        m_Edge->m_Parent = nullptr;
}

DComp* VtnDT_Edge::GetCopy() const
{
    return new VtnDT_Edge(*this);
}

bool VtnDT_Edge::CircleCentre(GPointDouble& centre) const
{
    if (!m_Edge)
        return false;
    const short type = m_Edge->CurveTypeGet();
    // Passing this filter is not enough; CircleCentreGet still decides whether there is a centre.
    if (type != GT_CURVE_CIRCLE && type != GT_CURVE_TRIMMED && type != GT_CURVE_ARC)
        return false;
    return m_Edge->CircleCentreGet(centre);
}

int VtnDT_Edge::Display(short still, OpenGLScene* view)
{
    try {
        GPointDouble centre;
        if (view && CircleCentre(centre)) {
            DPoint point(new GPointComp(centre));
            // Assigning only the DComp part gives the point the edge's aspect while it keeps its
            // own coordinates.
            static_cast<DComp&>(point) = *this;
            point.Display(still, view);
            // The temporary point must not be tied to the document when it is destroyed at the end
            // of this block.
            point.m_Document = nullptr;
        }
        return VtnDT_Curve::Display(still, view);
    } catch (...) {
        return 1;
    }
}

int VtnDT_Edge::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (VtnDT_Curve::IsSelected(pick, visKind, selKind, includeTemp))
        return 1;
    GPointDouble centre;
    // The base also returns 0 when a condition failed, so the conditions are tested again before
    // the centre is tried. A kind mask of 0x180 passes, 0x100 alone does not.
    if (!m_Object || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & 0x80) || !CircleCentre(centre))
        return 0;
    // A pick on the centre of a circle edge picks the edge.
    GPointComp point(centre);
    pick.m_KindMask |= KIND_POINT;
    const long hit = point.IsSelected(pick);
    pick.m_KindMask &= ~static_cast<int32_t>(KIND_POINT);
    if (!hit)
        return 0;
    // The pick has to name the edge's object, since the point is a local that is gone after the
    // return.
    pick.m_SelComp = m_Object;
    pick.m_SelIndex = 0;
    return 1;
}

VtnString VtnDT_Edge::GetProperty(int)
{
    if (!m_Edge)
        return VtnString(u"");
    VtnString text = CVtnDCompApp::LoadString(824);
    text += VtnCadText::CurveText(m_Edge->m_Curve3d);
    return text;
}

int VtnDT_Edge::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (m_Edge)
        m_Edge->m_StoreDiscretisation = PrefGlobal.m_SaveCADDiscretization ? 1 : 0;
    Io io(m_Edge, m_Object);
    return VtnCadSaveBlock(*this, m_Object, FB_CAD_EDGE, 1, io, file, progress);
}

int VtnDT_Edge::ReadBin(FILE* file, int, Thermometer* progress)
{
    Io io(m_Edge, m_Object);
    return VtnCadReadBlock(*this, 1, false, io, file, progress);
}
