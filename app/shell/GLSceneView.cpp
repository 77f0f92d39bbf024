/*
 * Paints a document's scene with fixed-function OpenGL in a wxGLCanvas and passes mouse, key and
 * timer events on to the view's hooks. A full paint ends by capturing its pixels in m_Kept, and
 * m_KeptScene records the camera and request counters that picture belongs to. A later paint
 * message puts the picture back if the record still matches, redraws only the cloud points if just
 * those changed, or paints in full. Rubber bands and pick markers are drawn over the restored
 * picture, and pixel reads are answered from it.
 */
#include "app/shell/GLSceneView.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/BmpReader.h"
#include "app/shell/ProjectDropTarget.h"
#include "app/shell/ScaleBar.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/E_Exception.h"
#include "platform/gl/VtnGlBitmapFont.h"
#include "platform/gl/VtnGlTextLists.h"
#include "platform/gl/VtnGlOverlay.h"
#include "platform/gl/VtnGlShareGroup.h"
#include "scene/annotation/DLabelBatch.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"

namespace {

// The low byte is red: 0x0000FF is pure red and 0xFF0000 pure blue.
void Colour3(unsigned long c) { glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF)); }

// The components a paint draws, in its order, when they are clouds drawing
// prepared points only, followed by opaque meshes: each pixel of such a
// picture shows the first fragment drawn at its least depth, so the clouds
// can be drawn again over it alone. False for anything else shown.
bool CloudsThenOpaqueMeshes(DComp* comp, OpenGLScene* view, std::vector<DCloud*>& clouds,
                            std::vector<DPolyhedron*>& meshes)
{
    if (auto* group = dynamic_cast<DGroup*>(comp)) {
        // A hidden group adds nothing to the lists and does not spoil the answer; its children are
        // not looked at.
        if (!group->IsVisible(view))
            return true;
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
            if (!CloudsThenOpaqueMeshes(group->m_Children.GetAt(i), view, clouds, meshes))
                return false;
        return true;
    }
    if (!comp->IsVisible(view))
        return comp->m_SelectionState < 3;  // drawn all the same when highlighted
    // Blending would mix several fragments in one pixel, so anything but full opacity rules the
    // shortcut out.
    if (comp->m_Transparency != 255)
        return false;
    if (auto* cloud = dynamic_cast<DCloud*>(comp)) {
        // Order matters: cloud, cloud, mesh is accepted, but a cloud after a mesh is refused here,
        // and a mesh before the first cloud is refused below.
        if (!meshes.empty() || !cloud->DrawsPreparedPointsOnly(view))
            return false;
        clouds.push_back(cloud);
        return true;
    }
    auto* mesh = dynamic_cast<DPolyhedron*>(comp);
    if (!mesh || clouds.empty())
        return false;
    meshes.push_back(mesh);
    return true;
}

}  // namespace

GLSceneView::GLSceneView(wxWindow* parent, VtnGlShareGroup& group)
    : wxGLCanvas(parent, VtnGlShareGroup::CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxSize(500, 350),
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS)
{
    // The creation size is only a start: split panes may shrink far below it.
    SetMinSize(wxSize(kMinPane, kMinPane));
    m_Context = group.MakeContext(this);
    // Timer ids run from 1 to 3 and equal the Timer values, which lets OnTimerEvent cast the id
    // straight back.
    for (int i = 0; i < 3; ++i)
        m_Timers[i].SetOwner(this, i + 1);
    // Line widths and font heights are multiplied by this. It never falls below 1, so lines do not
    // get thinner than one pixel.
    m_DpiScale = float(GetContentScaleFactor() > 1 ? GetContentScaleFactor() : 1.0);
    // Stops wxWidgets from erasing the window before each paint, which would flicker under the
    // OpenGL picture.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &GLSceneView::OnPaint, this);
    Bind(wxEVT_SIZE, &GLSceneView::OnSizeEvent, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
                      wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &GLSceneView::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &GLSceneView::OnKey, this);
    Bind(wxEVT_TIMER, &GLSceneView::OnTimerEvent, this);
    // The window owns the drop target from here on.
    SetDropTarget(new ProjectDropTarget);
    const wxSize px = PixelSize();
    m_Camera.SetViewport(px.x, px.y);
}

GLSceneView::~GLSceneView()
{
    // Stopped first, so that no tick reaches a view that is being taken apart.
    for (wxTimer& t : m_Timers)
        t.Stop();
    Detach();
    // Display lists can be deleted only while a context that holds them is current.
    if (m_Context && IsShownOnScreen() && SetCurrent(*m_Context)) {
        if (m_AxesList)
            glDeleteLists(m_AxesList, 1);
        if (m_Text)
            m_Text->Release();
    }
}

