#pragma once
// GCompSel: the pick record handed from entity to entity. It holds the pick
// (a point, optionally a view ray direction, a distance and a mode) and the
// best candidate found so far; each entity's IsSelected improves it or
// leaves it alone.
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GComp;
class GMultiLine;
class GTriangle1;

class VTNCORE_API GCompSel {
    VTN_BLOCKPOOL_CLASS(GCompSel)

public:
    // Kind mask bits: which entity kinds may answer.
    enum : int32_t { KindMesh = 1 << 0, KindPolyline = 1 << 2, KindPoint = 1 << 3, KindCloud = 1 << 4 };

    // Everything 0 or null, kind mask -1, element index -1.
    GCompSel();
    // A pick at point; a given direction is copied and normalised (without
    // one, the nearest entity to the point wins). Kind mask -1, nothing
    // picked, element index -1.
    GCompSel(const GPointDouble& point, const GVector3* direction, double tolerance, long mode);
    // Deep copies: the direction and the projected point get objects of
    // their own.
    GCompSel(const GCompSel& other);
    GCompSel& operator=(const GCompSel& other);
    ~GCompSel();

    // Replaces the projected point by a copy of p.
    void SetProjPoint(const GPointDouble& p);

    // The better of two records: the one with a projected point, the nearer
    // along the ray (b when equally far), or without a ray the one whose
    // projected point is nearer its pick point (b when equally near).
    static GCompSel& GetBestSel(GCompSel& a, GCompSel& b);

    GPointDouble m_Point;          // the pick point, on the pick ray
    GVector3* m_Direction;         // owned; unit view ray, or null
    double m_Tolerance;            // pick distance
    long m_Mode;                   // 1 asks meshes for edge picking
    int32_t m_KindMask;
    GComp* m_SelComp;              // the entity that won so far
    int32_t m_Free1;
    int32_t m_Free2;
    GTriangle1* m_SelTriangle;     // for a mesh hit
    GPointDouble* m_SelPoint;      // the point of a picked GPointComp
    GMultiLine* m_SelPolyline;     // for a polyline hit
    int32_t m_SelIndex;            // picked element (cloud point, edge, segment)
    int32_t m_Free3;
    GPointDouble* m_ProjPoint;     // owned; hit point of the best candidate, or null
};
