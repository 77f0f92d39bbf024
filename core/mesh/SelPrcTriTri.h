#pragma once
// SelPrcTriTri: the triangles of a search octree whose leaves the query
// triangle's cells share, apart from the query triangle and its three
// neighbours: candidate pairs for the intersection of two meshes.
#include <vector>

#include "core/mesh/TriangleCubeTest.h"
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API SelPrcTriTri : public SelectProc3D {
public:
    // A triangle met in several leaves is reported once. Stamped, the
    // triangles met carry a fresh visit stamp; unstamped, the query keeps
    // its own list of them and writes nothing shared, so that queries may
    // run on several threads at once. Both report the same triangles in the
    // same order.
    explicit SelPrcTriTri(GTriangle1* query, bool stamped = true);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GTriangle1* m_Query;
    GTriangle1* m_Neighbours[3];
    unsigned long m_Stamp;

private:
    // What the cell tests need of the query triangle, worked out once.
    TriangleCubeTest m_Test;
    bool m_Stamped;
    std::vector<GTriangle1*> m_Seen;
};
