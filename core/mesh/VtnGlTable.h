#pragma once
// VtnGlTable: one group of vertex arrays ready to be handed to the display
// (positions, normals, optional colours, values and texture coordinates) with
// 16-bit triangle indices, so at most 65535 vertices. The core links no
// graphics library: these are plain arrays that the scene library draws.
//
// The table owns its arrays. They live on the C heap: arrays given to the
// constructor must come from std::malloc (or calloc/realloc), since the
// destructor frees them with std::free.
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class GPointSimple;
class GVector3;
class Matrix3x4;
class VtnTexture;

class VTNCORE_API VtnGlTable {
public:
    // Takes the arrays as they are; colours, values and texCoords may be null.
    VtnGlTable(uint16_t* indices, GPointSimple* positions, int16_t* normals, unsigned char* colours,
               float* values, float* texCoords, unsigned int nbTriangles, unsigned int nbVertices,
               VtnTexture* texture);
    // Copies every present array; E_NotEnoughMemory when one cannot be had.
    VtnGlTable(const VtnGlTable& other);
    VtnGlTable& operator=(const VtnGlTable&) = delete;
    ~VtnGlTable();

    // Turns the table inside out: opposite normals, opposite winding.
    void Invert();
    // Moves every position by v; nothing for a table without triangles or
    // vertices.
    VtnGlTable& operator+=(const GVector3& v);
    // Transforms positions and normals; normals keep their length, and a
    // mirroring transform reverses the winding so that the front stays
    // counter-clockwise.
    VtnGlTable& operator*=(const Matrix3x4& m);

    uint16_t* m_Indices;        // three per triangle, counter-clockwise from the front
    GPointSimple* m_Positions;  // one per vertex
    int16_t* m_Normals;         // three per vertex: unit normal x 32767
    unsigned char* m_Colours;   // three per vertex (red, green, blue), or null
    float* m_Values;            // one per vertex, or null
    float* m_TexCoords;         // two per vertex (u, v), or null
    unsigned int m_NbTriangles;
    unsigned int m_NbVertices;  // at most 65535
    VtnTexture* m_Texture;      // not owned

private:
    void FreeArrays();
};
