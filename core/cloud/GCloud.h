#pragma once
// GCloud: the point cloud entity. Points are kept as floats relative to a
// local origin (world point = scale x (stored + origin)), each with a colour
// word for types 1 to 3:
//   0 plain points (GPointSimple)
//   1 one float value per point, 2e37 meaning none (GPointSimpleCol)
//   2 RGB colour per point, value component 127 (none)
//   3 RGB colour with a 7-bit value component mapped into the gradient range
// The point table is paged, so element addresses never move while it grows:
// the two octrees (the normal table and the search octree) hold pointers
// into it. A cloud may also be disk-backed: its points then stay in an NSD
// file and are read on demand.
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/cloud/GCloudHeader.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class CloudOctree;
class CloudPtsScan;
class GGroup;
class GMultiLine;
class GPolyhedron;
class GCompSel;
class TableSimple;
class TableCluster;
class Thermometer;
class VtnThreadQueue;
template <class T>
class TableSimpleOf;

class VTNCORE_API GCloud : public virtual GComp {
public:
    enum { ChunkType = 52, BodyVersion = 1, NsdHeaderBytes = 960 };
    // The value word of "no value" and the grey word given to a coloured
    // point that arrives without one.
    static constexpr float NoValue = 2e37f;
    static ColorValue GreyWord();

    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    static void* operator new[](std::size_t size);
    static void operator delete[](void* p);

    explicit GCloud(long type = 0);
    GCloud(const GCloud& other);
    GCloud& operator=(const GCloud& other);
    ~GCloud() override;

    static void Swap(GCloud& a, GCloud& b);
    // Removes every point; type, origin, range and name stay.
    void Empty();

    unsigned long GetNumber();
    // The stored point (followed by its colour word for types 1 to 3); for a
    // disk-backed cloud a record read into this cloud's own buffer, valid
    // until its next read. Null beyond the count or for an unknown kind.
    GPointSimple* GetPointPtr(unsigned long i);
    GPointDoubleCol GetPoint(unsigned long i);
    // With the normal table: the point's normal. state 0 no table, 1 no
    // normal, 2 the leaf's normal at its centre, 3 the point is its leaf's
    // representative (pos on the smoothed plane when smooth).
    GPointDoubleCol GetPoint(unsigned long i, bool smooth, short& state, GVector3& normal, GPointDouble& pos);
    // The normals GetPoint gives (smooth off, state 2 or 3) to the points
    // trunc(step x i), i < count (at most the last point), as three 16-bit
    // components, each the component times 32767, at out[3i]; a point
    // without a normal leaves its place as it was. Only reads the cloud and
    // its normal table (on the workers, from any thread); stops early once
    // stop (may be null) is set.
    void NormalsForDisplay(unsigned long count, float step, int16_t* out, const short* stop);

    GPointSimple* AddPointInMemory(const GPointSimple& p);
    GPointSimple* AddPointInMemory(const GPointSimpleCol& p);
    void AddPointInMemory(const GPointDouble& p);
    void AddPointInMemory(const GPointDoubleCol& p);
    // Adds a world point; the first ten points re-centre the origin on
    // their mean. With a normal table the mode controls density: 0 keeps
    // every point, 1 refuses a point in a full leaf at the minimum size, 2
    // lets it compete with that leaf's points. The index kept, or -1.
    long AddPointDensity(const GPointDouble& p, long& nearIndex, long mode);
    long AddPointDensity(const GPointDoubleCol& p, long& nearIndex, long mode);
    static long AddPointStripe(const double* xyz, long count, GCloud& cloud, GCloud* border);

    short GetType() const { return m_Type; }
    void SetType(long type, float min, float max, ColorValue* word);
    void SetColor(float r, float g, float b, bool replace);
    long GetGradientRange(float& min, float& max) const;
    void SetGradientRange(float min, float max)
    {
        m_RangeMin = min;
        m_RangeMax = max;
    }
    GCloud* GetUnique(float tolerance);

