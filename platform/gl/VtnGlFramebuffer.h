#pragma once
// A framebuffer object of a given size (colour RGBA 8 bits, depth 24 bits) in
// the current context: the target of off-screen pictures (thumbnails,
// snapshots, printouts, tests). Bind it, draw, read the picture back.
// Framebuffer objects belong to one context (sharing contexts do not share
// them): destroy it while the context that made it is current.
#include "platform/gl/VtnGlPicture.h"

class VtnGlFramebuffer {
public:
    // Needs a current context; raises VtnGlError for a size that is not
    // positive or beyond what the context can hold, or when the framebuffer
    // cannot be completed.
    VtnGlFramebuffer(int width, int height);
    ~VtnGlFramebuffer();

    VtnGlFramebuffer(const VtnGlFramebuffer&) = delete;
    VtnGlFramebuffer& operator=(const VtnGlFramebuffer&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Draws into this framebuffer (and sets the viewport to all of it).
    void Bind();
    // Back to the window's own framebuffer.
    static void Unbind();

    VtnGlPicture ReadPicture() const;
    // Depth in [0, 1] at pixel (x, y), y from the bottom.
    float ReadDepth(int x, int y) const;

private:
    int m_width, m_height;
    unsigned m_fbo = 0, m_colour = 0, m_depth = 0;
};
