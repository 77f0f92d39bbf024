#pragma once
// An off-screen OpenGL context (compatibility profile) from EGL on Mesa's
// surfaceless platform: no display, no window. It draws into framebuffer
// objects (VtnGlFramebuffer). A context made with another one shares its
// display lists, textures and buffers.
#include <string>

class VtnEglContext {
public:
    // Raises VtnGlError (saying why) when EGL or the context cannot be had.
    explicit VtnEglContext(const VtnEglContext* shareWith = nullptr);
    ~VtnEglContext();

    VtnEglContext(const VtnEglContext&) = delete;
    VtnEglContext& operator=(const VtnEglContext&) = delete;

    void MakeCurrent() const;
    static void ReleaseCurrent();
    bool IsCurrent() const;

    // The renderer and version of the context (after MakeCurrent).
    static std::string Renderer();

private:
    void* m_context = nullptr; // EGLContext
};
