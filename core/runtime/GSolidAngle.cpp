/*
 * Grows a convex cone of directions held as a closed, doubly linked ring. Classify does the
 * geometry without touching the cone and writes its decision into a Plan; Insert has Apply carry
 * that plan out, while Check discards it and returns the same answer. Nodes come from slots inside
 * the object first and from the heap after that, so they must be released through FreeNode. The
 * ring has no null end, so full walks are bounded by m_Count, which has to match the linked nodes.
 */
#include "core/runtime/GSolidAngle.h"

#include <new>

#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Util1.h"

struct GSolidAngle::Node {
    GVector3 direction;
    GVector3 side;  // unit(direction x next->direction); zero while alone
    Node* next;
    Node* previous;
};

// What Insert does once the direction has been classified; Check stops
// before this, so the two cannot disagree.
struct GSolidAngle::Plan {
    enum Action { Nothing, Start, Second, ReplaceFirst, ReplaceSecond, Splice };
    Action action = Nothing;
    GVector3 u;
    GVector3 normal;       // Second: the new node's side; Splice: na
    GVector3 startNormal;  // Splice: nb, the new side of the run's start
    Node* start = nullptr;
    Node* end = nullptr;
};

GSolidAngle::Node* GSolidAngle::NewNode(const GVector3& direction, const GVector3& side, Node* next,
                                        Node* previous)
{
    static_assert(sizeof(Node) == NodeSize && alignof(Node) <= 8, "a node fills one slot");
    // Takes the lowest free slot: with slots 0 and 2 in use the mask is 0101, and slot 1 is
    // filled. A full mask, 1111, sends the node to the heap.
    if (m_SlotsUsed != (1u << InlineNodes) - 1) {
        const int k = __builtin_ctz(~static_cast<unsigned>(m_SlotsUsed));
        m_SlotsUsed = static_cast<uint8_t>(m_SlotsUsed | (1u << k));
        return new (m_Slots[k]) Node{direction, side, next, previous};
    }
    return new Node{direction, side, next, previous};
}

void GSolidAngle::FreeNode(Node* node)
{
    // The subtraction is unsigned, so an address below m_Slots wraps to a huge value and one
    // comparison covers both ends of the array.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(node) - reinterpret_cast<std::uintptr_t>(m_Slots);
    if (at < sizeof(m_Slots)) {
        m_SlotsUsed = static_cast<uint8_t>(m_SlotsUsed & ~(1u << (at / NodeSize)));
        return;
    }
    delete node;
}

GSolidAngle::GSolidAngle(float limit) : m_First(nullptr), m_Count(0), m_Limit(limit) {}

GSolidAngle::GSolidAngle(const GVector3& v, float limit)
    : m_First(nullptr), m_Count(0), m_Limit(limit)
{
    Insert(v);
}

GSolidAngle::GSolidAngle(const GSolidAngle& other, float)
    : m_First(nullptr), m_Count(0), m_Limit(other.m_Limit)
{
    Copy(other);
}

GSolidAngle& GSolidAngle::operator=(const GSolidAngle& other)
{
    Copy(other);
    return *this;
}

GSolidAngle::~GSolidAngle() { Clear(); }

void GSolidAngle::Clear()
{
    if (m_First) {
        Node* node = m_First;
        for (int k = 0; k < m_Count; ++k) {
            Node* next = node->next;
            FreeNode(node);
            node = next;
        }
    }
    m_First = nullptr;
    m_Count = 0;
}

void GSolidAngle::Copy(const GSolidAngle& other)
{
    // Self-copy has to stop here, since Clear would destroy the ring about to be read.
    if (&other == this)
        return;
    Clear();
    m_Limit = other.m_Limit;
    const Node* from = other.m_First;
    Node* last = nullptr;
    for (int k = 0; k < other.m_Count; ++k, from = from->next) {
        Node* node = NewNode(from->direction, from->side, nullptr, last);
        if (last)
            last->next = node;
        else
            m_First = node;
        last = node;
        ++m_Count;
        // Keep the ring closed at every step, so that a failed allocation
        // leaves a cone that Clear can free.
        node->next = m_First;
        m_First->previous = node;
    }
}

