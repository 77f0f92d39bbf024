#pragma once
// Drawing of the core's display tables (VtnGlTable, VtnGlSet) with OpenGL
// client arrays in the current context, and their recolouring through a
// colour scale. The core holds the tables as plain arrays and links no
// graphics library, so their drawing lives here.
#include "scene/VtnDCompApi.h"

class ColorGradient;
class VtnGlSet;
class VtnGlTable;

class VTNDCOMP_API VtnGlTableDraw {
public:
    // One glDrawElements per table: vertex and normal arrays always; the
    // colour array when colours is set and the table has colours; the
    // texture when texture is set and the table has one; GL_POINTS with
    // points, else GL_TRIANGLES; then the normals when normals is set.
    static void Draw(const VtnGlTable& table, bool colours, bool texture, bool points, bool normals);
    // Every table of the set, in order (null entries skipped).
    static void Draw(const VtnGlSet& set, bool colours, bool texture, bool points, bool normals);
    // One red segment of unit length per vertex along its normal; the
    // current colour and the lighting state are left as they were.
    static void DrawNormals(const VtnGlTable& table);
    // Sets each vertex colour from its value; a table without values (or
    // without a colour array to write) is left alone.
    static void ApplyGradient(VtnGlTable& table, const ColorGradient* scale);
    static void ApplyGradient(VtnGlSet& set, const ColorGradient* scale);
};
