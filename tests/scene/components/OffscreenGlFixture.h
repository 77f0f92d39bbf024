#pragma once
// Off-screen drawing for the component tests: an EGL surfaceless Mesa
// context (software rendering), a framebuffer object, a view with a real
// orthographic projection (the program's view projects the same way) and
// pixel checks with tolerances.
//
//   class MyTest : public OffscreenGlTest {};
//   TEST_F(MyTest, X) { view.Frame(centre, radius); comp.Display(&view, ...); Read();
//                       EXPECT_TRUE(NearColor(Pixel(200, 200), 0xFF0000)); }
//
// Pixel (x, y) counts y from the bottom (OpenGL's convention). Components
// draw world - m_Target, so the target is the window centre.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "platform/gl/VtnGlPicture.h"
#include "tests/scene/document/FakeView.h"

// The fake view of the document tests with a real camera: it keeps the
// projection in the GL state of the current context and converts between
// window and world points through it.
class OffscreenView : public FakeView {
public:
    OffscreenView(int width, int height) : m_Width(width), m_Height(height)
    {
        m_ViewDir = GVector3(0.0, 0.0, 1.0);
        m_Up = GVector3(0.0, 1.0, 0.0);
        m_Radius = 10.0;
        m_Zoom = 1.0;
    }

    // Looks at centre along -viewDir (the viewer stands on the viewDir side)
    // so that radius / zoom world units fill half the shorter side.
    void Frame(const GPointDouble& centre, double radius, const GVector3& viewDir = GVector3(0.0, 0.0, 1.0),
               const GVector3& up = GVector3(0.0, 1.0, 0.0))
    {
        m_Center = centre;
        m_Target = centre;
        m_Radius = radius;
        m_ViewDir = viewDir;
        m_Up = up;
        Project();
    }

    // The projection the program's view computes: an orthographic box
    // around the target, then a look-at from the origin toward -m_ViewDir.
    // The model-view matrix is loaded from m_Matrix (identity at first).
    void Project()
    {
        const double w = m_Width, h = m_Height;
        double aspect, halfW, halfH;
        if (w < h) {
            aspect = h / w;
            halfW = m_Radius / m_Zoom;
            halfH = aspect * m_Radius / m_Zoom;
        } else {
            aspect = w / h;
            halfW = aspect * m_Radius / m_Zoom;
            halfH = m_Radius / m_Zoom;
        }
        const double dt = std::sqrt((m_Target.x - m_Center.x) * (m_Target.x - m_Center.x) +
                                    (m_Target.y - m_Center.y) * (m_Target.y - m_Center.y) +
                                    (m_Target.z - m_Center.z) * (m_Target.z - m_Center.z));
        const double d = (dt + m_Radius) * 5.0 * std::sqrt(aspect * aspect + 1.0);
        // Kept in doubles here: the conversions must not go through the
        // single-precision matrices the GL state holds.
        double ortho[16] = {1.0 / halfW, 0, 0, 0, 0, 1.0 / halfH, 0, 0, 0, 0, -1.0 / d, 0, 0, 0, 0, 1};
        double look[16];
        LookAt(look);
        Multiply(ortho, look, m_Projection);
        glViewport(0, 0, m_Width, m_Height);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(m_Projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m_Matrix);
        m_PixelsPerUnit = w / (2.0 * halfW);
    }

    void SetModelViewMatrix(const double* m16) override
    {
        FakeView::SetModelViewMatrix(m16);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m_Matrix);
    }

    double GetViewScale() override { return m_Radius; }

    GVector3 GetViewDirection() override
    {
        GPointDouble w0 = WindowToWorld(GPointDouble(0.0, 0.0, 0.0), 0, 1, 0);
        GPointDouble w1 = WindowToWorld(GPointDouble(0.0, 0.0, 1.0), 0, 1, 0);
        GVector3 d(w1.x - w0.x, w1.y - w0.y, w1.z - w0.z);
        const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return n > 0.0 ? GVector3(d.x / n, d.y / n, d.z / n) : d;
    }

    GPointDouble& WindowToWorld(const GPointDouble& p, int addTarget, int yUp, int rawDepth) override
    {
        double mv[16], pr[16];
        GLint vp[4];
        Matrices(mv, pr, vp);
        double y = yUp ? p.y : m_Height - p.y - 1;
        double depth = p.z;
        if (!rawDepth) {
            double dz, e;
            DepthScale(mv, pr, vp, dz, e);
            depth = yUp ? dz - p.z * dz / e : dz + p.z * dz / e;
        }
        double x, yy, z;
        gluUnProject(p.x, y, depth, mv, pr, vp, &x, &yy, &z);
        m_P = GPointDouble(x, yy, z);
        if (addTarget)
            m_P = GPointDouble(x + m_Target.x, yy + m_Target.y, z + m_Target.z);
        return m_P;
    }

    GPointDouble& ViewToWorld(const GPointDouble& p, int addTarget) override
    {
        return WindowToWorld(GPointDouble(m_Width * 0.5 + p.x * m_PixelsPerUnit, m_Height * 0.5 + p.y * m_PixelsPerUnit,
                                          p.z),
                             addTarget, 1, 0);
    }

    GPointDouble& WorldToWindow(const GPointDouble& p, int subtractTarget, int yUp, int rawDepth) override
    {
        double mv[16], pr[16];
        GLint vp[4];
        Matrices(mv, pr, vp);
        GPointDouble q = p;
        if (subtractTarget)
            q = GPointDouble(p.x - m_Target.x, p.y - m_Target.y, p.z - m_Target.z);
        double x, y, z;
        gluProject(q.x, q.y, q.z, mv, pr, vp, &x, &y, &z);
        if (!rawDepth) {
            double dz, e;
            DepthScale(mv, pr, vp, dz, e);
            z = e / dz * (dz - z);
        }
        m_W = GPointDouble(x, y, z);
        if (!yUp)
            m_W = GPointDouble(x, m_Height - y - 1, -z);
        return m_W;
    }

    GPointDouble& FlipWindowPoint(const GPointDouble& p) override
    {
        return m_F = GPointDouble(p.x, m_Height - p.y - 1, -p.z);
    }

    // A component's immediate drawing goes through the test's own hook.
    void DrawComponentNow(DComp& comp, bool temporary) override
    {
        FakeView::DrawComponentNow(comp, temporary);
        if (m_OnDrawNow)
            m_OnDrawNow(comp);
    }

    int m_Width, m_Height;
    std::function<void(DComp&)> m_OnDrawNow;

