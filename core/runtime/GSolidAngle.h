#pragma once
// GSolidAngle: the smallest convex cone, seen from the origin, holding a set
// of directions, grown one direction at a time. Mesh code feeds it the
// normals of a group of triangles to learn whether one viewing direction
// sees them all and to get such a direction.
//
// The cone is a ring of boundary directions in order around it; each keeps
// the unit normal of the plane through it and the next direction, pointing
// into the cone, so that x lies inside when every such normal . x >= 0. A
// cone of two directions is the planar arc between them, its two side
// normals opposite. A direction that would open the cone so that some
// boundary direction makes a cosine below the limit with it is refused.
#include <cstdint>

#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GSolidAngle {
public:
    // Empty cone.
    explicit GSolidAngle(float limit = -0.996f);
    // The cone of the single direction v / |v|; empty when v is null.
    GSolidAngle(const GVector3& v, float limit = -0.996f);
    // Deep copy; the limit is other's, the float takes no part.
    GSolidAngle(const GSolidAngle& other, float limit = -0.996f);
    GSolidAngle& operator=(const GSolidAngle& other);
    ~GSolidAngle();

    // Clears this cone, then copies other's ring (in order) and limit.
    void Copy(const GSolidAngle& other);
    void Clear();

    // 0: refused (the cone would exceed the limit or become a half-space);
    // 1: nothing to add (null vector, or v inside or on the boundary);
    // 2: the cone was extended. Raises E_InconsistentValue only for a
    // two-direction cone whose chord is degenerate, which insertion never
    // builds.
    int Insert(const GVector3& v);
    // What Insert would answer, without changing the cone; an empty cone
    // gives 2.
    int Check(const GVector3& v) const;

    // A direction inside the cone, not normalised; (0, 0, 0) when empty.
    GVector3 GetNormal() const;

    // Read access to the ring, k counted from its first node (0 <= k <
    // count; otherwise E_InconsistentValue).
    int GetCount() const { return m_Count; }
    float GetLimit() const { return m_Limit; }
    const GVector3& GetDirection(int k) const;
    const GVector3& GetSideNormal(int k) const;

private:
    struct Node;
    struct Plan;
    // The ring's nodes live in the object while they fit: most cones hold a
    // few directions, and the triangle building copies and drops cones by
    // the hundred thousand, where a heap node each cost more than the
    // geometry. Larger rings take the rest from the heap.
    static constexpr int InlineNodes = 4;
    static constexpr int NodeSize = 64;

    int Classify(const GVector3& v, Plan& plan) const;
    void Apply(const Plan& plan);
    const Node* NodeAt(int k) const;
    Node* NewNode(const GVector3& direction, const GVector3& side, Node* next, Node* previous);
    void FreeNode(Node* node);

    Node* m_First;
    int m_Count;
    float m_Limit;
    uint8_t m_SlotsUsed = 0;  // bit k: slot k holds a node
    alignas(8) unsigned char m_Slots[InlineNodes][NodeSize];
};
