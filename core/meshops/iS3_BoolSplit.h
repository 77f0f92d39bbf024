#pragma once
// iS3_BoolSplit: the worker task of the Boolean operations that cuts one
// mesh along the intersection lines into its pieces. Each task works on its
// own mesh and writes only its own piece table; the lines are shared and
// only read. The task owns nothing: the mesh, the lines and the piece table
// it made stay the caller's.
#include <functional>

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
    // Makes the mesh again as it was before the cut and returns it (the
    // caller keeps owning it; the old one may go). A cut that leaves a
    // segment of the lines unmade lets two pieces meet: it is then made
    // again on the fresh mesh, its points inserted in another fixed order.
    // Empty: no second cut.
    std::function<GPolyhedron*()> m_Recopy;

    // fraction of parent goes to the task's own sub-thermometer.
    iS3_BoolSplit(GPolyhedron* mesh, TableSimpleOf<GMultiLine>* lines, float fraction, Thermometer* parent);
    // Cuts the mesh along the lines, as GPolyhedron::MeshContour does in its
    // region mode; on failure frees what it made and lets the exception
    // reach the waiting thread.
    void Run() override;

private:
    // Further cuts at most, each in another order.
    static constexpr unsigned Retries = 3;
    // Frees the pieces of a cut made again, all but the mesh itself, and
    // the search structure it kept.
    void DropCut();
};
