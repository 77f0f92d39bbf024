#pragma once
// GPolyGlTables: a complete set of display arrays built from one mesh or a
// table of meshes, with vertices split along sharp creases so that normals
// stay crisp. Arrays come from the C heap and are owned by the object.
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GVector3;
class Matrix3x4;
class Thermometer;

class VTNCORE_API GPolyGlTables {
public:
    // creaseAngle in radians (0: 30 degrees). workMeshes, when given,
    // receives the split work meshes (owned by the caller); otherwise they
    // are deleted. Errors of the copy or the fusion propagate; the fusion
    // reports in error.
    GPolyGlTables(GPolyhedron& mesh, float creaseAngle, long smoothBorderNormals,
                  TableSimpleOf<GPolyhedron>** workMeshes, Thermometer* progress, char* error,
                  float fusionTolerance, bool centre);
    GPolyGlTables(TableSimpleOf<GPolyhedron>& meshes, float creaseAngle, long smoothBorderNormals,
                  TableSimpleOf<GPolyhedron>** workMeshes, Thermometer* progress, char* error,
                  float fusionTolerance, bool centre);
    // Deep copy of positions, indices and normals; the spare arrays stay null.
    GPolyGlTables(const GPolyGlTables& other);
    GPolyGlTables& operator=(const GPolyGlTables&) = delete;
    ~GPolyGlTables();

    GPolyGlTables& operator+=(const GVector3& translation);
    // Positions by the matrix, normals by its rotation part with their
    // length kept; a mirroring matrix reverses every triangle's winding.
    GPolyGlTables& operator*=(const Matrix3x4& transform);

    void* m_Positions;        // vertexCount triples of double or float
    long m_DoublePositions;
    long m_VertexCount;
    void* m_Indices;          // triangleCount triples of uint32_t or uint16_t
    long m_Int32Indices;
    long m_TriangleCount;
    float* m_Normals;         // vertexCount triples
    void* m_Spare1;           // filled by no operation
    void* m_Spare2;

    // Splits every vertex whose fan is broken by creases (neighbouring
    // triangle normals with a dot product below minCos) into one vertex per
    // smooth group, cutting the neighbour links across the creases.
    static void SplitAlongCreases(GPolyhedron& mesh, double minCos);

private:
    void Build(TableSimpleOf<GPolyhedron>& meshes, float creaseAngle, long smoothBorderNormals,
               TableSimpleOf<GPolyhedron>** workMeshes, Thermometer* progress, char* error, float fusionTolerance,
               bool centre);
};
