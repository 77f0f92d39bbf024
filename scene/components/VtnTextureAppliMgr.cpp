/*
 * Supplies the OpenGL side of the texture manager: creating and deleting names, uploading pixels
 * and reporting errors. A static initialiser registers a maker function, through which managers of
 * this class are created. LoadTexture gets its name from GetNewId or ReNewId and writes it back
 * through its reference parameter.
 */
#include "scene/components/VtnTextureAppliMgr.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "core/texture/VtnTexture.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/VtnDocTextureFactory.h"

namespace {

void ShowGlError(GLenum error)
{
    char text[64];
    std::snprintf(text, sizeof text, "OpenGL Error number %u", static_cast<unsigned int>(error));
    CVtnDCompApp::MessageBox(VtnString(text), VTN_MB_OK | VTN_MB_ICONERROR);
}

VtnTextureManager* MakeManager()
{
    return new VtnTextureAppliMgr();
}

// New documents get this manager as soon as the library is loaded.
const bool g_Registered = (VtnSetDocTextureManagerMaker(&MakeManager), true);

}  // namespace

VtnTextureAppliMgr::VtnTextureAppliMgr() = default;

VtnTextureAppliMgr::~VtnTextureAppliMgr()
{
    // Each texture leaves the table when its last reference goes.
    TableSimpleOf<VtnTexture> textures(m_Textures);
    // Counting down keeps the remaining indexes valid while released textures drop out of the
    // table.
    for (unsigned long i = textures.m_Count; i-- > 0;)
        textures.GetAt(i)->DecrementRefCnt();
}

unsigned int VtnTextureAppliMgr::GetNewId()
{
    glEnd();
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

unsigned int VtnTextureAppliMgr::ReNewId(unsigned int name)
{
    if (name != 0) {
        // The old name is gone once this returns, so the caller must store the result; OpenGL may
        // hand out the same number again.
        const GLuint old = name;
        glDeleteTextures(1, &old);
    }
    return GetNewId();
}

void VtnTextureAppliMgr::DeleteTexture(uint32_t name)
{
    // Name 0 is OpenGL's default texture and stands for no texture here.
    if (name == 0)
        return;
    const GLuint old = name;
    glDeleteTextures(1, &old);
}

long VtnTextureAppliMgr::LoadTexture(unsigned char* rgb, long& width, long& height, uint32_t& name, bool renew)
{
    glEnd();
    if (name == 0)
        name = GetNewId();
    else if (renew)
        name = ReNewId(name);
    // glEnd outside a block records an error of its own; it is not the upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    try {
        // Rows are packed RGB without padding. Under the default alignment of 4, a row 5 pixels
        // wide, 15 bytes, would be read as 16 and the image would skew.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // This filter samples between mipmap levels, so the texture is usable only with the full
        // chain that gluBuild2DMipmaps creates.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, static_cast<GLint>(width), static_cast<GLint>(height), GL_RGB,
                          GL_UNSIGNED_BYTE, rgb);
    } catch (...) {
        ShowGlError(glGetError());
    }
    const GLenum error = glGetError();
    if (error >= GL_INVALID_ENUM && error <= GL_OUT_OF_MEMORY)
        ShowGlError(error);
    glDisable(GL_TEXTURE_2D);
    return 0;
}

void VtnTextureAppliMgr::CheckTextureMemory() {}
