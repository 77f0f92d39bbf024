#pragma once
// The display-list space of one document on screen: every view of the
// document is a wxGLCanvas whose compatibility-profile context shares with
// the group's first context, so display lists built in one view draw in all.
// The group's first context lives as long as the group, whatever happens to
// the view it was made for.
#include <memory>
#include <vector>

class wxGLAttributes;
class wxGLCanvas;
class wxGLContext;
class wxWindow;

class VtnGlShareGroup {
public:
    VtnGlShareGroup();
    ~VtnGlShareGroup();

    VtnGlShareGroup(const VtnGlShareGroup&) = delete;
    VtnGlShareGroup& operator=(const VtnGlShareGroup&) = delete;

    // The pixel format of the views: RGBA, double-buffered, depth of 24 bits
    // at least.
    static wxGLAttributes CanvasAttributes();
    // Makes a canvas of that format; raises VtnGlError when the display
    // offers no such format.
    static wxGLCanvas* MakeCanvas(wxWindow* parent, int id = -1);

    // A context for the canvas in this group; raises VtnGlError (saying why)
    // when it cannot be made. The caller owns it.
    std::unique_ptr<wxGLContext> MakeContext(wxGLCanvas* canvas);

private:
    std::unique_ptr<wxGLContext> m_root;
};
