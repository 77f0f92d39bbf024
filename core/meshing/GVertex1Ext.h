#pragma once
// GVertex1Ext: the ring of a mesh vertex (its triangles, starting with the
// vertex's own triangle link, and its distinct neighbour vertices), hung on
// the vertex's work pointer while constraint edges are inserted, so that
// the walks around a vertex are not repeated for every segment. Records
// come from the class pool; every record is given back before the
// insertion returns.
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;

class VTNCORE_API GVertex1Ext {
    VTN_BLOCKPOOL_CLASS(GVertex1Ext)

public:
    std::vector<GTriangle1*> m_Triangles;
    std::vector<GVertex1*> m_Vertices;

    // mode 0: the current record or null; 1: the current record or a new
    // one; 2: a new one in place of the current one; 3: the current one
    // given back, null returned.
    static GVertex1Ext* Get(GVertex1* v, int mode);
    // A new record filled from the vertex's triangle link.
    static GVertex1Ext* Alloc(GVertex1* v);
};
