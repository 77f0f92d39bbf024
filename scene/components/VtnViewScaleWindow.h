#pragma once
// VtnViewScaleWindow: a 3D view seen as the window a colour scale sizes its
// histogram for, so that the legend drawn over the view gets one bin per
// pixel row of its bar. The view has no message queue of its own: the scale
// is redrawn with the view, so nothing is posted.
#include "scene/colorscale/ScaleWindow.h"

class ColorGradient;
class OpenGLScene;

class VtnViewScaleWindow : public ScaleWindow {
public:
    explicit VtnViewScaleWindow(OpenGLScene& view) : m_View(view) {}
    // The view's height, or the current viewport's when the view does not
    // know its size.
    long GetClientHeight() const override;
    bool IsWindow() const override { return true; }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}

    // Allocates the scale's histogram for the view (a fixed 256 bins
    // without one), its counters cleared.
    static void AllocHistogram(ColorGradient& scale, OpenGLScene* view);

private:
    OpenGLScene& m_View;
};
