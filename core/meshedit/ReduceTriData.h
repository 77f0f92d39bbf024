#pragma once
// ReduceTriData: the work record of a triangle during a deviation-bounded
// reduction, hung on the triangle's work link: the initial points it
// represents, the points a collapse test would hand it, its normals and the
// collapse records of its three edges (record i: corner i to corner i + 1).
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"

struct ReduceEdgeData;

struct ReduceTriData {
    TableSimple m_Points{20};   // GPointDouble*: attached initial points
    TableSimple m_Pending{20};  // the same during a collapse test
    GTriangle1* m_Triangle = nullptr;
    ReduceEdgeData* m_Edges[3] = {nullptr, nullptr, nullptr};
    GVector3 m_InitialNormal;  // not unit length
    GVector3 m_Normal;         // recomputed when a collapse is committed

    static ReduceTriData* Of(const GTriangle1* t) { return static_cast<ReduceTriData*>(t->m_Link); }
};
