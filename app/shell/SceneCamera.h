#pragma once
// SceneCamera: the projection of a 3D view computed without OpenGL, so the
// window-to-world conversions and the navigation rules hold the same in a
// window and in memory. The view loads these matrices into OpenGL.
//
// Window conventions: OpenGL (y up from the bottom row) or the window
// system's (y down from the top row, y' = height - 1 - y). Depth: raw (the
// depth-buffer value, 0 nearest .. 1 farthest) or world units along the
// view direction, positive away from the viewer, 0 on the plane of the
// target.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

class OpenGLScene;

class SceneCamera {
public:
    SceneCamera();

    void SetViewport(int width, int height);
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    // Builds the projection from the view's camera members and sets the
    // view's m_PixelsPerUnit.
    void Project(OpenGLScene& view);

    // The accumulated model rotation about the target (column-major).
    double m_ModelView[16];
    double m_Projection[16];

    // Turns the model by angle degrees about a world axis (post-multiplied,
    // as glRotated on the model-view matrix).
    void Rotate(double angleDegrees, const GVector3& axis);
    void ResetRotation();

    GPointDouble WindowToWorld(const OpenGLScene& view, const GPointDouble& window, int addTarget, int yUp,
                               int rawDepth) const;
    GPointDouble WorldToWindow(const OpenGLScene& view, const GPointDouble& point, int subtractTarget, int yUp,
                               int rawDepth) const;
    GPointDouble FlipWindowPoint(const GPointDouble& window) const;
    // Unit vector from the scene toward the viewer, model rotation included.
    GVector3 ViewDirection(const OpenGLScene& view) const;

private:
    int m_Width = 1, m_Height = 1;
    double m_HalfDepth = 1;
};
