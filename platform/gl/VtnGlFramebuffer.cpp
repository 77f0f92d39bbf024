/*
 * Draws off screen into a framebuffer object with a colour and a depth renderbuffer, both owned
 * here and fixed in size. The constructor needs a current context and either completes the
 * framebuffer or raises VtnGlError. Drawing goes between Bind and Unbind; the read methods attach
 * the framebuffer for reading themselves and then put the previous read binding back.
 */
#define GL_GLEXT_PROTOTYPES
#include "platform/gl/VtnGlFramebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "platform/gl/VtnGlError.h"

namespace {
// glGetString gives null when no context is current, which makes it a cheap test before any other
// GL call.
void RequireContext()
{
    if (!glGetString(GL_VERSION))
        throw VtnGlError("No OpenGL context is current");
}
}

VtnGlFramebuffer::VtnGlFramebuffer(int width, int height) : m_width(width), m_height(height)
{
    RequireContext();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize)
        throw VtnGlError("An off-screen picture of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels cannot be made (the limit is " + std::to_string(maxSize) + " a side)");
    glGenFramebuffers(1, &m_fbo);
    glGenRenderbuffers(1, &m_colour);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Failed storage, such as running out of memory, is reported through glGetError, so the status
    // is not the only thing asked.
    if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
        // The destructor will not run after the throw, so the objects are deleted here.
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteRenderbuffers(1, &m_depth);
        throw VtnGlError("The off-screen framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels is not complete");
    }
}

VtnGlFramebuffer::~VtnGlFramebuffer()
{
    if (!glGetString(GL_VERSION))
        return; // the context is gone, and its objects with it
    // The names are looked up in the current context, so that must be the one the framebuffer was
    // made in.
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteRenderbuffers(1, &m_colour);
    glDeleteRenderbuffers(1, &m_depth);
}

void VtnGlFramebuffer::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The viewport belongs to the context, not the framebuffer, so Unbind leaves it at this size.
    glViewport(0, 0, m_width, m_height);
}

void VtnGlFramebuffer::Unbind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

VtnGlPicture VtnGlFramebuffer::ReadPicture() const
{
    VtnGlPicture picture(m_width, m_height);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows are written without padding: at width 5 an RGB row takes 15 bytes, where the default
    // alignment of 4 would make it 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Reading starts at the lower left corner, so Row(0) receives the bottom row of the image.
    glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, picture.Row(0));
    glPopClientAttrib();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return picture;
}

float VtnGlFramebuffer::ReadDepth(int x, int y) const
{
    // y counts from the bottom row, as in glReadPixels.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw VtnGlError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the framebuffer");
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    // 1 is the far end of the depth range, and is returned if the read writes nothing.
    float depth = 1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return depth;
}
