/*
 * Makes canvases of one pixel format and contexts that share display lists through a hidden root
 * context. MakeContext creates the root on its first successful call and shares every later
 * context with it.
 */
#include "platform/gl/VtnGlShareGroup.h"

#include <wx/glcanvas.h>

#include "platform/gl/VtnGlError.h"

namespace {
wxGLContextAttrs CompatibilityAttrs()
{
    // PlatformDefaults sets the X11 direct-rendering flag, which the
    // attribute set otherwise leaves uninitialised: an indirect context is
    // then asked for now and then, and X servers refuse those by default.
    wxGLContextAttrs attrs;
    attrs.PlatformDefaults().CompatibilityProfile().EndList();
    return attrs;
}
}

// Defined here, where wxGLContext is a complete type, because the unique_ptr member has to delete
// it.
VtnGlShareGroup::VtnGlShareGroup() = default;
VtnGlShareGroup::~VtnGlShareGroup() = default;

wxGLAttributes VtnGlShareGroup::CanvasAttributes()
{
    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    return attrs;
}

wxGLCanvas* VtnGlShareGroup::MakeCanvas(wxWindow* parent, int id)
{
    const wxGLAttributes attrs = CanvasAttributes();
    if (!wxGLCanvas::IsDisplaySupported(attrs))
        throw VtnGlError("The display offers no double-buffered RGBA OpenGL format with a 24-bit depth buffer");
    return new wxGLCanvas(parent, attrs, id);
}

std::unique_ptr<wxGLContext> VtnGlShareGroup::MakeContext(wxGLCanvas* canvas)
{
    if (!canvas)
        throw VtnGlError("An OpenGL context needs a view");
    const wxGLContextAttrs attrs = CompatibilityAttrs();
    // The root is stored only once it proves usable, so a failed first call leaves the group empty
    // and the next call tries again.
    if (!m_root) {
        auto root = std::make_unique<wxGLContext>(canvas, nullptr, &attrs);
        if (!root->IsOK())
            throw VtnGlError("The OpenGL context of the view cannot be made (compatibility profile)");
        m_root = std::move(root);
    }
    // Even the first canvas gets a second context: the root is never handed out, so callers may
    // destroy theirs freely.
    auto context = std::make_unique<wxGLContext>(canvas, m_root.get(), &attrs);
    if (!context->IsOK())
        throw VtnGlError("The OpenGL context of the view cannot be made sharing the document's display lists");
    return context;
}