    GCloud& operator+=(const GCloud& other);
    GCloud& operator+=(const GMultiLine& line);
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;
    long Register(const double& r11, const double& r12, const double& r13, const double& r21, const double& r22,
                  const double& r23, const double& r31, const double& r32, const double& r33, const double& tx,
                  const double& ty, const double& tz);
    long Register(GPointDouble& a1, GPointDouble& a2, GPointDouble& a3, const GPointDouble& b1,
                  const GPointDouble& b2, const GPointDouble& b3);
    GComp* GetCopy() const override;
    static void MergeIntensityComponents(GCloud& cloud, TableCluster& values, float min, float max);

    // Projection on a mesh (defined with the meshing code): every point
    // moved to its nearest point of the mesh, in place or appended to out
    // (emptied first). 0 done; 1 with the text in error ("Error ! The output
    // cloud cannot be on disk" for a disk-backed output, or a disk-backed
    // source without output). Without error the exception propagates.
    long ProjectOnPoly(const GPolyhedron& mesh, GCloud* out, Thermometer* progress, char* error);

    // Convex hull seen along a direction (defined with the meshing code).
    // direction null: the normal of the best plane. type 0: the loop
    // projected on the plane through origin (null: the best plane's centre,
    // or the mean of the points) normal to the direction; else the loop
    // through the cloud points. 0 done, 1 error (text in error, else the
    // exception propagates). The caller owns result.
    long ConvexContour(const GVector3* direction, const GPointDouble* origin, short type, GMultiLine*& result,
                       Thermometer* progress, char* error) const;
    // The mesh of the points that widen the hull as they come, whose free
    // border is the hull; null with the text in error.
    GPolyhedron* MeshConvexZone(GVector3 direction, Thermometer* progress, char* error) const;

    // Octrees.
    void NormalTableCreate(float size, short* status = nullptr);
    void NormalTableDelete();
    float NormalTableGetSize() const;
    CloudOctree* NormalTableGet() const { return m_NormalTable; }
    // The mesh of the cloud at the normal table's cell size (defined with
    // the meshing code), owned by the caller, or null (no table, too few
    // triangles, or any failure: nothing is passed on). The points of the
    // table's leaves that hold a mesh vertex replace the cloud's points (a
    // disk-backed cloud keeps its points); the table is then deleted and the
    // search octree rebuilt, whatever happened.
    GPolyhedron* NormalTableGetPoly(Thermometer* progress);
    void NormalTableOrient();
    CloudOctree* BuildOctree(double cellSize, long maxPerLeaf, long minForNormal, long meanRepresentative,
                             double pruneSize, Thermometer* progress, short* cancel);
    void FillOctree(VtnThreadQueue& queue, CloudOctree& octree, short wait, Thermometer* progress, short* cancel);
    // FillOctree called on a worker of the pool.
    void FillOctreeFromWorker(CloudOctree& octree, unsigned int workers, short* cancel);
    // The next point of the octree's coarse-to-fine walk in world
    // coordinates: 1, or 0 when the walk is over.
    long GetNeighbourPoint(CloudOctree& octree, long all, GPointDouble& point, GVector3& normal);
    void OptimStructEnable(short wait);
    void OptimStructDisable();
    CloudOctree* OptimStructGet();
    void OptimStructAddPoint(GPointSimple* element, short wait);
    long OptimStructRemovePoint(GPointSimple* element);
    void OptimStructClear();
    void OptimStructRebuild(short wait);
    CloudOctree*& OptimStructSlot(long mode);

