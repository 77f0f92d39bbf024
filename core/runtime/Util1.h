#pragma once
// Util1: the static utility class of the core library. Its members are
// implemented in the source of the facility they belong to (system
// utilities and the trace log, the global tolerances, text helpers).
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GPointDouble;
class GPointSimple;
class GVector3;
class GVertex;
class TableSimple;
class VtnString;
template <class T>
class TableSimpleOf;

class VTNCORE_API Util1 {
public:
    Util1() = delete;

    // --- System utilities (Util1.cpp) ---
    // Writable temporary folder, "/" separators, no final separator; null
    // (and an empty buffer) when no candidate fits or is writable.
    static char16_t* GetTempDir(char16_t* buffer, long size);
    static char* GetTempDir(char* buffer, long size);

    // Appends one line to a trace log; returns the log's full path, or null
    // when nothing could be written. A null array with the count 123456789
    // leaves its group out; a null array with another count logs the count.
    static const char* TraceDebug(const char* name, const char* path, unsigned int trim,
                                  const unsigned int* hexValues, unsigned int hexCount,
                                  const long* integers, unsigned int integerCount,
                                  const float* floats, long floatCount,
                                  const double* doubles, long doubleCount,
                                  const char* text);

    static short GetVersion(VtnString file, unsigned short version[4]);
    static long CmpVersion(const unsigned short a[4], const unsigned short b[4]);
    static void GetUniqueID(uint64_t* id, char* text, char16_t* wideText);
    static long DecodeIsoString(VtnString line, VtnString letters, double values[26]);
    static long FileCreate(VtnString path, bool removeFirst, unsigned long access);

    // --- Text helpers (ReadWrite.cpp) ---
    // Copies at most size - 1 bytes, each widened to one UTF-16 unit, and
    // always writes a terminator; size must be at least 1.
    static char16_t* CharToShort(const char* source, char16_t* destination, long size);

    // --- CSV fields (core/cloud/Util1SplitCsvString.cpp) ---
    // Splits line in place at the separator: each field ends with a zero
    // byte and its start goes into fields (emptied first, at least one field
    // afterwards). A field that starts with a quote runs to the closing
    // quote, two quotes inside standing for one. 1 when text follows a
    // closing quote before the next separator, else 0.
    static long SplitCsvString(char* line, char separator, TableSimpleOf<char>& fields);

    // --- Global tolerances (Cmp.cpp) ---
    static void AbsoluteAccuracySet(float a);
    static float AbsoluteAccuracyGet();
    static float AbsoluteAccuracyGetSquare();
    static void RelativeAccuracySet(float r);
    static float RelativeAccuracyGet();
    static void RelativeAccuracyFloatSet(float r);
    static float RelativeAccuracyFloatGet();
    static void NullThresholdSet(double t);
    static double NullThresholdGet();
    static void NullThresholdFloatSet(float t);
    static float NullThresholdFloatGet();

    // --- Geometry (Util1Geometry.cpp, Util1PolygonProjection.cpp,
    // Util1ShortestArrangement.cpp) ---
    // Pure functions: no state, no exception. Degenerate input gives a
    // status, 1e38 for an undefined circle radius or 1e100 for an undefined
    // segment parameter. N, A, A2 and R below are the null threshold for
    // doubles, the absolute accuracy, its square and the relative tolerance
    // for doubles.

