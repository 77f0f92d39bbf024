/*
 * Creates desktop OpenGL contexts that need neither window nor surface, all on one EGL display
 * that Display() sets up at first use and keeps for the process. A new context is not yet current:
 * MakeCurrent binds it to the calling thread, and GL calls, Renderer() among them, have an effect
 * only after that. When the display, a context or the switch to it cannot be had, VtnGlError is
 * raised with the reason.
 */
#include "platform/gl/VtnEglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <mutex>

#include "platform/gl/VtnGlError.h"

namespace {
std::string Hex(EGLint code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(code));
    return buf;
}

// The surfaceless display, set up once for the process.
EGLDisplay Display()
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    // A set-up that fails returns normally, so the flag still counts as done: later calls raise
    // the stored reason again instead of retrying.
    std::call_once(once, [] {
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!ext || std::string(ext).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
            failure = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0)";
            return;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            failure = "EGL lacks eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
            failure = "EGL surfaceless display cannot be initialised (error " + Hex(eglGetError()) +
                      "; install libgl1-mesa-dri)";
            return;
        }
        const char* dext = eglQueryString(d, EGL_EXTENSIONS);
        const std::string de = dext ? dext : "";
        // The first extension lets MakeCurrent pass EGL_NO_SURFACE, the second lets the
        // constructor pass EGL_NO_CONFIG_KHR.
        if (de.find("EGL_KHR_surfaceless_context") == std::string::npos ||
            de.find("EGL_KHR_no_config_context") == std::string::npos) {
            failure = "EGL display cannot make contexts without a surface";
            return;
        }
        // Stored only once every check has passed, so EGL_NO_DISPLAY below means failure.
        display = d;
    });
    if (display == EGL_NO_DISPLAY)
        throw VtnGlError("Off-screen OpenGL is not available: " + failure);
    return display;
}
}

VtnEglContext::VtnEglContext(const VtnEglContext* shareWith)
{
    EGLDisplay d = Display();
    // EGL keeps the bound API per thread and starts with OpenGL ES, so it is bound before each
    // creation.
    if (!eglBindAPI(EGL_OPENGL_API))
        throw VtnGlError("EGL cannot bind desktop OpenGL (error " + Hex(eglGetError()) + ")");
    const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext share = shareWith ? static_cast<EGLContext>(shareWith->m_context) : EGL_NO_CONTEXT;
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, share, attribs);
    if (c == EGL_NO_CONTEXT)
        throw VtnGlError("EGL cannot make an OpenGL compatibility context (error " + Hex(eglGetError()) + ")");
    m_context = c;
}

VtnEglContext::~VtnEglContext()
{
    EGLDisplay d = Display();
    // EGL puts off destroying a context that is still current, so it is released first.
    if (IsCurrent())
        ReleaseCurrent();
    eglDestroyContext(d, static_cast<EGLContext>(m_context));
}

void VtnEglContext::MakeCurrent() const
{
    if (!eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context)))
        throw VtnGlError("EGL cannot make the off-screen context current (error " + Hex(eglGetError()) + ")");
}

void VtnEglContext::ReleaseCurrent()
{
    // Releases whichever context is current on the calling thread, which is why no object is
    // needed.
    eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool VtnEglContext::IsCurrent() const
{
    return eglGetCurrentContext() == static_cast<EGLContext>(m_context);
}

std::string VtnEglContext::Renderer()
{
    const GLubyte* r = glGetString(GL_RENDERER);
    const GLubyte* v = glGetString(GL_VERSION);
    // Without a current context glGetString gives null, and the result is an empty string.
    if (!r || !v)
        return {};
    return std::string(reinterpret_cast<const char*>(r)) + " | " + reinterpret_cast<const char*>(v);
}
