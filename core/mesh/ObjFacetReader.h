#pragma once
// ObjFacetReader: the facet-line parser of OBJ files. The vertex
// and texture-coordinate lines of the whole file are read first (every
// group sees all of them, as in the format); then each call to NextGroup
// fills the soup with the facets of the next group: the lines before the
// first group line form a group of their own, then each "g" line starts
// one. Relative indices (-1 the last vertex defined before the facet) are
// resolved; indices and texture indices are checked against the file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/mesh/MeshSoupBuilder.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class TextLineReader;

class VTNCORE_API ObjFacetReader {
public:
    // Reads the "v" and "vt" lines; E_SyntaxError (file, line) for one with
    // too few numbers.
    explicit ObjFacetReader(TextLineReader& text);

    // Fills the soup with the facets of the next group that has any (or
    // rejected ones); false when no group is left. groups: false reads every
    // facet of the file as one group.
    bool NextGroup(bool groups = true);
    MeshSoupBuilder& Soup() { return m_Soup; }
    // The number of "v" lines of the file.
    long VertexCount() const { return m_VertexCount; }
    // Gives the meshes of the current group the texture its material names
    // (when the file has texture coordinates and the material file names an
    // image); a missing material file or material leaves them untextured.
    void GiveTexture(TableSimpleOf<GPolyhedron>* meshes) const;

private:
    long Corner(long vertex, long texture);
    void Facet(const char* line, std::size_t size, long lineNumber, long verticesBefore, long texturesBefore);

    TextLineReader& m_Text;
    MeshSoupBuilder m_Soup;
    long m_VertexCount = 0;
    std::vector<int16_t> m_TexCoords;  // s, t per "vt" line
    std::vector<int32_t> m_Variant;    // per vertex: the soup vertex of its last texture
    std::vector<int32_t> m_VariantTex;
    std::string m_MaterialLibrary;
    std::string m_Material;  // the first "usemtl" of the current group
    long m_VerticesBefore = 0;
    long m_TexturesBefore = 0;
    std::vector<long> m_Corners;  // of the facet being read
    mutable std::map<std::string, bool> m_Pictures;  // texture files: whether each is a picture
};
