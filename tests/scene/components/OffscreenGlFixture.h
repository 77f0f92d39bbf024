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
#include "tests/scene/components/OffscreenView.h"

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
