#pragma once
// Shaded drawing of display tables whose positions are relative to centre
// in the component's colour and material (the selection colour from
// selection state 2), placed with one translation by centre minus the
// view's target. Used by the surface-set and CAD surface components until
// they lend their tables to the mesh component's drawing.
#include "core/runtime/GPointDouble.h"

class DComp;
class OpenGLScene;
class VtnGlSet;

void VtnDrawGlSet(const VtnGlSet& tables, const GPointDouble& centre, DComp& comp, OpenGLScene* view);
