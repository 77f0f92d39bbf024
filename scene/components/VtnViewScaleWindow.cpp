/*
 * Adapts a view to the height query a colour scale makes when it sizes its histogram.
 */
#include "scene/components/VtnViewScaleWindow.h"

#include <GL/gl.h>

#include "scene/colorscale/ColorGradient.h"
#include "scene/document/OpenGLScene.h"

long VtnViewScaleWindow::GetClientHeight() const
{
    int width = 0, height = 0;
    if (m_View.GetWindowSize(width, height))
        return height;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return viewport[3];
}

void VtnViewScaleWindow::AllocHistogram(ColorGradient& scale, OpenGLScene* view)
{
    if (!view) {
        scale.DistributionAllocCleared(256);
        return;
    }
    // The adapter lives only for this call, so the scale must not hold on to its address.
    VtnViewScaleWindow window(*view);
    scale.DistributionAllocForWnd(&window);
}