private:
    void Matrices(double* mv, double* pr, GLint* vp) const
    {
        std::memcpy(mv, m_Matrix, sizeof m_Matrix);
        std::memcpy(pr, m_Projection, sizeof m_Projection);
        vp[0] = 0;
        vp[1] = 0;
        vp[2] = m_Width;
        vp[3] = m_Height;
    }
    // gluLookAt from the origin toward -m_ViewDir, column-major.
    void LookAt(double* m) const
    {
        double f[3] = {-m_ViewDir.x, -m_ViewDir.y, -m_ViewDir.z};
        Normalise(f);
        double up[3] = {m_Up.x, m_Up.y, m_Up.z};
        double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
        Normalise(s);
        const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
        const double r[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
        std::memcpy(m, r, sizeof r);
    }
    static void Normalise(double* v)
    {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (n > 0.0)
            for (int i = 0; i < 3; ++i)
                v[i] /= n;
    }
    // out = a * b, column-major 4 x 4.
    static void Multiply(const double* a, const double* b, double* out)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double v = 0.0;
                for (int k = 0; k < 4; ++k)
                    v += a[k * 4 + r] * b[c * 4 + k];
                out[c * 4 + r] = v;
            }
    }
    // dz: window depth of the target; e: world distance from the target to
    // the near plane along the view.
    static void DepthScale(const double* mv, const double* pr, const GLint* vp, double& dz, double& e)
    {
        double x, y;
        gluProject(0.0, 0.0, 0.0, mv, pr, vp, &x, &y, &dz);
        double nx, ny, nz;
        gluUnProject(x, y, 0.0, mv, pr, vp, &nx, &ny, &nz);
        e = std::sqrt(nx * nx + ny * ny + nz * nz);
    }

    GPointDouble m_W, m_F;
    double m_Projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Colour tolerance: every channel within tolerance of the expected one.
inline ::testing::AssertionResult NearColor(uint32_t actual, uint32_t expected, int tolerance = 8)
{
    for (int shift : {16, 8, 0}) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "0x%06X instead of 0x%06X (tolerance %d)", unsigned(actual),
                          unsigned(expected), tolerance);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

// The context, a framebuffer of kWidth x kHeight cleared to the background
// colour, and the view over it. Software rendering is forced so the tests
// run the same on every machine.
class OffscreenGlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 400;
    static constexpr uint32_t kBackground = 0x000000;

    OffscreenGlTest() : view(kWidth, kHeight) {}

    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        context = std::make_unique<VtnEglContext>();
        context->MakeCurrent();
        fbo = std::make_unique<VtnGlFramebuffer>(kWidth, kHeight);
        fbo->Bind();
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        Clear();
        view.Frame(GPointDouble(0.0, 0.0, 0.0), 10.0);
    }
    void TearDown() override
    {
        fbo.reset();
        VtnEglContext::ReleaseCurrent();
        context.reset();
    }

    void Clear(uint32_t rgb = kBackground)
    {
        glClearColor(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Reads the frame back (call after drawing, before checking pixels).
    const VtnGlPicture& Read()
    {
        glFinish();
        picture = fbo->ReadPicture();
        return picture;
    }
    // Pixel (x, y), y from the bottom, of the last picture read (reads one
    // when none was read yet).
    uint32_t Pixel(int x, int y)
    {
        if (picture.IsEmpty())
            Read();
        return picture.Pixel(x, y);
    }
    // The window pixel of a world point (y from the bottom).
    void WindowOf(const GPointDouble& world, int& x, int& y)
    {
        GPointDouble w = view.WorldToWindow(world, 1, 1, 1);
        x = int(std::floor(w.x));
        y = int(std::floor(w.y));
    }
    uint32_t PixelAt(const GPointDouble& world)
    {
        int x, y;
        WindowOf(world, x, y);
        return Pixel(x, y);
    }
    // Pixels of the last picture satisfying pred over the whole frame.
    long Count(const std::function<bool(uint32_t)>& pred)
    {
        if (picture.IsEmpty())
            Read();
        long n = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                if (pred(picture.Pixel(x, y)))
                    ++n;
        return n;
    }
    long CountNear(uint32_t rgb, int tolerance = 8)
    {
        return Count([&](uint32_t p) { return bool(NearColor(p, rgb, tolerance)); });
    }
    long CountNot(uint32_t rgb = kBackground, int tolerance = 8)
    {
        return Count([&](uint32_t p) { return !NearColor(p, rgb, tolerance); });
    }
    // Horizontal extent (pixels) of the non-background run through row y.
    int RunWidth(int y, uint32_t background = kBackground, int tolerance = 8)
    {
        if (picture.IsEmpty())
            Read();
        int first = -1, last = -1;
        for (int x = 0; x < picture.Width(); ++x)
            if (!NearColor(picture.Pixel(x, y), background, tolerance)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    }

    std::unique_ptr<VtnEglContext> context;
    std::unique_ptr<VtnGlFramebuffer> fbo;
    OffscreenView view;
    VtnGlPicture picture;
};
