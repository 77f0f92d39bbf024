/*
 * Checks against a real OpenGL context how texture names are made, reused, replaced and deleted,
 * and that the document's factory returns this manager. Where no context can be created, the first
 * test is skipped.
 */
#include "scene/components/VtnTextureAppliMgr.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlError.h"
#include "scene/document/VtnDocTextureFactory.h"

namespace {

TEST(VtnTextureAppliMgr, LoadTextureMakesAndKeepsNames)
{
    std::unique_ptr<VtnEglContext> context;
    try {
        context = std::make_unique<VtnEglContext>();
    } catch (const VtnGlError& e) {
        GTEST_SKIP() << e.what();
    }
    context->MakeCurrent();
    VtnTextureAppliMgr manager;
    // A 4 by 2 image with 3 bytes per pixel, 24 bytes in all.
    std::vector<unsigned char> pixels(4 * 2 * 3, 200);
    long width = 4, height = 2;
    uint32_t name = 0;
    EXPECT_EQ(manager.LoadTexture(pixels.data(), width, height, name, false), 0);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    const uint32_t first = name;
    // With the last argument false, a name that is not zero is loaded again in place; with true,
    // further down, the old texture is deleted first.
    manager.LoadTexture(pixels.data(), width, height, name, false);
    EXPECT_EQ(name, first);
    GLint level1 = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    // Level 1 halves the width of 4, so a 2 here proves the smaller levels exist.
    EXPECT_EQ(level1, 2);  // mipmapped
    manager.LoadTexture(pixels.data(), width, height, name, true);
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
    manager.DeleteTexture(name);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    VtnEglContext::ReleaseCurrent();
}

TEST(VtnTextureAppliMgr, IsTheDocumentsManager)
{
    std::unique_ptr<VtnTextureManager> manager(VtnNewDocTextureManager());
    EXPECT_NE(dynamic_cast<VtnTextureAppliMgr*>(manager.get()), nullptr);
}

}  // namespace
