#pragma once
// SelPrcSph: every cloud point within a sphere. Explored with an inside
// collector; cells wholly inside the sphere are collected without testing
// their points, so a sphere holding the whole octree ends the exploration at
// its root with 3 and the caller takes every point itself.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcSph : public SelectProc3D {
public:
    SelPrcSph(float radius, const GPointSimple& centre);

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    // The cell test of every sphere query: 0 explore, 3 wholly inside, 4
    // wholly outside.
    static int Classify(const GPointSimple& centre, float radius, float radius2, const VoxOcUtil3D::Cell& cell);

    GPointSimple m_Centre;
    float m_Radius;
    float m_Radius2;
};