    // Binary image, chunk and NSD files.
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    long LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error, bool makeNormalTable);
    long SaveNSD(VtnString file, Thermometer* progress);
    void SetFileName(VtnString file) { m_FileName = file; }
    void OpenCloudFile();
    void CloseCloudFile();
    void LoadCloudNSDInMemory(unsigned long count, bool makeNormalTable);
    // Converts a text file of "x y z" lines into an NSD file (kind 3) in
    // bounded memory, appending to an existing one on request; the cloud
    // becomes disk-backed on it. E_SyntaxError (first bad line) when more
    // than one line in ten is bad.
    void LoadCloudAsciiToNSD(VtnString textFile, VtnString nsdFile, unsigned char append);
    long WriteNsdHeader(ReadWrite& stream);
    long ReadNsdHeader(ReadWrite* stream);

    // Plane fit. Flags: 1 keep the centre, 2 keep the normal, 4 reverse the
    // fitted normal. 0 success, 1 failure (fewer than 3 points, ...).
    long BestPlane(GPointDouble& centre, GVector3& normal, short wantOutline, GMultiLine*& outline,
                   unsigned flags);
    long BestPlane(GPointDouble& centre, GVector3& normal, short wantOutline, GMultiLine*& outline, unsigned flags,
                   bool& planar);
    long BestPlane(GPointDouble& centre, GVector3& normal, short wantOutline, GMultiLine*& outline, unsigned flags,
                   float& maxDistance, float& rmsDistance);
    long BestPlane(unsigned long rejectCount, GPointDouble& centre, GVector3& normal, float& maxDistance,
                   float& rmsDistance, GMultiLine* outline, GCloud* rejected, GCloud* kept, unsigned flags);

    // Circle fit. Flags: bits 0 to 2 the mode (0x1 radius imposed, 0x2
    // centre imposed, 0x4 plane imposed: the axis is kept and the fit is
    // planar); 0x8 the caller's radius, 0x10 the caller's centre as starting
    // values. planar: fit the projections onto the circle's plane (modes 4 to
    // 7 always are). Mode 7 only makes the outputs. The outline, when given,
    // is emptied and receives the centre, a radius and the circle (182
    // vertices); the deviations, when asked, are the largest and the root
    // mean square radial deviation of the points further than 3.3 % of the
    // radius from the axis. The axis comes back of length 1. 0, or 1 on
    // failure (fewer than 2 points, no best plane, aligned points, ...).
    long BestCircle(GPointDouble& centre, GVector3& axis, double& radius, unsigned flags, bool planar,
                    GMultiLine* outline, float* maxDeviation, float* rmsDeviation) const;
    // Robust fits: the plain fit repeated, up to ten times, on the points
    // left after the count worst ones are set aside. rejected and kept (may
    // be null) receive the points set aside and the points fitted, each
    // with its signed deviation as value (positive outside). The circle
    // reads two more flags: 0x20 sets the outer points aside first, 0x40
    // the inner ones. 0, or 1 on failure.
    long BestCircle(unsigned long count, GPointDouble& centre, GVector3& axis, double& radius, unsigned flags,
                    bool planar, float& maxDeviation, float& rmsDeviation, GMultiLine* outline, GCloud* rejected,
                    GCloud* kept) const;

    // Sphere fit (core/measure). Flags: 0x1 radius imposed, 0x2 centre
    // imposed. The outline receives three great circles (543 vertices).
    long BestSphere(GPointDouble& centre, double& radius, unsigned flags, GMultiLine* outline, float& maxDeviation,
                    float& rmsDeviation) const;
    long BestSphere(unsigned long count, GPointDouble& centre, double& radius, unsigned flags, float& maxDeviation,
                    float& rmsDeviation, GMultiLine* outline, GCloud* rejected, GCloud* kept) const;

    // Cylinder fit (core/measure). Flags: 0x1 radius imposed, 0x2 radius as
    // start, 0x4 first axis point imposed, 0x8 as start, 0x10 axis direction
    // imposed, 0x20 as start. On return the axis points bound the points'
    // projections; the outline has the two end circles and the axis (364
    // vertices).
    long BestCylinder(unsigned flags, GPointDouble& first, GPointDouble& second, double& radius, GMultiLine* outline,
                      float& maxDeviation, float& rmsDeviation) const;
    long BestCylinder(unsigned long count, unsigned flags, GPointDouble& first, GPointDouble& second, double& radius,
                      float& maxDeviation, float& rmsDeviation, GMultiLine* outline, GCloud* rejected,
                      GCloud* kept) const;

    // Circularity (core/measure): the two concentric circles in the plane of
    // the points that enclose them all with the smallest difference of radii,
    // from the least-squares circle. values: 0 the circularity (external minus
    // internal radius), 1 the external, 2 the internal, 3 the medium radius
    // (on entry the starting radius with 0x8). Flags: 0x2 centre imposed (no
    // search, the zone is measured around it), 0x4 plane imposed, 0x8 / 0x10
    // radius / centre as starting values, 0x40 planar. The outline has the
    // centre and the internal circle (182 vertices), then the medium and the
    // external circle when the zone is wider than the accuracy (544). The
    // robust form first leaves out the count worst points with the robust
    // circle (0x20 / 0x40 choose the side as there); the kept and rejected
    // points carry their deviation from the medium circle. 0, or 1 on failure.
    long BestCircularity(GPointDouble& centre, GVector3& axis, double values[4], unsigned flags, GMultiLine* outline,
                         float* rmsDeviation) const;
    long BestCircularity(unsigned long count, GPointDouble& centre, GVector3& axis, double values[4], unsigned flags,
                         float& rmsDeviation, GMultiLine* outline, GCloud* rejected, GCloud* kept) const;

    // Extraction around picked points (core/measure): the shape is fitted to
    // the seeds' neighbourhoods, then the points within the tolerance of it
    // and connected to those already taken (gaps under four times the
    // neighbourhood radius) join, and the shape is refitted, until the set
    // stops growing. tolerance 0: the absolute accuracy. The cylinder's flags
    // are BestCylinder's (values given as starting values are held during the
    // first passes), the plane's BestPlane's. extracted (may be null) receives
    // the points with their signed deviation (point type 1); outline the
    // shape's outline. 0, or 1 on failure (too few points, no seed, a failed
    // fit) with the text of an exception in error (200 characters); without
    // error the exception passes on (E_Escape when the progress is cancelled).
    long ExtractCylinder(float tolerance, TableSimpleOf<GPointDouble>& seeds, unsigned flags, GPointDouble& first,
                         GPointDouble& second, double& radius, float& maxDeviation, float& rmsDeviation,
                         GCloud* extracted, GMultiLine* outline, Thermometer* progress, char* error);
    long ExtractPlane(float tolerance, TableSimpleOf<GPointDouble>& seeds, unsigned flags, GPointDouble& point,
                      GVector3& normal, float& maxDeviation, float& rmsDeviation, GCloud* extracted,
                      GMultiLine* outline, Thermometer* progress, char* error);

    // Quarn project files (".qrn"): the clouds, meshes and polyline sets of
    // the file. Flags: 1 clouds, 2 meshes, 4 polyline sets; 8 into a group
    // splits each patched cloud into one cloud per patch, into tables keeps
    // only the last entity of each kind. 0 success, 1 the file cannot be
    // opened, 2 reading error, 3 format, 4 an unknown block or version was
    // skipped. Outputs stay null unless 0 is returned with an entity found.
    static long LoadQuarn(VtnString file, long flags, GGroup** group, Thermometer* progress);
    static long LoadQuarn(VtnString file, long flags, TableSimple** clouds, TableSimple** meshes, TableSimple** lines,
                          Thermometer* progress);

    // Camera files. Both add to the cloud. LoadCloudCdk reads a
    // raw file through the raw-data adapter library beside the core
    // library: every vertex of its ordinary models, by density; a file the
    // adapter cannot read adds nothing. E_ImpossibleToOpenFile when the
    // adapter cannot be loaded, E_UnknownFormat when it lacks an entry point.
    void LoadCloudCdk(VtnString path);
    // Every grid cell of a VIVID camera file, coloured when the file has a
    // colour image. 0, or the camera-data library's error (nothing added).
    long LoadCloudVivid(VtnString path);
    // --- end of Camera files ---

    // DXF and STL files read as points.
    void LoadCloudDXF(VtnString path);
    void LoadCloudSTL(VtnString path, Thermometer* progress);

    // Chaining of the points into polylines (core/polyline/GCloudChain.cpp).
    // closeMode 0 open, 1 close every polyline, 2 close those of more than
    // 10 vertices whose ends lie within maxGap; the float argument has no
    // effect. mode 0 grows chains at their ends, 1 also inserts points into
    // the nearest chain, 2 also splits, joins and shortens the chains.
    // maxGap 0: no limit. Distances in XY unless use3D. A new table owned by
    // the caller, null for fewer than 2 points.
    TableSimpleOf<GMultiLine>* Chain(long closeMode, float unused, bool use3D, short mode, float maxGap) const;

    // Selection, picking, cleaning and plane sections.
    // BoxSelect: 0 points on both sides, 1 all outside, 2 all inside.
    long BoxSelect(const GMultiLine& polygon, const GVector3& view, const GPointDouble* lower,
                   const GPointDouble* upper, const unsigned long* colours, const unsigned char* values);
    long IsSelected(GCompSel& selection) override;
    long IsSelected(GMultiLine& rectangle, long any, unsigned long kinds) override;
    // The number of points within the radius; mean receives their mean.
    long GetPointAvr(const GPointDouble& point, double radius, GPointDouble& mean, GCloud* found);
    // Cleaning form: 0 some points removed, 1 none, 2 all.
    long BoxClean(const GMultiLine& polygon, bool removeInside, const GVector3& view, const GPointDouble* lower,
                  const GPointDouble* upper, GCloud* removed, Thermometer* progress);
    // Splitting form, this cloud unchanged: 0 both sides, 1 all outside, 2 all inside.
    long BoxClean(const GMultiLine& polygon, const GVector3& view, const GPointDouble* lower,
                  const GPointDouble* upper, GCloud* inside, GCloud* outside);
    long WindowClean(const GMultiLine& polygon, bool removeInside, const GVector3& view, GCloud* removed,
                     Thermometer* progress);
    // Null when no section was found or the step is not positive.
    TableSimpleOf<GMultiLine>* SectionPlane(GVector3 normal, GPointDouble origin, long count, double step,
                                            long minPoints, long unused, float tolerance, float maxGap, bool raw,
                                            Thermometer* progress);

    // Filters: noise reduction, spacing, reduction and explosion.
    long NoiseReductionInit(Thermometer* progress);
    long NoiseReductionSplit(unsigned int percent, GCloud*& kept, GCloud*& noise);
    float GetMeanDistance();
    long Reduce(unsigned long wanted, GCloud*& result);
    long Explode(TableSimpleOf<GComp>** out, float distance, unsigned long* minimum, unsigned long* maximum,
                 Thermometer* progress);
    long ExplodeColor(TableSimpleOf<GComp>** out, Thermometer* progress);

    // Text point files: column text (".asc", ".xyz", ".csv" and others),
    // microscope grids, ".3pi" scans, ".raw" number streams and ".iso" tool
    // paths; the column text writer. The readers add to this cloud.
    // maxPoints (0: no limit) thins the cloud while it is read; format null
    // detects the columns.
    void LoadCloudAscii(VtnString path, Thermometer* progress, unsigned long maxPoints, char* format);
    void LoadCloudCSLM(VtnString path, unsigned short separator, Thermometer* progress);
    void LoadCloud3PI(VtnString path, Thermometer* progress, long withPose);
    void LoadCloudRaw(VtnString path);
    void LoadCloudIso(VtnString path);
    // 0 written, 1 the file could not be created or written.
    long SaveAscii(VtnString path, unsigned short separator, Thermometer* progress);

    // Vendor point files. The static readers create one cloud per scan in a
    // new table (null unless data could be read): 0 success, 1 file not
    // usable, 2 reading error, 3 premature end, 4 version or format; the
    // meaning for each reader is at its definition. flag 1 gives one cloud
    // per scan (named after it where the file names scans).
    static long LoadCloudPts(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                             unsigned long maxPoints);
    static long LoadCloudSWB(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                             unsigned long maxPoints);
    static long LoadCloudSWL(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds, Thermometer* progress,
                             unsigned long maxPoints);
    static long LoadCloudSteinbichler(VtnString path, long flag, TableSimpleOf<GCloud>*& clouds,
                                      Thermometer* progress, unsigned long maxPoints);
    // Lines of three numbers added to this cloud.
    void LoadCloudSWL(VtnString path);
    void LoadCloudDmis(VtnString path);
    // 0 written, 1 the file cannot be created, 4 the writing was interrupted
    // (an appended file keeps its former content, a new one is removed).
    long SavePts(VtnString path, short append, Thermometer* progress);
    long SaveDmis(VtnString path, VtnString name, short append, Thermometer* progress);

    GCloudHeader m_Header;
    VtnString m_FileName;
    uint8_t m_OnDisk;          // 1: the points live in the NSD file

