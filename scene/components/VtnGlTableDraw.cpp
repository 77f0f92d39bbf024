/*
 * Draws index-based triangle tables straight from their own memory and derives their vertex
 * colours from values. The set versions only loop over the table versions, which do the work.
 * Recolouring touches no OpenGL state, so ApplyGradient can run before Draw, which then uses the
 * colours it left in the table. The client arrays Draw enables are disabled again before it
 * returns.
 */
#include "scene/components/VtnGlTableDraw.h"

#include <GL/gl.h>

#include <cstdlib>

#include "core/mesh/VtnGlSet.h"
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/GPointSimple.h"
#include "core/texture/VtnTexture.h"
#include "scene/colorscale/ColorGradient.h"

void VtnGlTableDraw::Draw(const VtnGlTable& table, bool colours, bool texture, bool points, bool normals)
{
    if (!table.m_Indices || !table.m_Positions || table.m_NbVertices == 0)
        return;
    // Reading the error here and again after the draw takes a pending error flag out of OpenGL, so
    // later checks elsewhere do not meet it.
    glGetError();
    const bool useColours = colours && table.m_Colours;
    const bool useTexture = texture && table.m_Texture && table.m_TexCoords;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (useColours)
        glEnableClientState(GL_COLOR_ARRAY);
    if (useTexture) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, table.m_Texture->GetId());
    }
    // The stride of 0 below means tightly packed, so a padded GPointSimple would shift every
    // position after the first.
    static_assert(sizeof(GPointSimple) == 3 * sizeof(float), "positions are three packed floats");
    glVertexPointer(3, GL_FLOAT, 0, table.m_Positions);
    glNormalPointer(GL_SHORT, 0, table.m_Normals);
    if (table.m_Texture && table.m_TexCoords)
        glTexCoordPointer(2, GL_FLOAT, 0, table.m_TexCoords);
    if (useColours)
        glColorPointer(3, GL_UNSIGNED_BYTE, 0, table.m_Colours);
    // Indices are 16-bit, so one table can address at most 65536 vertices; larger meshes need
    // several tables in a set.
    glDrawElements(points ? GL_POINTS : GL_TRIANGLES, GLsizei(table.m_NbTriangles * 3), GL_UNSIGNED_SHORT,
                   table.m_Indices);
    glGetError();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (useColours)
        glDisableClientState(GL_COLOR_ARRAY);
    if (useTexture) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    if (normals)
        DrawNormals(table);
}

void VtnGlTableDraw::Draw(const VtnGlSet& set, bool colours, bool texture, bool points, bool normals)
{
    for (unsigned long i = 0; i < set.m_Count; ++i)
        if (const VtnGlTable* t = set[i])
            Draw(*t, colours, texture, points, normals);
}

void VtnGlTableDraw::DrawNormals(const VtnGlTable& table)
{
    if (!table.m_Positions || !table.m_Normals)
        return;
    GLfloat colour[4];
    // The colour and lighting flag are read before glBegin, since OpenGL refuses such queries
    // inside a block. Lighting is off so that the red is not shaded.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    const GLboolean lit = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (unsigned int i = 0; i < table.m_NbVertices; ++i) {
        const GPointSimple& p = table.m_Positions[i];
        const int16_t* n = table.m_Normals + 3 * i;
        glVertex3f(p.x, p.y, p.z);
        // Normals are stored as signed 16-bit fractions: 32767 becomes 1.0, so a normal of (0, 0,
        // 32767) ends its segment one unit above the vertex in z.
        glVertex3f(p.x + n[0] / 32767.0f, p.y + n[1] / 32767.0f, p.z + n[2] / 32767.0f);
    }
    glEnd();
    glColor4fv(colour);
    if (lit)
        glEnable(GL_LIGHTING);
}

void VtnGlTableDraw::ApplyGradient(VtnGlTable& table, const ColorGradient* scale)
{
    if (!scale || !table.m_Values || table.m_NbVertices == 0)
        return;
    // The array takes three bytes per vertex, the layout Draw passes to glColorPointer, and it
    // stays with the table for later calls. If the allocation fails the table keeps no colours.
    if (!table.m_Colours) {
        // Values alone: the colours are made for them.
        table.m_Colours = static_cast<unsigned char*>(std::malloc(size_t(table.m_NbVertices) * 3));
        if (!table.m_Colours)
            return;
    }
    scale->GetRGBfromVals(table.m_Values, table.m_NbVertices, table.m_Colours);
}

void VtnGlTableDraw::ApplyGradient(VtnGlSet& set, const ColorGradient* scale)
{
    for (unsigned long i = 0; i < set.m_Count; ++i)
        if (VtnGlTable* t = set[i])
            ApplyGradient(*t, scale);
}
