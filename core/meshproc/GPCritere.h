#pragma once
// GPCritere: the decimation record of one mesh vertex, hung on the vertex's
// work pointer while a decimation or a vertex removal runs. It lists the
// vertices joined to the vertex by an edge and the triangles that use it.
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GVertex1;

class VTNCORE_API GPCritere {
public:
    TableSimple m_Neighbours;  // GVertex1*: vertices joined by an edge
    TableSimple m_Triangles;   // GTriangle1*: triangles using the vertex

    // The record of v, or null.
    static GPCritere* Of(const GVertex1* v);
    // Creates the records of t's three corners when missing and enters t
    // and each corner's two other corners into them (once each).
    static void InitTriangleRecords(GTriangle1* t, long option);
    // Deletes every vertex's record and clears the work pointers.
    static void FinFonction(GPolyhedron& mesh);
};