wxSize GLSceneView::PixelSize() const
{
    // wxWidgets gives logical units here while OpenGL needs pixels: 500 x 350 at a scale of 1.5
    // becomes 750 x 525.
    const wxSize s = GetClientSize();
    const double f = GetContentScaleFactor();
    return wxSize(int(s.x * f), int(s.y * f));
}

bool GLSceneView::MakeContextCurrent()
{
    // A canvas that is not on the screen cannot be made current. Callers must issue no OpenGL
    // calls when this returns false.
    if (!m_Context || !IsShownOnScreen())
        return false;
    return SetCurrent(*m_Context);
}

void GLSceneView::LoadMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_Camera.m_Projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_Camera.m_ModelView);
}

void GLSceneView::SetLights()
{
    // Positions are in view axes, in multiples of m_Radius: with a radius of 2 the first light
    // stands 20 units along the view's z axis. Only that light gives ambient and diffuse light;
    // the other four add highlights.
    static const float kPos[5][3] = {{0, 0, 10}, {0, 3, 0}, {0, -3, 0}, {3, 0, 0}, {-3, 0, 0}};
    static const float kAmbient[5] = {0.05f, 0, 0, 0, 0}, kDiffuse[5] = {0.7f, 0, 0, 0, 0},
                       kSpecular[5] = {0.9f, 0.5f, 0.5f, 0.5f, 0.5f};
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light's position by the modelview matrix in force at the glLightfv call,
    // so the camera's matrix has to be loaded before the loop.
    glLoadMatrixd(m_Camera.m_ModelView);
    for (int i = 0; i < 5; ++i) {
        const GPointDouble p = ViewToWorld(
            GPointDouble(kPos[i][0] * m_Radius, kPos[i][1] * m_Radius, kPos[i][2] * m_Radius), 0);
        const float pos[4] = {float(p.x), float(p.y), float(p.z), 1};
        const float a[4] = {kAmbient[i], kAmbient[i], kAmbient[i], 1}, d[4] = {kDiffuse[i], kDiffuse[i], kDiffuse[i], 1},
                    s[4] = {kSpecular[i], kSpecular[i], kSpecular[i], 1};
        glLightfv(GL_LIGHT0 + i, GL_POSITION, pos);
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, a);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, d);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, s);
        glEnable(GL_LIGHT0 + i);
    }
}

void GLSceneView::OnSizeEvent(wxSizeEvent& e)
{
    const wxSize px = PixelSize();
    if (px.x > 0 && px.y > 0 && MakeContextCurrent()) {
        glViewport(0, 0, px.x, px.y);
        // Dropped before OnSize runs, so that nothing called from there can put back a picture of
        // the old size.
        m_Kept.Invalidate();
        OnSize(px.x, px.y);
    }
    e.Skip();
}

void GLSceneView::OnPaint(wxPaintEvent&)
{
    // A paint handler must create this object even though OpenGL does the drawing; on Windows the
    // area would otherwise stay invalid and paint messages would keep coming.
    wxPaintDC dc(this);
    ++m_PaintMessages;
    if (!m_Initialised && MakeContextCurrent())
        InitialiseGl();
    // A paint made before the window's first paint message (a new page)
    // may have drawn into a window not on the screen yet, which reads back
    // no pixels of its own: that image is not put back, the first paint
    // message draws in full.
    const bool keptMayServe = m_PaintMessages > 1;
    if (keptMayServe && KeptIsCurrent()) {
        RestoreImage();  // draws the scene after all if the image cannot be put back
    } else if (keptMayServe && OnlyLitPointsChanged()) {
        // PaintGl reads this flag during DrawScene. It only permits the short repaint: if
        // RedrawLitPoints declines, the same call goes on to paint in full.
        m_LitPointsOnly = true;
        DrawScene();
        m_LitPointsOnly = false;
    } else {
        DrawScene();
    }
}

void GLSceneView::InitialiseGl()
{
    // Also done by a paint that comes before the window's first paint
    // message (a size event's), so that its picture is the one later
    // paints draw and can be kept.
    m_Initialised = true;
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // Makes glColor set the material's colour, which lighting would otherwise ignore.
    glEnable(GL_COLOR_MATERIAL);
    const wxSize px = PixelSize();
    m_Camera.SetViewport(px.x, px.y);
    glViewport(0, 0, px.x, px.y);
    SetView(5, nullptr);
    // The picture the preferences keep, for the first view that paints.
    if (m_Tree && !m_Tree->m_BackTexture && PrefGlobal.m_BackgroundType == 3 && PrefGlobal.m_TextureFilename.m_Wide &&
        *PrefGlobal.m_TextureFilename.m_Wide)
        SetBackgroundTexture(PrefGlobal.m_TextureFilename);
}

void GLSceneView::InvalidateLitPoints()
{
    // Refresh raises m_Requests as well, so both counters go up together for this kind of request.
    // OnlyLitPointsChanged relies on that.
    ++m_LitRequests;
    Refresh(false);
}

