#include "scene/components/VtnCadText.h"

#include "cad/geometry/GC3d_Circle.h"
#include "cad/geometry/GC3d_Trimmed.h"
#include "cad/geometry/GS_Sphere.h"
#include "cad/topology/GTopology.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"

namespace {

// A trimmed curve names its basis; a chain longer than this is not a
// curve the library makes and is cut short.
constexpr int kMaxBasisDepth = 8;

VtnString Describe(GC3d_Curve* curve, int depth)
{
    if (!curve || depth > kMaxBasisDepth)
        return VtnString(u"");
    // The classes are told apart by their type code: run-time type tests do
    // not reach into the CAD library.
    switch (curve->TypeGet()) {
    case GT_CURVE_CIRCLE: {
        GC3d_Circle* circle = static_cast<GC3d_Circle*>(curve);
        const GVector3 n = circle->NormalGet();
        const GPointDouble c = circle->CenterGet();
        return VtnFormatProperty(CVtnDCompApp::LoadString(787),
                                 {circle->RadiusGet(), circle->LengthGet(), n.x, n.y, n.z, c.x, c.y, c.z});
    }
    case GT_CURVE_TRIMMED:
    case GT_CURVE_SEGMENT:
    case GT_CURVE_ARC: {
        GC3d_Trimmed* trimmed = static_cast<GC3d_Trimmed*>(curve);
        const GPointDouble a = trimmed->FirstPointGet();
        const GPointDouble b = trimmed->LastPointGet();
        VtnString text = VtnFormatProperty(CVtnDCompApp::LoadString(861), {a.x, a.y, a.z, b.x, b.y, b.z});
        text += Describe(trimmed->BasisCurveGet(), depth + 1);
        return text;
    }
    default:
        return VtnString(u"");
    }
}

}  // namespace

VtnString VtnCadText::CurveText(GC3d_Curve* curve)
{
    return Describe(curve, 0);
}

VtnString VtnCadText::SurfaceText(GS_Surface* surface)
{
    if (!surface || surface->TypeGet() != GT_SURFACE_SPHERE)
        return VtnString(u"");
    GS_Sphere* sphere = static_cast<GS_Sphere*>(surface);
    const GPointDouble c = sphere->CenterGet();
    return VtnFormatProperty(CVtnDCompApp::LoadString(844), {c.x, c.y, c.z, sphere->RadiusGet()});
}
