#pragma once
// GCompCreator: the table behind GComp::BinReadComp that turns an entity
// chunk's type code into a new, empty entity. Each subsystem registers the
// creator of its entity when the entity exists; a code without a creator is
// skipped by the reader like an unknown one.
//
//     51 GGroup (owning)   52 GCloud (type 0)   53 GPolyhedron (empty)
//     54 GMultiLine (empty, open)   55 GSurf   56 GWire
//     57 GPointComp (at the origin)
#include "core/runtime/VtnCoreApi.h"

class GComp;

// Returns a new entity (class operator new), or null.
typedef GComp* (*GCompCreateFunc)();

class VTNCORE_API GCompCreator {
public:
    enum { FirstType = 51, LastType = 57 };

    // Installs the creator of a type code; null removes it. 0 when
    // installed, 1 for a code outside 51 to 57 (nothing changes).
    static long Register(short type, GCompCreateFunc create);
    // The creator of a type code, null when none is registered.
    static GCompCreateFunc Get(long type);
};
