#pragma once
// GMultiLine: the polyline entity, an ordered sequence of vertices, open or
// closed. It owns its vertices (GVertex objects) and its cached plane
// normal. The vertices sit behind a slot array with free room at both ends,
// so that appending and prepending are amortised constant time: the array
// doubles when full and halves when less than a third is used, and a growth
// at the front leaves two thirds of the free room before the vertices.
//
// A closed polyline stores its closing vertex: the last vertex is a separate
// object with the coordinates of the first (a closed triangle has 4).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/spatial/PointRun.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/GComp.h"
#include "core/runtime/VtnCoreApi.h"

class GCloud;
class GPointDouble;
class GPolyhedron;
class GVector3;
class GTriangle1;
class GVertex;
class TableSimple;
class VtnString;
template <class T>
class TableSimpleOf;

class VTNCORE_API GMultiLine : public virtual GComp {
    VTN_BLOCKPOOL_CLASS(GMultiLine)

public:
    GMultiLine()
        : m_Vertices(nullptr), m_Count(0), m_Normal(nullptr), m_Capacity(0), m_Start(0), m_RangeMin(0.0f),
          m_RangeMax(0.0f), m_Closed(0), m_Type(0)
    {
    }
    // Deep copy: the vertices, the cached normal, the closed flag, the type
    // and the value range.
    GMultiLine(const GMultiLine& other);
    // Deep assignment: a copy when the counts differ, else the vertices are
    // overwritten in place (coordinates, words, attached vectors).
    GMultiLine& operator=(const GMultiLine& other);
    ~GMultiLine() override;

    unsigned long GetNumber() const { return m_Count; }
    // Vertex i, null when i is not below the count.
    GVertex* GetElm(unsigned long i) const { return i < m_Count ? m_Vertices[m_Start + i] : nullptr; }
    GVertex* GetVertex(unsigned long i) const { return GetElm(i); }
    // The vertices as the segment indexes read them.
    PointRun GetPointRun() const { return PointRun{m_Vertices ? m_Vertices + m_Start : nullptr, m_Count}; }
    // One run per polyline of the table, in its order.
    static std::vector<PointRun> GetPointRuns(const TableSimpleOf<GMultiLine>& lines);
    long IsClosed() const { return m_Closed; }
    unsigned char GetType() const { return m_Type; }

    // Insertion of a copy of v at either end. With spacing >= 0 a vertex
    // within spacing (0: the absolute accuracy) of that end is refused (0);
    // otherwise 1, and a polyline of more than two vertices whose ends then
    // coincide becomes closed, its last vertex taking the first's
    // coordinates. Appending anything else opens a closed polyline.
    long InsertFirst(const GVertex& v, float spacing);
    long InsertLast(const GVertex& v, float spacing);
    // Attaches the segment ab at whichever end it touches (copies of a and
    // b; the float argument has no effect): 1 a was taken, 2 b was taken, 3
    // both (empty polyline), 0 neither, 4 the segment touches neither end.
    long Insert(const GVertex& a, const GVertex& b, float unused);
    long Insert(const GPointDouble& a, const GPointDouble& b, float unused);
    // Deletes every vertex and the cached normal: empty, open, type 0.
    void Clear();

    long InsertLast(const GPointDouble& p, float spacing);
    long InsertFirstPoint(const GPointDouble& p, float spacing);
    // Delete an end vertex; a polyline whose remaining ends meet becomes
    // closed, its last vertex moved to the middle of the two ends.
    void RemoveFirst();
    void RemoveLast();
    // Appends a copy of the first vertex (3 vertices or more, not closed).
    void Close();
    // Reverses the vertex order and the cached normal.
    void Reverse();
    // Closed polylines only: vertex index becomes the first (and last).
    void ChangeStart(long index);
    // Type 0 plain, 1 value, 2 colour, 3 colour and value. For type 1 a
    // missing end of the range is computed from the vertex values.
    void SetType(unsigned char type, float* min, float* max);
    long GetGradientRange(float& min, float& max) const;
    // 3 index out of range; 0 no vector; 1 deleted; 2 deleting it failed.
    long VectorDetach(unsigned index);
    long VectorAttach(unsigned index, const GVector3& v);
    static GVector3* AttachedVector(const GVertex& v);
    // Stores a unit plane normal known by the caller as the cached normal.
    void CacheNormal(const GVector3& normal);
    void Swap(GMultiLine& other);
    // Deletes every polyline of the table; with deleteTable the table too.
    static void DestroyTable(TableSimple* table, long deleteTable);

