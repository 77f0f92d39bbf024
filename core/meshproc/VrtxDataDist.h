#pragma once
// VrtxDataDist: the work record of the progressive offset. Besides the
// displacement record it keeps the edge-path distance of its vertex from the
// free border and the ring neighbours of its own front (siblings) and of the
// next front (successors), so that the distances can be relaxed sideways
// and backwards after the forward sweep.
#include <limits>

#include "core/meshedit/VrtxData.h"

class VTNCORE_API VrtxDataDist : public VrtxData {
public:
    VrtxDataDist() : m_Distance(std::numeric_limits<double>::max()) {}

    // The ring as the base fills it; the displacement becomes the unit
    // area-weighted normal of the vertex (zero when the normals cancel).
    void Init(GVertex1& vertex) override;

    double m_Distance;
    TableSimpleOf<GVertex1> m_Siblings;
    TableSimpleOf<GVertex1> m_Successors;
};
