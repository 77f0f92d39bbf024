#pragma once
// ViewKey: one camera key of an animated view change, and one frame of the
// path played between keys. A zero direction, up vector, zoom or radius
// means that the previous value stays.
#include <cstdint>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"

class DComp;
class OpenGLScene;

struct ViewKey {
    GVector3 m_ViewDir;
    GVector3 m_Up;
    double m_Zoom = 0;
    double m_Radius = 0;
    GPointDouble m_Target;
    // Transition from the previous key (or from the view), milliseconds.
    int32_t m_Time = 1000;

    // Everything zero, transition 1000 ms.
    void Init();
    // Frames the components: target at the middle of their joint bounding
    // box, radius its half diagonal / 1.1 (1000 for no box or one smaller
    // than 1e-100), zoom 1.
    void FitComponents(TableSimpleOf<DComp>& components, const OpenGLScene* view = nullptr);

    // The sphere around a box as the views frame it: centre at the middle,
    // radius the half diagonal / 1.1, 1000 when that is below 1e-100.
    static void SphereOfBox(const GPointDouble& lo, const GPointDouble& hi, GPointDouble& centre, double& radius);
};
