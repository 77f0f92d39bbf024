#pragma once
// Projection onto an entity: the selected points, polylines, polyline sets
// and clouds projected onto one clicked target, a line (a two-vertex
// polyline, or a clicked segment), the plane of a planar polyline or a mesh
// (or a surface set's mesh). Each source gets a projected copy; the source
// is kept, hidden or put in the recycle bin as asked; one undo step.
#include <string>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"

class DCloud;
class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class DSetMultiLine;
class GCompSel;
class GMultiLine;
class GPolyhedron;

class ProjectionOntoEntity {
public:
    enum : int {
        IdsCaption = 281,
        IdsPrompt = 282,
        IdsNoPoint = 283,
        IdsProjection = 284,
        IdsNotPlanar = 285,
        IdsParallel = 286
    };
    enum : int { NameLength = 25 };

    struct Sources {
        TableSimpleOf<DPoint> points;
        TableSimpleOf<DSetMultiLine> sets;
        TableSimpleOf<DMultiLine> lines;
        TableSimpleOf<DCloud> clouds;
        unsigned long Count() const { return points.m_Count + sets.m_Count + lines.m_Count + clouds.m_Count; }
    };

    // The command: the selection copied and cleared, the target picked, the
    // projection run.
    static void Command(DCompTree& doc);
    // Waits for a click on a mesh, a surface set or a polyline while the
    // prompt shows: 0 with the pick (the caller owns it), else 1 Escape, 2
    // Enter, or the loop's code 3, 4 or 5.
    static int PickTarget(DCompTree& doc, GCompSel*& pick);
    // The projection onto what the pick hit (the dialogs it needs asked
    // here), one undo step.
    static void Run(DCompTree& doc, const Sources& sources, const GCompSel& pick);
    // Onto a mesh along dir (null: the nearest points) with the action on
    // the sources (0 keep, 1 hide, 2 recycle bin); inside the caller's step.
    static void OntoMesh(DCompTree& doc, const Sources& sources, GPolyhedron& mesh, const GVector3* dir, int action);

    // "Projection <name>", the name cut to NameLength UTF-16 units when cut
    // is set (never inside a surrogate pair).
    static std::u16string CopyName(const DComp& source, bool cut);

private:
    static void OntoLine(DCompTree& doc, const Sources& sources, const GPointDouble& a, const GPointDouble& b);
    static void OntoPlane(DCompTree& doc, const Sources& sources, const GPointDouble& origin, const GVector3& normal,
                          const GVector3* dir, int action);
    // Names the copy and retires the source as the action says, then inserts
    // the copy.
    static void Commit(DCompTree& doc, DComp* copy, DComp& source, int action, bool cut);
};
