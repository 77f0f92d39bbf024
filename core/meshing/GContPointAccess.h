#pragma once
// GContPointAccess: how the ring operations read and change a point's ring
// node and border count, which live in the point's growing record.
#include "core/runtime/VtnCoreApi.h"

class GContNode;
class GVoroPoint;

class VTNCORE_API GContPointAccess {
public:
    virtual ~GContPointAccess() {}
    // The point's ring node (null when none) and its border count.
    virtual GContNode* Read(GVoroPoint* p, long& count) = 0;
    // The ring node becomes node and the border count grows by delta.
    virtual void Update(GVoroPoint* p, GContNode* node, long delta) = 0;
    // The point can no longer grow (its border walk found a broken link).
    virtual void MarkInactive(GVoroPoint* p) = 0;
    // Whether the point's ring node is known, without reading it, to be its
    // one border node: giving it that node again would change nothing.
    // False when not known.
    virtual bool RingNodeSettled(const GVoroPoint* p)
    {
        (void)p;
        return false;
    }
};
