#pragma once
// VrtxDataOffset: the work record of the constrained offset. The push of a
// vertex is its displacement (a direction) times its distance; the floor is
// the least distance the relaxation may leave it with. A seed's push is
// prescribed (distance and floor: margin plus its gap to the target); a
// fixed vertex has distance 0 and the largest floor, so it never moves.
#include <limits>
#include <vector>

#include "core/meshedit/VrtxData.h"
#include "core/runtime/GPointDouble.h"

class Thermometer;

class VTNCORE_API VrtxDataOffset : public VrtxData {
public:
    VrtxDataOffset() : m_Distance(0.0), m_Floor(0.0) {}

    // The ring as the base fills it; the displacement becomes the mean of
    // the unit normals of the vertex's triangles (not renormalised).
    void Init(GVertex1& vertex) override;

    // Seed pushing vertex past target by margin.
    void MakeSeed(const GVertex1& vertex, const GPointDouble& target, double margin);
    void MakeFixed();
    bool IsFixed() const { return m_Floor == std::numeric_limits<double>::max(); }

    // The mean of the unit normals of the triangles around the vertex (from
    // its triangle link); zero without triangles.
    static GVector3 MeanUnitNormal(const GVertex1& vertex);

    double m_Distance;
    double m_Floor;
};

// The vertices of source lying on one side of target's surface, with their
// foot points on it (in the same order): without alongNormals each vertex is
// projected to its nearest point of target and kept when it lies outside;
// with it each vertex is projected ahead along its mean unit normal and kept
// when the surface met there faces away from it, that is when the vertex
// lies inside. source needs its triangle links with alongNormals. A
// projection failure raises "an error occurs during point projection".
VTNCORE_API void RetrieveInsideOutside(GPolyhedron& target, GPolyhedron& source, bool alongNormals,
                                       TableSimpleOf<GVertex1>& outVertices, std::vector<GPointDouble>& outPoints,
                                       Thermometer* progress);
