#pragma once
// VtnStretchMultiLine: bends polylines (typically lines lying on a mesh) by
// control points. It keeps a working copy of every polyline with one record
// per vertex, places control points on them, and moves the selected control
// points: the vertices between a moved control point and the next unmoved one
// follow with a weight that falls smoothly to zero, so the line bends instead
// of breaking. Moved vertices may be projected back onto the mesh. The part of
// a line between two selected control points can be replaced by a straight
// segment or by a junction curve. Every change that moves or rebuilds a line
// can be undone step by step.
//
// Invariant: a moved vertex sits at its reference position plus its
// accumulated displacement (before any projection onto the mesh). A closed
// polyline stores its first vertex again as its last; that last vertex is
// never a control point of its own and follows the first one.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GVertex;
class UJoinLine;

class VTNCORE_API VtnStretchMultiLine {
public:
    // Vertex states.
    enum { Ordinary = 0, Control = 1, Selected = 2 };
    // CtrlPntState actions.
    enum { Query = 0, Select = 1, Unselect = 2, SelectAll = 3, UnselectAll = 4 };

    // Working copies of the polylines (only read); mesh may be null and is
    // not owned.
    VtnStretchMultiLine(TableSimpleOf<GMultiLine> polylines, GPolyhedron* mesh);
    ~VtnStretchMultiLine();
    VtnStretchMultiLine(const VtnStretchMultiLine&) = delete;
    VtnStretchMultiLine& operator=(const VtnStretchMultiLine&) = delete;

    // A new copy of working line index, owned by the caller; null outside
    // the lines. The flag has no effect.
    GMultiLine* GetMultiLine(long index, bool unused);
    // size > 0 sets the control-point size, 0 the default (the largest
    // bounding-box diagonal of the lines / 40), a negative size only reads it.
    float CtrlPntSize(float size);
    // A copy of every control point: selection bit set for a selected one,
    // value 1.0 for a line's first vertex and an open line's last, else 0.0.
    TableSimpleOf<GVertex>* CtrlPntGet();
    // Selection by point (see the action enum). 4 without lines or when no
    // control point is selected afterwards, 3 when all are, else the former
    // state of the vertex at point, 5 when none is there (or a line's
    // records disagree with its polyline).
    long CtrlPntState(const GPointDouble* point, long action);
    // A selected control point at point on segment vertex of line (vertex
    // -1 only refreshes). 0 when one was made, else 1.
    long CtrlPntAdd(const GPointDouble& point, long vertex, long line);
    // Selected control points back to ordinary vertices (an open line's ends
    // excepted); their number.
    long CtrlPntDelSelected();
    // count (2 when <= 0) evenly spaced control points on every line, in place
    // of the former ones.
    void CtrlPntEvenlySpaced(int count, bool undoable);
    // Drops the inserted vertices that are no longer control points.
    void DelTemporaryPoints();
    // Moves the selected control points by v and their neighbourhood with a
    // fading weight: mode 1 smooth at both limits, other modes sharp at the
    // fixed limit.
    void Stretch(GVector3& v, short mode, bool project);
    // Undoes steps (all of them when negative).
    void Restore(long steps);
    // Exactly one pair of consecutive selected control points over all lines.
    bool JunctionIsPossible();
    // The part between the pair becomes a straight segment: 0, or 1 when no
    // junction is possible.
    long JunctionSegment();
    // A pending junction curve between the pair: 0, or 1 when no junction is
    // possible.
    long JunctionCurveCreate();
    // Puts the pending junction curve into its line (nothing without one).
    void JunctionCurveValidate(bool project);

    // The pending junction curve, owned; its inner control points may be
    // moved until it is validated.
    UJoinLine* m_JunctionCurve;

private:
    struct PointRecord {
        GVertex* vertex;           // in the line's working polyline
        GPointDouble reference;    // position when the record was made
        GVector3 displacement;     // accumulated since then
        uint8_t state;
        uint8_t temporary;         // inserted here as a control point
    };
    struct LineRecord {
        std::unique_ptr<GMultiLine> line;
        std::vector<PointRecord> points;  // one per vertex, in vertex order
        long ctrlCount = 0;
        long selCount = 0;
        long index = 0;           // the line a saved record belongs to
        uint8_t saved = 1;        // already saved for undo since the last pick
        uint8_t hidden = 0;
    };
    class Builder;

    static LineRecord MakeRecord(std::unique_ptr<GMultiLine> line);
    static void Recount(LineRecord& r);
    static long DistinctCount(const LineRecord& r);
    LineRecord CopyForUndo(const LineRecord& r) const;
    void PushSaved(LineRecord&& r, long lineIndex);
    void Replace(long lineIndex, LineRecord&& r, bool undoable);
    void BuildSpans();
    void BuildSpans(long lineIndex);
    bool MovePoint(LineRecord& r, long j, const GVector3& v, bool project);
    void ProjectOnMesh(GPointDouble& p) const;

    std::vector<LineRecord> m_Lines;
    float m_BallSize;
    GPolyhedron* m_Mesh;
    std::vector<LineRecord> m_Saved;
    std::vector<unsigned long> m_UndoSteps;
    long m_JunctionStart;
    long m_JunctionEnd;
    // Per line: the runs of vertex indexes from one control point to the next.
    std::vector<std::vector<std::vector<long>>> m_Spans;
    short m_JunctionWraps;
    long m_JunctionLine;
    GPointDouble m_WorkI, m_WorkJ, m_WorkK, m_WorkL;
    GPointDouble m_JunctionA, m_JunctionB;
};