// Returns 0, 1 or 2 as Insert does. The action stays Nothing unless the result is 2, so applying a
// refused direction changes nothing.
int GSolidAngle::Classify(const GVector3& v, Plan& plan) const
{
    plan.action = Plan::Nothing;
    const double length = v.Norm();
    if (length < Util1::NullThresholdGet())
        return 1;
    const GVector3 u = v / length;
    plan.u = u;

    if (!m_First) {
        plan.action = Plan::Start;
        return 2;
    }

    const double rel = Util1::RelativeAccuracyGet();
    if (m_Count == 1) {
        const GVector3& d0 = m_First->direction;
        const double dot = d0 * u;
        // Both vectors are unit, so the dot is the cosine of their angle; the default limit of
        // -0.996 refuses angles above about 175 degrees.
        if (dot < m_Limit)
            return 0;
        if ((u - d0).SquareNorm() < Util1::AbsoluteAccuracyGet())
            return 1;
        const GVector3 n = u ^ d0;
        const double nl = n.Norm();
        if (nl >= rel) {
            plan.action = Plan::Second;
            plan.normal = n / nl;
            return 2;
        }
        // The cross product is nearly null, so u is parallel to d0: the opposite direction is
        // refused, the same one adds nothing.
        return dot < 0.0 ? 0 : 1;
    }

    const Node* node = m_First;
    for (int k = 0; k < m_Count; ++k, node = node->next)
        if (node->direction * u < m_Limit)
            return 0;

    // Walk the sides: the sides that see u outside form one run (the cone
    // is convex); the first side after it that does not is its end.
    Node* runStart = nullptr;
    Node* runEnd = nullptr;
    bool runAtFirst = false;
    bool sawInside = false;
    Node* walk = m_First;
    for (int k = 0; k < m_Count; ++k, walk = walk->next) {
        // f is the signed distance of u from the side's plane, positive towards the inside; values
        // within rel count as on the plane.
        const double f = walk->side * u;
        if (f < -rel) {
            if (!runStart) {
                runStart = walk;
                runAtFirst = (k == 0);
            }
            continue;
        }
        if (f < rel) {
            if (Cmp::EqualR(u, walk->direction))
                return 1;
            if (Cmp::EqualR(-u, walk->direction))
                return 0;
        } else {
            sawInside = true;
        }
        if (runStart) {
            runEnd = walk;
            break;
        }
    }

    // The two sides of an arc are opposite, so f only changes sign between them; if neither sees u
    // inside, both values are within rel of zero.
    if (!sawInside && m_Count == 2) {
        // u lies on the great circle of the arc: inside it, beyond one of
        // its ends (the arc then grows while it stays below a half-turn),
        // or across from it.
        const GVector3& d0 = m_First->direction;
        const GVector3& d1 = m_First->next->direction;
        GPointDouble unused;
        const double g = Util1::ProjPtLine(unused, GPointDouble(u.x, u.y, u.z),
                                           GPointDouble(d0.x, d0.y, d0.z),
                                           GPointDouble(d1.x, d1.y, d1.z), 2);
        if (g >= 1e100)
            throw E_InconsistentValue();
        // The half-turn tests use the unit direction: the vector's length
        // must not decide whether a direction fits.
        if (g < 0.0 && d0 * (u + d1) > rel) {
            plan.action = Plan::ReplaceFirst;
            return 2;
        }
        if (g > 1.0 && d1 * (u + d0) > rel) {
            plan.action = Plan::ReplaceSecond;
            return 2;
        }
        // A direction across from the arc can also project between its ends; the sign against d0 +
        // d1 tells the two apart.
        if (g >= 0.0 && g <= 1.0 && u * (d0 + d1) > rel)
            return 1;
        return 0;
    }

    if (!runStart)
        return 1;

    Node* start = runStart;
    Node* end = runEnd;
    // With no end found, every side sees u outside and no part of the ring would remain to join it
    // to, so it is refused.
    if (runAtFirst) {
        // The run may have begun before the first node.
        if (!end)
            return 0;
        while (start->previous != end && start->previous->side * u < 0.0)
            start = start->previous;
    } else if (!end) {
        // The run reached the last node without starting at the first, so the first node ends it.
        end = m_First;
    }

    // The two new sides, from u to end and from start to u; one is nearly null when u is parallel
    // to that neighbour, and then nothing is added.
    const GVector3 na = u ^ end->direction;
    const GVector3 nb = start->direction ^ u;
    const double la = na.Norm();
    const double lb = nb.Norm();
    if (la < rel || lb < rel)
        return 1;
    plan.action = Plan::Splice;
    plan.start = start;
    plan.end = end;
    plan.normal = na / la;
    plan.startNormal = nb / lb;
    return 2;
}

