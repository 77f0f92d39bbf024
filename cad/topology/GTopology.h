#pragma once
// GTopology: the abstract base of the CAD topology objects (edge, wire,
// face, shell, compound). This is its least form: the type codes, the
// discretisation request and the fields the display components read.
#include <cstdint>

#include "cad/geometry/GShape.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"

class GC3d_Curve;
class GMultiLine;
class GPolyhedron;
class GS_Surface;
class Thermometer;

enum : short {
    GT_TYPE_COMPOUND = 400,
    GT_TYPE_SHELL = 402,
    GT_TYPE_FACE = 403,
    GT_TYPE_WIRE = 404,
    GT_TYPE_EDGE = 405,
    GT_CURVE_CIRCLE = 202,
    GT_CURVE_TRIMMED = 204,
    GT_CURVE_SEGMENT = 205,
    GT_CURVE_ARC = 206,
    GT_SURFACE_SPHERE = 300,
};

class GTopology : public virtual GShape {
public:
    ~GTopology() override;
    // The cached discretisation: mode 1 appends the cached objects (owned
    // by this object), computing them when the parameters changed; mode 2
    // frees the cache. 0 complete, 1 partial or stale, 2 nothing.
    virtual short DiscretGet(TableSimpleOf<GMultiLine>* lines, TableSimpleOf<GMultiLine>* freeEdges,
                             TableSimpleOf<GMultiLine>* sharedEdges, TableSimpleOf<GMultiLine>* uIso,
                             TableSimpleOf<GMultiLine>* vIso, TableSimpleOf<GPolyhedron>* meshes, float deflection,
                             float angle, float maxLength, short uCount, short vCount, short mode,
                             Thermometer* progress) = 0;
    // Reverses the orientation: 0, or 1 after an exception.
    virtual short Invert();

    // Frees the cached discretisation.
    void DiscretFree()
    {
        DiscretGet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.0f, 0, 0, 2, nullptr);
    }

    float m_Tolerance = 0.01f;
    float m_CachedDeflection = -1e10f;  // -1e10: nothing cached
    float m_CacheKey = 0.0f;
    float m_AttemptKey = 0.0f;
    int32_t m_Orientation = 0;
    uint8_t m_StoreDiscretisation = 0;  // 1: the cache is written with the object
};

class GT_Wire;
class GT_Face;

// The CAD classes; each adds no virtual operation of its own. The tables of
// a face's wires, a shell's faces and a compound's children refer to
// objects the shape owns.
class GT_Edge : public virtual GTopology {
public:
    ~GT_Edge() override;
    // The edge's 3D curve type (0 when none) and, for a circle or a trimmed
    // curve or arc on one, the circle's centre; false when there is none.
    virtual short CurveTypeGet() = 0;
    virtual bool CircleCentreGet(GPointDouble& centre) = 0;
    // The point of the 3D curve at the middle of its parameter range; false
    // without a curve.
    virtual bool CurveMiddleGet(GPointDouble& middle) = 0;

    GPointDouble m_StartPoint;
    GPointDouble m_EndPoint;
    GC3d_Curve* m_Curve3d = nullptr;  // the edge's 3D curve (owned), or null
};
class GT_Wire : public virtual GTopology {
public:
    ~GT_Wire() override;
    virtual unsigned int EdgeCountGet() = 0;
    // The index-th edge in wire order, or null.
    virtual GT_Edge* EdgeGet(unsigned int index) = 0;
};
class GT_Face : public virtual GTopology {
public:
    ~GT_Face() override;

    GS_Surface* m_Surface = nullptr;  // the face's surface (owned), or null
    TableSimpleOf<GT_Wire> m_Wires;   // the face's wires, outer first
};
class GT_Shell : public virtual GTopology {
public:
    ~GT_Shell() override;
    virtual unsigned int FaceCountGet() = 0;
    virtual short IsClosed() = 0;

    TableSimpleOf<GT_Face> m_Faces;  // the shell's faces
};
class GT_Compound : public virtual GTopology {
public:
    ~GT_Compound() override;

    TableSimpleOf<GTopology> m_Children;  // the compound's shapes
};
