/*
 * Flattens chosen triangles into parallel arrays that OpenGL reads directly. The order is Clear,
 * Reserve, Add for each triangle, Colour, then Draw for each frame. The table keeps pointers to
 * the triangles and Colour reads their flags through them, so it must be cleared before those
 * triangles are destroyed.
 */
#include "scene/components/VtnMovingTable.h"

#include <GL/gl.h>

#include <cstring>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

void VtnMovingTable::Clear()
{
    // clear alone keeps the capacity; shrink_to_fit asks for the memory back as well.
    m_Triangles.clear();
    m_Triangles.shrink_to_fit();
    m_Positions.clear();
    m_Positions.shrink_to_fit();
    m_Normals.clear();
    m_Normals.shrink_to_fit();
    m_Colours.clear();
    m_Colours.shrink_to_fit();
    m_Selected.clear();
    m_Selected.shrink_to_fit();
    m_Coloured = false;
    m_SelectedCount = 0;
}

void VtnMovingTable::Reserve(std::size_t triangles)
{
    m_Triangles.reserve(triangles);
    m_Positions.reserve(triangles * 9);
    m_Normals.reserve(triangles * 9);
    m_Colours.reserve(triangles * 12);
    m_Selected.reserve(triangles);
}

void VtnMovingTable::Add(const GTriangle1& triangle, const GPointDouble& centre)
{
    m_Triangles.push_back(&triangle);
    for (int k = 0; k < 3; ++k) {
        const GVertex1* v = triangle.m_Vertex[k];
        // Subtracting in double before narrowing keeps small details: near 1000000 a float moves
        // in steps of 0.0625, while an offset from a close centre keeps far finer ones.
        m_Positions.push_back(static_cast<float>(v->x - centre.x));
        m_Positions.push_back(static_cast<float>(v->y - centre.y));
        m_Positions.push_back(static_cast<float>(v->z - centre.z));
        for (int c = 0; c < 3; ++c)
            m_Normals.push_back(triangle.m_Normal[c]);
    }
    m_Colours.resize(m_Colours.size() + 12, 0);
    m_Selected.push_back(2);  // coloured for neither state yet
    m_Coloured = false;
}

void VtnMovingTable::Colour(const uint8_t own[4], const uint8_t selected[4])
{
    // A changed colour or an added triangle forces a full rewrite; otherwise only triangles whose
    // selection bit differs from the recorded one are rewritten. The selected count is rebuilt on
    // every call.
    const bool all = !m_Coloured || std::memcmp(own, m_Own, 4) != 0 || std::memcmp(selected, m_Sel, 4) != 0;
    std::memcpy(m_Own, own, 4);
    std::memcpy(m_Sel, selected, 4);
    m_Coloured = true;
    m_SelectedCount = 0;
    for (std::size_t i = 0; i < m_Triangles.size(); ++i) {
        const uint8_t bit = static_cast<uint8_t>(m_Triangles[i]->LoadFlags() & 1u);
        m_SelectedCount += bit;
        if (!all && bit == m_Selected[i])
            continue;
        m_Selected[i] = bit;
        // Triangle i owns bytes 12i to 12i + 11, four for each corner: triangle 2 starts at byte
        // 24.
        uint8_t* c = &m_Colours[i * 12];
        for (int k = 0; k < 3; ++k)
            std::memcpy(c + 4 * k, bit ? selected : own, 4);
    }
}

void VtnMovingTable::Draw(const GPointDouble& offset, bool colours) const
{
    if (m_Triangles.empty())
        return;
    glPushMatrix();
    glTranslated(offset.x, offset.y, offset.z);
    // The matching pop restores the caller's array pointers and enables, so nothing is disabled by
    // hand.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_Positions.data());
    glNormalPointer(GL_BYTE, 0, m_Normals.data());
    // With nothing selected, one current colour replaces the colour array. The count comes from
    // Colour, which must therefore run after the last Add.
    if (colours && m_SelectedCount == 0) {
        glColor4ubv(m_Own);
    } else if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_Colours.data());
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_Triangles.size() * 3));
    glPopClientAttrib();
    glPopMatrix();
}
