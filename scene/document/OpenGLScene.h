#pragma once
// OpenGLScene: the 3D view as the scene library sees it. The program's view
// derives from it; the library holds pointers to views, never creates one,
// and reaches them only through these operations and public members. Tests
// derive in-memory fakes.
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/VtnMainApp.h"

class DComp;
class DCompTree;
class GCompSel;
class GPointDoubleCol;
struct ViewKey;
class WndChild;

// The bitmap information of an off-screen picture: the 40-byte information
// header and the 4 bytes after it, as written into the project file.
struct VtnBitmapInfo {
    unsigned char m_Bytes[44];
};

// One text of a batch: where and how DrawText3D would draw it, and the
// colour (0x00BBGGRR) it is drawn in.
struct VtnText3D {
    GPointDouble position;
    VtnString text;
    int align;
    unsigned long colour;
};

class VTNDCOMP_API OpenGLScene {
public:
    OpenGLScene();
    virtual ~OpenGLScene();
    OpenGLScene(const OpenGLScene&) = delete;
    OpenGLScene& operator=(const OpenGLScene&) = delete;

    virtual int DrawScene() = 0;
    virtual void RestoreImage() = 0;
    virtual void SaveRestoreGlImage() = 0;
    virtual void ResetView() = 0;
    virtual void SetBackgroundColors(unsigned long c1, unsigned long c2) = 0;
    virtual void SetBackgroundColor(unsigned long c) = 0;
    virtual GVector3 GetViewDirection() = 0;
    virtual GPointDouble& WindowToWorld(const GPointDouble& windowPoint, int addTarget, int yUp, int rawDepth) = 0;
    virtual GPointDouble& ViewToWorld(const GPointDouble& viewPoint, int addTarget) = 0;
    virtual GPointDouble& FlipWindowPoint(const GPointDouble& windowPoint) = 0;
    virtual GPointDouble& WorldToWindow(const GPointDouble& point, int subtractTarget, int yUp, int rawDepth) = 0;
    virtual double GetViewScale() = 0;
    virtual void DrawColoredPointsNow(GPointDoubleCol* points, long* const countAndSize, bool temporary) = 0;
    virtual int DrawPointsNow(double* xyz, long count, float red, float green, float blue, long size,
                              bool temporary) = 0;
    virtual void DrawComponentNow(DComp& comp, bool temporary) = 0;
    virtual void SetView(long flags, double* v) = 0;
    virtual void AnimateViews(TableSimpleOf<ViewKey>* keys) = 0;
    virtual void StopAnimation() = 0;
    virtual int GetEntFromClick(GPointDouble* ignored, long flags, unsigned long value, long makePoint,
                                long tolerance, TableSimpleOf<GPointDouble>* points, GPointDouble& result,
                                long* kind, GCompSel** selection, int filter, VtnWindowHandle owner) = 0;
    virtual void DrawPickMarker(const GPointDouble& windowPoint, int openGlConvention, unsigned long colour) = 0;
    virtual void DrawRubberSegment(GPointDouble from, GPointDouble to, unsigned long colourWord) = 0;
    virtual void DrawRubberPolyline(double* corner1, double* corner2, int ignored, unsigned long colourWord) = 0;
    virtual void ZoomWindow() = 0;
    virtual void DrawText3D(GPointDouble position, VtnString text, int align, int relative) = 0;
    // Many texts, each in its own colour (positions as DrawText3D takes
    // them, not relative to the target). One DrawText3D each unless the
    // view draws them together.
    virtual void DrawTexts3D(const std::vector<VtnText3D>& texts);
    virtual short MakeCurrent(void* dc, void* rc) = 0;
    // Stamps the program's mark into a 400 x 400, 24-bit picture; 0 on success.
    virtual int StampThumbnail(unsigned char* image, VtnBitmapInfo* info) = 0;
    // Renders height x width (the height first) off screen: scale (0
    // computed), fill, white background, text factor; the pixels (freed with
    // delete[] by the caller) and the information; 0 on success, 1 on failure.
    virtual int SaveSceneToBuffer(long height, long width, float scale, long fill, long white, float textFactor,
                                  void** pixels, VtnBitmapInfo* info) = 0;
    virtual int Activate() = 0;
    virtual void GetModelViewMatrix(double* m16) = 0;
    virtual void SetModelViewMatrix(const double* m16) = 0;
    virtual void SetSplitLayout(VtnString layout) = 0;
    virtual bool GetSplitLayout(VtnString* layout) = 0;
    virtual float GetSplitRatioX() = 0;
    virtual float GetSplitRatioY() = 0;
    virtual void SetSplitRatios(float ratioX, float ratioY) = 0;
    // The window's repaint request (erase when erase is not 0).
    virtual void InvalidateRect(int erase) = 0;
    // The repaint asked when a cloud's lit points (its display normals)
    // have come: nothing else of the scene changed with them.
    virtual void InvalidateLitPoints() { InvalidateRect(0); }
    // Whether the axes and scale bar are drawn over the picture.
    virtual bool GetOverlay() = 0;
    virtual void SetOverlay(bool on) = 0;
    // Rebuilds the font of the scene's text at the preferred character
    // height (flags as the settings and aspect dialogs pass them); a view
    // without text drawing does nothing.
    virtual void RebuildTextFont(int flags);
    // The window's size in pixels; false when the view does not know it
    // (then nothing is limited by it).
    virtual bool GetWindowSize(int& width, int& height);
    // Whether the view's window has the keyboard focus (a view without a
    // window says yes).
    virtual bool ViewHasFocus() { return true; }
    // The automatic rotation's two parameters, the spin a rotating drag
    // left; false when the view does not spin.
    virtual bool GetSpin(double& x, double& y) const
    {
        x = y = 0.0;
        return false;
    }
    // Sets the spin and restarts the view's spin timer.
    virtual void ResumeSpin(double, double) {}

    DCompTree* m_Tree;
    WndChild* m_ChildFrame;
    uint32_t m_SceneIndex;
    GPointDouble m_Center;
    double m_Radius;
    GPointDouble m_Target;
    double m_Zoom;
    double m_PixelsPerUnit;
    GVector3 m_ViewDir;
    GVector3 m_Up;
    float m_DpiScale;
    bool m_RotationEnabled;
    int m_Still;
    int32_t m_LastX, m_LastY;
    float m_DeltaX, m_DeltaY;
    GVector3 m_PivotOffset;
    TableSimple m_LabelTable;
    uint32_t m_LabelState[2];

    // What the label overlay needs of the view: the width of a character
    // of its 3D text font and the size of the axis symbol at its lower
    // right corner, in pixels. The window's view sets them from its font.
    float m_CharWidth;
    int32_t m_AxisSymbolSize;
};
