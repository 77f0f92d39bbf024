/*
 * Destroying a light switches off its OpenGL slot in the current context.
 */
#include "scene/components/Light.h"

#include <GL/gl.h>

Light::~Light()
{
    if (m_Index < 8)
        glDisable(GLenum(GL_LIGHT0 + m_Index));
}
