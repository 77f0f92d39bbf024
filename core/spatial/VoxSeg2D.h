#pragma once
// VoxSeg2D: a planar segment record of the contour code, from a pool. It
// keeps its unit direction, length and line offset (positive on the left of
// the directed line), a visit stamp for searches, its position in an owning
// table, and at each end the segments linked there, so that a closed contour
// can say on which side of it a point beyond one of its corners lies.
#include <cstdint>
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VoxBaseSegment2D;
template <class T>
class TableIndexOf;

// The contact points of two planar segments: p on the first, q on the second.
struct SegContact {
    GPointDouble p;
    GPointDouble q;
};

class VTNCORE_API VoxSeg2D {
    VTN_BLOCKPOOL_CLASS(VoxSeg2D)

public:
    // The segment from start to end (x and y are used); each given neighbour
    // is linked at its end with LinkNeighbour and its code.
    VoxSeg2D(const GPointDouble& start, const GPointDouble& end, VoxSeg2D* atStart, long startCode,
             VoxSeg2D* atEnd, long endCode);
    // Unlinks the segment from the neighbours at both ends.
    ~VoxSeg2D();
    VoxSeg2D(const VoxSeg2D&) = delete;
    VoxSeg2D& operator=(const VoxSeg2D&) = delete;

    // Records other as a neighbour at end (0 start, 1 end); code tells which
    // end of other touches (0 its start, 1 its end, -1 found from the
    // geometry). A ring is closed by linking the last segment's end 1 to the
    // first with code 0. With reciprocal set, other records this segment
    // back. An end already sorted keeps its order.
    void LinkNeighbour(int end, VoxSeg2D* other, long code, long reciprocal);
    // Which end lies at p within the absolute accuracy (the nearer when
    // both do): 0 or 1; 2 for neither.
    int WhichEnd(const GPointDouble& p) const;
    // The pseudo-angle (0 to 4, counter-clockwise) at this segment's end
    // from the direction into this segment to the direction into other,
    // whose end code touches there; 5 when other has no end there.
    double NeighbourAngle(int end, const VoxSeg2D* other, long code) const;
    // Orders the neighbours of an end by NeighbourAngle (kept afterwards).
    void SortNeighbours(int end);
    // Neighbour i of the sorted end, null past the count: neighbour 0 is the
    // sharpest right turn for a walk arriving at that end.
    VoxSeg2D* GetNeighbour(int end, unsigned long i);
    // Swaps the ends with their neighbours, previous and next.
    void Reverse();
    // Cuts s at p: the new record [start, p] is returned and s keeps
    // [p, end]; the start's neighbours move to the new record and the two
    // pieces are linked at p.
    static VoxSeg2D* Split(VoxSeg2D* s, const GPointDouble& p);
    // Puts to in place of from in this segment's tables and links.
    void ReplaceNeighbour(VoxSeg2D* from, VoxSeg2D* to);
    // Forgets other at both ends (tables, angles, previous and next).
    void Unlink(VoxSeg2D* other);
    // Resolves the contact of b with a, the segment being walked: cuts
    // either where the other crosses it, links touching ends, drops b when
    // it is covered by a or keeps only its collinear overhangs. index holds
    // b and receives the new pieces; main is the segment quadtree of both.
    // 0 no contact, 1 resolved, 2 b removed, 3 b replaced by its overhangs.
    static long ResolveContact(VoxSeg2D* a, VoxSeg2D* b, TableIndexOf<VoxSeg2D>& index, VoxBaseSegment2D& main);
    // On a segment of a closed counter-clockwise ring: the side of p beyond
    // the given end, 2 left (inside), 3 right, -1 undecidable.
    int FindNeighbour(const GPointDouble& p, int end);
    // A segment of main on the outer boundary of everything, turned so that
    // the outside lies on its right; null when none is found. Segments that
    // the search finds isolated are removed from main and pending and
    // destroyed.
    static VoxSeg2D* FindStartSegment(VoxBaseSegment2D& main, TableIndexOf<VoxSeg2D>& pending);

    // Membership of one paged index at a time, through m_Index.
    void AddToIndex(TableIndexOf<VoxSeg2D>& index);
    bool IsInIndex(const TableIndexOf<VoxSeg2D>& index) const;
    void RemoveFromIndex(TableIndexOf<VoxSeg2D>& index, long keepOrder);
    static void MoveIndex(TableIndexOf<VoxSeg2D>& from, TableIndexOf<VoxSeg2D>& to);
    // Destroys every segment of the index, last first.
    static void DeleteIndex(TableIndexOf<VoxSeg2D>& index);
    // For a point beyond the given end of a segment of a closed
    // counter-clockwise contour: 2 inside, 3 outside, judged by the corner
    // the segment makes with its neighbour there; 0 when undecided.
    int EndSide(const GPointDouble& p, int end) const;
    // Contact bits of Intersect: where other's ends lie, what kind of contact
    // was found and where it falls on each segment.
    enum : long {
        ContactCrossing = 0x0001,   // crossing or touching, not an overlap
        ContactCollinear = 0x0002,  // collinear overlap
        ContactStartInOther = 0x0004,
        ContactAtStart = 0x0008,
        ContactInside = 0x0010,
        ContactAtEnd = 0x0020,
        ContactEndInOther = 0x0040,
        ContactOtherStartInside = 0x0080,
        ContactAtOtherStart = 0x0100,
        ContactInsideOther = 0x0200,
        ContactAtOtherEnd = 0x0400,
        ContactOtherEndInside = 0x0800,
        OtherStartLeft = 0x1000,
        OtherEndLeft = 0x2000,
    };
    // Classifies the contact of other with this segment in x and y, within
    // the absolute accuracy; contact receives the contact points. An end of
    // either segment lying just over the accuracy from the contact is pulled
    // in to it.
    long Intersect(VoxSeg2D& other, SegContact* contact);
    // Moves the end (0 start, 1 end) towards p when it lies between one and
    // two accuracies from it, so that it ends just within the accuracy;
    // 1 when it moved.
    int SnapEnd(int end, const GPointDouble& p);
    // The abscissa of p along the segment, 0 at the start, the length at the end.
    double Abscissa(const GPointDouble& p) const { return m_Dx * p.x + m_Dy * p.y - m_StartProjection; }
    // The point of the segment at an abscissa, z interpolated.
    GPointDouble PointAt(double abscissa) const;
    // The signed side of p: positive on the left of the directed line.
    double Side(const GPointDouble& p) const { return m_Dx * p.y - m_Dy * p.x - m_LineOffset; }

    GPointDouble m_Start;
    GPointDouble m_End;
    double m_Dx;
    double m_Dy;
    double m_Length;
    double m_StartProjection;
    double m_LineOffset;
    uint32_t m_Stamp;
    uint32_t m_Index;  // position in the owning TableIndex
    VoxSeg2D* m_Previous;
    VoxSeg2D* m_Next;
    TableSimple m_Neighbours[2];
    // Per end, parallel to m_Neighbours once that end is sorted, else empty.
    std::vector<double> m_Angles[2];

private:
    void UpdateLine();
};
