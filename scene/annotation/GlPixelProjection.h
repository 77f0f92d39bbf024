#pragma once
// For the lifetime of the object, draws in window pixels of a W x H
// viewport (y up, depth -1 to 1, identity model-view); both matrices are
// put back at the end. Depth testing is left as it is, so overlays can
// stand in front of or behind the scene.
class GlPixelProjection {
public:
    GlPixelProjection(double width, double height);
    ~GlPixelProjection();
    GlPixelProjection(const GlPixelProjection&) = delete;
    GlPixelProjection& operator=(const GlPixelProjection&) = delete;
};
