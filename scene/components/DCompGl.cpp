// The OpenGL side of the aspect and of the component base: the current
// colour, the material before lit drawing and the freeing of display lists.
#include <GL/gl.h>

#include <algorithm>

#include "scene/document/DComp.h"
#include "scene/document/Preference.h"

namespace {

void SetColorsGl(unsigned long color)
{
    glColor3f(static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
              static_cast<float>((color >> 16) & 0xFF) / 255.0f);
}

void FreeDisplayList(uint32_t list)
{
    glDeleteLists(list, 1);
}

// The document model draws and frees lists through these hooks; they are set
// when the components' code is loaded, before any component draws.
struct InstallGlHooks {
    InstallGlHooks()
    {
        DAspect::s_SetColorsHook = &SetColorsGl;
        DComp::s_FreeDisplayList = &FreeDisplayList;
    }
} installGlHooks;

}  // namespace

void DComp::SetMaterial()
{
    glEnable(GL_COLOR_MATERIAL);
    const GLfloat ambient[4] = {m_Ambient, m_Ambient, m_Ambient, 1.0f};
    const GLfloat diffuse[4] = {m_Diffuse, m_Diffuse, m_Diffuse, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    float s = m_Specular;
    if (m_Representation == REPR_FLAT || m_Representation == REPR_FLAT_WIRE ||
        m_Representation == REPR_FLAT_ROTATION_WIRE || m_Representation == REPR_INSPECTION)
        s /= 2.0f;
    else if (m_Representation == REPR_TEXTURED)
        s /= 10.0f;
    const GLfloat specular[4] = {s, s, s, 0.0f};
    const GLfloat emission[4] = {m_Emission, m_Emission, m_Emission, 0.0f};
    const GLfloat shininess = m_Shininess * 128.0f;
    if (m_FrontSide == 0 || m_Representation == REPR_TEXTURED || m_Representation == REPR_INSPECTION) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
        return;
    }
    const GLenum outer = m_FrontSide > 0 ? GL_FRONT : GL_BACK;
    const GLenum inner = m_FrontSide > 0 ? GL_BACK : GL_FRONT;
    glMaterialfv(outer, GL_SPECULAR, specular);
    glMaterialf(outer, GL_SHININESS, shininess);
    glMaterialfv(outer, GL_EMISSION, emission);
    // The inner face glows in the complementary colour, so that a surface
    // seen from behind stands out.
    float c[3] = {m_Red, m_Green, m_Blue};
    if (m_SelectionState >= 2)
        ConvertColorRef2RGB(c[0], c[1], c[2], PrefGlobal.m_ColorSelectedEntity);
    const float S = c[0] + c[1] + c[2];
    const float v = (2.0f * S - 3.0f) / 3.0f;
    const float own[3] = {m_Red, m_Green, m_Blue};
    GLfloat glow[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        glow[i] = std::max(-0.5f, (1.0f - c[i]) + v - own[i]);
    glMaterialfv(inner, GL_EMISSION, glow);
}