    // Largest squared distance from the vertices first to last (clamped to
    // the polyline) to the infinite line ab; 0 when a and b coincide.
    static double MaxDistToChord(const GMultiLine& l, const GPointDouble& a, const GPointDouble& b, long first,
                                 long last);
    // 1 when p lies closer to the circle through segment index and one of
    // its neighbour vertices than its foot on that segment does.
    long SegmentCircle(const GPointDouble& p, long index) const;

    // Assembly of the pieces of a section.
    // The smallest squared distance between an end of p and an end of q,
    // compared first-first (code 1), first-last (2), last-first (3),
    // last-last (4); the first strictly smallest wins.
    static double ClosestEnds(const GMultiLine& p, const GMultiLine& q, double* dist, long* code);
    // Rotates a closed polyline to start nearest the other's start (or
    // either end of an open other) and reverses it when it runs against
    // the other.
    void AlignStartTo(const GMultiLine& other);
    // Joins other (deleted) onto the ends paired by a ClosestEnds code.
    // A non-zero height first adds a bridge: both ends offset by height
    // across the gap, to the side of the normals of the triangles at the
    // ends (dir, or the plane of the two end segments, as the axis).
    void JoinAtEnds(GMultiLine* other, unsigned code, float height, const GVector3* dir,
                    TableSimpleOf<GTriangle1>* triangles);
    // Turns the pieces of one section into its polylines. Mode 0 joins the
    // open pieces nearest end first (through bridges of height when it is
    // not 0), the closed ones going to the end; mode 1 keeps only the
    // longest result and returns its length; mode 2 joins through bridges
    // (of height 1 when height is 0) and then cuts them out again as
    // separate junction pieces. Returns 0 outside mode 1.
    static float SectionGroupLength(TableSimpleOf<GMultiLine>& pieces, short mode, float height, const GVector3* dir,
                                    TableSimpleOf<GTriangle1>* triangles);

