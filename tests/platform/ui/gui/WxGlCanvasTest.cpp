/*
 * Checks on real GL canvases that contexts from one VtnGlShareGroup see each other's display lists
 * while a context from another group does not, and that a kept image can be restored and drawn
 * over. The canvases have to be on screen before a context is made current on them. Each gl call
 * acts on the current context, so the SetCurrent calls fix the order of the steps.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <memory>

#include "platform/gl/VtnGlKeptImage.h"
#include "platform/gl/VtnGlOverlay.h"
#include "platform/gl/VtnGlShareGroup.h"

namespace {
// Waits at most about two seconds, 200 rounds of 10 ms, and then returns even if the window is not
// shown. The last yield handles events still queued by the showing.
void WaitShown(wxWindow* w)
{
    for (int i = 0; i < 200 && !w->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    wxYield();
}
}

TEST(WxGlViews, TheViewsOfADocumentShareDisplayLists)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Views", wxDefaultPosition, wxSize(420, 240));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    wxGLCanvas* left = VtnGlShareGroup::MakeCanvas(frame);
    wxGLCanvas* right = VtnGlShareGroup::MakeCanvas(frame);
    wxGLCanvas* other = VtnGlShareGroup::MakeCanvas(frame);
    for (wxGLCanvas* c : {left, right, other})
        sizer->Add(c, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    WaitShown(other);

    VtnGlShareGroup document, secondDocument;
    std::unique_ptr<wxGLContext> a = document.MakeContext(left);
    std::unique_ptr<wxGLContext> b = document.MakeContext(right);
    std::unique_ptr<wxGLContext> c = secondDocument.MakeContext(other);

    ASSERT_TRUE(a->SetCurrent(*left));
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE); // display lists: a compatibility context
    glColor3f(0, 1, 0);
    glRectf(-1, -1, 1, 1);
    glEndList();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_TRUE(b->SetCurrent(*right));
    EXPECT_TRUE(glIsList(list));
    ASSERT_TRUE(c->SetCurrent(*other));
    // The second group has made no lists, so the same number names nothing there.
    EXPECT_FALSE(glIsList(list));

    // A view draws, keeps its image, and later draws a band over it.
    ASSERT_TRUE(b->SetCurrent(*right));
    const wxSize size = right->GetClientSize();
    ASSERT_GT(size.x, 10);
    glViewport(0, 0, size.x, size.y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // With both matrices at identity, the list's rectangle from -1 to 1 fills the whole viewport
    // with green.
    glCallList(list);
    VtnGlKeptImage kept;
    kept.Capture(size.x, size.y);
    right->SwapBuffers();
    // After a swap the back buffer's content is undefined. Clearing it to black means that any
    // green found later came from Restore.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(kept.Restore(size.x, size.y));
    {
        VtnGlOverlay overlay(size.x, size.y);
        overlay.Rectangle(2, 2, size.x - 3, size.y - 3, 0x0000FF);
    }
    glFinish();
    GLubyte px[3] = {};
    glReadPixels(size.x / 2, size.y / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255); // the kept green, not the cleared black
    // The band's left edge lies at x = 2, so this reads a pixel on it. The green centre shows that
    // the rectangle is not filled.
    glReadPixels(2, size.y / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255); // the red band
    right->SwapBuffers();

    frame->Destroy();
    wxYield();
}
