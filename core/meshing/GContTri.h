#pragma once
// GContTri: a triangle ring of the surface map, three embedded nodes in
// ring order (edge k from node k's point to node k+1's point).
#include "core/meshing/GContNode.h"
#include "core/meshing/GContour.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GContTri : public GContour {
    VTN_BLOCKPOOL_CLASS(GContTri)
public:
    // Each point gains a use; the twins are null.
    GContTri(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2);
    // Releases the points; twins pointing here are cleared.
    ~GContTri() override;

    long GetSize() const override { return 3; }
    GContNode* GetFirst() const override { return const_cast<GContNode*>(&m_Nodes[0]); }
    bool IsTriangle() const override { return true; }
    long IndexOfNode(const GContNode* n) const { return n >= m_Nodes && n < m_Nodes + 3 ? n - m_Nodes : -1; }

    GContNode m_Nodes[3];
};