private:
    friend class CloudFillTasks;
    friend class CloudPointRuns;
    GPointDouble StoredToWorld(const GPointSimple& p) const;
    GPointSimple WorldToStored(const GPointDouble& p) const;
    void NewTable(bool coloured, unsigned long perPage);
    bool Coloured() const { return m_Type != 0; }
    void GrowBox(const GPointSimple& p);
    // Reads record i of a disk-backed cloud into m_Record.
    GPointSimple* ReadRecord(unsigned long i);
    long RecordOffsetAndSize(unsigned long i, long& offset, unsigned& size) const;
    // Re-creates the normal table with the minimum cell size a table had
    // (NormalTableGetSize), so that the size does not drift by the
    // 1.000001 factor at every re-creation.
    void NormalTableRecreate(float stored);
    // Rewrites the 120 header bytes of the NSD file with the count its
    // length gives.
    void RewriteNsdHeader();
    void ReadPointsInto(ReadWrite& stream, unsigned long count, Thermometer* progress);
    void RecolourByDistance(const GPointDouble& centre, const GVector3& normal);
    // Empties this cloud and gives it the source's scale, free vector,
    // origin, point type and value range.
    void TakeFrameOf(const GCloud& source);

    // Point file readers: a cloud that grew beyond its limit while read is
    // thinned to it; false (the cloud unchanged) when the reduction failed,
    // and the reader then stops trying at every point. The intensities read
    // for an RGB cloud become its value components.
    bool ReduceRead(unsigned long maxPoints);
    void MergeIntensitiesRead(TableCluster& values, float min, float max);
    // Gives a finished ".pts" scan the point type of most of its lines;
    // false when a reduction to the limit failed.
    bool FinishPtsScan(CloudPtsScan& scan, unsigned long maxPoints);
    // The scans of a profile scan file, from its binary or text source.
    template <class Source>
    static long ReadProfileScans(Source& in, const VtnString& path, long flag, TableSimpleOf<GCloud>*& clouds,
                                 Thermometer* progress, unsigned long maxPoints);

    TableCluster* m_Points;
    FILE* m_File;
    CloudOctree* m_NormalTable;
    CloudOctree* m_OptimStruct;
    float m_OptimState;        // -1 disabled
    short m_Type;
    float m_RangeMin;
    float m_RangeMax;
    unsigned char m_Record[16];
};

// The stored form of a world point: p / scale - origin.
VTNCORE_API void WorldToCloudLocal(const GPointDouble& p, double scale, const GPointDouble& origin, GPointSimple& out);
