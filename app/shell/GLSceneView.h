#pragma once
// GLSceneView: the 3D view window, a wxGLCanvas over SceneView. One context
// per view, sharing display lists with the document's group; after each full
// paint the view keeps its colour and depth image, over which rubber bands,
// pick markers and the active-view frame are drawn in the back buffer.
#include <memory>

#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

#include "app/shell/SceneView.h"
#include "platform/gl/VtnGlKeptImage.h"

class VtnGlTextLists;
class VtnGlShareGroup;

class GLSceneView : public wxGLCanvas, public SceneView {
public:
    GLSceneView(wxWindow* parent, VtnGlShareGroup& group);
    // The least width and height of a view's pane, in pixels.
    static constexpr int kMinPane = 10;
    ~GLSceneView() override;

    bool MakeContextCurrent() override;
    void PaintGl() override;
    void LoadMatrices() override;
    void StartTimer(Timer timer) override;
    void StopTimer(Timer timer) override;
    void Repaint() override { Refresh(false); }
    // Every repaint request, the program's or the toolkit's, makes the next
    // paint a full one.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    bool ReadPixel(int x, int y, float& depth, unsigned long& colour) override;
    void Beep() override { wxBell(); }
    bool ViewHasFocus() override { return wxWindow::HasFocus(); }
    void SetLights() override;

    void RestoreImage() override;
    void SaveRestoreGlImage() override;
    void InvalidateRect(int erase) override { Refresh(erase != 0); }
    // A repaint request like any other, noted as one that changes the lit
    // points alone: the paint may then draw only the clouds again over the
    // kept picture of the components.
    void InvalidateLitPoints() override;
    void DrawRubberPolyline(double* corner1, double* corner2, int ignored, unsigned long colourWord) override;
    void DrawPickMarker(const GPointDouble& windowPoint, int openGlConvention, unsigned long colour) override;
    // Any text the installed fonts can show (glyph lists made per block of
    // 256 code points at first use, missing glyphs from a fallback font).
    void DrawText3D(GPointDouble position, VtnString text, int align, int relative) override;
    // All in one batch of textured quads.
    void DrawTexts3D(const std::vector<VtnText3D>& texts) override;
    // The font height may have changed: the glyph lists are made again
    // at the next text.
    void RebuildTextFont(int flags) override;
    void DrawRubberSegment(GPointDouble from, GPointDouble to, unsigned long colourWord) override;
    void ZoomWindow() override;
    void SetSplitLayout(VtnString layout) override;
    bool GetSplitLayout(VtnString* layout) override;
    float GetSplitRatioX() override;
    float GetSplitRatioY() override;
    void SetSplitRatios(float ratioX, float ratioY) override;

    // Loads a BMP file as the document's background picture (shared by its
    // views); a file that does not read, or a picture OpenGL refuses, leaves
    // the document without one.
    void SetBackgroundTexture(VtnString path) override;

    // The window's pixel size (content scale applied).
    wxSize PixelSize() const;
    const VtnGlKeptImage& KeptImage() const { return m_Kept; }
    int PaintCount() const { return m_Paints; }
    // Paint messages received (full paints and kept images put back).
    int PaintMessages() const { return m_PaintMessages; }
    // Paints that drew only the clouds' lit points over the kept components.
    int LitPointsRepaints() const { return m_LitPointsRepaints; }

private:
    void OnPaint(wxPaintEvent& e);
    void OnSizeEvent(wxSizeEvent& e);
    void OnMouse(wxMouseEvent& e);
    void OnKey(wxKeyEvent& e);
    void OnTimerEvent(wxTimerEvent& e);
    static unsigned FlagsOf(const wxMouseState& m);
    void DrawBackground();
    void DrawOverlay();
    void DrawActiveFrame();
    // The text lists, made when missing; null when no font can be opened.
    VtnGlTextLists* EnsureFont();
    // The distance of the axis symbol's centre from the lower right corner
    // (the symbol keeps a square of twice that clear).
    int AxisCorner();
    // What the label overlay reads of the view: its character width and
    // the axis symbol's size.
    void UpdateLabelMetrics();
    void BuildAxesList();
    // Whether the kept image is what a full paint would draw now: taken by
    // a full paint at rest awaiting no lit points, with no repaint asked
    // since and the same camera.
    // The window system's own paints (the window shown, uncovered) are then
    // served from it instead of drawing the whole scene again.
    bool KeptIsCurrent() const;
    // The camera and size of the kept image are the view's own now.
    bool KeptViewIsCurrent() const;
    // Whether the kept picture of the components is what a full paint would
    // draw now but for the clouds' lit points: taken while lit points were
    // awaited, every request since was a lit-points request, and no label
    // is shown.
    bool OnlyLitPointsChanged() const;
    // The paint of a lit-points request over the kept components: false,
    // with nothing drawn, when the scene holds what the clouds cannot be
    // drawn again under.
    bool RedrawLitPoints(const wxSize& px);
    // The view's first state and camera, set once before its first paint.
    void InitialiseGl();
    struct KeptScene;
    // A paint's start (viewport, cleared buffers, background, camera, the
    // draw-init hooks), what its image will be kept with; and its end (the
    // draw hooks, the overlay, the kept image, the swap).
    KeptScene StartPaint(const wxSize& px);
    void EndPaint(const wxSize& px, const KeptScene& scene);
    // Pixels from window coordinates.
    int Px(int logical) const { return int(logical * GetContentScaleFactor()); }

    std::unique_ptr<wxGLContext> m_Context;
    VtnGlKeptImage m_Kept;
    // The components alone, without the overlay and the hooks drawn after
    // them, kept by full paints at rest while a cloud's lit points are on
    // their way.
    VtnGlKeptImage m_Components;
    wxTimer m_Timers[3];
    std::unique_ptr<VtnGlTextLists> m_Text;
    unsigned m_AxesList = 0;
    bool m_Initialised = false;
    int m_Paints = 0;
    int m_PaintMessages = 0;
    int m_LitPointsRepaints = 0;
    // Repaint requests so far, and what the kept image was drawn with.
    unsigned m_Requests = 0;
    unsigned m_LitRequests = 0;  // those of them that asked for lit points
    bool m_LitPointsOnly = false;  // the paint under way answers such requests
    struct KeptScene {
        bool atRest = false;
        bool components = false;  // m_Components belongs to this paint
        unsigned requests = 0;
        unsigned litRequests = 0;
        double projection[16] = {};
        double modelView[16] = {};
        GPointDouble target;
    } m_KeptScene;
};
