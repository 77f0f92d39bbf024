#pragma once
// GTriangle1SearchPack: a read-only copy of a triangle octree's nodes laid
// out for many nearest-triangle queries. The nodes sit in one array, each
// node's children side by side and a subtree's nodes together, each with the
// box of the triangles below it; a leaf lists its triangles as positions in
// one array of triangle records (corners and unit normal), stored in the
// order the leaves first reach them, so that the triangles of neighbouring
// leaves lie together. A query reads those few blocks instead of following
// pointers from a leaf to each triangle and from there to each corner,
// passes the triangles and cells whose box or plane lies farther than the
// best so far, and reads a triangle met again in another leaf only once,
// with exactly the answers (triangle, region, distance, ties) of the
// octree's own walk for the corners as they were when the copy was made.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API GTriangle1SearchPack {
public:
    // Copies the tree below root, whose cell has the given centre and edge;
    // the copy is made on the workers. E_NotEnoughMemory (or
    // std::bad_alloc) when it cannot be held, or when the tree holds more
    // than 2^32 - 2 nodes or leaf entries.
    GTriangle1SearchPack(const VoxOcUtil3D::Node* root, const GPointDouble& centre, double edge);
    ~GTriangle1SearchPack();
    GTriangle1SearchPack(const GTriangle1SearchPack&) = delete;
    GTriangle1SearchPack& operator=(const GTriangle1SearchPack&) = delete;

    // As GTriangle1SearchOctree::FindNearest for a point with finite
    // coordinates.
    GTriangle1* FindNearest(const GPointDouble& p, float stop, long* region, double* squared, double maximum) const;

    size_t NodeCount() const { return m_NodeCount; }
    size_t EntryCount() const { return m_EntryCount; }
    size_t RecordCount() const { return m_RecordCount; }
    size_t Bytes() const;

    // A node: the box of the triangles below it (rounded outwards; lo above
    // hi when there is none); an inner node's children from first on, one
    // for each bit of its child mask in child order; a leaf's entries from
    // first on.
    struct PackedNode {
        float lo[3];
        float hi[3];
        uint32_t first;
        uint32_t info;  // Leaf bit, then the entry count or the child mask
    };
    static constexpr uint32_t Leaf = 0x80000000u;
    // A triangle's corners, and the unit normals whose planes bound its
    // distance from below: its own (for its plane) and, in its plane, those
    // of its edges pointing out of it, each rounded to steps of 1 / Unit.
    // Two cache lines: the first holds all that the quick tests read (the
    // normals, corner 0), so that a triangle those tests pass costs one
    // line; the second the rest of the corners that the distance itself
    // needs, and the triangle.
    struct alignas(64) Record {
        // Per axis (x, y, z): the normals of the edge from corner 1 to 2,
        // of that from 0 to 1 and of that from 2 to 0, then the
        // triangle's. All are 0 for a triangle without a normal or with a
        // corner not below 1e18 (the quick tests work in floats), the
        // edges' for a triangle too thin for the bound they give.
        int16_t normal[3][4];
        // How far beyond the edge from corner 1 to 2 corner 0 lies (below
        // 0), in steps of 1 / Unit; the other planes pass through corner 0.
        float across;
        float unused;
        double corner[9];  // x, y, z of corner 0, then of corners 1 and 2
        GTriangle1* triangle;
    };
    static constexpr float Unit = 32767.0f;
    // The boxes of four leaf entries side by side, axis by axis, so that a
    // query tests a leaf's boxes four at a time before it reads any record.
    // Each bound is a step count from the low corner of the leaf's box, the
    // step a power of two (LeafStep) so that the bound a query works out in
    // floats, low corner + count x step, is exact but for the one rounding
    // of the sum; the counts are chosen so that the box they give holds the
    // triangle's box rounded outwards to floats. A leaf's entries start at
    // a multiple of four; the places after its last entry are never read.
    // A leaf whose box is unbounded or too large for its steps (LeafStep
    // false) has every entry read.
    struct alignas(16) BoxGroup {
        uint16_t bound[3][8];  // each axis: the four low bounds, the four high
    };

    // What a walk reads (see NearestTriangleWalk).
    class Reader;

private:
    std::unique_ptr<PackedNode[]> m_Nodes;
    // The record position of each leaf entry, in the order a leaf is read.
    std::unique_ptr<uint32_t[]> m_Entries;
    std::unique_ptr<BoxGroup[]> m_Boxes;  // of the entries, four a group
    std::unique_ptr<Record[]> m_Records;
    size_t m_NodeCount = 0;
    size_t m_EntryCount = 0;
    size_t m_RecordCount = 0;
    GPointDouble m_Centre;
    double m_Edge;
};
