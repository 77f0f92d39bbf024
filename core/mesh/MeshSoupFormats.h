#pragma once
// The line-oriented soup formats read in memory: each parser walks the file's
// lines and fills a MeshSoupBuilder (vertices, index triangles, rejected
// faces with their report messages), which the one topology rebuild then
// turns into meshes. E_SyntaxError (file, line) for the syntax errors of a
// format.
#include "core/runtime/VtnCoreApi.h"

class MeshSoupBuilder;
class TextLineReader;

// Code 1: the 3DFACE entities of a DXF file (quadrangles rejected).
VTNCORE_API void ParseSoupDxf3DFace(TextLineReader& text, MeshSoupBuilder& soup);
// Code 8: OFF (quadrangles split along their shorter diagonal).
VTNCORE_API void ParseSoupOff(TextLineReader& text, MeshSoupBuilder& soup);
// Code 7: count lists (vertex count, coordinates, then index triples).
VTNCORE_API void ParseSoupCountList(TextLineReader& text, MeshSoupBuilder& soup);

// The vertex kind of an MSH file, as the bits of a mesh's type
// (GPolyhedron::TypeBits; the highest met: 0 plain, 1 values, 2 colours,
// 3 colours with values; -1 no vertex) and its value range.
struct MshSoupKind {
    long kind = -1;
    float min = 1e30f;
    float max = -1e30f;
};
// Code 6: MSH files of one or several meshes, read as one soup.
VTNCORE_API void ParseSoupMsh(TextLineReader& text, MeshSoupBuilder& soup, MshSoupKind& kind);

// One free-form number of a count list: '+' ignored, '-' negates the
// mantissa (or the exponent after 'e'/'E'), '.' starts the fraction; any
// other character ends the number once a digit was read and is skipped
// before. False at the end of the text without a digit.
VTNCORE_API bool ReadNumberToken(const char*& p, const char* end, double& number);
