/*
 * Lets document code run against a view that needs no OpenGL context. Calls raise a counter,
 * append to a list or copy a plain value in or out of a public member, and the remaining ones do
 * nothing or return a fixed result. A test presets inputs such as the window size, m_Layout or
 * m_FailPicture, runs the document code, then reads what was recorded. Saving a picture builds a
 * real bitmap and header, so that code working on pixels has predictable input.
 */
#pragma once
// An in-memory view for the document tests: it counts the calls the
// document makes, renders a picture of a known pattern and keeps a model
// view matrix and a split layout as plain values.
#include <cstring>
#include <vector>

#include "core/runtime/ReadWrite.h"
#include "scene/document/OpenGLScene.h"

class FakeView : public OpenGLScene {
public:
    FakeView()
    {
        // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the view starts with
        // the identity.
        for (int i = 0; i < 16; ++i)
            m_Matrix[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
    int DrawScene() override
    {
        ++m_Draws;
        return 0;
    }
    void RestoreImage() override {}
    void SaveRestoreGlImage() override {}
    void ResetView() override { ++m_Resets; }
    void SetBackgroundColors(unsigned long, unsigned long) override {}
    void SetBackgroundColor(unsigned long) override {}
    GVector3 GetViewDirection() override { return m_ViewDir; }
    // The four point conversions change nothing and share m_P for their result. The returned
    // reference shows the new point after the next conversion, so a caller that needs two results
    // must copy the first.
    GPointDouble& WindowToWorld(const GPointDouble& p, int, int, int) override { return m_P = p; }
    GPointDouble& ViewToWorld(const GPointDouble& p, int) override { return m_P = p; }
    GPointDouble& FlipWindowPoint(const GPointDouble& p) override { return m_P = p; }
    GPointDouble& WorldToWindow(const GPointDouble& p, int, int, int) override { return m_P = p; }
    double GetViewScale() override { return m_Radius; }
    // The window size, unknown (false) while the width is 0.
    bool GetWindowSize(int& width, int& height) override
    {
        width = m_WindowWidth;
        height = m_WindowHeight;
        return m_WindowWidth > 0;
    }
    int m_WindowWidth = 0, m_WindowHeight = 0;
    void DrawColoredPointsNow(GPointDoubleCol*, long* const, bool) override {}
    int DrawPointsNow(double*, long, float, float, float, long, bool) override { return 0; }
    void DrawComponentNow(DComp&, bool) override { ++m_ImmediateDraws; }
    void SetView(long flags, double*) override { m_Views.push_back(flags); }
    void AnimateViews(TableSimpleOf<ViewKey>*) override {}
    void StopAnimation() override {}
    int GetEntFromClick(GPointDouble*, long, unsigned long, long, long, TableSimpleOf<GPointDouble>*, GPointDouble&,
                        long*, GCompSel**, int, VtnWindowHandle) override
    {
        // The same status as an ended pick loop in ScriptedLoop, so code waiting for a pick gets
        // no entity, and the output arguments stay untouched.
        return 5;
    }
    void DrawPickMarker(const GPointDouble&, int, unsigned long) override {}
    void DrawRubberSegment(GPointDouble, GPointDouble, unsigned long) override {}
    void DrawRubberPolyline(double*, double*, int, unsigned long) override {}
    void ZoomWindow() override {}
    void DrawText3D(GPointDouble, VtnString, int, int) override {}
    short MakeCurrent(void*, void*) override { return 1; }
    int StampThumbnail(unsigned char* image, VtnBitmapInfo*) override
    {
        ++m_Stamps;
        // Pixels are stored blue first, so in a picture from SaveSceneToBuffer this turns the blue
        // of pixel (0, 0) from 7 into 0x11 and shows that the stamp reached the image.
        image[0] = 0x11;  // the mark: the first pixel's blue
        return 0;
    }
    // A 24-bit bottom-up picture: pixel (x, y) = (x, y, 7) as R, G, B.
    int SaveSceneToBuffer(long width, long height, float, long, long, float, void** pixels,
                          VtnBitmapInfo* info) override
    {
        // The overlay state is noted before the failure exit, so refused pictures leave an entry
        // too. A test can see whether the overlay was on at the moment of each request.
        m_Overlays.push_back(GetOverlay());
        if (m_FailPicture)
            return 1;
        // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
        // 16, a width of 4 needs 12 and takes 12.
        const long row = ((width * 3 + 3) / 4) * 4;
        // The buffer passes to the caller through pixels and has to be released with delete[].
        // After a failure nothing is allocated and pixels keeps its old value.
        unsigned char* data = new unsigned char[static_cast<std::size_t>(row * height)];
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x) {
                unsigned char* p = data + y * row + x * 3;
                p[0] = 7;
                // Coordinates are cut to one byte, so the pattern repeats every 256 pixels: x =
                // 300 gives red 44.
                p[1] = static_cast<unsigned char>(y);
                p[2] = static_cast<unsigned char>(x);
            }
        std::memset(info->m_Bytes, 0, sizeof info->m_Bytes);
        unsigned char* h = info->m_Bytes;
        // The fields follow the standard bitmap header in order: header size, width, height,
        // planes, bits per pixel, compression and image size. Each store returns the position
        // after its value, so the order of the calls sets the offsets. The positive height marks
        // the rows as bottom-up.
        h = StoreLittleEndian<uint32_t>(h, 40);
        h = StoreLittleEndian<int32_t>(h, static_cast<int32_t>(width));
        h = StoreLittleEndian<int32_t>(h, static_cast<int32_t>(height));
        h = StoreLittleEndian<uint16_t>(h, 1);
        h = StoreLittleEndian<uint16_t>(h, 24);
        h = StoreLittleEndian<uint32_t>(h, 0);
        StoreLittleEndian<uint32_t>(h, static_cast<uint32_t>(row * height));
        *pixels = data;
        return 0;
    }
    int Activate() override
    {
        // Activation counts only when the view already has a tree, which lets a test detect a view
        // activated before it was attached.
        if (m_Tree)
            m_Activated = true;
        return 0;
    }
    void GetModelViewMatrix(double* m16) override { std::memcpy(m16, m_Matrix, sizeof m_Matrix); }
    void SetModelViewMatrix(const double* m16) override { std::memcpy(m_Matrix, m16, sizeof m_Matrix); }
    void SetSplitLayout(VtnString layout) override
    {
        // The layout is stored before the hook runs, so the hook can already read it. It goes to
        // m_LayoutSet, while GetSplitLayout answers from m_Layout, so a layout set here is not
        // read back.
        m_LayoutSet = layout;
        if (m_OnSplitLayout)
            m_OnSplitLayout(this);
    }
    bool GetSplitLayout(VtnString* layout) override
    {
        // A null or empty layout means that there is none, and the caller's string is left alone.
        // Otherwise the layout is appended to what the string already holds.
        if (!m_Layout.m_Wide || !m_Layout.m_Wide[0])
            return false;
        *layout += m_Layout;
        return true;
    }
    float GetSplitRatioX() override { return m_RatioX; }
    float GetSplitRatioY() override { return m_RatioY; }
    void SetSplitRatios(float x, float y) override
    {
        m_RatioX = x;
        m_RatioY = y;
    }
    void InvalidateRect(int) override { ++m_Invalidations; }
    bool GetOverlay() override { return m_Overlay; }
    void SetOverlay(bool on) override { m_Overlay = on; }

    GPointDouble m_P;
    double m_Matrix[16];
    int m_Draws = 0, m_Resets = 0, m_ImmediateDraws = 0, m_Invalidations = 0, m_Stamps = 0;
    std::vector<long> m_Views;
    std::vector<bool> m_Overlays;
    bool m_Overlay = true;
    bool m_FailPicture = false;
    bool m_Activated = false;
    VtnString m_Layout;
    VtnString m_LayoutSet;
    float m_RatioX = 1.0f, m_RatioY = 1.0f;
    void (*m_OnSplitLayout)(FakeView*) = nullptr;
};
