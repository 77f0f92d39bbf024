#pragma once
// VoxBaseSegment3D: the octree index of 3D segments. Every segment is kept in
// every list leaf whose cube its line crosses within the segment's extent,
// so a query reaching a cell sees every segment passing through it. Leaves
// split only while they are large compared with the segment just inserted,
// so long segments do not drive the tree into deep, nearly empty cells.
// Queries are explorations (VoxOcUtil3D::Explore) from RootCell with the
// segment procedures (SelPrcSegPnt_3D).
#include <cstdint>

#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

struct PointRun;
template <class T>
class TableSimpleOf;

class VTNCORE_API VoxBaseSegment3D {
public:
    class VTNCORE_API _Seg {
    public:
        _Seg() : length(0.0), startProjection(0.0), stamp(0), index(0) {}
        _Seg(const GPointDouble& s, const GPointDouble& e, int32_t idx);
        virtual ~_Seg() = default;
        _Seg(const _Seg&) = default;
        // Copies the seven data fields only: assigned into the base part of
        // a derived record (VtnSeg3D), its links and tables stay untouched.
        _Seg& operator=(const _Seg& other);

        GPointDouble start;
        GPointDouble end;
        GVector3 direction;
        double length;
        double startProjection;
        uint32_t stamp;
        int32_t index;
    };

    // Copies the records into an array of its own and indexes them.
    explicit VoxBaseSegment3D(const TableSimpleOf<_Seg>& records);
    // One record per pair of consecutive points of every run, the runs from
    // the last to the first and within each the segments from the end
    // backwards: segment k runs from point k + 1 to point k.
    VoxBaseSegment3D(const PointRun* runs, unsigned long runCount, short entries);
    VoxBaseSegment3D(const PointRun& run, short entries);
    ~VoxBaseSegment3D();
    VoxBaseSegment3D(const VoxBaseSegment3D&) = delete;
    VoxBaseSegment3D& operator=(const VoxBaseSegment3D&) = delete;

    void InsertSegment(_Seg* segment);
    // 1 without a tree; else 0 after taking the segment out of every leaf.
    int RemoveSegment(_Seg* segment);
    // The root cell for an exploration (node null when empty).
    void RootCell(VoxOcUtil3D::Cell& cell) const;
    // Whether the segment meets the closed cube of edge e around c.
    static bool SegmentMeetsCell(const _Seg& s, const GPointDouble& c, double e);

    int32_t m_OwnsUserData;
    VoxOcUtil3D::Node* m_Root;
    GPointDouble m_Centre;
    double m_Edge;
    _Seg* m_Records;
    int32_t m_Count;

private:
    void BuildFromRuns(const PointRun* runs, unsigned long runCount);
    void BuildTree(const GPointDouble& lo, const GPointDouble& hi);
    void InsertBelow(VoxOcUtil3D::Node* node, double q, const GPointDouble& centre, _Seg* s);
    void SplitLeaf(VoxOcUtil3D::Node* leaf, double q, const GPointDouble& centre);
    bool RemoveBelow(VoxOcUtil3D::Node* node, double q, const GPointDouble& centre, _Seg* s);
};
