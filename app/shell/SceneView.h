#pragma once
// SceneView: the 3D view of a document without its window: camera command
// (SetView), scene sphere, conversions, mouse, wheel and key navigation with
// the inertial spin, the paint sequence's rules (which view may paint, hooks,
// error messages at most once in 30 s) and attachment to the document. The
// window (GLSceneView) supplies the OpenGL drawing, the timers and the
// repaint requests through the virtual operations below; tests derive an
// in-memory view from it and inject events.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/shell/SceneCamera.h"
#include "app/shell/ViewKey.h"
#include "app/shell/ViewNavigation.h"
#include "scene/document/OpenGLScene.h"

class CommandKey;
class DComp;

class SceneView : public OpenGLScene {
public:
    // Mouse flags of the events and hooks.
    enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16, MK_ALT = 32 };
    enum Timer { TIMER_REST = 1, TIMER_SPIN = 2, TIMER_ANIMATION = 3 };

    SceneView();
    ~SceneView() override;

    // Joins the document: appended to its views, index numbered.
    void Attach(DCompTree* tree);
    // Leaves the document (views after it renumbered).
    void Detach();

    // --- The window's part ---
    // Makes the view's context current; false when it cannot.
    virtual bool MakeContextCurrent() { return true; }
    // Draws the scene (steps 4 to 11 of a paint) with the context current.
    virtual void PaintGl() {}
    // Loads the camera's matrices into the context.
    virtual void LoadMatrices() {}
    virtual void StartTimer(Timer) {}
    virtual void StopTimer(Timer) {}
    virtual void Repaint() { InvalidateRect(0); }
    // Depth (0..1) and colour 0x00BBGGRR of the kept picture at a window
    // pixel (OpenGL convention); false when none is kept.
    virtual bool ReadPixel(int x, int y, float& depth, unsigned long& colour);
    virtual void Beep() {}
    virtual void ShowMessage(const VtnString& text, unsigned int type);
    virtual void SetLights() {}
    // Loads a BMP file as the document's background picture.
    virtual void SetBackgroundTexture(VtnString path) { (void)path; }

    // --- Events (window convention coordinates) ---
    void OnRightDown(unsigned flags, int x, int y);
    void OnRightUp(unsigned flags, int x, int y);
    void OnMiddleDown(unsigned flags, int x, int y);
    void OnMiddleUp(unsigned flags, int x, int y);
    void OnLeftDown(unsigned flags, int x, int y);
    void OnLeftUp(unsigned flags, int x, int y);
    void OnMouseMove(unsigned flags, int x, int y);
    void OnWheel(int delta, int x, int y);
    // A key press (virtual key code, letters upper case); ctrl blocks it.
    void OnKeyDown(int key, bool ctrl);
    void OnTimer(Timer timer);
    void OnSize(int width, int height);
    bool ViewHasFocus() override { return m_HasFocus; }
    bool GetSpin(double& x, double& y) const override
    {
        x = m_Navigation.SpinX();
        y = m_Navigation.SpinY();
        return true;
    }
    void ResumeSpin(double x, double y) override
    {
        m_Navigation.SetSpin(x, y);
        StartTimer(TIMER_SPIN);
    }
    // The focus as a view without a window reports it (tests set it).
    bool m_HasFocus = true;

    // --- OpenGLScene ---
    int DrawScene() override;
    void ResetView() override;
    GVector3 GetViewDirection() override;
    GPointDouble& WindowToWorld(const GPointDouble& windowPoint, int addTarget, int yUp, int rawDepth) override;
    GPointDouble& ViewToWorld(const GPointDouble& viewPoint, int addTarget) override;
    GPointDouble& FlipWindowPoint(const GPointDouble& windowPoint) override;
    GPointDouble& WorldToWindow(const GPointDouble& point, int subtractTarget, int yUp, int rawDepth) override;
    double GetViewScale() override { return m_Radius; }
    void SetView(long flags, double* v) override;
    // Builds the frames of a camera path through the keys (one per 33 ms of
    // each key's transition) and plays them on timer 3.
    void AnimateViews(TableSimpleOf<ViewKey>* keys) override;
    void StopAnimation() override;
    // Sets the camera from one frame of a path.
    void ApplyViewFrame(const ViewKey& frame);
    // Frames the components (the next SetView brings back the document's
    // sphere, scaling the zoom so the framing stays).
    void ZoomOnComponents(TableSimpleOf<DComp>& components);
    const std::vector<ViewKey>& Frames() const { return m_Frames; }
    int Activate() override;
    void GetModelViewMatrix(double* m16) override;
    void SetModelViewMatrix(const double* m16) override;
    bool GetOverlay() override { return m_Overlay; }
    void SetOverlay(bool on) override { m_Overlay = on; }
    bool GetWindowSize(int& width, int& height) override
    {
        width = m_Camera.Width();
        height = m_Camera.Height();
        return true;
    }

    // Drawing the window supplies; in memory they draw nothing.
    void RestoreImage() override {}
    void SaveRestoreGlImage() override {}
    void SetBackgroundColors(unsigned long c1, unsigned long c2) override;
    void SetBackgroundColor(unsigned long c) override;
    void DrawColoredPointsNow(GPointDoubleCol*, long* const, bool) override {}
    int DrawPointsNow(double*, long, float, float, float, long, bool temporary) override { return temporary ? 0 : 1; }
    void DrawComponentNow(DComp&, bool) override {}
    // Lets the user click a point or an entity in any view: flag 1 the
    // plane through the target facing the viewer, 2 any entity under the
    // click, 4 the nearest vertex of the entity clicked.
    int GetEntFromClick(GPointDouble* ignored, long flags, unsigned long value, long makePoint, long tolerance,
                        TableSimpleOf<GPointDouble>* points, GPointDouble& result, long* kind, GCompSel** selection,
                        int filter, VtnWindowHandle owner) override;
    void DrawPickMarker(const GPointDouble&, int, unsigned long) override {}
    void DrawRubberSegment(GPointDouble, GPointDouble, unsigned long) override {}
    void DrawRubberPolyline(double*, double*, int, unsigned long) override {}
    void ZoomWindow() override {}
    void DrawText3D(GPointDouble, VtnString, int, int) override {}
    short MakeCurrent(void*, void*) override { return MakeContextCurrent() ? 1 : 0; }
    // Off-screen pictures are drawn by the file commands, which hand their
    // operations to PictureOperation and StampOperation when the program
    // starts; without them a view makes no picture (1).
    int StampThumbnail(unsigned char* image, VtnBitmapInfo* info) override;
    int SaveSceneToBuffer(long height, long width, float scale, long fill, long white, float textFactor,
                          void** pixels, VtnBitmapInfo* info) override;
    using PictureFunction =
        std::function<int(OpenGLScene&, long, long, float, long, long, float, void**, VtnBitmapInfo*)>;
    using StampFunction = std::function<int(unsigned char*, VtnBitmapInfo*)>;
    static PictureFunction& PictureOperation();
    static StampFunction& StampOperation();
    void SetSplitLayout(VtnString) override {}
    bool GetSplitLayout(VtnString*) override { return false; }
    float GetSplitRatioX() override { return 0; }
    float GetSplitRatioY() override { return 0; }
    void SetSplitRatios(float, float) override {}
    void InvalidateRect(int) override { ++m_RepaintRequests; }

    int m_RepaintRequests = 0;

    void UpdateSceneSphere();
    void UpdatePivot();

    SceneCamera m_Camera;
    ViewNavigation m_Navigation;
    bool m_Rotating = false;
    bool m_Panning = false;
    bool m_Animating = false;
    bool m_Overlay = true;
    bool m_ImageStale = true;
    // The frames of the camera path and the next one to show.
    std::vector<ViewKey> m_Frames;
    size_t m_FrameIndex = 0;
    // Pending rotation, applied by the next paint.
    GVector3 m_PendingAxis;
    double m_PendingAngle = 0;

private:
    // Builds the projection from the camera members; loads it (and the
    // lights when asked) when the context is current; the kept picture is
    // stale afterwards.
    void Reproject(bool current, bool lights);
    // Runs a hook table with the event (flags, x, y).
    static void RunHooks(TableSimpleOf<CommandKey>& table, unsigned flags, int x, int y, bool keyMatch, int key);
    GPointDouble WorldOfWindow(double x, double y) const;
};