void GSolidAngle::Apply(const Plan& plan)
{
    switch (plan.action) {
    case Plan::Nothing:
        return;
    case Plan::Start: {
        Node* node = NewNode(plan.u, GVector3(), nullptr, nullptr);
        node->next = node->previous = node;
        m_First = node;
        m_Count = 1;
        return;
    }
    case Plan::Second: {
        Node* node = NewNode(plan.u, plan.normal, m_First, m_First);
        m_First->next = m_First->previous = node;
        m_First->side = -plan.normal;
        m_Count = 2;
        return;
    }
    case Plan::ReplaceFirst:
        // u lies in the plane of the arc, so moving one end keeps both side normals valid.
        m_First->direction = plan.u;
        return;
    case Plan::ReplaceSecond:
        m_First->next->direction = plan.u;
        return;
    case Plan::Splice: {
        // Allocated before unlinking, so a failed allocation leaves the ring as it was. If u is
        // outside the sides of A and B in a ring A, B, C, D, start is A and end is C: B is freed
        // and the ring becomes A, u, C, D.
        Node* node = NewNode(plan.u, plan.normal, plan.end, plan.start);
        // The directions strictly between the run's start and end are now
        // inside the cone.
        Node* gone = plan.start->next;
        while (gone != plan.end) {
            Node* next = gone->next;
            // m_First must not keep pointing at a freed node; start stays in the ring, so it takes
            // over.
            if (gone == m_First)
                m_First = plan.start;
            FreeNode(gone);
            --m_Count;
            gone = next;
        }
        plan.start->next = node;
        plan.end->previous = node;
        plan.start->side = plan.startNormal;
        ++m_Count;
        return;
    }
    }
}

int GSolidAngle::Insert(const GVector3& v)
{
    Plan plan;
    const int result = Classify(v, plan);
    Apply(plan);
    return result;
}

int GSolidAngle::Check(const GVector3& v) const
{
    Plan plan;
    return Classify(v, plan);
}

GVector3 GSolidAngle::GetNormal() const
{
    if (!m_First)
        return GVector3();
    if (m_Count == 1)
        return m_First->direction;
    // The side normals of an arc cancel out, so only the directions can give an answer.
    if (m_Count == 2)
        return m_First->direction + m_First->next->direction;

    GVector3 sumDirections;
    GVector3 sumSides;
    const Node* node = m_First;
    for (int k = 0; k < m_Count; ++k, node = node->next) {
        sumDirections += node->direction;
        sumSides += node->side;
    }
    // Each sum is a candidate, and the one whose smallest dot product with the boundary directions
    // is larger wins. A negative product with the direction sum rules that sum out at once.
    double leastS = 0.0;
    double leastT = 0.0;
    node = m_First;
    for (int k = 0; k < m_Count; ++k, node = node->next) {
        const double s = node->direction * sumDirections;
        if (s < 0.0)
            return sumSides;
        const double t = node->direction * sumSides;
        if (k == 0 || s < leastS)
            leastS = s;
        if (k == 0 || t < leastT)
            leastT = t;
    }
    return leastS > leastT ? sumDirections : sumSides;
}

// Walks from m_First, so the cost grows with k; an empty ring rejects every k.
const GSolidAngle::Node* GSolidAngle::NodeAt(int k) const
{
    if (k < 0 || k >= m_Count)
        throw E_InconsistentValue();
    const Node* node = m_First;
    while (k-- > 0)
        node = node->next;
    return node;
}

const GVector3& GSolidAngle::GetDirection(int k) const { return NodeAt(k)->direction; }

const GVector3& GSolidAngle::GetSideNormal(int k) const { return NodeAt(k)->side; }