    // Squared distances.
    // ((p - o).n)^2 / (n.n); n must not be null.
    static double SquareDistPtPlane(const GPointDouble& p, const GVector3& n, const GPointDouble& o);
    // To the infinite line ab; |p - a|^2 when |b - a|^2 < N.
    static double SquareDistPtInfLine(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b);
    // To the line through a along d, d taken as a unit vector.
    static double SquareDistPtInfLine(const GPointDouble& p, const GPointDouble& a, const GVector3& d);
    static double SquareDistPtInfLine2D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b);
    static double SquareDistPtInfLine2D(const GPointDouble& p, const GPointDouble& a, const GVector3& d);
    // To the segment ab; t (when given) receives the parameter of the
    // projection on the line, 1e100 when |b - a|^2 < A2.
    static double SquareDistPtLine3D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b,
                                     double* t = nullptr);
    static double SquareDistPtLine2D(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b,
                                     double* t = nullptr);
    // Between the segments p1p2 and q1q2, with the closest points (when
    // given) and a sum of bits in code: 1 always; 2 parallel with p1 = q1;
    // on P 4 (p1), 8 (inside), 16 (p2); on Q 32 (q1), 64 (inside), 128 (q2).
    static double SquareDistLine3D(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& q1,
                                   const GPointDouble& q2, unsigned* code = nullptr, GPointDouble* onP = nullptr,
                                   GPointDouble* onQ = nullptr);

    // Projections: 0 done, 1 degenerate.
    // p onto the plane (o, n) along d; 1 with out untouched when d is
    // perpendicular to n or either is null.
    static long ProjPtPlane(GPointDouble& out, const GPointDouble& o, const GVector3& n, const GPointDouble& p,
                            const GVector3& d);
    // Orthogonally onto the plane (o, n); out = origin and 1 when n.n < N.
    static long ProjPtPlane(GPointDouble& out, const GPointDouble& o, const GVector3& n, const GPointDouble& p);
    // Onto the plane through the origin with normal n.
    static long ProjPtPlane(GPointDouble& out, const GVector3& n, const GPointDouble& p);
    // The component of v perpendicular to n.
    static long ProjPtPlane(GVector3& out, const GVector3& n, const GVector3& v);
    // Parameter of the projection of p onto the line ab. mode 0: out is the
    // projection; 1: out is written only when it falls on the segment;
    // 2: out is never written. |b - a|^2 < A2: out = a and 1e100.
    static double ProjPtLine(GPointDouble& out, const GPointDouble& p, const GPointDouble& a,
                             const GPointDouble& b, long mode);

    // Intersections.
    // Plane (o, n) and line p1p2: 0 parallel or degenerate, 1 on the
    // segment, 2 before p1, 3 beyond p2. mode 1 writes out only on the
    // segment, mode 2 never.
    static long IntPlaneLine(GPointDouble& out, const GPointDouble& o, const GVector3& n, const GPointDouble& p1,
                             const GPointDouble& p2, long mode);
    // 0 for parallel planes; else 1 with a point of both planes and the unit
    // direction of their line.
    static long IntPlanePlane(const GPointDouble& oa, const GVector3& na, const GPointDouble& ob,
                              const GVector3& nb, GPointDouble& point, GVector3& dir);
    // Lines p1p2 and q1q2: 0 when parallel or degenerate; else 1 plus 2 when
    // they meet within tol (0: A), plus the position bits 4/16/64 (before,
    // on, after the segment p) and 128/512/2048 (for q); shared endpoints
    // give 267 (p1 = q1), 1035 (p1 = q2), 291 (p2 = q1), 1059 (p2 = q2).
    // out is the midpoint of the common perpendicular.
    static unsigned IntLine3D(GPointDouble& out, const GPointDouble& p1, const GPointDouble& p2,
                              const GPointDouble& q1, const GPointDouble& q2, double tol);
    // 0, 1 or 2 points of the line (segment when non-zero) on the sphere.
    static long IntSphereLine(const GPointDouble& p1, const GPointDouble& p2, long segment,
                              const GPointDouble& centre, double radius, GPointDouble* out1, GPointDouble* out2);
    // The same for a circle of the XY plane; z is interpolated along the line.
    static short IntCircleLine2D(const GPointDouble& p1, const GPointDouble& p2, short segment,
                                 const GPointDouble& centre, double radius, GPointDouble* out1,
                                 GPointDouble* out2);
    // 0, 1 or 2 points, 3 for the same circle; in the XY plane.
    static short IntCircleCircle2D(const GPointDouble& c1, double r1, const GPointDouble& c2, double r2,
                                   GPointDouble* out1, GPointDouble* out2);

    // Circles, spheres, volumes.
    // Through three points; collinear: the centroid, 1e38 and 1.
    static long Circle3Points3D(GPointDouble& centre, double& sqRadius, const GPointDouble& p1,
                                const GPointDouble& p2, const GPointDouble& p3);
    // The XY circumcircle of p, q, r (centre z: (p.z + 2 q.z + r.z) / 4):
    // 1, or 0 with the centre at the origin and 1e35 when they are aligned
    // (defined with the meshing code).
    static long CircumCircle2D(GPointDouble& centre, double* squareRadius, const GPointDouble& p,
                               const GPointDouble& q, const GPointDouble& r);
    // Samples the circle about centre, in the plane normal to axis: the first
    // point towards the start point (centre + (axis.y, axis.z, axis.x) without
    // one) turned by startAngle, then one point per step while a counter from
    // 1 grows by step below 360 (degrees). New points, owned by the caller, are
    // appended to out. 0; 1 for a null axis or an error before the first
    // sample, 2 for one after it (the text into error, points kept).
    static long CircleSample(GPointDouble centre, GVector3 axis, double radius, float startAngle, float step,
                             const GPointDouble* start, TableSimpleOf<GPointDouble>& out, char* error);
    // Squared circumradius alone; 1e38 for collinear points.
    static double Circle3Points3D(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3);
    // Through p1 and p2, tangent to t at p1; p2 - p1 parallel to t: the
    // midpoint, 1e38 and 1.
    static long CircleTg2P3D(GPointDouble& centre, double& sqRadius, const GPointDouble& p1, const GVector3& t,
                             const GPointDouble& p2);
    static double CircleTg2P3D(const GPointDouble& p1, const GVector3& t, const GPointDouble& p2);
    // Incircle of the triangle abc; 1 when it cannot be found.
    static long CircleInscribed(GPointDouble& centre, double& sqRadius, const GPointDouble& a,
                                const GPointDouble& b, const GPointDouble& c);
    // (circumradius / inradius)^2: 4 for an equilateral triangle, 0 when
    // the incircle cannot be found.
    static double TriangleAspectRatio(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c);
    // Sphere through four points; 1 when they are coplanar.
    static int Sphere4Points(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                             const GPointDouble& p4, GPointDouble& centre, double& sqRadius);
    // Two spheres at once, each bit for bit the one Sphere4Points gives for
    // its four points (a[0..3] and b[0..3]). Returns bit 0 when a's points
    // are coplanar, bit 1 when b's are; that sphere is then left as it was.
    static int Sphere4PointsPair(const GPointDouble* const a[4], const GPointDouble* const b[4],
                                 GPointDouble& centreA, double& sqRadiusA, GPointDouble& centreB,
                                 double& sqRadiusB);
    // Signed volume (p4 - p1).((p3 - p1) x (p2 - p1)) / 6.
    static double VolumeTetra(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                              const GPointDouble& p4);

    // Fitting and criteria.
    // Least-squares plane of n points given by pointers (kind 0 or 1:
    // GPointDouble*, kind 2: GPointSimple*). The normal is the zero vector
    // for fewer than three points (and the centroid the origin for none).
    static void BestPlanePoints(void* const* points, int kind, unsigned n, GVector3& normal,
                                GPointDouble& centroid);
    // y = slope x + intercept by least squares; returns the absolute
    // correlation coefficient, 0 (slope and intercept untouched) when the x
    // values have no spread, 0 (line written) when the y values have none.
    static float LinearRegres(float* x, float* y, long n, float& slope, float& intercept);
    // Angle sum of the meshing criterion: the angle at p3 of p1 p3 p2 plus
    // the angles between the normal of p1 p3 p2 and the normals n1 and n2 of
    // the two neighbouring triangles. value = 1 / sum and 1 when the sum is
    // below 170 degrees; else a penalty and 0.
    static int AngleSumCriterion(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                                 const GVector3& n1, const GVector3& n2, double& value);
    // The cube around the midpoint of p1p2, of half edge |p2 - p1| / 2, in the
    // frame whose Z axis is axis.
    static void SegmentBoxInFrame(GPointDouble& min, GPointDouble& max, const GVector3& axis,
                                  const GPointDouble& p1, const GPointDouble& p2);

    // Segments against convex planar polygons. A location on a polygon is 0
    // inside, k + 1 at vertex k, ~k on edge k (from vertex k to k + 1).
    // The segment ab projected (along dir, or orthogonally when dir is null)
    // onto the polygon and clipped to it (to its plane's crossing line when
    // infinite): 0, 1 or 2 points with their locations and their parameters
    // along the projected segment. onVertex receives the highest index of a
    // vertex lying on the chord between its ends, else 0.
    static long ProjLineContour(const GPointDouble** points, unsigned n, const GVector3* dir,
                                const GPointDouble& a, const GPointDouble& b, bool infinite, GPointDouble* out,
                                long* codes, double* params, long* onVertex);
    static long ProjLineContour(const GVertex** points, unsigned n, const GVector3* dir, const GPointDouble& a,
                                const GPointDouble& b, bool infinite, GPointDouble* out, long* codes,
                                double* params, long* onVertex);
    // The pieces of the polygon's boundary that the segment runs along:
    // their count; line receives them chained, codes their end locations
    // and params their parameters along ab (both tables get values the
    // caller deletes with DeleteAll); minSqDist the smallest squared
    // distance between ab and a piece.
    static long ProjLineEdge(const GPointDouble** points, unsigned n, const GPointDouble& a, const GPointDouble& b,
                             bool infinite, GMultiLine* line, TableSimpleOf<long>* codes,
                             TableSimpleOf<double>* params, double* minSqDist);
    static long ProjLineEdge(const GVertex** points, unsigned n, const GPointDouble& a, const GPointDouble& b,
                             bool infinite, GMultiLine* line, TableSimpleOf<long>* codes,
                             TableSimpleOf<double>* params, double* minSqDist);

    // Point matching: reorders pts by pairwise exchanges so that pts[i]
    // lies close to ref[i]; order[i] (an index in a pointer slot) is the
    // index pts[i] had on entry. flags: 1 one pass only, 2 distances in 3D
    // (else in XY), 4 special handling of zero distances.
    static void ShortestArrangement(const TableSimpleOf<GPointSimple>& ref, TableSimpleOf<GPointSimple>& pts,
                                    TableSimple& order, unsigned long flags);
    // Double points are matched as float copies centred on their own
    // centroids.
    static void ShortestArrangement(const TableSimpleOf<GPointDouble>& ref, TableSimpleOf<GPointDouble>& pts,
                                    TableSimple& order, unsigned long flags);

    // --- Point chains (Util1PointChain.cpp) ---
    // Index of the point nearest p, in the XY plane or in space; the first
    // of equally near points wins. d2 receives its squared distance (1e100,
    // or 1e38 for floats, and index 0 when n is 0). The float form computes
    // in float.
    static unsigned NearestPoint(const GPointDouble& p, GPointDouble* const* points, unsigned n, double& d2,
                                 bool use3D);
    static unsigned NearestPoint(const GPointSimple& p, GPointSimple* const* points, unsigned n, float& d2,
                                 bool use3D);
    // Shortens an open chain of points by moving single points to the
    // front, to the end or into a segment, while a move gains more than the
    // absolute accuracy; the work is bounded (100 passes, n points examined).
    static void ShortestLength(TableSimpleOf<GPointSimple>& chain, bool use3D);
    static void ShortestLength(GPointSimple** points, unsigned n, bool use3D);

    // --- Picture files and the JPEG codec (core/texture/Util1Image.cpp) ---
    // Size of any picture the image kit recognises: 0, or 1 when it cannot
    // be loaded.
    static long ImageReadSize(const VtnString& path, long& width, long& height);
    // Pixels as R, G, B bytes, row 0 the bottom row, into a buffer of exactly
    // width x height x 3 bytes: 0; 4 unreadable; 1 wrong buffer size; 2 no
    // pixels; 3 the kit failed.
    static long ImageReadPixels(const VtnString& path, unsigned char* buffer, long size);
    // Encodes a bitmap pixel array (B, G, R; rows padded to 4 bytes; bottom
    // row first) as a baseline JFIF file into out, of capacity bytes. False on
    // null pointers, a size that is not positive, or output beyond capacity.
    static bool BmpToJpg(const unsigned char* bitmap, long width, long height, long quality, unsigned char* out,
                         long& outSize, long capacity);
    // Decodes a baseline JPEG into a bitmap pixel array: 0; 1 capacity below
    // stride x height (size set); 2 headers refused; 3 decoding failed.
    static long JpgToBmp(const unsigned char* jpeg, long count, unsigned char* out, long capacity, long& width,
                         long& height);
    // JpgToBmp of a whole file: 4 when it cannot be opened, 3 without memory.
    static long JpgReadFile(const VtnString& path, unsigned char* out, long capacity, long& width, long& height);
};
