#pragma once
// HoleEdgeSet: the edges around the vertices of one border loop, kept up to
// date while the 3D filler adds triangles, so that a closing edge is mostly
// known to be new without a walk around its corner's vertex. It holds every
// edge that such a walk can meet (the fans on both sides of each loop edge,
// and the filler's new triangles), and may hold more: a pair it lacks is no
// edge the walk would find; a pair it holds is settled by the walk itself,
// so the answers are those of HoleEarDiagonalIsNew.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;
struct VtnContTriExtNode;

class VTNCORE_API HoleEdgeSet {
public:
    // The edges of the fans around every vertex of the loop through head.
    HoleEdgeSet(const VtnContTriExtNode* head, unsigned long count);

    // The three edges of a triangle the filler made.
    void AddTriangle(const GTriangle1* t);
    // false only when no walk around a can meet an edge from a to b.
    bool MayHold(const GVertex1* a, const GVertex1* b) const;
    // HoleEarDiagonalIsNew(p), walking only when the pair is held.
    long DiagonalIsNew(const VtnContTriExtNode* p) const;

private:
    struct Slot {
        const GVertex1* a;  // null: empty
        const GVertex1* b;
    };
    // The corners of the triangles around v from t, both ways; a fan the
    // walk cannot finish (a broken link, too long) marks v as unknown. true
    // when the walk finished and met other, so that a walk from other would
    // add nothing new.
    bool AddFan(const GTriangle1* t, const GVertex1* v, const GTriangle1* other);
    void Add(const GVertex1* a, const GVertex1* b);
    size_t Find(const GVertex1* a, const GVertex1* b) const;
    void Grow();

    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};
