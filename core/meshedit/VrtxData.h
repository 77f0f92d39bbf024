#pragma once
// VrtxData: the per-vertex work record of the displacement operations
// (offsets, stretching), hung on the vertex's work pointer while one
// operation runs. Subclasses add what their displacement function reads.
// The records of one operation live in one array, record i for vertex i of
// the mesh; VrtxDataScope clears the work pointers and the fronts on every
// exit, exceptions included.
#include <cstdint>

#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GPolyhedron;
class GVertex1;

class VTNCORE_API VrtxData {
public:
    VrtxData() : m_State(0) {}
    virtual ~VrtxData();
    VrtxData(const VrtxData&) = delete;
    VrtxData& operator=(const VrtxData&) = delete;

    // Fills the ring from the vertex's triangle link, in fan order.
    virtual void Init(GVertex1& vertex);

    GVector3 m_Displacement;
    // Front building: 0 not yet met, 2 queued for the next front, 1 settled.
    int32_t m_State;
    TableSimpleOf<GVertex1> m_Predecessors;
    TableSimpleOf<GVertex1> m_Ring;
};

// Sets the vertex's work pointer to the record, then initialises it.
VTNCORE_API void AttachVrtxData(GVertex1& vertex, VrtxData& record);

// The displacement function of the operations built on these records: the
// vertex's position plus its record's displacement (the position alone for a
// vertex without a record).
VTNCORE_API GPointDouble& VrtxDataMove(GPointDouble& out, const GVertex1& vertex);

// Spreads the seeds into fronts by edge steps: fronts receives fronts 1, 2
// and so on, always ending with one empty table (the caller owns them; see
// VrtxDataScope). Every vertex met gets as predecessors its ring neighbours
// of the front before its own. Every vertex reached must carry a record.
VTNCORE_API void BuildFronts(TableSimpleOf<GVertex1>& seeds, TableSimpleOf<TableSimpleOf<GVertex1>>& fronts);

// Marks the free-border vertices with attribute bit 3 (the others cleared),
// points each one's triangle link at a triangle whose free edge starts
// there, and appends them to out in table order.
VTNCORE_API void CollectBorderVertices(GPolyhedron& mesh, TableSimpleOf<GVertex1>& out);

// Release of an operation's records: clears the work pointer of every vertex
// of the mesh and deletes the front tables, once; the destructor does it
// when Release was not called.
class VTNCORE_API VrtxDataScope {
public:
    VrtxDataScope(GPolyhedron& mesh, TableSimpleOf<TableSimpleOf<GVertex1>>* fronts)
        : m_Mesh(mesh), m_Fronts(fronts), m_Released(false)
    {
    }
    ~VrtxDataScope() { Release(); }
    VrtxDataScope(const VrtxDataScope&) = delete;
    VrtxDataScope& operator=(const VrtxDataScope&) = delete;
    void Release();

private:
    GPolyhedron& m_Mesh;
    TableSimpleOf<TableSimpleOf<GVertex1>>* m_Fronts;
    bool m_Released;
};
