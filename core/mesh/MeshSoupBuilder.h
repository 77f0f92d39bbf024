#pragma once
// MeshSoupBuilder: the indexed triangle soup that the readers of the text
// and scene formats fill from a file parsed in memory, and hand to the one
// topology rebuild (the indexed-vertices source of GPolyhedron::
// RebuildTopology). Faces a reader rejects are counted here with their
// report messages; the rebuild's own messages follow them in the report.
#include <cstdint>
#include <string>

#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class Thermometer;

class VTNCORE_API MeshSoupBuilder {
public:
    MeshSoupBuilder();
    MeshSoupBuilder(const MeshSoupBuilder&) = delete;
    MeshSoupBuilder& operator=(const MeshSoupBuilder&) = delete;

    // The index of the new vertex.
    long AddVertex(const GVertex1& v);
    long AddVertex(double x, double y, double z) { return AddVertex(GVertex1(x, y, z)); }
    long VertexCount() const { return static_cast<long>(m_Vertices.GetCount()); }
    GVertex1& Vertex(long i) const { return *static_cast<GVertex1*>(m_Vertices.GetElm(static_cast<unsigned long>(i))); }
    // A triangle of vertex indices; an index that names no vertex drops it
    // (counted, no message).
    void AddTriangle(long a, long b, long c);
    long TriangleCount() const { return static_cast<long>(m_Triangles.GetCount()); }
    // A rejected face: counted, and its message kept for the report.
    void Reject(const std::string& message);
    // Faces rejected together under one message (count of them).
    void Reject(const std::string& message, long count);
    // Forgets the triangles (the vertices stay), keeping the count of
    // rejected faces and their messages.
    void ClearTriangles() { m_Triangles.Clear(); }
    // Forgets the triangles, the rejected count and the messages.
    void ClearFaces()
    {
        m_Triangles.Clear();
        m_Rejected = 0;
        m_Messages.clear();
    }
    void ClearVertices() { m_Vertices.Clear(); }

    // Rebuilds the triangles into meshes (the caller owns the table and its
    // meshes). suppressed receives the faces rejected here plus the
    // triangles the rebuild dropped. With a report name, the messages go to
    // that file: created on the first message unless appendReport, which
    // adds to it (the flag is set once something was written). The rebuild's
    // messages pass through a file in the user's private temporary folder,
    // removed on every path.
    TableSimpleOf<GPolyhedron>* Rebuild(const char16_t* report, bool* appendReport, long& suppressed,
                                        Thermometer* progress, double tolerance);

    // The rebuild keeps a vertex's position, attribute word and texture
    // coordinates, not its colour word: this gives every vertex of the
    // meshes the colour word of the first soup vertex at its position (the
    // one the rebuild welded the others onto).
    void CopyColours(TableSimpleOf<GPolyhedron>& meshes) const;

    long Rejected() const { return m_Rejected; }
    const std::string& Messages() const { return m_Messages; }

private:
    TableCluster m_Vertices;   // GVertex1 values
    TableCluster m_Triangles;  // three int32_t
    long m_Rejected = 0;
    std::string m_Messages;
};
