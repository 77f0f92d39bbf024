#pragma once
// VoxSeg2D: a planar segment record of the contour code, from a pool. It
// keeps its unit direction, length and line offset (positive on the left of
// the directed line), a visit stamp for searches, its position in an owning
// table, and at each end the segments linked there, so that a closed contour
// can say on which side of it a point beyond one of its corners lies.
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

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
    // end of other touches (0 its start, 1 its end). A ring is closed by
    // linking the last segment's end 1 to the first with code 0. With
    // reciprocal set, other records this segment back.
    void LinkNeighbour(int end, VoxSeg2D* other, long code, long reciprocal);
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

private:
    void UpdateLine();
};