void GLSceneView::Refresh(bool eraseBackground, const wxRect* rect)
{
    // Counts the repaints asked for by the program. A paint message that only comes from the
    // window being uncovered leaves the counter alone, and the kept picture can then serve.
    ++m_Requests;
    wxGLCanvas::Refresh(eraseBackground, rect);
}

bool GLSceneView::KeptIsCurrent() const
{
    // A picture whose lit points are still on their way is not put back as
    // it is: the clouds are drawn again over its components instead, with
    // the normals that have come meanwhile.
    return m_KeptScene.requests == m_Requests && !m_KeptScene.components && KeptViewIsCurrent();
}

bool GLSceneView::OnlyLitPointsChanged() const
{
    const KeptScene& k = m_KeptScene;
    // All requests since the kept paint must have been for lit points. With 10 and 4 recorded,
    // counters of 12 and 6 give 2 on both sides and pass; one ordinary Refresh more gives 13 and
    // 6, so 3 against 2, and a full paint follows.
    return k.components && m_Requests - k.requests == m_LitRequests - k.litRequests && m_LabelTable.m_Count == 0 &&
           m_Components.Width() == PixelSize().x && m_Components.Height() == PixelSize().y && KeptViewIsCurrent();
}

bool GLSceneView::KeptViewIsCurrent() const
{
    const KeptScene& k = m_KeptScene;
    // The camera is compared exactly, without a tolerance: the smallest change costs a repaint but
    // never shows an outdated picture. The atRest mark is also false while a paint is under way.
    return k.atRest && m_Tree && m_PendingAngle == 0 && !m_Rotating && !m_Panning &&
           !m_Animating && m_Kept.Width() == PixelSize().x && m_Kept.Height() == PixelSize().y &&
           std::memcmp(k.projection, m_Camera.m_Projection, sizeof k.projection) == 0 &&
           std::memcmp(k.modelView, m_Camera.m_ModelView, sizeof k.modelView) == 0 && k.target.x == m_Target.x &&
           k.target.y == m_Target.y && k.target.z == m_Target.z;
}

void GLSceneView::DrawBackground()
{
    // With identity matrices and a range of -1 to 1, the background fills the viewport whatever
    // the camera does. Both matrices are pushed here and must be popped in step below.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // With depth test and depth writes off, the background cannot hide any component drawn after
    // it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glShadeModel(GL_SMOOTH);
    glNormal3f(0, 0, 1);
    const unsigned long c1 = m_Tree->m_BackColor1, c2 = m_Tree->m_BackColor2;
    switch (m_Tree->m_BackType) {
    case 3:
        if (m_Tree->m_BackTexture && glIsTexture(m_Tree->m_BackTexture)) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, m_Tree->m_BackTexture);
            // Shows the picture's own colours, unaffected by the current colour.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1), glVertex2f(-1, 1);
            glTexCoord2f(1, 1), glVertex2f(1, 1);
            glTexCoord2f(1, 0), glVertex2f(1, -1);
            glTexCoord2f(0, 0), glVertex2f(-1, -1);
            glEnd();
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
            glFlush();
            break;
        }
        [[fallthrough]];  // no picture: black
    case 0:
        glBegin(GL_QUADS);
        // Type 3 gets here only by falling through without a usable texture, and then takes black
        // instead of the first colour.
        Colour3(m_Tree->m_BackType == 3 ? 0 : c1);
        glVertex2f(-1, -1), glVertex2f(1, -1), glVertex2f(1, 1), glVertex2f(-1, 1);
        glEnd();
        break;
    case 1:
        glBegin(GL_QUADS);
        // Bottom edge in the second colour, top edge in the first; smooth shading blends between
        // them.
        Colour3(c2);
        glVertex2f(-1, -1), glVertex2f(1, -1);
        Colour3(c1);
        glVertex2f(1, 1), glVertex2f(-1, 1);
        glEnd();
        break;
    case 2:
        glBegin(GL_QUADS);
        // A diamond with its tips at distance 2, whose edges pass exactly through the corners of
        // the -1 to 1 square. The upper left corner therefore gets the first colour, the lower
        // right the second, and the blend runs along the diagonal.
        Colour3(c1);
        glVertex2f(-2, 0), glVertex2f(0, 2);
        Colour3(c2);
        glVertex2f(2, 0), glVertex2f(0, -2);
        glEnd();
        break;
    default:
        break;
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void GLSceneView::SetBackgroundTexture(VtnString path)
{
    if (!m_Tree || !MakeContextCurrent())
        return;
    // Empties the queue of earlier errors, so the checks below see only those raised here.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint texture = m_Tree->m_BackTexture;
    if (texture)
        glDeleteTextures(1, &texture);
    // The old picture is given up before the new one is read. If anything fails from here on, the
    // document has no texture and a type 3 background is drawn black.
    m_Tree->m_BackTexture = 0;
    texture = 0;
    glGenTextures(1, &texture);
    if (!texture || glGetError() != GL_NO_ERROR)
        return;
    RgbImage image;
    if (BmpReader::LoadBmp(path, &image) != 0 || image.IsEmpty()) {
        glDeleteTextures(1, &texture);
        return;
    }
    glClearColor(0, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    // Rows are packed at three bytes a pixel. A width of 5 makes rows of 15 bytes, but the default
    // alignment of 4 would step 16 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and without them the texture would be incomplete
    // and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, image.m_Width, image.m_Height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image.m_Pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return;
    }
    m_Tree->m_BackTexture = texture;
    // The kept picture still shows the old background.
    m_Kept.Invalidate();
}

