#pragma once
// ReorgRing: a node of the ring of candidate edges that the swap search
// walks. The ring bounds the region a chain of swaps has grown; all nodes of
// one ring share a counter of their number.
#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

struct VTNCORE_API ReorgRing {
    VTN_BLOCKPOOL_CLASS(ReorgRing)

    // The ring of the three edges of t (edge 0 first). A node is frozen when
    // its triangle has no neighbour there or the neighbour has no record.
    static ReorgRing* Init(GTriangle1* t);
    // A new node (t, edge) after this one; the counter grows.
    ReorgRing* InsertAfter(GTriangle1* t, long edge);
    // Unlinks and frees this node; the last three of a ring go together,
    // with the counter.
    static void Release(ReorgRing* node);
    // 1 when t has no neighbour across edge or that neighbour has no record.
    static long FrozenFor(const GTriangle1* t, long edge);

    GTriangle1* m_Triangle;
    long m_Edge;
    long m_Frozen;
    int* m_Count;
    ReorgRing* m_Prev;
    ReorgRing* m_Next;
};
