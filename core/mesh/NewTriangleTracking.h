#pragma once
// NewTriangleTracking: switches a mesh's new-triangle tracking on for the
// scope of a refinement (every triangle registered meanwhile is recorded in
// Table()) and puts the previous table back on every way out.
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API NewTriangleTracking {
public:
    explicit NewTriangleTracking(GPolyhedron& mesh);
    ~NewTriangleTracking();
    NewTriangleTracking(const NewTriangleTracking&) = delete;
    NewTriangleTracking& operator=(const NewTriangleTracking&) = delete;

    TableSimpleOf<GTriangle1>& Table() { return m_Table; }
    // The smallest table position of the tracked triangles (those
    // unregistered meanwhile have left the table), or `none` without any;
    // the table is emptied.
    unsigned long TakeLowest(unsigned long none);

private:
    GPolyhedron& m_Mesh;
    TableSimple* m_Saved;
    TableSimpleOf<GTriangle1> m_Table;
};
