#pragma once
// GVoroPoint: a point of the 3D Delaunay cell structure. Besides the vertex
// (coordinates, attribute word with bit 1 marking the 14 shell points) it
// counts the cells that hold it (freed when the last one lets it go), sums
// the normals of the faces it was seen on, and keeps one cell that holds it
// as the start of walks. The vertex work pointer is the slot of triangle
// building (first the point's smallest cell, then its growing record).
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/VtnCoreApi.h"

class GVoroCell;

class VTNCORE_API GVoroPoint : public GVertex {
    VTN_BLOCKPOOL_CLASS(GVoroPoint)
public:
    explicit GVoroPoint(const GPointDouble& p)
        : GVertex(p), m_Use(0), m_Growth(0), m_Normal(0.0, 0.0, 0.0), m_Cell(nullptr)
    {
        m_Attrib = 0;
    }

    bool IsShell() const { return GetAttribBit1() != 0; }
    void AddUse() { ++m_Use; }
    // Removes one use and deletes the point when none is left; true when
    // it was deleted. (Inline: every released cell calls it four times.)
    static bool ReleaseUse(GVoroPoint* p)
    {
        if (!p || --p->m_Use > 0)
            return false;
        delete p;
        return true;
    }

    int32_t m_Use;
    // Triangle building's word, 0 outside it: bit 0 is set while triangles
    // surround the point, bit 1 while its ring node is its one border node,
    // the bits above hold the stamp of the growth step that last touched it
    // (2^30 steps, some 4 a point on real clouds).
    // A step reads the point's coordinates anyway, so asking these here
    // spares a miss on the point's growing record.
    uint32_t m_Growth;
    GVector3 m_Normal;
    GVoroCell* m_Cell;
};
