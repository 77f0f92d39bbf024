#pragma once
// GTriangle1Search: the nearest-triangle search interface of a mesh. The
// mesh keeps its implementation current as triangles are registered and
// unregistered.
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GTriangle1;

class VTNCORE_API GTriangle1Search {
public:
    virtual ~GTriangle1Search() = default;
    // The triangle nearest to p, its region code and squared distance. A
    // triangle nearer than stop (squared) may end the search at once.
    virtual GTriangle1* FindNearest(const GPointDouble& p, float stop, long* region, double* squared,
                                    double maximum) = 0;
    virtual void Insert(GTriangle1* t) = 0;
    virtual void Remove(GTriangle1* t) = 0;
};