void GLSceneView::PaintGl()
{
    const wxSize px = PixelSize();
    if (px.x <= 0 || px.y <= 0)
        return;  // a pane not laid out yet
    if (!m_Initialised)
        InitialiseGl();
    // A false answer may come after part of a repaint has been drawn; that does no harm, because
    // StartPaint clears both buffers again.
    if (m_LitPointsOnly && m_Still == 1 && RedrawLitPoints(px))
        return;
    KeptScene scene = StartPaint(px);
    if (m_Tree->m_Root)
        m_Tree->m_Root->Display(short(m_Still), this);
    // While lit points are on their way, their repaint draws only the clouds
    // again, over this picture of the components.
    scene.components = scene.atRest && DCloud::NormalsBeingComputed();
    // Taken before EndPaint adds the draw keys' output, the axes and the scale bar, so this
    // picture holds the components over the background without them.
    if (scene.components)
        m_Components.Capture(px.x, px.y);
    EndPaint(px, scene);
}

GLSceneView::KeptScene GLSceneView::StartPaint(const wxSize& px)
{
    glViewport(0, 0, px.x, px.y);
    glDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawBackground();
    LoadMatrices();
    UpdateLabelMetrics();
    KeptScene scene;
    scene.atRest = m_Still == 1;
    scene.requests = m_Requests;  // a request while drawing asks for another paint
    scene.litRequests = m_LitRequests;
    std::memcpy(scene.projection, m_Camera.m_Projection, sizeof scene.projection);
    std::memcpy(scene.modelView, m_Camera.m_ModelView, sizeof scene.modelView);
    scene.target = m_Target;
    // The old record is switched off until EndPaint stores the new one. A paint broken off by an
    // exception thus cannot leave a picture that passes for current.
    m_KeptScene.atRest = false;
    // Popped by EndPaint, or by RedrawLitPoints when it gives up after StartPaint. Any new way out
    // between the two must pop it too.
    glPushMatrix();
    // Each command learns the drawing mode through its key, so the keys are set before they run.
    for (unsigned long i = 0; i < m_Tree->m_DrawInitKeys.m_Count; ++i)
        m_Tree->m_DrawInitKeys.GetAt(i)->m_Key = uint32_t(m_Still);
    CommandKey::RunAll(m_Tree->m_DrawInitKeys);
    return scene;
}

void GLSceneView::EndPaint(const wxSize& px, const KeptScene& scene)
{
    for (unsigned long i = 0; i < m_Tree->m_DrawKeys.m_Count; ++i)
        m_Tree->m_DrawKeys.GetAt(i)->m_Key = uint32_t(m_Still);
    CommandKey::RunAll(m_Tree->m_DrawKeys);
    glPopMatrix();
    if (m_Overlay)
        DrawOverlay();
    glFlush();
    // The capture must come before SwapBuffers, after which the back buffer's content is
    // undefined. It also comes before the active frame, so the kept picture serves whether or not
    // this view is the current one.
    m_Kept.Capture(px.x, px.y);
    m_KeptScene = scene;
    if (m_Tree->m_CurScene == this)
        DrawActiveFrame();
    SwapBuffers();
    ++m_Paints;
}

