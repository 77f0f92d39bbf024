/*
 * Gathers points into one array and draws them in runs, a run being a stretch of consecutive
 * points with the same size and smoothing. Add fills both lists; Draw sends them to GL and then
 * empties them.
 */
#include "scene/components/DPointBatch.h"

#include <GL/gl.h>

void DPointBatch::Add(float x, float y, float z, const float rgb[3], float size, bool smooth)
{
    // A new run starts at every change, which keeps the drawing order: sizes 5, 5, 8, 5 give three
    // runs with counts 2, 1 and 1.
    if (m_Runs.empty() || m_Runs.back().size != size || m_Runs.back().smooth != smooth)
        m_Runs.push_back(Run{m_Points.size(), 0, size, smooth});
    m_Points.push_back(Point{x, y, z, {rgb[0], rgb[1], rgb[2]}});
    ++m_Runs.back().count;
}

void DPointBatch::Clear()
{
    m_Points.clear();
    m_Runs.clear();
}

void DPointBatch::Draw()
{
    if (m_Points.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Both pointers lead into m_Points, so the array must not grow before the last glDrawArrays.
    glVertexPointer(3, GL_FLOAT, sizeof(Point), &m_Points[0].x);
    glColorPointer(3, GL_FLOAT, sizeof(Point), m_Points[0].rgb);
    for (const Run& run : m_Runs) {
        if (run.smooth) {
            glEnable(GL_POINT_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_POINT_SMOOTH);
            glDisable(GL_BLEND);
        }
        glPointSize(run.size);
        glDrawArrays(GL_POINTS, GLint(run.first), GLsizei(run.count));
    }
    glPopClientAttrib();
    glPopAttrib();
    Clear();
}
