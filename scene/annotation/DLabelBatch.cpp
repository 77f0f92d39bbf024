/*
 * Gathers coloured lines, filled rectangles and texts in memory and sends them to OpenGL together.
 * Colour, line width and origin are running state: a point, line or text takes the values in force
 * when it is added, so they must be set first, and a later change leaves stored items alone. Draw
 * hands the arrays over and then empties them, while the running state carries on into the next
 * use.
 */
#include "scene/annotation/DLabelBatch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

void DLabelBatch::SetColour(float red, float green, float blue, float alpha)
{
    m_Colour[0] = red;
    m_Colour[1] = green;
    m_Colour[2] = blue;
    m_Colour[3] = alpha;
}

void DLabelBatch::SetColour(unsigned long colour)
{
    // The low byte is red: 0x000080FF gives red 1.0, green 128 / 255 = 0.502 and blue 0. The top
    // byte is ignored.
    SetColour(float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
              float((colour >> 16) & 0xFF) / 255.0f, 1.0f);
}

void DLabelBatch::GetColour(float rgba[4]) const
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = m_Colour[i];
}

void DLabelBatch::SetLineWidth(float width)
{
    m_Width = width;
}

void DLabelBatch::SetOrigin(double x, double y, double z)
{
    m_Origin[0] = x;
    m_Origin[1] = y;
    m_Origin[2] = z;
}

void DLabelBatch::GetOrigin(double origin[3]) const
{
    for (int i = 0; i < 3; ++i)
        origin[i] = m_Origin[i];
}

DLabelBatch::Vertex DLabelBatch::At(double x, double y, double z) const
{
    // The origin is added in double and only the sum is narrowed to float.
    return Vertex{float(x + m_Origin[0]),
                  float(y + m_Origin[1]),
                  float(z + m_Origin[2]),
                  {m_Colour[0], m_Colour[1], m_Colour[2], m_Colour[3]}};
}

void DLabelBatch::Line(double x0, double y0, double z0, double x1, double y1, double z1)
{
    // A run opens only when the width changes, so the runs cover m_Lines in order and without
    // gaps. Two lines of width 1 and then one of width 2 give the runs {1, 0, 4} and {2, 4, 2},
    // counted in vertices.
    if (m_Runs.empty() || m_Runs.back().width != m_Width)
        m_Runs.push_back(LineRun{m_Width, m_Lines.size(), 0});
    m_Lines.push_back(At(x0, y0, z0));
    m_Lines.push_back(At(x1, y1, z1));
    m_Runs.back().count += 2;
}

void DLabelBatch::Loop(double x0, double y0, double x1, double y1, double z)
{
    Line(x0, y0, z, x1, y0, z);
    Line(x1, y0, z, x1, y1, z);
    Line(x1, y1, z, x0, y1, z);
    Line(x0, y1, z, x0, y0, z);
}

void DLabelBatch::Fill(double x0, double y0, double x1, double y1, double z, const float rgba[4])
{
    // At() takes the vertex colour from m_Colour, so the fill's colour is put there for the six
    // corners and the old one restored after.
    float kept[4];
    GetColour(kept);
    SetColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    // Two triangles: (x0 y0, x1 y0, x1 y1) and (x0 y0, x1 y1, x0 y1).
    const double corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
        m_Fills.push_back(At(c[0], c[1], z));
    SetColour(kept[0], kept[1], kept[2], kept[3]);
}

void DLabelBatch::Text(double x, double y, double z, const VtnString& text, int align)
{
    // Clamped first so that no channel spills into the next byte; 0.5 becomes 127.5 and rounds to
    // 128. Alpha is dropped.
    auto byte = [](float c) { return static_cast<unsigned long>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    const unsigned long colour = byte(m_Colour[0]) | byte(m_Colour[1]) << 8 | byte(m_Colour[2]) << 16;
    m_Texts.push_back(VtnText3D{GPointDouble(x + m_Origin[0], y + m_Origin[1], z + m_Origin[2]), text, align, colour});
}

std::vector<VtnGlText> DLabelBatch::GlTexts(const std::vector<VtnText3D>& texts)
{
    std::vector<VtnGlText> batch;
    batch.reserve(texts.size());
    for (const VtnText3D& t : texts) {
        // Skipped texts make the result shorter than the input, so indexes of the two do not
        // match.
        if (!t.text.m_Wide || !*t.text.m_Wide || t.align < 0 || t.align > 2)
            continue;
        const GPointDouble& p = t.position;
        // A raster position at depth exactly 0 is nudged as the views do.
        batch.push_back(VtnGlText{p.x, p.y, p.z == 0 ? 1e-30 : p.z, t.align,
                                  {float(t.colour & 0xFF) / 255.0f, float((t.colour >> 8) & 0xFF) / 255.0f,
                                   float((t.colour >> 16) & 0xFF) / 255.0f, 1.0f},
                                  VtnGlBitmapFont::Decode(t.text.ToUtf8())});
    }
    return batch;
}

void DLabelBatch::Draw(OpenGLScene* view)
{
    if (Empty())
        return;
    // The line width is server state, which the client attribute stack does not cover, so it is
    // saved by hand.
    GLfloat width = 1;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (!m_Lines.empty()) {
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &m_Lines[0].x);
        glColorPointer(4, GL_FLOAT, sizeof(Vertex), m_Lines[0].rgba);
        for (const LineRun& run : m_Runs) {
            glLineWidth(run.width);
            glDrawArrays(GL_LINES, GLint(run.first), GLsizei(run.count));
        }
    }
    // The client arrays are put back before the view draws its texts, and set up afresh for the
    // rectangles below.
    glPopClientAttrib();
    glLineWidth(width);
    if (view && !m_Texts.empty())
        view->DrawTexts3D(m_Texts);
    if (!m_Fills.empty()) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        const GLboolean blend = glIsEnabled(GL_BLEND);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &m_Fills[0].x);
        glColorPointer(4, GL_FLOAT, sizeof(Vertex), m_Fills[0].rgba);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_Fills.size()));
        if (!blend)
            glDisable(GL_BLEND);
        glPopClientAttrib();
    }
    Clear();
}

void DLabelBatch::Clear()
{
    // Clearing a vector keeps its capacity, so a batch that is reused need not allocate again.
    m_Lines.clear();
    m_Runs.clear();
    m_Fills.clear();
    m_Texts.clear();
}
