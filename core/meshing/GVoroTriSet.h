#pragma once
// GVoroTriSet: what triangle building leaves: the triangle rings and the
// border rings of the grown surface, each in a paged index (a removal moves
// the last ring into the freed place). Deleting the set deletes its rings.
#include <vector>

#include "core/meshing/GContWatch.h"
#include "core/meshing/GContour.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GVoroTriSet {
public:
    GVoroTriSet() : m_Count(0) {}
    ~GVoroTriSet();
    GVoroTriSet(const GVoroTriSet&) = delete;
    GVoroTriSet& operator=(const GVoroTriSet&) = delete;

    void AddTriangleRing(GContour* t) { m_Triangles.RecordNewElm(t); }
    void AddBorderRing(GContour* h) { m_Holes.RecordNewElm(h); }
    // Takes the ring out of its index and deletes it.
    void DeleteTriangleRing(GContour* t);
    void DeleteBorderRing(GContour* h);
    // The largest border ring's size, 0 when there is none.
    long GetMaxBorderSize() const;

    TableIndexOf<GContour> m_Triangles;
    TableIndexOf<GContour> m_Holes;
    std::vector<GContNode*> m_Reprocess;
    // The border nodes of the points the border passes more than once.
    GContWatch m_Watch;
    long m_Count;
    // The growth steps the build took, and the most it was allowed (a
    // multiple of the point count).
    long m_Steps = 0;
    long m_StepLimit = 0;
};
