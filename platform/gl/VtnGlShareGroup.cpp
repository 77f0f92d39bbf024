#include "platform/gl/VtnGlShareGroup.h"

#include <wx/glcanvas.h>

#include "platform/gl/VtnGlError.h"

namespace {
wxGLContextAttrs CompatibilityAttrs()
{
    wxGLContextAttrs attrs;
    attrs.CompatibilityProfile().EndList();
    return attrs;
}
}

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
    if (!m_root) {
        auto root = std::make_unique<wxGLContext>(canvas, nullptr, &attrs);
        if (!root->IsOK())
            throw VtnGlError("The OpenGL context of the view cannot be made (compatibility profile)");
        m_root = std::move(root);
    }
    auto context = std::make_unique<wxGLContext>(canvas, m_root.get(), &attrs);
    if (!context->IsOK())
        throw VtnGlError("The OpenGL context of the view cannot be made sharing the document's display lists");
    return context;
}
