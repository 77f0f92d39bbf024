#pragma once
// Scoped owners of the polyline and mesh tables the tooth cap stages get
// from the mesh and polyline operations (internal to the tooth cap).
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"

namespace toothcap {

// Deletes the table and its polylines.
struct LineTable {
    TableSimpleOf<GMultiLine>* table = nullptr;
    explicit LineTable(TableSimpleOf<GMultiLine>* t) : table(t) {}
    LineTable(const LineTable&) = delete;
    LineTable& operator=(const LineTable&) = delete;
    ~LineTable()
    {
        if (table)
            GMultiLine::DestroyTable(table, 1);
    }
    unsigned long Count() const { return table ? table->m_Count : 0; }
    // Line i handed out of the table.
    GMultiLine* Take(unsigned long i)
    {
        GMultiLine* line = table->GetAt(i);
        table->RemoveElm(line, 1);
        return line;
    }
};

// Deletes the table and its meshes.
struct MeshTable {
    TableSimpleOf<GPolyhedron>* table = nullptr;
    explicit MeshTable(TableSimpleOf<GPolyhedron>* t) : table(t) {}
    MeshTable(const MeshTable&) = delete;
    MeshTable& operator=(const MeshTable&) = delete;
    ~MeshTable()
    {
        if (table) {
            table->DeleteAll();
            delete table;
        }
    }
    unsigned long Count() const { return table ? table->m_Count : 0; }
    // Mesh i handed out of the table.
    GPolyhedron* Take(unsigned long i)
    {
        GPolyhedron* mesh = table->GetAt(i);
        table->RemoveElm(mesh, 1);
        return mesh;
    }
};

}  // namespace toothcap
