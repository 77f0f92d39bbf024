#pragma once
// SelPrcTriLin: the mesh triangle that best holds a line or segment (the
// nearest, ties going to the triangle along which the query runs longest
// and closest), or, with a sweep direction, the first triangle met when the
// query is swept along that direction (draping a polyline onto a mesh).
// Explored without collectors; m_Best then holds the distance (or the
// abscissa along the sweep) of the triangle in the best hit. Every triangle
// tested is stamped, so a new search needs a new procedure.
#include "core/spatial/SelectProc3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GPolyhedron;

class VTNCORE_API SelPrcTriLin : public SelectProc3D {
public:
    // line: the query is the whole line through start and end; sweep: kept
    // by pointer, or null; excluded: a mesh whose triangles are skipped;
    // maxDistance 0: no limit.
    SelPrcTriLin(const GPointDouble& start, const GPointDouble& end, bool line, const GVector3* sweep,
                 GPolyhedron* excluded, double maxDistance);
    ~SelPrcTriLin() override;

    int TestCell(VoxOcUtil3D::Cell* cell) override;
    int TestElement(void* element, SelectHit* best) override;

    double m_Best;
    double m_Tie;
    GPointDouble m_Start;
    GPointDouble m_End;
    const GVector3* m_Sweep;
    GVector3 m_Direction;
    double m_Length;
    double m_StartProjection;
    GPolyhedron* m_Excluded;
    GMultiLine* m_Edges;
    TableSimpleOf<long>* m_EdgeCodes;
    TableSimpleOf<double>* m_EdgeParams;

private:
    int TestCellSwept(VoxOcUtil3D::Cell* cell);
    GPointDouble QueryAt(double param) const;
    unsigned long m_Stamp;
};
