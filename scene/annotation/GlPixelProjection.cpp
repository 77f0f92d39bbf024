/*
 * Pushes both matrices on construction and pops them on destruction, which leaves GL_MODELVIEW as
 * the current matrix mode whatever it was before.
 */
#include "scene/annotation/GlPixelProjection.h"

#include <GL/gl.h>

GlPixelProjection::GlPixelProjection(double width, double height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

GlPixelProjection::~GlPixelProjection()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
