// The colour scale inside an aspect: deep copies, deletion and its body in a
// component's common record.
#include "scene/document/DAspect.h"

// PLACEHOLDER until the colour scale class is merged: no scale exists yet.
ColorGradient* VtnCopyColorScale(const ColorGradient*)
{
    return nullptr;
}

void VtnDeleteColorScale(ColorGradient*) {}

int VtnSaveColorScaleBody(FILE*, ColorGradient*)
{
    return 1;
}

int VtnReadColorScaleBody(FILE*, ColorGradient*&)
{
    return 3;
}