bool GLSceneView::RedrawLitPoints(const wxSize& px)
{
    std::vector<DCloud*> clouds;
    std::vector<DPolyhedron*> meshes;
    // Declines before anything has been drawn. The order collected here is the one the full paint
    // draws in.
    if (!m_Tree->m_Root || !CloudsThenOpaqueMeshes(m_Tree->m_Root, this, clouds, meshes) || clouds.empty())
        return false;
    // The state a full paint draws its first component in, then the kept
    // components over everything.
    KeptScene scene = StartPaint(px);
    // Puts back the components' picture that the depth comparison below relies on. On failure the
    // matrix pushed by StartPaint is popped and the caller paints in full.
    if (!m_Components.Restore(px.x, px.y, true)) {
        glPopMatrix();
        return false;
    }
    // A point's fragments pass where the kept depth is theirs: where its
    // cloud won the full paint. Drawn backwards, the last to pass at a pixel
    // is the first the full paint drew there at that depth.
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
    // A drawing error reaches the paint's error message, as in a full paint,
    // with the depth state given back first.
    try {
        // Say points A and B share a pixel and a depth, and the full paint drew A first: GL_LESS
        // kept A. Here B is drawn, then A over it, and A shows again.
        for (auto c = clouds.rbegin(); c != clouds.rend(); ++c)
            (*c)->DisplayBackwards(short(m_Still), this);
    } catch (...) {
        glDepthFunc(GLenum(depthFunc));
        glDepthMask(GL_TRUE);
        throw;
    }
    // Restored before EndPaint, whose commands and overlay need the usual depth comparison and
    // depth writes.
    glDepthFunc(GLenum(depthFunc));
    glDepthMask(GL_TRUE);
    // The kept components serve again while other lit points are awaited.
    scene.components = DCloud::NormalsBeingComputed();
    for (DPolyhedron* mesh : meshes)
        mesh->StartSearchAfterPaint();
    EndPaint(px, scene);
    ++m_LitPointsRepaints;
    return true;
}

void GLSceneView::BuildAxesList()
{
    // Compiled once with axes of length 1; callers scale it. The flat shading is recorded in the
    // list too, so it stays in force after each call.
    if (m_AxesList)
        return;
    m_AxesList = glGenLists(1);
    glNewList(m_AxesList, GL_COMPILE);
    glShadeModel(GL_FLAT);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0), glVertex3f(0, 0, 0), glVertex3f(1, 0, 0);
    glColor3f(0, 0.6f, 0), glVertex3f(0, 0, 0), glVertex3f(0, 1, 0);
    glColor3f(0, 0, 1), glVertex3f(0, 0, 0), glVertex3f(0, 0, 1);
    glEnd();
    glEndList();
}

VtnGlTextLists* GLSceneView::EnsureFont()
{
    if (m_Text)
        return m_Text.get();
    // Heights below 6 are raised to 6 before scaling: 5 at scale 1 gives 6, and 12 at scale 2
    // gives 24.
    const int height = int(std::max(6, PrefGlobal.m_HeightFont) * m_DpiScale);
    try {
        m_Text = std::make_unique<VtnGlTextLists>(std::make_unique<VtnGlBitmapFont>("Arial", height));
    } catch (...) {
        // m_Text stays empty, so the next call tries again. Callers must accept a null result and
        // go without text.
        return nullptr;  // no font file: no text
    }
    return m_Text.get();
}

// Only drops the font; EnsureFont makes it anew, in the height PrefGlobal then holds, when text is
// next needed. The argument is not used.
void GLSceneView::RebuildTextFont(int)
{
    if (!m_Text)
        return;
    if (MakeContextCurrent())
        m_Text->Release();
    m_Text.reset();
}

void GLSceneView::DrawText3D(GPointDouble position, VtnString text, int align, int relative)
{
    if (!text.m_Wide || !*text.m_Wide || align < 0 || align > 2)
        return;
    VtnGlTextLists* lists = EnsureFont();
    if (!lists)
        return;
    // The overlay's origin is the view's target, so a world position has to be shifted by it.
    if (relative == 1)
        position = GPointDouble(position.x - m_Target.x, position.y - m_Target.y, position.z - m_Target.z);
    lists->DrawAt(position.x, position.y, position.z == 0 ? 1e-30 : position.z,
                  VtnGlBitmapFont::Decode(text.ToUtf8()), align);
}

void GLSceneView::DrawTexts3D(const std::vector<VtnText3D>& texts)
{
    if (VtnGlTextLists* lists = EnsureFont())
        lists->DrawBatch(DLabelBatch::GlTexts(texts));
}

int GLSceneView::AxisCorner()
{
    int zWidth = 0;
    if (const VtnGlTextLists* lists = EnsureFont())
        zWidth = lists->Width("Z");
    // The pixels needed from the window's edge to the trihedron's origin. An axis is m_Radius /
    // (m_Zoom * 10) long and its letter stands at 1.1 times that, hence 0.11. With radius 10, zoom
    // 1, 20 pixels per unit, a "Z" 8 pixels wide and scale 1, this is 22 + 8 + 1 = 31.
    return int(m_Radius / m_Zoom * 0.11 * m_PixelsPerUnit + zWidth + m_DpiScale);
}

void GLSceneView::UpdateLabelMetrics()
{
    // The boxes' cells are laid out in character widths and hold numbers:
    // the mean width of the digits in the view's font.
    if (const VtnGlTextLists* lists = EnsureFont())
        m_CharWidth = float(lists->Width("0123456789")) / 10.0f;
    m_AxisSymbolSize = AxisCorner();
}