    // Chaining, plane intersection, projection, smoothing, draping,
    // sections along a curve and curve comparison.
    // New polylines joining those whose ends coincide within tol (0: the
    // absolute accuracy); closed ones are copied, those of fewer than two
    // vertices ignored. The inputs are not changed; the caller owns the
    // result.
    static TableSimpleOf<GMultiLine>* Chain(const TableSimpleOf<GMultiLine>& lines, float tol);
    // Chain, then the pieces joined greedily by their nearest ends within
    // gap (negative: no limit); close non-zero closes a result whose ends
    // lie within the gap.
    static TableSimpleOf<GMultiLine>* ChainSegment(const TableSimpleOf<GMultiLine>& lines, long close, float gap,
                                                   float tol);
    // Where the planes of 2 or 3 polylines meet: the segment of the common
    // line covering both polylines, or a point (third plane, or a second
    // polyline of two vertices taken as a line). Null when the planes are
    // parallel or a polyline is degenerate (or not planar, unless allowed).
    static GMultiLine* IntPlane(TableSimple& lines, long allowNonPlanar);
    // Projects the vertices onto the plane, along dir or orthogonally:
    // 0, or 1 (unchanged) when dir lies in the plane. The result is plain.
    long Projection(const GPointDouble& origin, const GVector3& normal, const GVector3* dir);
    // Points, lines and non-planar polylines projected onto every planar
    // polyline of the table (or, without one, onto every two-vertex line);
    // new polylines, or null when nothing was produced.
    static TableSimpleOf<GMultiLine>* Projection(TableSimple& lines, const GVector3* dir);
    // Type 1 relaxation towards the neighbours' midpoint (strength / 2 per
    // pass), other types below 3 a fourth-order step that keeps the ends;
    // maxMove (0: none) caps the total displacement of a vertex. Type 3
    // refits: strength points sampled on a Bezier curve through the
    // vertices or on a least-squares B-spline whose control count count
    // (0 to 20) lowers. 0 done, 1 failed with the text in error.
    short Smoothing(float strength, long count, long type, float maxMove, char* error);
    // Replaces the polyline by n points equally spaced along its length
    // (closed: n vertices with the closing copy, starting nearest the old
    // first vertex). smooth == 1 first refits a polyline of fewer than 6n
    // vertices through a 6n-point smoothing curve. 0 done; 1 empty
    // polyline, n == 0 or failure, the polyline unchanged.
    long ReSample(unsigned int n, short smooth);
    // Removes, pass after pass, the middle vertex of every triple whose
    // circle has a squared radius of at most threshold, smoothing after a
    // pass that removed one, until a pass removes nothing. 0 done; 1 when a
    // pass starts with fewer than 4 vertices or on failure, the polyline
    // unchanged.
    long FilterRadius(float threshold);
    // The point at a curvilinear abscissa from vertex start (a negative
    // abscissa counts as 0), with its segment and parameter: 0 found, 1
    // start beyond the vertex count, 2 abscissa beyond the end, 3 failure.
    long CurvilinearPoint(double abscissa, unsigned start, GPointDouble& point, unsigned& segment,
                          double& t) const;
    // Unit tangent at parameter t of a segment, blending the mean
    // directions at its two vertices: 0, or 1 when impossible.
    long GetTangentMean(GVector3& tangent, unsigned segment, double t) const;
    // Keeps the runs of at least two consecutive vertices lying strictly
    // within radius of centre, as new polylines joined where their ends
    // meet (radius 0: nothing changes): 0, 1 nothing left, 2 failure.
    static long DeletePointFarAway(TableSimpleOf<GMultiLine>& lines, const GPointDouble& centre, double radius);
    // Deviations of A from B as a new value polyline (type 1): the value
    // word of a vertex is the deviation (2e37 where none), its attached
    // vector the unit direction from B to A. carrier 1 follows A, 2 B.
    // With both clouds, cloud1 receives the points with a category value
    // and cloud2 the paired points with their deviation.
    // Vertex against vertex (same counts, else E_ImpossibleOperation); a
    // non-zero tolerance leaves deviations at or beyond it without value.
    // Null on failure, with the text in error (without error it propagates).
    static GMultiLine* CompareInspect(const GMultiLine& A, const GMultiLine& B, float tolerance, long carrier,
                                      Thermometer* progress, char* error, GCloud* cloud1, GCloud* cloud2);
    // Any two polylines, each point paired with its nearest point on the
    // other, the vertices of both covered; ignoreEdge drops the pairings
    // that end on a vertex of A; similarity (0 to 1) accepts a facing point
    // whose deviation is that close to its nearest one. Null on any failure.
    static GMultiLine* CompareInspect(const GMultiLine& A, const GMultiLine& B, float tolerance, long ignoreEdge,
                                      long carrier, Thermometer* progress, char* error, GCloud* cloud1,
                                      GCloud* cloud2, float similarity);
    // The polyline laid onto a mesh, into out (created when null): mode 0
    // projects each vertex (along dir, or to the nearest point), a vertex
    // that misses ending the current piece; mode 1 drapes it across the
    // triangles it passes over (seen along dir, or along their normals),
    // with a vertex at every edge crossed. The pieces are joined where
    // their ends meet. 0 all laid, 1 parts missing, 2 failed (text in
    // error).
    long ProjectOnPoly(GPolyhedron& mesh, const GVector3* dir, TableSimpleOf<GMultiLine>*& out, char* error,
                       long mode, unsigned options) const;

    // Measures.
    double GetPerimeter() const;
    // Sum of the squared xy lengths of the segments.
    double GetPerim2D() const;
    // Signed area seen along dir (counter-clockwise positive); 0 when open.
    double GetArea(GVector3 dir) const;
    // 0 open, 1 inside, 2 on the polyline, 3 outside, seen along dir;
    // orientation 0 clockwise, 2 worked out from the area, else
    // counter-clockwise.
    long IsInside(const GPointDouble& p, const GVector3& dir, short orientation) const;
    // 0, or 1 for an empty polyline (the box left empty).
    long GetBoundingBox(GPointDouble& min, GPointDouble& max) const;

