#pragma once
// VertexTriangles: the triangles of every vertex of a mesh, each vertex's
// in triangle table order, in one array with a start per vertex. A vertex
// is known by its index: a corner whose index lies past the vertex table is
// left out. The non-manifold repair lists them; when it finds nothing to
// repair, the decimation records of every triangle are made from the same
// lists instead of listing the triangles again.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GPCritere;
class GPolyhedron;
class GTriangle1;
class GVertex1;

class VTNCORE_API VertexTriangles {
public:
    void Build(const GPolyhedron& mesh);
    // Forgets the lists (the mesh was changed).
    void Clear();
    // Whether the lists are built over as many vertices and triangles as
    // mesh has (whoever changes the mesh clears them).
    bool Matches(const GPolyhedron& mesh) const;
    std::span<GTriangle1* const> Around(std::size_t v) const
    {
        return {m_Triangles.data() + m_Start[v], m_Start[v + 1] - m_Start[v]};
    }

    // GPolyhedron::RepairNonManifoldVertices, listing the triangles here;
    // the lists are kept when nothing was repaired, cleared otherwise. true
    // when a fan was deleted.
    bool RepairNonManifold(GPolyhedron& mesh);
    // GPolyhedron::DecimationTriangleReset, from these lists when they
    // match the mesh (built here otherwise). A record in lent (by vertex
    // table position; lent may be shorter than the table) goes to its
    // vertex when the vertex has triangles and no record, emptied to what
    // a new record is (its lists keep their room), and its entry is set to
    // null; the records left in lent stay the caller's. Vertices that get
    // none make a new one, as without lent.
    // made, when given, sees each vertex with triangles right after its
    // record is complete, with the vertex's table position, on the worker
    // that made the record: for work that reads that record and the
    // positions around the vertex only, and writes what belongs to the
    // vertex alone. Whether made saw every vertex of the table (small
    // meshes and meshes whose corners do not know their positions are done
    // triangle by triangle, without made).
    bool InitDecimationRecords(GPolyhedron& mesh, std::span<GPCritere*> lent = {},
                               const std::function<void(std::size_t, GVertex1&)>& made = {});

private:
    // Build without the sort of the lists when they were placed in any
    // order on the workers: whether they still need it (SortList for each
    // vertex).
    bool Place(const GPolyhedron& mesh);
    void SortList(std::size_t v);
    // FillOrSmoothHolesFromFacet(facet) for the repair, the pinches of the
    // loop made from current (a vertex's triangles by its position), which
    // needs every corner's index to be its position.
    static void FillFromFacet(GPolyhedron& mesh, GTriangle1* facet,
                              const std::function<std::span<GTriangle1* const>(unsigned long)>& current);

    std::vector<std::size_t> m_Start;  // vertex count + 1 entries once built
    std::vector<GTriangle1*> m_Triangles;
    std::size_t m_TriangleCount = 0;
    // Whether every corner's index is its vertex's position in the table.
    bool m_Indexed = false;
};
