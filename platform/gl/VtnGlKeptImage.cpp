/*
 * Copies a frame's colour and depth from OpenGL into two vectors and paints them back with
 * glDrawPixels. Capture records the size after both reads, and that size is what marks the image
 * as kept: Restore, DepthAt and ColourAt answer false while it is zero, and Invalidate sets it
 * back to zero. All of them count rows from the bottom, so no step flips the picture.
 */
#define GL_GLEXT_PROTOTYPES
#include "platform/gl/VtnGlKeptImage.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gl/VtnGlError.h"

void VtnGlKeptImage::Capture(int width, int height)
{
    if (width <= 0 || height <= 0)
        throw VtnGlError("A view of " + std::to_string(width) + " x " + std::to_string(height) + " pixels has no image to keep");
    if (!glGetString(GL_VERSION))
        throw VtnGlError("No OpenGL context is current");
    m_colour.resize(size_t(width) * height * 4);
    m_depth.resize(size_t(width) * height);
    // Alignment 1 and row length 0 pack the rows without gaps, which the index arithmetic in
    // DepthAt and ColourAt relies on.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_colour.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, m_depth.data());
    glPopClientAttrib();
    m_width = width;
    m_height = height;
}

bool VtnGlKeptImage::Restore(int width, int height, bool withDepth) const
{
    if (!IsValid() || width != m_width || height != m_height)
        return false;
    // The pixel mode bit covers the zoom and the current bit the raster position, both changed
    // below.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // glWindowPos ignores matrices and clipping, so the raster position is valid whatever
    // projection is loaded.
    glWindowPos2i(0, 0);
    glDrawPixels(m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_colour.data());
    if (withDepth) {
        // Depth is written only through the depth test, which must pass.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        // Drawing depth pixels also produces colour fragments; the mask keeps them off the picture
        // just restored.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glWindowPos2i(0, 0);
        glDrawPixels(m_width, m_height, GL_DEPTH_COMPONENT, GL_FLOAT, m_depth.data());
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glPopClientAttrib();
    glPopAttrib();
    return true;
}

void VtnGlKeptImage::Invalidate()
{
    m_width = m_height = 0;
    m_colour.clear();
    m_depth.clear();
}

bool VtnGlKeptImage::DepthAt(int x, int y, float& depth) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    depth = m_depth[size_t(y) * m_width + x];
    return true;
}

bool VtnGlKeptImage::ColourAt(int x, int y, uint32_t& rgb) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    const uint8_t* p = &m_colour[(size_t(y) * m_width + x) * 4];
    // Bytes 255, 128, 0 become 0xFF8000.
    rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    return true;
}