    // The polyline record (version 1 for type 0, 2 otherwise): 0, or 1 with
    // the error in the buffer.
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    long LoadFromExternalFile2(ReadWrite& stream, Thermometer* progress, char* error);
    // Polyline sets: a 960-byte banner, counts offset and coordinates scaled
    // by per-file numbers.
    static long SaveInExternalFile(TableSimpleOf<GMultiLine>& lines, ReadWrite& stream, Thermometer* progress,
                                   char* error);
    static TableSimpleOf<GMultiLine>* LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    static long SaveMliTable(TableSimpleOf<GMultiLine>& lines, VtnString file, Thermometer* progress);
    static TableSimpleOf<GMultiLine>* LoadMliTable(VtnString file, Thermometer* progress);

    // Text exchange files.
    static long SaveAscTable(TableSimpleOf<GMultiLine>& lines, VtnString file, Thermometer* progress);
    static TableSimpleOf<GMultiLine>* LoadAscii(VtnString file, long keepOpen);
    long SaveDxf(VtnString file);
    static long SaveDxfTable(TableSimple& lines, VtnString file, Thermometer* progress);
    static long SaveDxfTable(TableSimple& table, long nested, VtnString file, Thermometer* progress);
    static TableSimpleOf<GMultiLine>* LoadDXF(VtnString file);
    static long SaveIgesTable(TableSimple& table, long nested, long units, VtnString file, Thermometer* progress);

    // Least-squares plane of the vertices. The unit normal follows the
    // vertex order of a closed polyline by the right-hand rule; origin is
    // the centroid (the first vertex when the cached normal answers).
    // 0 planar: every vertex within the squared distance A of the plane (A
    // the absolute accuracy itself, not its square), the normal is cached;
    // 1 not planar: normal and origin set, nothing cached; 2 degenerate:
    // fewer than three vertices (the cached normal is dropped) or no normal.
    long GetNormal(GVector3& normal, GPointDouble& origin);

    // The circle the vertices form around the picked point: five consecutive
    // vertices centred on the nearest segment's ends and their neighbours
    // (b, b+1, b-1, ... b-3), the first group whose middle vertices lie on
    // the circle through its ends and centre. 0 found (axis of length 1); 1
    // no group on a circle, 2 no nearest segment, 3 no vertex with two
    // neighbours on each side, 4 a failure while testing (text into error).
    // The outputs change only on 0. Never throws.
    long CircleExtract(GPointDouble picked, GPointDouble& centre, double& radius, GVector3& axis, char* error);
    using GComp::CircleExtract;

    // Nearest vertex to p (seen along dir when given; with dir and a
    // non-zero maxDist, the first along dir among the vertices within maxDist
    // of the ray); -1 when empty. *dist: its squared distance, 1e200 for none.
    long GetClosestPoint(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist) const;
    // Nearest point of the polyline: the segment index (or that of the
    // nearest vertex when no foot falls inside a segment), -1 when empty;
    // *dist squared, *proj the point.
    long GetClosestProjPoint(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist,
                             GPointDouble* proj) const;
    // The polyline of the table holding the best such point, or null;
    // *dist 1e200, *proj the origin and *segment -1 when none.
    static GMultiLine* GetClosestProjPoint(const TableSimpleOf<GMultiLine>& lines, const GPointDouble& p,
                                           const GVector3* dir, double maxDist, double* dist, GPointDouble* proj,
                                           long* segment);
    // Reorders the table, largest key first: measure 0 vertex count, 1 sum
    // of squared xy segment lengths, 2 length, 3 area seen along +z (0 when
    // open). Equal keys keep their order.
    static void SortByNumber(TableSimpleOf<GMultiLine>* lines, short measure);

