#pragma once
// SelPrcSph2: one representative point per octree leaf within a radius of a
// centre, gathered during the cell tests into m_Found (owned); nothing goes
// through the collectors. A leaf wholly inside gives its first point, any
// other leaf its first point strictly within the radius.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcSph2 : public SelectProc3D {
public:
    SelPrcSph2(float radius, const GPointSimple& centre);
    ~SelPrcSph2() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    GPointSimple m_Centre;
    float m_Radius;
    float m_Radius2;
    TableSimple* m_Found;
};
