#pragma once
// iS3_BoolSplit: the worker task of the Boolean operations that cuts one
// mesh along the intersection lines into its pieces. Each task works on its
// own mesh and writes only its own piece table; the lines are shared and
// only read. The task owns nothing: the mesh, the lines and the piece table
// it made stay the caller's.
#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class GPolyhedron;
class GTriangle1Search;
class Thermometer;

class VTNCORE_API iS3_BoolSplit : public VtnThreadFunc {
public:
    GPolyhedron* m_Mesh;
    TableSimpleOf<GPolyhedron>* m_Pieces;  // made by Run; null until then or after a failure
    TableSimpleOf<GMultiLine>* m_Lines;
    // The mesh's search structure, taken off the mesh once the cut no longer
    // needs it, instead of being freed by the split into pieces: the
    // caller's to free (null when the mesh had none).
    GTriangle1Search* m_Search;

    // fraction of parent goes to the task's own sub-thermometer.
    iS3_BoolSplit(GPolyhedron* mesh, TableSimpleOf<GMultiLine>* lines, float fraction, Thermometer* parent);
    // Cuts the mesh along the lines, as GPolyhedron::MeshContour does in its
    // region mode; on failure frees what it made and lets the exception
    // reach the waiting thread.
    void Run() override;
};