    // Planar contours: the external contour of a set of polylines, the
    // offset of a contour.
    // The closed counter-clockwise outlines (seen along the normal) of the
    // union of everything the polylines enclose, in the plane of normal dir
    // through origin (both fitted to the vertices when dir is null), largest
    // first. keepHeights 0 projects them onto that plane, else their
    // vertices keep the heights carried along the cut segments. A new table
    // owned by the caller with its polylines; null with the error text in
    // err (200 characters) on failure, or an exception when err is null.
    static TableSimpleOf<GMultiLine>* ContourExtern(TableSimpleOf<GMultiLine>& lines, const GVector3* dir,
                                                    const GPointDouble* origin, short keepHeights,
                                                    Thermometer* progress, char* err);
    // The largest contour alone: 0 with out set (the caller's), 1 on failure.
    static long ContourExtern(TableSimpleOf<GMultiLine>& lines, const GVector3* dir, const GPointDouble* origin,
                              short keepHeights, GMultiLine*& out, Thermometer* progress, char* err);
    // The offset at distance in the plane normal to dir (fitted when null),
    // convex corners rounded within the relative tolerance tol, the side
    // nearer to origin when side is non-zero, else the farther one (a
    // negative distance swaps the sides). 0 with out a new polyline; 1 when
    // none could be built, or on an error with err given.
    long ContourOffset(GMultiLine*& out, const GVector3* dir, const GPointDouble& origin, long side, float distance,
                       char* err, float tol);

    // Contours from line soups: the input polylines joined where they meet
    // or pass within tol (0 the absolute accuracy, negative relative to the
    // size of the data, 2e37 a tenth of the shorter segment of each pair),
    // dead ends pruned; every chain between two junctions becomes a new
    // polyline of out. faces receives for each cycle of the network a new
    // table of its polylines (those of out), negativeFaces the same tables
    // again for the cycles that turn negatively (it needs mesh, whose
    // normals orient the junctions). 0 on success; 1 to 4 the stage an
    // exception interrupted.
    static short ContoursFromLines(TableSimpleOf<GMultiLine>& lines, TableSimpleOf<GMultiLine>& out,
                                   TableSimpleOf<TableSimpleOf<GMultiLine>>* faces,
                                   TableSimpleOf<TableSimpleOf<GMultiLine>>* negativeFaces, GPolyhedron* mesh,
                                   double tol, Thermometer* progress);

    enum { ChunkType = 54, BodyVersion = 1 };
    // Picking: this polyline becomes the record's hit when it lies within
    // the record's distance and before (along the ray) or nearer than an
    // earlier hit; 1 when it did.
    long IsSelected(GCompSel& selection) override;
    // Against a screen rectangle brought into the scene (a polyline whose
    // first four vertices are the corners of a planar parallelogram, seen
    // along its normal): mode 0 every vertex inside (bounds included), other
    // modes any vertex inside or any segment crossing it.
    long IsSelected(GMultiLine& rectangle, long mode, unsigned long kinds) override;
    // The segments within radius of the view ray from eye along dir, as
    // triples of new vertices (start, end, the point nearest the ray) whose
    // index word is the vertex index and whose work pointer is the source
    // polyline, ordered by decreasing depth along dir. The caller owns the
    // table and the vertices; null on failure.
    static TableSimpleOf<GVertex>* GetSelectedSegments(const TableSimpleOf<GMultiLine>& lines, const GPointDouble& eye,
                                                       const GVector3& dir, double radius);
    TableSimpleOf<GVertex>* GetSelectedSegments(const GPointDouble& eye, const GVector3& dir, double radius);
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    GComp* GetCopy() const override;
    // Moves every vertex; the cached normal is unchanged.
    void operator+=(const GVector3& translation) override;
    // Transforms every vertex and turns the cached normal with the linear part.
    void operator*=(const Matrix3x4& transform) override;

private:
    // Take ownership of v on success (1); on refusal (0) it stays the caller's.
    long InsertFirst(GVertex* v, float spacing);
    long InsertLast(GVertex* v, float spacing);
    long InsertSegment(GVertex* a, GVertex* b, float tol);
    // The cached normal is dropped when v leaves its plane through the first
    // vertex (taken before the insertion).
    void CheckNormal(const GVertex& v, const GPointDouble& first, float spacing);
    void CloseIfEndsMeet(float spacing, bool append);
    void AfterRemoval();
    // A new slot array of the capacity with the vertices copied from slot
    // start on.
    void Reallocate(uint32_t capacity, uint32_t start);
    static uint32_t GrownCapacity(uint32_t capacity, uint32_t count);

    GVertex** m_Vertices;  // slot array; null when the capacity is 0
    uint32_t m_Count;
    GVector3* m_Normal;    // owned; null when unknown
    uint32_t m_Capacity;
    uint32_t m_Start;      // slot of vertex 0
    float m_RangeMin;
    float m_RangeMax;
    uint8_t m_Closed;
    uint8_t m_Type;
};
