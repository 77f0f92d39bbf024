#pragma once
// GVoroLocator: octree of the inserted points of the Delaunay structure, one
// point per leaf, that gives a stored point near a query as the start of the
// location walk. The root grows (doubling, the old root becoming the child
// away from the new point) until a point outside it fits; a leaf receiving a
// second point splits until the two part. Nearest is a greedy descent: a
// good start, not the exact nearest point.
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnCoreApi.h"

class GVoroPoint;

class VTNCORE_API GVoroLocator {
public:
    // Root cube of the given centre and side; accuracy: points closer than
    // it on every axis to a stored point are not added.
    // expectedPoints: about how many points it will hold, 0 when not known.
    GVoroLocator(const GPointDouble& centre, double side, double accuracy, unsigned long expectedPoints = 0);
    GVoroLocator(const GVoroLocator&) = delete;
    GVoroLocator& operator=(const GVoroLocator&) = delete;

    // false when a stored point lies within the accuracy of p (p not added)
    // or p is not finite.
    bool Insert(GVoroPoint* p);
    // A stored point near q, null when none is stored.
    GVoroPoint* Nearest(const GPointDouble& q) const;
    unsigned long GetPointCount() const { return m_Points; }
    // Forgets every point and frees the nodes (the insertions are over and
    // the triangle building wants the memory); a later Insert starts again
    // from a root of the last root's cube.
    void Release();
    unsigned long GetNodeCount() const { return m_Nodes.GetCount(); }

private:
    struct Node {
        double cx, cy, cz, half;
        int32_t child[8];  // -1: none
        GVoroPoint* point; // in a leaf
        bool leaf;
    };
    // A node by index through the pages' first nodes: the searches visit
    // dozens of nodes a query, and the store's own look-up divides by a
    // page size it only knows at run time.
    // Pages of 2 MiB, in huge pages: a query's nodes lie all over them.
    // A small run's nodes go on a smaller page, a power of two of nodes
    // (m_PageShift not 0), so that its look-up is a shift and a mask.
    static constexpr uint32_t NodesPerPage = (uint32_t(2) << 20) / sizeof(Node);
    Node* At(int32_t i) const
    {
        const uint32_t k = static_cast<uint32_t>(i);
        if (m_PageShift)
            return m_Pages[k >> m_PageShift] + (k & m_PageMask);
        return m_Pages[k / NodesPerPage] + k % NodesPerPage;
    }
    int32_t NewNode(double cx, double cy, double cz, double half);
    static int Octant(const Node& n, const GPointDouble& p);
    bool Inside(const Node& n, const GPointDouble& p) const;

    uint32_t m_PageShift;
    uint32_t m_PageMask;
    TableCluster m_Nodes;
    std::vector<Node*> m_Pages;  // the first node of each page of m_Nodes
    int32_t m_Root;  // -1 after Release
    double m_RootCube[4];  // centre and half side of the root Release left
    double m_Accuracy;
    unsigned long m_Points;
};
