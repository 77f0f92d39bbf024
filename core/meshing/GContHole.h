#pragma once
// GContHole: a border ring of the surface map, a loop of border nodes.
#include <vector>

#include "core/meshing/GContour.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GContHole : public GContour {
    VTN_BLOCKPOOL_CLASS(GContHole)
public:
    GContHole() : m_First(nullptr), m_Count(0) {}
    // The border ring of a lone triangle (P0, P1, P2): nodes at P0, P2, P1
    // in this order, twinned with the triangle's nodes; each point gets its
    // new node with delta +1.
    GContHole(GContTri& t, GContPointAccess& access);
    // Unlinks and frees the nodes left.
    ~GContHole() override;

    long GetSize() const override { return m_Count; }
    GContNode* GetFirst() const override { return m_First; }
    bool IsTriangle() const override { return false; }

    GContNode* m_First;
    long m_Count;
    // Its nodes listed by the triangle set's GContWatch (points the border
    // passes more than once).
    std::vector<GContNode*> m_Watched;
};
