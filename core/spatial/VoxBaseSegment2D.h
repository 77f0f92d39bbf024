#pragma once
// VoxBaseSegment2D: the quadtree index of planar segments (VoxSeg2D, x and
// y). Every segment is kept in every list leaf whose square its line crosses
// within the segment's extent. Build subdivides the four quadrants of the
// root in parallel tasks, largest first. The segments belong to the caller.
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class SelectProc2D;
class TableIndex;
class Thermometer;
class VoxSeg2D;
struct PointRun;
struct SelectHit;
template <class T>
class TableSimpleOf;
template <class T>
class TableIndexOf;

class VTNCORE_API VoxBaseSegment2D {
public:
    VoxBaseSegment2D();
    ~VoxBaseSegment2D();
    VoxBaseSegment2D(const VoxBaseSegment2D&) = delete;
    VoxBaseSegment2D& operator=(const VoxBaseSegment2D&) = delete;

    // Replaces the tree by one over a new segment per pair of consecutive
    // points of every run (segments shorter than the absolute accuracy are
    // dropped), appended to segments, which owns them afterwards.
    void Build(const PointRun* runs, unsigned long runCount, TableIndexOf<VoxSeg2D>& segments, Thermometer* progress);
    void InsertSegment(VoxSeg2D* segment);
    // 1 without a tree; else 0, the root becoming null with the last segment.
    int RemoveSegment(VoxSeg2D* segment);
    void RootCell(VoxOcUtil3D::Cell& cell) const;
    // The abscissas [tmin, tmax] along the segment's line of its part in the
    // closed square of edge e around c; false when the line misses it.
    static bool ClipLineToSquare(const VoxSeg2D& s, const GPointDouble& c, double e, double& tmin, double& tmax);
    static bool SegmentMeetsSquare(const VoxSeg2D& s, const GPointDouble& c, double e);

    // The exploration of a quadtree whose root is root->node2D, with the
    // arguments and results of VoxOcUtil3D::Explore.
    static int Explore(VoxOcUtil3D::Cell* root, SelectProc2D* proc, void* inside, void* outside,
                       SelectHit* bestOut);

    // Subdivides one quadrant's list leaf.
    class VTNCORE_API Subdivide : public VtnThreadFunc {
    public:
        Subdivide(VoxOcUtil2D::Node* leaf, const GPointDouble& centre, double edge, float weight,
                  Thermometer* parent);
        void Run() override;

    private:
        VoxOcUtil2D::Node* m_Leaf;
        GPointDouble m_Centre;
        double m_Edge;
    };

    VoxOcUtil2D::Node* m_Root;
    GPointDouble m_Centre;
    double m_Edge;

private:
    static void InsertBelow(VoxOcUtil2D::Node* node, double q, const GPointDouble& centre, VoxSeg2D* s);
    static void SplitLeaf(VoxOcUtil2D::Node* leaf, double q, const GPointDouble& centre);
    static bool RemoveBelow(VoxOcUtil2D::Node* node, double q, const GPointDouble& centre, VoxSeg2D* s);
    // Both ends in the root square; otherwise false with the quadrant the
    // root takes in a root grown towards the first end outside.
    bool VoxSquareContainsBoth(const VoxSeg2D& s, int& code) const;
};
