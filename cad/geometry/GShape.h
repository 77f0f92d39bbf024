#pragma once
// GShape: the base of every CAD object of the CAD library (virtual base
// GComp). This is its least form: the two virtual operations that the
// other libraries call across the library boundary, where run-time type
// tests of CAD classes do not work (their type information lives in the
// CAD library, which is loaded at run time).
#include "core/runtime/GComp.h"

class GShape : public virtual GComp {
public:
    ~GShape() override;
    // The cached geometry-kernel object (modes as the CAD library defines).
    virtual void* OptimStruct(short mode) = 0;
    // The type code: 200s curves, 300s surfaces, 400 compound, 402 shell,
    // 403 face, 404 wire, 405 edge.
    virtual short TypeGet() = 0;

    GShape* m_Parent = nullptr;  // the object that holds this one, or null
};