void GLSceneView::DrawOverlay()
{
    const wxSize px = PixelSize();
    const int w = px.x, h = px.y;
    BuildAxesList();
    const double s = m_Radius / (m_Zoom * 10);
    const int a = AxisCorner();

    // World axes at the origin, and the small trihedron in the corner.
    glDisable(GL_LIGHTING);
    glLineWidth(m_DpiScale);
    glPushMatrix();
    glTranslated(-m_Target.x, -m_Target.y, -m_Target.z);
    glScaled(s, s, s);
    glCallList(m_AxesList);
    glPopMatrix();
    // A point that lies the same number of pixels from the right edge and from the bottom, taken
    // back into the world so the axes turn with the camera.
    const GPointDouble corner = m_Camera.WindowToWorld(*this, GPointDouble(w - a, a, 0.5), 0, 1, 1);
    glPushMatrix();
    glTranslated(corner.x, corner.y, corner.z);
    glScaled(s, s, s);
    // Keeps the trihedron and its letters in front of the scene.
    glDisable(GL_DEPTH_TEST);
    glCallList(m_AxesList);
    glColor3f(1, 0, 0);
    DrawText3D(GPointDouble(1.1, 0, 0), VtnString("X"), 0, 0);
    glColor3f(0, 0.6f, 0);
    DrawText3D(GPointDouble(0, 1.1, 0), VtnString("Y"), 0, 0);
    glColor3f(0, 0, 1);
    DrawText3D(GPointDouble(0, 0, 1.1), VtnString("Z"), 0, 0);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();

    // Scale bar in pixels.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel from here on, with the origin at the bottom left.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Black ink on a background near white, white ink on the others; only the first background
    // colour is looked at.
    const bool light = DAspect::ColorDistance(m_Tree->m_BackColor1, 0xFFFFFF) <= 384;
    light ? glColor3f(0, 0, 0) : glColor3f(1, 1, 1);
    // The width available for the bar, in pixels; v is the same in model units. With a = 34 and
    // scale 1, u is 60, and at 20 pixels per unit v is 3. A length of 2 then draws 60 * 2 / 3 = 40
    // pixels.
    const double u = 2 * a - 8 * m_DpiScale;
    const double v = m_PixelsPerUnit > 0 ? u / m_PixelsPerUnit : 0;
    const double length = ScaleBar::Length(v);
    if (length > 0) {
        const double uPixels = u * length / v;
        const double xr = w - 6 * m_DpiScale, xl = xr - uPixels;
        // The height of the bar's line. A font height of 14 at scale 1 gives 5 + 5 = 10, and the
        // end ticks run from 5 to 15, evenly about it.
        const double yb = PrefGlobal.m_HeightFont * m_DpiScale / 2.8 + 5 * m_DpiScale;
        glDisable(GL_DEPTH_TEST);
        DrawText3D(GPointDouble((xr + xl) / 2, 5 * m_DpiScale, 0.9999), VtnString(ScaleBar::Label(length).c_str()), 2,
                   0);
        glBegin(GL_LINES);
        glVertex2d(xl, yb), glVertex2d(xr, yb);
        glVertex2d(xr, 5 * m_DpiScale), glVertex2d(xr, 2 * yb - 5 * m_DpiScale);
        glVertex2d(xl, 5 * m_DpiScale), glVertex2d(xl, 2 * yb - 5 * m_DpiScale);
        glEnd();
        glEnable(GL_DEPTH_TEST);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void GLSceneView::DrawActiveFrame()
{
    // With a single view there is no need to mark the active one.
    if (!m_Tree || m_Tree->m_Scenes.m_Count < 2)
        return;
    const wxSize px = PixelSize();
    VtnGlOverlay overlay(px.x, px.y);
    overlay.Frame(uint32_t(m_Tree->m_FrameColor), 2);
}

void GLSceneView::RestoreImage()
{
    if (!MakeContextCurrent())
        return;
    const wxSize px = PixelSize();
    glDrawBuffer(GL_BACK);
    if (!m_Kept.Restore(px.x, px.y, true)) {
        DrawScene();
        return;
    }
    // The frame is not part of the kept picture and has to be drawn anew each time.
    if (m_Tree && m_Tree->m_CurScene == this)
        DrawActiveFrame();
    SwapBuffers();
}

void GLSceneView::SaveRestoreGlImage() { RestoreImage(); }

void GLSceneView::DrawRubberPolyline(double* c1, double* c2, int, unsigned long colourWord)
{
    if (!MakeContextCurrent())
        return;
    const wxSize px = PixelSize();
    glDrawBuffer(GL_BACK);
    // Putting the picture back wipes out the previous rectangle. Without a picture nothing is
    // drawn, as old rectangles would pile up.
    if (!m_Kept.Restore(px.x, px.y, true))
        return;
    VtnGlOverlay overlay(px.x, px.y);
    const double f = GetContentScaleFactor();
    // The corners come in logical units with y counted from the top. In a window 700 pixels high
    // at scale 2, a y of 10 becomes 700 - 1 - 20 = 679.
    overlay.Rectangle(int(c1[0] * f), px.y - 1 - int(c1[1] * f), int(c2[0] * f), px.y - 1 - int(c2[1] * f),
                      uint32_t(colourWord & 0xFFFFFF), m_DpiScale);
    SwapBuffers();
}

void GLSceneView::DrawPickMarker(const GPointDouble& p, int openGlConvention, unsigned long colour)
{
    if (!MakeContextCurrent())
        return;
    const wxSize px = PixelSize();
    glDrawBuffer(GL_BACK);
    if (!m_Kept.Restore(px.x, px.y, true))
        return;
    VtnGlOverlay overlay(px.x, px.y);
    // Here the point is already in pixels, so only its y may need turning over.
    const int y = openGlConvention ? int(p.y) : px.y - 1 - int(p.y);
    overlay.Marker(int(p.x), y, 2, uint32_t(colour & 0xFFFFFF), m_DpiScale);
    SwapBuffers();
}

bool GLSceneView::ReadPixel(int x, int y, float& depth, unsigned long& colour)
{
    uint32_t rgb = 0;
    // Read from the kept picture rather than from OpenGL, so a rubber band or marker on the screen
    // does not affect the result and no context has to be current.
    if (!m_Kept.DepthAt(x, y, depth) || !m_Kept.ColourAt(x, y, rgb))
        return false;
    // Kept colours are 0x00RRGGBB; documents keep 0x00BBGGRR.
    colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    return true;
}

unsigned GLSceneView::FlagsOf(const wxMouseState& m)
{
    unsigned f = 0;
    if (m.LeftIsDown())
        f |= MK_LBUTTON;
    if (m.RightIsDown())
        f |= MK_RBUTTON;
    if (m.MiddleIsDown())
        f |= MK_MBUTTON;
    if (m.ShiftDown())
        f |= MK_SHIFT;
    if (m.ControlDown())
        f |= MK_CONTROL;
    if (m.AltDown())
        f |= MK_ALT;
    return f;
}

void GLSceneView::OnMouse(wxMouseEvent& e)
{
    const wxEventType type = e.GetEventType();
    const double f = GetContentScaleFactor();
    // The hooks work in pixels, whereas wxWidgets reports logical units.
    const int x = int(e.GetX() * f), y = int(e.GetY() * f);
    const unsigned flags = FlagsOf(e);
    // The capture ends before the button-up hooks run: one of them may pop
    // the context menu up, which cannot take the mouse from a captured view.
    if ((type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP) && HasCapture() &&
        !e.ButtonIsDown(wxMOUSE_BTN_ANY))
        ReleaseMouse();
    // No exception may pass from a hook into the toolkit's event loop.
    try {
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
            SetFocus();
            // The capture keeps a drag going outside the window. A second button pressed meanwhile
            // must not capture again, since the release above happens once, when the last button
            // goes up.
            if (!HasCapture())
                CaptureMouse();
        }
        // Wheel turns are rescaled to 120 a notch: a rotation of 80 from a device with a delta of
        // 40 is two notches and arrives as 240.
        if (type == wxEVT_LEFT_DOWN)
            OnLeftDown(flags, x, y);
        else if (type == wxEVT_LEFT_UP)
            OnLeftUp(flags, x, y);
        else if (type == wxEVT_RIGHT_DOWN)
            OnRightDown(flags, x, y);
        else if (type == wxEVT_RIGHT_UP)
            OnRightUp(flags, x, y);
        else if (type == wxEVT_MIDDLE_DOWN)
            OnMiddleDown(flags, x, y);
        else if (type == wxEVT_MIDDLE_UP)
            OnMiddleUp(flags, x, y);
        else if (type == wxEVT_MOTION)
            OnMouseMove(flags, x, y);
        else if (type == wxEVT_MOUSEWHEEL)
            OnWheel(e.GetWheelRotation() * 120 / std::max(1, e.GetWheelDelta()), x, y);
    } catch (...) {
    }
    e.Skip();
}

void GLSceneView::OnKey(wxKeyEvent& e)
{
    // The hooks expect Windows key codes, with letters in capitals: 'a' (97) becomes 'A' (65).
    // Keys not listed pass unchanged.
    int key = e.GetKeyCode();
    if (key == WXK_DELETE)
        key = 46;
    else if (key == WXK_ESCAPE)
        key = 27;
    else if (key == WXK_BACK)
        key = 8;
    else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        key = 13;
    else if (key >= 'a' && key <= 'z')
        key -= 32;
    try {
        OnKeyDown(key, e.ControlDown());
    } catch (...) {
    }
    e.Skip();
}

void GLSceneView::OnTimerEvent(wxTimerEvent& e) { OnTimer(Timer(e.GetId())); }

void GLSceneView::StartTimer(Timer timer)
{
    // Timer values start at 1 and the array at 0; a value outside 1 to 3 is ignored.
    if (timer >= 1 && timer <= 3)
        m_Timers[timer - 1].Start(ViewNavigation::kTimerMs);
}

void GLSceneView::StopTimer(Timer timer)
{
    if (timer >= 1 && timer <= 3)
        m_Timers[timer - 1].Stop();
}

void GLSceneView::DrawRubberSegment(GPointDouble from, GPointDouble to, unsigned long colourWord)
{
    if (!MakeContextCurrent())
        return;
    const wxSize px = PixelSize();
    glDrawBuffer(GL_BACK);
    if (!m_Kept.Restore(px.x, px.y, true))
        return;
    // Both ends go through the current camera, so the line fits the kept picture only as long as
    // the camera has not moved since it was captured.
    const GPointDouble a = WorldToWindow(from, 1, 1, 0), b = WorldToWindow(to, 1, 1, 0);
    VtnGlOverlay overlay(px.x, px.y);
    overlay.Polyline({{int(a.x), int(a.y)}, {int(b.x), int(b.y)}}, uint32_t(colourWord & 0xFFFFFF), false, m_DpiScale);
    SwapBuffers();
}

void GLSceneView::ZoomWindow()
{
    if (!m_Tree)
        return;
    GMultiLine corners;
    GPointDouble point;
    OpenGLScene*& any = DCompTree::AnyScene;
    // Cleared so that a scene left over from an earlier pick is not handed in.
    any = nullptr;
    const long code = m_Tree->GetPointFromClick(any, point, nullptr, 0, 1, &corners, 1, nullptr);
    // Only a complete rectangle of five vertices is used; vertices 0 and 2 serve as its opposite
    // corners.
    if ((code != 6 && code != 7) || corners.GetNumber() != 5)
        return;
    const GPointDouble a = WorldToWindow(*corners.GetVertex(0), 1, 1, 0);
    const GPointDouble b = WorldToWindow(*corners.GetVertex(2), 1, 1, 0);
    const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
    // The smaller ratio wins so that the whole rectangle stays in sight: 200 x 100 in a view of
    // 800 x 600 gives 4 and 6, hence 4. A side of zero length gives 1e300 and leaves the choice to
    // the other.
    double factor = std::min(dx > 0 ? m_Camera.Width() / dx : 1e300, dy > 0 ? m_Camera.Height() / dy : 1e300);
    // A rectangle without any extent would make the zoom explode, so a fixed factor takes its
    // place.
    if (!(factor > 0) || factor >= 1e300)
        factor = 0.01;
    m_Zoom *= factor;
    const GVertex& c0 = *corners.GetVertex(0);
    const GVertex& c2 = *corners.GetVertex(2);
    m_Target = GPointDouble((c0.x + c2.x) / 2, (c0.y + c2.y) / 2, (c0.z + c2.z) / 2);
    SetView(0, nullptr);
    Refresh(false);
}

namespace {

WndChildPanel* PanelOf(const OpenGLScene& view)
{
    // The cast is unchecked: a child frame's m_Window must be a WndChildPanel. A view without a
    // frame gives null, and the split functions below then do nothing or return false or 0.
    return view.m_ChildFrame ? static_cast<WndChildPanel*>(view.m_ChildFrame->m_Window) : nullptr;
}

}  // namespace

void GLSceneView::SetSplitLayout(VtnString layout)
{
    if (WndChildPanel* panel = PanelOf(*this))
        panel->SetSplitLayout(layout.ToUtf8());
}

// The layout is appended to the text the caller's string already holds, which is left untouched on
// failure.
bool GLSceneView::GetSplitLayout(VtnString* layout)
{
    WndChildPanel* panel = PanelOf(*this);
    std::string text;
    if (!panel || !layout || !panel->GetSplitLayout(text))
        return false;
    *layout = VtnString::FromUtf8((layout->ToUtf8() + text).c_str());
    return true;
}

float GLSceneView::GetSplitRatioX()
{
    WndChildPanel* panel = PanelOf(*this);
    return panel ? panel->SplitRatio(this, false) : 0;
}

float GLSceneView::GetSplitRatioY()
{
    WndChildPanel* panel = PanelOf(*this);
    return panel ? panel->SplitRatio(this, true) : 0;
}

void GLSceneView::SetSplitRatios(float ratioX, float ratioY)
{
    if (WndChildPanel* panel = PanelOf(*this))
        panel->SetSplitRatios(this, ratioX, ratioY);
}
