#pragma once
// SelPrcTriTri: the triangles of a search octree whose leaves the query
// triangle's cells share, apart from the query triangle and its three
// neighbours: candidate pairs for the intersection of two meshes.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API SelPrcTriTri : public SelectProc3D {
public:
    explicit SelPrcTriTri(GTriangle1* query);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GTriangle1* m_Query;
    GTriangle1* m_Neighbours[3];
    unsigned long m_Stamp;
};
