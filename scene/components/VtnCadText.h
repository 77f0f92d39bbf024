#pragma once
// VtnCadText: the descriptions of a CAD edge's 3D curve and a CAD face's
// surface in the property texts: circles (centre, normal, radius,
// perimeter), trimmed curves, segments and circle arcs (their ends, then
// their basis curve), spheres (centre, radius). Other kinds add nothing.
#include "core/runtime/VtnString.h"

class GC3d_Curve;
class GS_Surface;

class VtnCadText {
public:
    static VtnString CurveText(GC3d_Curve* curve);
    static VtnString SurfaceText(GS_Surface* surface);
};
