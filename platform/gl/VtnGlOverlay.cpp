/*
 * Draws flat shapes in window pixels, with the object's lifetime as the bracket: the constructor
 * saves state and loads a pixel projection, the destructor undoes both. Rectangle and Marker go
 * through Polyline, Frame through FilledRectangle. The same context must stay current from
 * construction to destruction, and saved state must be popped in nested order.
 */
#include "platform/gl/VtnGlOverlay.h"

#include <GL/gl.h>

namespace {
// Red sits in the low byte, so 0x0000FF is pure red, the reverse of VtnGlKeptImage::ColourAt.
void Colour(uint32_t c)
{
    glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
}
}

VtnGlOverlay::VtnGlOverlay(int width, int height) : m_width(width), m_height(height)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Pixel centres at half-integers, so a line at x covers pixel column x.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.0f);
}

VtnGlOverlay::~VtnGlOverlay()
{
    // glPopAttrib does not bring matrices back, so each stack is popped under its own mode.
    // Modelview mode is left selected.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void VtnGlOverlay::Rectangle(int x0, int y0, int x1, int y1, uint32_t colour, float lineWidth)
{
    Polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour, true, lineWidth);
}

void VtnGlOverlay::FilledRectangle(int x0, int y0, int x1, int y1, uint32_t colour)
{
    Colour(colour);
    // Both corners are inclusive: x from 2 to 4 gives edges 1.5 and 4.5, which the half-pixel
    // shift moves to 2 and 5, three columns.
    glRectf(float(x0) - 0.5f, float(y0) - 0.5f, float(x1) + 0.5f, float(y1) + 0.5f);
}

void VtnGlOverlay::Polyline(const std::vector<std::pair<int, int>>& points, uint32_t colour, bool closed, float lineWidth)
{
    if (points.empty())
        return;
    Colour(colour);
    glLineWidth(lineWidth);
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (const auto& [x, y] : points)
        glVertex2i(x, y);
    glEnd();
    // Line ends are half-open; the last point gets its pixel too.
    glBegin(GL_POINTS);
    glVertex2i(points.back().first, points.back().second);
    glEnd();
}

void VtnGlOverlay::Marker(int x, int y, int halfSize, uint32_t colour, float lineWidth)
{
    Polyline({{x - halfSize, y}, {x + halfSize, y}}, colour, false, lineWidth);
    Polyline({{x, y - halfSize}, {x, y + halfSize}}, colour, false, lineWidth);
}

void VtnGlOverlay::Frame(uint32_t colour, int thickness)
{
    // A thickness below 1 still draws one pixel.
    const int t = thickness < 1 ? 1 : thickness;
    FilledRectangle(0, 0, m_width - 1, t - 1, colour);
    FilledRectangle(0, m_height - t, m_width - 1, m_height - 1, colour);
    FilledRectangle(0, 0, t - 1, m_height - 1, colour);
    FilledRectangle(m_width - t, 0, m_width - 1, m_height - 1, colour);
}
