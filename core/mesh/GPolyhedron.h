#pragma once
// GPolyhedron: the triangle mesh entity. It owns its vertices and triangles,
// held in paged index tables whose elements store their own position, so
// that lookup and removal by position cost constant time. Triangles are
// linked to their neighbours (GTriangle1). Besides, optional texture data,
// an optional nearest-triangle search structure, a cached bounding box and
// piece count, and the value range of the vertices' colour words.
//
// Invariants: every element stores its table position and every removal
// renumbers what moved; the corners of a triangle are vertices of the same
// mesh; neighbour links are reciprocal; m_Search, when present, holds exactly
// the triangles of m_Triangles.
#include <atomic>
#include <cstddef>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GCloud;
class GCompSel;
class GMultiLine;
class GTriangle1Search;
class Matrix3x3;
class Matrix3x4;
class Message1;
class TableOfBit;
class Thermometer;
class VtnTexture;
class VtnTextureMap;
struct ReadWrite;

class VTNCORE_API GPolyhedron : public virtual GComp {
public:
    // Meshes come from the C heap (not a pool); a failure raises
    // E_NotEnoughMemory.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    static void* operator new(std::size_t, void* place) { return place; }
    static void operator delete(void*, void*) {}

    GPolyhedron();
    GPolyhedron(const GPolyhedron& other);
    ~GPolyhedron() override;
    GPolyhedron& operator=(const GPolyhedron& other);

    GComp* GetCopy() const override;
    static GPolyhedron* Copy(const GPolyhedron& other);
    // delete this; nothing on a null mesh.
    void Destroy();
    static void DestroyTable(TableSimple* table, long freeTable);
    // Exchanges the mesh contents of a and b once their pending tasks are
    // over; each keeps its own entity lock and task queue.
    static void Swap(GPolyhedron& a, GPolyhedron& b);
    // Deletes search structure, triangles, vertices, set tracking tables and
    // texture maps and releases the texture. Type, gradient range and box
    // are kept; the piece count becomes 1.
    void Clear();

    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;
    // x' = c1 x + c2 y + c3 z + c10, y' = c4 x + c5 y + c6 z + c11,
    // z' = c7 x + c8 y + c9 z + c12; returns 0.
    long Register(const double& c1, const double& c2, const double& c3, const double& c4, const double& c5,
                  const double& c6, const double& c7, const double& c8, const double& c9, const double& c10,
                  const double& c11, const double& c12);
    // 3-2-1 alignment of q1..q3 onto p1..p3; 1 when it cannot be computed
    // (nothing changed), else 0 with p1..p3 overwritten by the moved q's.
    long Register(GPointDouble& p1, GPointDouble& p2, GPointDouble& p3, const GPointDouble& q1,
                  const GPointDouble& q2, const GPointDouble& q3);

    // Bits of the type (m_Type): what the vertices' colour words carry. 0:
    // nothing, 1: values on the gradient (m_GradientMin to m_GradientMax),
    // 2: colours, 3: colours with values.
    enum TypeBits : short { TypeValues = 1, TypeColours = 2 };
    void SetType(long type);
    long GetGradientRange(float& min, float& max) const;
    void AddCompound(TableSimpleOf<GPolyhedron>& meshes, long orient, Thermometer* progress);

    // Search structure: mode 0 delete, 1 build, 2 query; sync 0 no wait, 1
    // wait for a pending build, 2 cancel it and wait; pending polls.
    void* OptimStruct(long mode, short sync, long* pending);
    long OptimStructUpdate(TableSimpleOf<GVertex1>* vertices, TableSimpleOf<GTriangle1>* triangles, long mode);

    // Element registration used by every algorithm that edits a mesh.
    void RegisterVertex(GVertex1* v);
    void RegisterTriangle(GTriangle1* t);
    void UnregisterTriangle(GTriangle1* t);
    void DeleteAllTriangles();
    void DeleteAllVertices();
    void TransformVertices3x3(const Matrix3x3& m);

    // Packed normals of triangles (three signed bytes) and vertices. mode 0
    // computes every triangle's bytes, 1 zeroes them, 2 removes every
    // vertex normal, 3 both, 4 computes the bytes of triangles with a vertex
    // lacking a normal, 5 gives every vertex a normal from its triangles'
    // bytes, 6 is 0 then 5, 7 gives only the vertices lacking one a normal
    // from freshly computed bytes; other values do nothing.
    void NormalCompressedUpdate(long mode);
    // Reverses every triangle (corners 1 and 2, neighbours 0 and 2; edge
    // flags stay in place). flags bit 0: negate the triangles' packed
    // normals; bit 1: negate the vertices' packed normals.
    void Invert(short flags);
    // This mesh made a copy of source with every triangle reversed: what
    // the copy (operator=) followed by Invert(flags) leaves, in one pass.
    void AssignInverted(const GPolyhedron& source, short flags);
    // Makes texture the mesh's single texture image, holding one reference
    // to it and releasing the former one; null allowed.
    void TextureStaticSet(VtnTexture* texture);

    // Visit stamps, process-wide: stamps run from 1 to MaxVisitStamp, then the
    // generation grows and each mesh clears its stamps on its next visit
    // test. Safe to call from several threads.
    static constexpr unsigned long MaxVisitStamp = 0x2FFFFFFul;
    static unsigned long NewVisitStamp();
    static unsigned long CurrentVisitStamp();
    static unsigned long CurrentStampGeneration();
    // Clears the stamp bits of every triangle and takes the current generation.
    void ResetVisitStamps();
    // ResetVisitStamps when this mesh's stamps belong to an older generation;
    // of several threads that notice it at once, one resets.
    void UpdateStampGeneration();
    // For tests only: sets the process-wide stamp counter.
    static void SetVisitStampCounterForTest(unsigned long counter);

    // --- Binary mesh stream ---
    // The entity chunk of a mesh: header of type ChunkType, the entity base
    // body, the byte ClassVersion, then the mesh stream. Results as GComp's;
    // BinRead answers 2 when the version byte is missing, 3 when it is not
    // ClassVersion (the mesh then unchanged), 1 when the stream is bad.
    enum { ChunkType = 53, ClassVersion = 1 };
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    // The mesh stream alone: vertices, triangles with their neighbour links,
    // type, gradient range, piece count and, under format -7, the texture
    // and its photo projections. 0 when written; 1 with the exception text
    // in error; a texture or projection writer's own failure code.
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    // A new mesh read from one mesh stream (formats -1 to -7), owned by the
    // caller; null on failure, never a partial mesh. Links that fail the
    // integrity check are rebuilt from the triangles as a soup.
    static GPolyhedron* LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    // Merges the meshes (only read) into as few new meshes as possible by
    // rebuilding all their triangles as one soup, vertices welded within
    // tolerance (0: the absolute accuracy). The caller owns the table and
    // its meshes; null after a failure when an error buffer was given. This
    // is the whole of what the mesh structure itself needs; Fusion adds
    // gap closing and hole filling above it.
    static TableSimpleOf<GPolyhedron>* FusionMerge(const TableSimpleOf<GPolyhedron>& meshes, Thermometer* progress,
                                                   char* error, float tolerance);
    // Fusion (defined with the mesh-editing kernels): mode 0 merges only
    // (FusionMerge); 1 also closes gaps between free borders running side
    // by side within distance (0: the merge tolerance) and merges again; 2
    // as 1, then, on a single merged mesh with at least two border loops,
    // fills every loop smaller than the largest; 3 as 1, then fills every
    // hole. name and count are not used. Null after a failure when an error
    // buffer was given (at most 199 characters of the text).
    static TableSimpleOf<GPolyhedron>* Fusion(const TableSimpleOf<GPolyhedron>& meshes, long mode, char* name,
                                              long& count, Thermometer* progress, char* error, float tolerance,
                                              float distance);

    // --- Intersection of meshes (defined with the mesh processing) ---
    // The lines along which the two meshes cut each other (the same mesh
    // may be passed twice), chained into new polylines the caller owns; null
    // when there are none. flags: 1 keep tangent contacts, 2 the Booleans'
    // mode (contacts kept, full neighbour tests; a cancel or any failure
    // propagates), 4 stop at the first cutting segment (an empty table when
    // one exists). A cancel outside mode 2 returns the lines found so far;
    // E_NotEnoughMemory always propagates. Both meshes' triangle work links
    // and visit stamps are used; one-sided neighbour links met are cleared.
    static TableSimpleOf<GMultiLine>* Intersect(const GPolyhedron& first, GPolyhedron& second, unsigned long flags,
                                                Thermometer* progress);
    // 1 when the meshes cut each other (Intersect with flag 4 added), else 0.
    static long Interfere(const GPolyhedron& first, GPolyhedron& second, unsigned long flags, Thermometer* progress);

    // --- Boolean operations of closed meshes (defined with the mesh operations) ---
    // Each returns a new table of new meshes (the caller's), or null: an
    // open input, meshes that do not cut each other, or no piece chosen.
    // The inputs are never changed; a mesh with a negative volume is read as
    // the complement of its inside.
    // The boundary of the union of the two solids; code bit 0 keeps only
    // pieces of the first mesh.
    static TableSimpleOf<GPolyhedron>* BooleanOperation(const GPolyhedron& first, const GPolyhedron& second,
                                                        Thermometer* thermo, long code);
    // Union, common part, first minus second.
    static TableSimpleOf<GPolyhedron>* BooleanAdd(const GPolyhedron& first, const GPolyhedron& second,
                                                  Thermometer* thermo);
    static TableSimpleOf<GPolyhedron>* BooleanCommon(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo);
    static TableSimpleOf<GPolyhedron>* BooleanSub(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo);
    // The surface parts of the first mesh inside, or outside, the second;
    // open along the cut lines.
    static TableSimpleOf<GPolyhedron>* BooleanCutIn(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo);
    static TableSimpleOf<GPolyhedron>* BooleanCutOut(GPolyhedron& first, GPolyhedron& second, Thermometer* thermo);

    // --- Topology walks and borders ---
    // Free-border loops as closed polylines following the edge direction,
    // first point repeated last. The static form walks the loop through the
    // first free edge of t (null when t has none); the member form returns
    // every loop, most vertices first, or null for a mesh without a free
    // edge. A walk that does not come back to its start within the triangle
    // count (broken links) raises E_Topology.
    static GMultiLine* ContourPolyhedron(GTriangle1* t);
    TableSimpleOf<GMultiLine>* ContourPolyhedron() const;
    // 1 when no triangle has a free edge (also for an empty mesh), else 0.
    long IsClosed() const;
    // The border loop nearest to p (GMultiLine::GetClosestProjPoint over the
    // loops); the others are deleted. Null and *segment = -2 without border.
    GMultiLine* ContourClosest(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist,
                               GPointDouble* proj, long* segment);
    // The circle of vertices passing the mesh vertex nearest to the picked
    // point's projection: a pair of ring neighbours gives a circle through
    // the vertex, and one further vertex beyond each of them must continue
    // it. 0 found (axis of length 1); 1 no circle, 2 no projection onto the
    // mesh, 3 to 5 a failure while collecting rings or testing pairs (text
    // into error). The outputs change only on 0. Never throws.
    long CircleExtract(GPointDouble picked, GPointDouble& centre, double& radius, GVector3& axis, char* error);
    using GComp::CircleExtract;
    // The flat region around a picked point (core/measure): grown over the
    // triangle neighbours from the triangle under the point while the
    // vertices lie within the tolerance (0: the absolute accuracy) of the
    // plane, which is refitted and the growth restarted until the region stops
    // growing or leaves the picked triangle. extracted (may be null) receives
    // the region's vertices with their signed distance, triangles its
    // triangles, outline the plane's outline. The work links of the
    // triangles and the work fields of the vertices are 0 again on return,
    // on every path. 0, or 1 (no triangle, no projection, an exception whose
    // text went into error; without error the exception passes on).
    long ExtractPlane(float tolerance, GPointDouble picked, GPointDouble& point, GVector3& normal,
                      float& maxDeviation, float& rmsDeviation, GCloud* extracted, GMultiLine* outline,
                      TableSimpleOf<GTriangle1>* triangles, Thermometer* progress, char* error);
    // A start triangle for the point-location walks: the nearest corner 0
    // among about fifteen sampled triangles.
    GTriangle1* SampledNearestTriangle(const GPointDouble& p, bool xyOnly);
    // Points spread over the mesh at about spacing apart (each kept once,
    // following the vertex normals where every corner has one), then every
    // vertex, added to the cloud by density.
    void Sample(float spacing, GCloud& cloud) const;
    // The triangle containing p seen along z (LocatePoint2D) or along d,
    // found by walking from a sampled start; null when p is outside.
    GTriangle1* LocatePoint2D(const GVertex1* p);
    GTriangle1* LocatePointAlongDirection(const GPointDouble* p, const GVector3* d);
    // The cached box of all vertices, recomputed when the vertex signature
    // changed or force is set; 1 (min, max untouched) without triangles.
    long GetBoundingBox(GPointDouble& min, GPointDouble& max, long force) const;
    double GetMaxDimension() const;
    // The first vertex furthest along dir (the origin and null without one).
    GPointDouble GetHighestPnt(GVector3 dir, GVertex1** vertex);
    // The cached number of connected pieces.
    long GetNumberOfPieces();
    // The signed volume enclosed by the triangles (tetrahedra from the
    // bounding box centre): positive when they face outward. centre, when
    // given, receives the centre of gravity of the solid.
    double GetVolume(GPointDouble* centre) const;

    // --- Integrity ---
    // Checks the invariants of a sound mesh triangle by triangle and stops at
    // the first violation: 1 with its message in text (at most
    // BadIntegrityTextSize bytes with the terminator) and/or shown through
    // sink, else 0. checkDuplicates: also two vertices at one position.
    enum { BadIntegrityTextSize = 512 };
    long BadIntegrity(Message1* sink, char* text, Thermometer* progress, long checkDuplicates) const;

    // --- Soup import and STL ---
    // Triangle soups (independent triangles, or indexed faces with duplicated
    // vertices) rebuilt into meshes: corners welded within the tolerance (0:
    // the global absolute accuracy, which is never changed), neighbours
    // linked, orientation made consistent, bad triangles dropped and counted
    // in suppressed, the result split into pieces, largest first. The caller
    // owns the table and its meshes. Format codes are those of SoupParser.h.
    static TableSimpleOf<GPolyhedron>* ReadExplodedPoly(class VtnString file, class VtnString report,
                                                        long& suppressed, Thermometer* progress, unsigned code,
                                                        float tolerance);
    // Vertex and index arrays (null indices: vertices 0-1-2, 3-4-5, ...);
    // the report name may be null.
    static TableSimpleOf<GPolyhedron>* ReadGlPoly(const void* vertices, long verticesAreDouble, long vertexCount,
                                                  const void* indices, long indicesAre32Bit, long triangleCount,
                                                  bool oneBased, char* report, long& suppressed,
                                                  Thermometer* progress, float tolerance);
    static TableSimpleOf<GPolyhedron>* ReadGlPoly(const void* vertices, long verticesAreDouble, long vertexCount,
                                                  const void* indices, long indicesAre32Bit, long triangleCount,
                                                  bool oneBased, const char16_t* report, long& suppressed,
                                                  Thermometer* progress, float tolerance);
    // The engine behind both; file for file codes, source for memory codes.
    static TableSimpleOf<GPolyhedron>* RebuildTopology(const char16_t* file, const char16_t* report,
                                                       const void* source, long* suppressed, Thermometer* progress,
                                                       unsigned code, double tolerance);
    // Results of SaveStlBin.
    enum { StlSaved = 0, StlSaveFailed = 3 };
    // ASCII STL; 0 when written. E_ImpossibleToOpenFile when the file cannot
    // be created, E_FileError when a write fails (the partial file is removed).
    long SaveStl(class VtnString file, Thermometer* progress);
    // Binary STL; StlSaved when written, StlSaveFailed on any failure (no
    // exception leaves it, no partial file stays). Refreshes the triangles'
    // packed normals.
    long SaveStlBin(class VtnString file, Thermometer* progress);

    // --- 3D meshing of clouds (defined with the meshing code) ---
    // The mesh of the triangle rings of a grown surface (one vertex per
    // distinct point, in order of first appearance; one triangle per
    // triangle ring, linked as the rings are; folded pairs removed).
    explicit GPolyhedron(const TableIndexOf<class GContour>& rings);
    // A mesh following the surface an unorganised cloud was scanned from,
    // in world coordinates, owned by the caller; null when fewer than 3
    // triangles were built. deviation: 0, or the chordal deviation of the
    // point selection; tolerance: coincidence tolerance (0: the absolute
    // accuracy); size: sampling size (> 0 regular sampling, 0 the largest
    // extent / 100 with every point, < 0 its absolute value with every
    // point); holeMode: 0 small holes, 1 all but the outer border, 2 all
    // holes filled; triangleSize: largest edge (< 0 none). With pieces, the
    // table receives every connected piece, largest first, and the result
    // is the first. E_Escape on cancel, E_InconsistentValue for a cloud
    // whose box is not finite.
    static GPolyhedron* Direct3DMesh(GCloud& cloud, float deviation, float tolerance, double size, long holeMode,
                                     double triangleSize, Thermometer* progress, TableSimpleOf<GPolyhedron>* pieces);

    // Incremental surface meshing (defined with the meshing code).
    // Adds one point to the mesh near its nearest triangle and restores the
    // Delaunay property around it in a local plane: 0 inserted (or attached
    // beyond a free border), 1 to 13 the reason of a refusal (the mesh is
    // then unchanged). search: kept up to date; null builds and keeps the
    // mesh's own. borderMode 0 refuse border points, 1 extend the border,
    // 2 border points only, 3 border points only when on the mesh. frameKind
    // 0 the XY plane, 1 normal to direction, 2 the neighbourhood's mean
    // normal, 3 the nearest triangle's plane. A nonzero accuracy replaces
    // the library's absolute accuracy for this point (a run's raised value).
    long AddPointVoro3D(long depth, GVertex1& point, float minSquareDistance, float maxSquareDistance,
                        float borderLength, GTriangle1Search* search, short borderMode, long repairFolds,
                        GVector3* direction, long frameKind, float cosLimit, double accuracy = 0.0);
    // The cavity beyond the edge (edgeFrom, edgeTo) of a new triangle, from
    // start: the triangles whose vertex lies in the circle of the new point
    // with (a, b) (wedge 0), or in the wedge of the edge (wedge 1), in the
    // frame's XY plane. Records: the boundary vertices strictly between the
    // edge's ends; m_Triangle: the outer triangle across the first boundary
    // edge. Nothing changes in the mesh.
    class TriangleRecordList InsertPointVoro3D(long depth, TableSimple* excluded, GVertex1* newVertex,
                                               GPointDouble* newPoint, Matrix3x3* frame, GTriangle1* start,
                                               GVertex1* a, GVertex1* b, GPointDouble* aFrame, GPointDouble* bFrame,
                                               GVertex1* edgeFrom, GVertex1* edgeTo, GPointDouble* edgeFromFrame,
                                               GPointDouble* edgeToFrame, GPointDouble* centre, double squareRadius,
                                               long wedge, GVector3* axis, float cosLimit, long use3D);
    // Replaces triangle and the cavity across its edge by a fan around its
    // vertex edge + 2: 1 done, 0 nothing changed.
    long FlipEdgeVoro3D(GTriangle1* triangle, long edge, Matrix3x3* frame, long depth, float cosLimit,
                        GTriangle1** firstOut, GTriangle1** lastOut, GTriangle1Search* search);
    // The same across (a, b) into neighbour, in the plane of neighbour's
    // local normal; true when replaced.
    bool RetriangulateAcrossEdge(GTriangle1* triangle, GTriangle1* neighbour, GTriangle1Search* search, long depth,
                                 GVertex1* a, GVertex1* b, GVertex1* newVertex, GTriangle1** firstOut,
                                 GTriangle1** lastOut);
    // Adds to mesh, in passes, the cloud points farther than tolerance from
    // it (and nearer than maxDistance). 0 done; with an error buffer, after
    // an exception, 1 when a repair by fusion replaced the mesh, 2 when it
    // gave nothing.
    static long Tolerance3DMesh(GCloud& cloud, float tolerance, float maxDistance, float borderLength,
                                short repairFolds, short borderMode, short regularSampling, short reserved,
                                unsigned short passes, GPolyhedron& mesh, Thermometer* thermometer,
                                char* errorBuffer);
    // Attaches point beyond the free edge of triangle: true when refused
    // (the mesh unchanged), false when attached.
    bool ExtendBorder(GVertex1& point, GTriangle1* triangle, long edge, GTriangle1Search* search,
                      double borderLength);

    // Mesh upkeep (defined with the meshing code).
    // Splits the mesh into its connected pieces, largest first; this object
    // holds the largest and is first in the table. Without a triangle the
    // table is empty and this mesh is left empty, still owned by the caller.
    // flags bit 0: first drop the triangles whose work link is null.
    TableSimpleOf<GPolyhedron>* ExplodePieces(long flags);
    TableSimpleOf<GPolyhedron>* Explode() { return ExplodePieces(0); }
    // Gives every vertex one triangle that uses it (the last in table order);
    // removeUnused: deletes the vertices no triangle uses.
    void UpdateTriUsing(long removeUnused);

    // --- Mesh exchange formats ---
    // Writers create their file as text with CR LF line ends and check every
    // write: a failure raises E_FileError and removes what was written (an
    // append keeps the file's former content). E_ImpossibleToOpenFile with
    // the name when a file cannot be created or opened.
    //
    // The line-oriented soup formats (codes 1 DXF 3DFACE, 5 OBJ facet lines,
    // 6 MSH, 7 count lists, 8 OFF): the file parsed in memory and rebuilt
    // as ReadExplodedPoly does; other codes go to RebuildTopology. The one
    // dispatch of soup files by code: ReadExplodedPoly is the same call.
    static TableSimpleOf<GPolyhedron>* ReadSoupFile(class VtnString file, class VtnString report, long& suppressed,
                                                    Thermometer* progress, unsigned code, float tolerance);
    // DXF: one 3DFACE per triangle (each on a layer of its own with
    // layerPerTriangle), or one polyface POLYLINE; SavePlineDxf returns 2
    // (the file complete) for 32768 triangles or more, else 0.
    long SaveExplodedDxf(class VtnString file, Thermometer* progress, long layerPerTriangle);
    long SavePlineDxf(class VtnString file, Thermometer* progress);
    // MSH, new or appended as a further mesh of an existing file (through a
    // new file that replaces it once complete).
    long SaveMsh(class VtnString file, long append, Thermometer* progress);
    // OBJ: every group (and the faces before the first group line) rebuilt
    // on its own; rejected counts the facets left out, report receives the
    // messages of all groups.
    static TableSimpleOf<GPolyhedron>* ReadObj(class VtnString path, class VtnString report, long& rejected,
                                               Thermometer* progress, float tolerance);
    // OBJ with its material file and texture image; 3 when a mesh with
    // photo projections cannot be split by texture (nothing written).
    long SaveObj(class VtnString path, Thermometer* progress, int oneFile);
    // VRML 1, Inventor 2 and VRML 2 import; null for a file of no known kind.
    static TableSimpleOf<GPolyhedron>* ReadVrml(class VtnString path, Thermometer* progress);
    static TableSimpleOf<GPolyhedron>* ReadVrml1(class VtnString path, Thermometer* progress);
    static TableSimpleOf<GPolyhedron>* ReadVrml2(class VtnString path, Thermometer* progress);
    // VRML 2 export of this mesh as one Shape: mode 0 creates the file, 1
    // appends; E_InconsistentValue for another mode.
    long SaveVrml2(class VtnString path, short mode, Thermometer* progress, class VtnString name);
    long SaveVrml2Textured(class VtnString path, short mode, Thermometer* progress, class VtnString name);
    // The shape writer behind both; photo: the texture coordinates are photo
    // positions (a piece of TextureSplit), decoded with the offset.
    long WriteVrml2Shape(class VtnString path, short mode, Thermometer* progress, class VtnString name, bool photo);
    // PBI (binary, with neighbour links) and POLY (text, positions from 0;
    // read from 0 or from 1). Links that fail the integrity check are
    // rebuilt through the soup. ReadPoly returns null when the file cannot
    // be opened or its numbers fit neither numbering.
    static GPolyhedron* ReadPBI(class VtnString path, Thermometer* progress);
    long SavePbi(class VtnString path, Thermometer* progress);
    static GPolyhedron* ReadPoly(class VtnString path);
    long SavePoly(class VtnString path, Thermometer* progress);
    // MDL: outline, display vertices, normals and triangles, the other
    // sections copied from a template when one is given.
    long SaveMdl(class VtnString path, class VtnString* templatePath, float unused, GMultiLine* outline,
                 Thermometer* progress);
    static TableSimpleOf<GPolyhedron>* ReadMdl(GMultiLine*& outline, class VtnString path, class VtnString folder,
                                               Thermometer* progress);
    // STEP (AP214) faceted boundary representation.
    long SaveStep(class VtnString path, Thermometer* progress);
    // I-DEAS universal file from the embedded template; plain vertex list.
    long SaveUnv(class VtnString path, Thermometer* progress);
    long SaveVerticesAsc(class VtnString path, Thermometer* progress);

    // --- Camera files and vertex colours ---
    // VIVID camera files as meshes: with merge one mesh for a single-scan
    // file (coloured from the file's colour image), its pieces otherwise;
    // one mesh per scan, in the common frame, for a multi-scan file. Pieces
    // of at most minTriangles triangles are dropped except the first. Null
    // when the file gives no mesh. The caller owns table and meshes.
    static TableSimpleOf<GPolyhedron>* ReadVivid(class VtnString path, long merge, long cutData, long minTriangles,
                                                 Thermometer* progress);
    // Every vertex takes the colour of the nearest point of the coloured
    // clouds (types 2 and 3) within distance (0 or less: a hundredth of the
    // largest dimension); any other vertex the default colour (grey when
    // null) when force is 1 or when it has no colour yet. 0 done, 1 some
    // cloud uncoloured or nothing to colour from, 2 stopped by an exception.
    long PutColorOnVertex(TableSimpleOf<GCloud> clouds, float distance, long force, unsigned char* defaultRGB,
                          Thermometer* progress);

    // --- Texture mapping ---
    // Gives every triangle the photo projection that sees it best (texture
    // number, 255 for none): a projection may texture the triangles it sees
    // whole, in front of its camera and, with an occlusion mode, not hidden;
    // a triangle seen by several goes to the most frontal and largest image,
    // the lower number on a tie. 0 done; 1 done but a camera could not be
    // computed; 2 no projection (nothing changes); 3 nothing textured.
    long TextureMapping(Thermometer* progress);
    // The triangles of texture number x (255: those without photograph) as
    // a new mesh, neighbour links kept inside it; for a photo projection the
    // vertices get the texture coordinates of their image positions (photo
    // encoding) and the mesh the photo as its texture, numbers 0. Null when
    // x names no projection or no triangle has it.
    GPolyhedron* ExtractTextured(unsigned char x) const;
    // The untextured part, then one mesh per photo projection, empty parts
    // left out; null without projections. The caller owns table and meshes.
    TableSimpleOf<GPolyhedron>* TextureSplit() const;

    // --- Spatial queries: projection, picking, sections, visibility ---
    // ProjectOnPoly of p on this mesh.
    long GetProjPoint(const GPointDouble& p, const GVector3* direction, GPointDouble& result,
                      GTriangle1*& triangle, char* error, unsigned int forwardOnly, GPointDouble* limit);
    // p projected onto every mesh of the table, keeping the nearest hit (along
    // the direction: the first met; a later mesh is asked only for hits
    // before the kept one). 0 found, 1 nowhere, 2 failure reported in error.
    static long GetProjPoint(TableSimpleOf<GPolyhedron>& meshes, const GPointDouble& p, const GVector3* direction,
                             GPointDouble& result, GTriangle1*& triangle, char* error, unsigned int forwardOnly,
                             GPointDouble* limit);
    // A pick: 1 when this mesh is hit and strictly better than the record's
    // candidate (the record then names it), else 0.
    long IsSelected(GCompSel& selection) override;
    // A picking rectangle (the polyline's first four points): mode 0 window
    // (every vertex inside), other crossing (some of the mesh inside).
    long IsSelected(GMultiLine& rectangle, long mode, unsigned long kindMask) override;
    // distance > 0: the first vertex found within it; < 0: the nearest within
    // |distance|; 0: the nearest vertex. Null when none.
    GVertex1* GetVertexNear(float distance, const GPointDouble& p);

    // Sections by a series of parallel planes, coaxial cylinders or
    // half-planes around an axis (for those, step is the total angle). A new
    // table of polylines owned by the caller, or null when no level meets the
    // mesh or on failure.
    TableSimpleOf<GMultiLine>* SectionPlane(GVector3 normal, const GPointDouble& first, long count, double step,
                                            long minClosed, long minOpen, long option, float optionTolerance,
                                            Thermometer* progress, double levelTolerance) const;
    TableSimpleOf<GMultiLine>* SectionCylindric(const GPointDouble& axis1, const GPointDouble& axis2,
                                                const GPointDouble& first, long count, double step, long minClosed,
                                                long minOpen, long option, float optionTolerance,
                                                Thermometer* progress, double levelTolerance) const;
    TableSimpleOf<GMultiLine>* SectionRadial(const GPointDouble& axis1, const GPointDouble& axis2,
                                             const GPointDouble* first, long count, double totalAngle,
                                             long minClosed, long minOpen, long option, float optionTolerance,
                                             Thermometer* progress, double levelTolerance) const;
    // Sections by planes normal to a guide polyline's smoothed tangent at a
    // series of curvilinear abscissae: every step from abscissae[0] (or 0),
    // or the count given abscissae (sorted in place). sections receives one
    // table per abscissa (empty where nothing was cut); points, guidePieces
    // and normals, when given, one entry per non-empty section. radius
    // (0: none) keeps only what lies within it of the guide point. option1
    // and option2 go to SectionPlane. 0 done; 1, 2 (an abscissa beyond the
    // guide) or 3 from the guide queries; 2 a guide of fewer than two
    // vertices; 4 neither a positive step nor abscissae; 5 an exception,
    // its text in error (without error it propagates).
    long SectionOnPline(TableSimpleOf<TableSimpleOf<GMultiLine>>& sections, const GMultiLine& guide, double* step,
                        double* abscissae, long count, float radius, TableSimpleOf<GPointDouble>* points,
                        TableSimpleOf<GMultiLine>* guidePieces, TableSimpleOf<GVector3>* normals, long option1,
                        long option2, Thermometer* progress, class VtnString* error) const;
    // The silhouette seen along direction (mode 2); in the other modes the
    // outer envelope of the silhouette and the free borders, in the plane
    // through the origin normal to direction (mode 0) or keeping its heights.
    // Null on failure.
    TableSimpleOf<GMultiLine>* ContourView(const GVector3& direction, float angle, long minClosed, long minOpen,
                                           long mode, Thermometer* progress, char* error) const;

    // The vertices and triangles seen along a direction (mode 0) or from an
    // eye point, the meshes given acting as occluders. 0 done, 1 invalid
    // arguments, 2 interrupted or failed (outputs untouched).
    static long GetVisiblePart(GPolyhedron* mesh, TableSimpleOf<GVertex1>* vertices,
                               TableSimpleOf<GTriangle1>* triangles, TableSimpleOf<GPolyhedron>* occluders,
                               const double view[3], long mode, Thermometer* progress,
                               TableSimpleOf<GVertex1>* visibleVertices, TableSimpleOf<GTriangle1>* visibleTriangles,
                               long rule);
    // Interactive selection of the triangles (and vertices) designated by a
    // click or a closed polygon seen along a direction (or from an eye point,
    // flags bit 10). See GetTriInPolygonRT's flag bits in the source. 0 found
    // or changed, 1 nothing, 2 invalid arguments, 3 failure.
    static long GetTriInPolygonRT(TableSimpleOf<GPolyhedron>& meshes, TableSimpleOf<GPolyhedron>* occluders,
                                  const GMultiLine& polyline, float tolerance, const double* view,
                                  TableSimpleOf<GTriangle1>* triangles, TableSimpleOf<GVertex1>* vertices,
                                  unsigned long flags, char* error);
    // Keeps one fan (the largest) at every vertex whose triangles form
    // several, deletes the triangles of the others (only those facing
    // against the kept fan when it is open) and fills the holes opened; true
    // when a fan was deleted.
    bool RepairNonManifoldVertices();
    // The decimation records of every triangle (GPCritere::InitTriangleRecords).
    void DecimationTriangleReset();
    // Completes the decimation records made by DecimationTriangleReset: every
    // vertex gets the correction value c and its criteria (fixed values for
    // a border vertex); vertices without a record (used by no triangle) are
    // deleted from the mesh.
    void DecimationDataInit(double c);
    // Per-vertex curvature, count computations at once. methods[i]: 1
    // Gaussian, 2 mean, 3 / 4 principal curvature of smaller / larger
    // magnitude, 5 / 6 the radii of 4 / 3. tables (or null: the values go
    // into the vertices) receive one float per vertex, 2e37 for no value.
    // smoothing[i]: 1 uniform, 2 inverse-edge-length weighted, else none.
    // minimums / maximums / clampedCounts may be null, or hold null entries.
    // useMean[i]: principal curvatures that are not real take the mean
    // curvature instead of no value. 0 done; 1 preparation, 2 values,
    // 3 smoothing, 4 clamping, 5 writing into the vertices, 6 freeing,
    // 7 allocation failed; 8 an output table is too short. The error text
    // goes into error (200 characters) when given.
    long CurvatureGetTable(long count, long* methods, class TableCluster** tables, long* smoothing,
                           float** minimums, float** maximums, long** clampedCounts, long* useMean,
                           Thermometer* progress, char* error);
    // A working copy for distance computations: vertices split along creases
    // (unless more than 80 % carry a stored normal) and, with maxEdge not 0,
    // triangles refined until no edge is longer (-1: the largest extent / 40,
    // other negative v: the extent / -v), new points placed on the patch of
    // the stored normals. Owned by the caller; null on failure (text in error).
    GPolyhedron* CopyForCompare(float creaseAngle, float maxEdge, Thermometer* progress, char* error);
    // Maps a world point to window coordinates (mode 3, written to out) or
    // returns the depth the scene shows at window position point (mode 2).
    typedef double (*VisibilityCallback)(const GPointDouble& point, long mode, GPointDouble& out, void* data);
    // Direct selection of the triangles a click (one point), a cutting line
    // (two points) or a polygon designates seen along d. type: 0 no filter,
    // 1 visible only, 2 visible and facing the viewer, 3 visible and facing
    // away. kind (polygon): 1 partly or wholly inside, 2 all corners outside,
    // 3 partly or wholly outside, 4 crossing the outline, otherwise all
    // corners inside. out is created here (null when nothing is selected).
    // 0 done, 1 failure reported in error.
    static long GetTriInPolygon(TableSimpleOf<GPolyhedron>& meshes, const GMultiLine& polyline, const GVector3& d,
                                TableSimpleOf<GTriangle1>*& out, long type, long kind, VisibilityCallback callback,
                                void* data, char* error);
    // Writes number into the texture byte of every triangle (255: none).
    void TextureNumberSet(unsigned char number);

    // --- Vertex-cache ordering ---
    // Appends to set the display tables of this mesh: vertices split at
    // creases (crease angle in radians; below 0 none, 0 for 30 degrees),
    // normals weighted by the triangle angles (smoothBorders: border normals
    // averaged with their neighbours'), triangles in an order that reuses a
    // small post-transform vertex cache, at most 65535 vertices per table.
    // Positions are written minus origin when one is given. displayMesh,
    // when given, receives a new mesh as the tables show it (the caller owns
    // it). The vertices the splits add are removed before returning; the
    // packed normals of the vertices are rewritten. 0 when done; 1 with the
    // message in error, else the exception passes on.
    long Tipsify(class VtnGlSet& set, float creaseAngle, long smoothBorders, GPolyhedron** displayMesh,
                 Thermometer* progress, char* error, GPointDouble* origin);
    // The same for every mesh in order, into one set; displayMeshes, when
    // given, receives a new table of the display meshes. 0 for no mesh; the
    // first failure is returned at once.
    static long Tipsify(TableSimpleOf<GPolyhedron>& meshes, class VtnGlSet& set, float creaseAngle,
                        long smoothBorders, TableSimpleOf<GPolyhedron>** displayMeshes, Thermometer* progress,
                        char* error, GPointDouble* origin);

    // --- Mesh edits and repair ---
    // Unregisters t, clears its neighbours' links to it and frees it.
    void DeleteTriangle(GTriangle1* t);
    // Deletes the triangles listed in v's adjacency record (a GPCritere hung
    // on its work pointer), takes v out of its neighbours' records and of
    // the vertex table, and frees the record; v itself is not freed.
    // E_DeleteOnBadPoly when the last listed triangle belongs to another mesh.
    void DeleteVertex(GVertex1* v);
    // Swaps the diagonal under every triangle that faces away from all its
    // neighbours and whose apex lies over one of them.
    void CorrectFacetOrientation();
    // A copy of the mesh without the listed triangles (with keepRemoved, the
    // removed ones follow as pieces of their own, on copied vertices), split
    // into connected pieces; *pieceCount gets the number of pieces of the
    // kept part. This mesh is never changed. On error: null with the text
    // in errorText when given, else the exception.
    TableSimpleOf<GPolyhedron>* RemoveTriangles(TableSimpleOf<GTriangle1>& triangles, long keepRemoved,
                                                Thermometer* progress, char* errorText, long* pieceCount) const;
    // Collapses edges shorter than minLength (0: the absolute accuracy) and
    // swaps or deletes slivers: 0 nothing swapped, 1 diagonals swapped,
    // 2 some repair failed.
    long FlatTriangleRepair(float minLength);
    // Lifts the vertices above the plane through p normal to dir along a
    // smoothstep profile, the highest by exactly dir (lowered when up is 0):
    // 0 done, 1 zero dir, 2 nothing above the plane (mesh unchanged).
    long StretchFromPlane(const GPointDouble& p, GVector3 dir, long up);
    // Orders the triangles into fans for drawing, starting near point (a
    // direction with flags bit 0); flags bit 1 examines every vertex for
    // the start, bit 2 orders even when the start is in place. 0 done (or
    // nothing to do), 1 interrupted by an exception, 2 a search-structure
    // build is pending.
    long SortTriangleFan(double* const point, unsigned long flags);

    // Swaps the diagonal shared by t1 and t2: 0 done, 1 not neighbours,
    // 2 a shared edge flag or the new diagonal exists, 3 a new triangle
    // would be flat, 4 the fan walk failed. flags: 1 keep the search
    // structure current; 2, 4, 8 append the triangles, their work links,
    // their positions to the active tracking tables (no duplicates).
    static long SwapDiagonal(GTriangle1* t1, GTriangle1* t2, long flags);

    // --- Mesh-editing kernels (defined in core/meshedit) ---
    // Hole and cavity filling. Loops collected from free borders run along
    // the owning triangles' own edges; new triangles run against them.
    //
    // Closes a border loop by ear cutting in a plane (direction, or the
    // loop's least-squares plane). options: 0x01 circumcircle test, 0x02 mark
    // new triangles with flag bit 4, 0x04 split an ear whose closing edge
    // exists, 0x08 give up quietly (result 1, remaining nodes kept) instead
    // of raising E_ImpossibleOperation, 0x10 orient the plane by the loop's
    // area, 0x20 the loop follows its triangles' edges, 0x40 project along
    // the reversed direction (E_BadDirectionPoly without one), 0x80 mark new
    // triangles with flag bit 5. 0 when closed (the loop is then empty).
    // pinches: where the border passes a vertex more than once, so that an
    // ear's closing edge can exist in a fan the walk from the ear misses.
    long TriangulateContour(class VtnContTriExtList* loop, const GVector3* direction, unsigned char options,
                            GTriangle1Search* search, float curvature, Thermometer* progress,
                            const class HolePinches* pinches = nullptr);
    // Replaces a cavity by a fan around newVertex (registered by the
    // caller). records: a table of TriangleRecord, the chain closing on
    // itself; stretches without the fan flag are triangulated as contours.
    // The first and last fan triangles are returned. E_ImpossibleOperation,
    // before any change, when no record asks for a fan triangle.
    void FanFillCavity(TableSimple* records, GVertex1* newVertex, GTriangle1** first, GTriangle1** last,
                       const GVector3* direction, GTriangle1Search* search);
    // Fills a loop in 3D corner by corner, best angle first; the pieces of a
    // loop that passes twice through a point are filled one by one. 1 when
    // every piece closed, 0 when the filling stopped (limit length or wall
    // thickness). The loop is empty afterwards.
    long FillContourPieces(class VtnContTriExtList* loop, double wall, float limitLength, GTriangle1Search* search,
                           char unconditional, float curvature, Thermometer* progress);
    // One simple loop: 1 closed, 0 stopped (the remaining nodes stay).
    long FillContourBestEar(class VtnContTriExtList* loop, double wall, float limitLength, GTriangle1Search* search,
                            char unconditional, float curvature, Thermometer* progress);
    // The hole driver behind the entries below. flags: 1 unconditional,
    // 2 fill by projection, 4 direction mode (all triangles must face the
    // direction, E_BadDirectionPoly otherwise), 8 mark the projected fill.
    // 0 done; 1 with the exception text in error (at most 199 characters).
    long ProcessHoles(double wall, float limitLength, unsigned long maxEdges, const GMultiLine* border, long flags,
                      const GVector3* direction, char* error, Thermometer* progress, float curvature);
    // Every loop of at most maxEdges nodes.
    long FillOrSmoothHoles(double wall, float limitLength, unsigned long maxEdges, unsigned char flags, char* error,
                           Thermometer* progress, float curvature);
    // The loops passing through a point of border.
    long FillOrSmoothHoles(double wall, float limitLength, const GMultiLine& border, unsigned char flags,
                           char* error, Thermometer* progress, float curvature);
    // Projection filling (flags 3) along direction, or the loops' planes.
    long FillHolesDirection(const GVector3* direction, const GMultiLine* border, char* error, Thermometer* progress,
                            float curvature);
    // Diagonal-swap reorganisation of the triangles first..last (both
    // included): at most nbPass passes, nbUphill swaps that may worsen the
    // measure inside one chain, paralTol the parallelism tolerance of new
    // triangles; modified (optional) receives the changed triangles.
    // Reorganise takes the reorganisable triangles (flag bit 0) only and
    // reports progress; ReorganiseCore is its body.
    static void Reorganise(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last, unsigned int nbPass,
                           unsigned int nbUphill, double paralTol, TableSimple* modified, Thermometer* thermo);
    static void ReorganiseCore(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last,
                               unsigned int nbPass, unsigned int nbUphill, double paralTol, TableSimple* modified,
                               bool onlyReorganisable, class ThermProgress* progress);
    // ReorganiseCore with the searches run first block by block on the
    // workers (the blocks of a spatial grid, each swap kept inside one),
    // then the ordinary passes over the whole range, which take what the
    // blocks left: the same mesh on any worker count, though not the one
    // ReorganiseCore gives.
    static void ReorganiseCoreInBlocks(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last,
                                       unsigned int nbPass, unsigned int nbUphill, double paralTol,
                                       TableSimple* modified, bool onlyReorganisable,
                                       class ThermProgress* progress);
    // The recursive swap search from a ring of candidate edges: the total
    // change of the measure of the swaps kept (negative is better), or gain.
    static double ReorgExplore(struct ReorgRing* start, double gain, long budget, unsigned long depth,
                               double paralTol);
    // The swap search's value of t's edge k (normal angle and shape term),
    // rounded to float as its records keep it.
    static double ReorgEdgeValue(GTriangle1* t, unsigned long k);
    // Swaps the diagonal under t when t is folded over a neighbour: 0 t
    // agrees with a neighbour, 1-4 the swap failed (SwapDiagonal's codes),
    // 5 swapped, 6 no neighbour under the apex. useWork: normals from the
    // work records, smoothing and work records kept true.
    static long CorrectFacetOrientation(GTriangle1& t, short useWork, short keepSearch);
    // Swaps diagonals over the whole mesh of first (last and the table are
    // not read) so that triangle normals agree with the packed vertex
    // normals; ReorgNormalCost is the cost of one triangle, cached in its
    // work link unless recompute.
    static void ReorgExactNormal(TableIteratorOf<GTriangle1> first, TableIteratorOf<GTriangle1> last, TableSimple*);
    static float ReorgNormalCost(GTriangle1* t, bool recompute);

    // Smooths the selected interior vertices in place: mode 1 Loop's weights
    // on all coordinates, mode 2 along the vertex normals, each vertex ending
    // at most maxMove from its start. weight in [0, 1] (0: Loop's own
    // weight); reorgBudget < 0: no swap search after each iteration, else
    // its uphill budget; angleSmooth < angleSharp (degrees): the first
    // iteration refines the edges of the crease band between them.
    static void Smoothing(GPolyhedron& mesh, float weight, unsigned int nbIter, long mode, double maxMove,
                          long reorgBudget, double paralTol, Thermometer* thermo, float angleSmooth,
                          float angleSharp);
    // (c - p) k with k = x (x > 0), Loop's weight alpha(n) (x = 0) or
    // alpha(n) (-x) (x < 0).
    static GVector3 LoopDisplacement(const GPointDouble& p, const GPointDouble& c, unsigned long n, float x);

    // Edge collapse: v merges into w, which moves to P. flags: 1 improve
    // shapes by swaps afterwards, 2 place w at CollapsePosition (a border w
    // then refuses), 4 allow border vertices, 8 allow triangles to turn
    // over, 0x10 refuse angles below 0.1 radian. RemoveVertex: 0 removed
    // (v stays in the vertex table without triangles), 1 not (nothing
    // changed). The kernels: 0 accepted or done, 1 refused.
    static long RemoveVertex(GVertex1& v, GVertex1* target, GTriangle1& t, unsigned long flags, long);
    static double TriangleShape(GTriangle1* t);
    static void CollapsePosition(GPointDouble& out, GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>& triangles);
    static void CollectEdgeFan(GVertex1* v, GVertex1* w, GTriangle1* t, TableSimpleOf<GTriangle1>& table);
    // With deviation records on the work links (ReduceDeviation), borders
    // and normals come from the records, sharpDeviation / sharpAngle mark
    // sharp collapses and tol2 bounds the distance of the attached points.
    static long CheckCollapse(GVertex1* v, GVertex1* w, const GPointDouble& P, GTriangle1* t,
                              TableSimpleOf<GTriangle1>& triangles, unsigned long flags, float* tol2,
                              float* sharpDeviation, float* sharpAngle);
    // 1 when the collapse would fold the surface; else the pairs to join
    // and the triangles to delete.
    static long PrepareCollapse(GVertex1* v, GVertex1* w, GTriangle1* t, TableSimpleOf<GTriangle1>& triangles,
                                class CollapsePairs& pairs, TableSimpleOf<GTriangle1>& deleted);
    static long CollapseEdge(GVertex1* v, GVertex1* w, const GPointDouble& P, GTriangle1* t,
                             TableSimpleOf<GTriangle1>& triangles, long commit);
    static long SwapToImproveShape(GTriangle1* t1, GTriangle1* t2, float* tol2, bool recurse);

    // Reshapes the triangles a filler has just made to close a hole (each
    // with its three neighbours) so that the patch continues the surrounding
    // surface: refined, smoothed and, unless curvature is 0.001 (refinement
    // only), pulled onto junction curves of tension curvature leaving the
    // border along the surface. triangles is emptied. 0 done; 1 with the
    // text in error when given (else the exception passes on); a failure
    // before the patch is glued back leaves the hole open.
    static long CurvatureFillPatch(GPolyhedron* mesh, TableSimple* triangles, float curvature,
                                   GTriangle1Search* search, char* error, Thermometer* progress);

    // Offset along the vertex normals, as a new mesh the caller owns (the
    // source is never changed). direction non-zero moves by +distance, zero
    // by -distance. flags: 1 border vertices stay; 2 each offset scaled by
    // the vertex value (a plain copy when the mesh carries no values); 4 the
    // result copies the values; 8 the safe path, which first removes the
    // interior vertices whose move would turn a triangle over (null when it
    // fails, or when combined with 1 or 2). Vertices of no triangle are
    // left out of the result.
    GPolyhedron* OffsetPoly(long direction, double distance, unsigned int flags) const;

    // Fills the hole whose border runs along a free edge of facet in 3D;
    // new triangles also go to search (a GTriangle1Search*). Always 1.
    unsigned char FillOrSmoothHolesFromFacet(GTriangle1* facet, void*, double wall, float, void* search,
                                             unsigned char unconditional, float curvature);

    // --- Reduction and spike removal (defined with the mesh processing code) ---
    // Reduces the mesh in place towards target vertices by passes of
    // Decimate (each at most 30 % of the vertices) followed by a swap
    // reorganisation with paralTol tolerance. The number of vertices
    // removed; 0 for a target >= the vertex count or < 3 (nothing done);
    // -1 with the text in error (at most 199 characters) after a failure.
    // The mesh is left without a search structure.
    long Reduce(long target, char* error, double tolerance, Thermometer* thermo);
    // Removes up to count vertices, flattest first, refilling each hole;
    // progress is an optional ThermProgress*, advanced once per removal.
    void Decimate(long count, void* progress);
    // Finds vertices whose triangles form more than one fan (only vertex
    // when given). checkOnly: 1 when one exists, else 0, nothing changed.
    // Otherwise keeps one fan per such vertex (closed before open, then the
    // larger angle sum), detaching the others by a collapse or deleting
    // them, and returns 0; count receives the number of vertices repaired.
    long ManifoldCheck(GVertex1* vertex, bool checkOnly, long* count);
    // --- Spike removal (defined with the mesh operations) ---
    // Repairs non-manifold vertices, then scans the vertices passes times,
    // removing those the decision type picks (GPCritere::ClassifyPoint),
    // with depth rings of neighbours after each removal (negative: no
    // limit). A removed vertex that was no spike is put back. moveFlag 1
    // flattens a spike that cannot be removed. Returns the vertices removed;
    // corrected receives those moved or put back. windowed: the passes run
    // in windows on the workers (GPCritere::SpikePassMode), another mesh.
    long SuppressSpikeVertices(long& corrected, long passes, long depth, long type, long moveFlag,
                               Thermometer* thermo, bool windowed = false);
    // The scans of SuppressSpikeVertices on a mesh whose records are made;
    // progress is an optional ThermProgress*.
    long SpikePasses(long& corrected, long passes, long depth, long type, double distance, long moveFlag,
                     double moveTarget, void* progress, bool windowed = false);
    // The volume swept by collapsing v onto w, from v's deviation record
    // (the table is not read); 0 without a record.
    static double EdgeCollapseCost(GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>* triangles);
    // Collapses edges, cheapest first, while every initial vertex position
    // stays within deviation of the surface. flags as the collapse kernels
    // (1 final shape swaps, 2 curved placement, 4 borders, 8 turn-over,
    // 0x10 no angle below 0.1 radian). mean and max receive the mean and
    // largest squared distance of the initial positions to the result;
    // sharpDeviation / sharpAngle (degrees) bound collapses across sharp
    // edges. Always 0; the mesh keeps its search structure current.
    long ReduceDeviation(float deviation, unsigned long flags, float* mean, float* max, Thermometer* thermo,
                         float* sharpDeviation, float* sharpAngle);
    // The triangles of v's deviation record, then those of w's without v.
    static void CollectEdgeTriangles(GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>& table);
    // The largest squared distance of the points attached to the listed
    // triangles to the surface after collapsing v onto w at P, or -1 when a
    // point would be tol2 or farther (or no point is attached). checkOnly 0
    // files each point under the triangle that will hold it (pending table).
    static double CollapseDeviation(GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>& triangles,
                                    const GPointDouble& P, float tol2, long checkOnly);

    // --- Meshing along a direction, constraints, hull and alpha shape
    // (defined with the meshing code) ---
    // Inserts one point into a height field seen along direction, in the XY
    // plane of frame (null: raw XY): 0 inserted; 1 nothing hit along the
    // direction; 2 within minDistance of the receiving plane (always 0) or
    // on two edges; 3 the receiving triangle has the removal mark (bit 4);
    // 4 on a vertex, on a constraint edge or only on outside triangles (bit
    // 5); 5 on an edge with no cavity across it. A refused point changes
    // nothing. The second form starts its location walk at *hint and leaves
    // there a triangle near the point; a nonzero accuracy replaces the
    // library's absolute accuracy for this point (a run's raised value).
    long AddPointVoro2D(long depth, GPointDouble* point, Matrix3x3* frame, GVector3* direction, long reserved,
                        long always, double minDistance);
    long AddPointVoro2D(long depth, GPointDouble* point, Matrix3x3* frame, GVector3* direction, long reserved,
                        long always, double minDistance, GTriangle1** hint, double accuracy = 0.0);
    // The 2.5D mesher behind every direction meshing: cloud and polyline
    // points seen along direction (null: the cloud header's, else +Z)
    // inserted into mesh (null: a new enclosing rectangle). matchOption and
    // constraintOption go to InsertConstraintContours; finish 2 keeps what
    // the polylines enclose, 3 labels every region, 4 the main enclosed
    // region and what joins it, 5 returns the start mesh. The mesh given is
    // changed in place; a new one belongs to the caller.
    static GPolyhedron* DirectionMeshCore(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                          TableSimpleOf<GMultiLine>* lines, float deviation, long matchOption,
                                          long constraintOption, short finish, short removeOuter, short interleave,
                                          Thermometer* progress);
    // The same with the run's own values (accuracy, shuffle state).
    static GPolyhedron* DirectionMeshCore(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                          TableSimpleOf<GMultiLine>* lines, float deviation, long matchOption,
                                          long constraintOption, short finish, short removeOuter, short interleave,
                                          Thermometer* progress, struct VoroRunContext& run);
    static GPolyhedron* DirectionMeshContour(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                             TableSimpleOf<GMultiLine>* lines, float deviation,
                                             Thermometer* progress);
    static GPolyhedron* DirectionMeshContour(GCloud& cloud, GVector3* direction, TableSimpleOf<GMultiLine>* lines,
                                             float deviation, Thermometer* progress);
    // The cloud meshed along direction; alpha non-zero trims the result
    // with AlphaShape(alpha -3).
    static GPolyhedron* DirectionMesh(GCloud& cloud, GVector3* direction, float deviation, Thermometer* progress,
                                      long alpha);
    // The two-triangle start mesh over the box (widened in place); its four
    // corners carry vertex attribute bit 1.
    static GPolyhedron* EnclosingRectangle(GPointDouble& lower, GPointDouble& upper);
    // Deletes the triangles on a rectangle corner, with the outside mark or
    // (removalMarks) the removal mark, then the vertices left unused.
    void RemoveOuterTriangles(long removalMarks, GTriangle1Search* search);
    // Constraint meshing: a table of meshes the caller owns, or null with
    // the text in error. Without direction, mesh is required (E_FreePoly).
    // The absolute accuracy is raised for the run only, never globally.
    static TableSimpleOf<GPolyhedron>* MeshContour(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                                   TableSimpleOf<GMultiLine>* lines, float deviation,
                                                   long crossing, long regionMode, Thermometer* progress,
                                                   char* error, long collinear, float cosLimit);
    static void SurfaceMeshContourCore(GCloud* cloud, GPolyhedron* mesh, TableSimpleOf<GMultiLine>* lines,
                                       float deviation, long crossing, long collinear, short finish,
                                       short removeOuter, short interleave, float cosLimit, Thermometer* progress,
                                       struct VoroRunContext& run);
    // The mesh meshed along the lines on its surface, as MeshContour does
    // without a direction: the zone along the lines cleared, the cut (finish
    // 2 keeps the mesh whole, 3 marks the regions between the lines), then
    // with finish 3 the split into one mesh per region. Returns a table the
    // caller owns: the meshes of the regions, or the mesh itself. With
    // keptSearch given, the mesh's search structure is taken off it before
    // the split, which would free it, and handed over (null when it had
    // none); the caller frees it.
    static TableSimpleOf<GPolyhedron>* SurfaceMeshContour(GCloud* cloud, GPolyhedron* mesh,
                                                          TableSimpleOf<GMultiLine>* lines, float deviation,
                                                          long crossing, long collinear, short finish, float cosLimit,
                                                          Thermometer* progress, struct VoroRunContext& run,
                                                          GTriangle1Search** keptSearch);
    // Snaps, collapses or pushes away the vertices that lie too near the
    // polylines (width 0: from the absolute accuracy).
    void ClearContourZone(TableSimpleOf<GMultiLine>* lines, float width);
    // Makes every polyline segment a chain of constraint edges: 0 all done,
    // 1 some segment failed.
    long InsertConstraintContours(TableSimpleOf<GMultiLine>* lines, GVector3* direction, GTriangle1Search* search,
                                  short crossing, short collinear, short regionMode);
    long InsertConstraintContours(TableSimpleOf<GMultiLine>* lines, GVector3* direction, GTriangle1Search* search,
                                  short crossing, short collinear, short regionMode, double accuracy);
    // Region labels behind the constraint edges: mode 0 keep the enclosed
    // region, 1 label every region, 2 the main enclosed region and what
    // joins it.
    int MarkContourRegions(short mode);
    // Trims the triangles too large seen along direction (alpha > 0: the
    // circumradius limit; < 0: |alpha| times the local mean). 0 done, 1
    // error (text in error).
    short AlphaShape(GVector3* direction, float alpha, Thermometer* progress, GPolyhedron** out,
                     TableSimpleOf<GTriangle1>** border, char* error);
    // --- Remeshing against a reference (defined in core/meshops) ---
    // A new, finer mesh following reference (null: the mesh's own normals)
    // within the chordal deviation maxDev: passes of comparison, projection,
    // smoothing and splitting of the edges whose curved midpoint lies
    // farther than maxDev from the chord. Edges shorter than 2 minSize are
    // never split; no edge is marked once the triangle count would reach
    // maxTriangles. borderMode 0 keeps free borders, 1 refines them, 2 also
    // extends them; tolerance: largest assignment distance (0: the mean
    // edge). A cancel or a lack of memory deletes the working mesh and
    // propagates; the source is never changed.
    GPolyhedron* RemeshRefineDev(float maxDev, float minSize, long maxTriangles, short borderMode, short localReorg,
                                 GCloud* reference, Thermometer* thermo, float tolerance) const;
    // A finer mesh whose edges approach size, projected onto reference (null:
    // points sampled from this mesh) pass after pass, halving the working
    // size. Failures as RemeshRefineDev.
    GPolyhedron* RemeshRefine(float size, short borderMode, short localReorg, GCloud* reference, Thermometer* thermo,
                              float tolerance) const;
    // The midpoint of the cubic through p0, p1 leaving along the tangent
    // planes of n0, n1 (into out): -1 when n0 . n1 < 0.3, 0 for a chord
    // shorter than the squared accuracy (out: the plain midpoint), else
    // the largest squared distance of the curve from the chord.
    static double DevCurvedMidpoint(const GPointDouble& p0, const GPointDouble& p1, const GVector3* n0,
                                    const GVector3* n1, GPointDouble* out);
    // Marks the edges to split (state 1) on the triangles carrying a
    // refinement record; the number marked, interior edges counted once.
    static long DevMarkEdges(GPolyhedron& mesh, short borderMode, float maxDev, float minSize, long maxTriangles,
                             bool useData, Thermometer* thermo);
    // Splits every marked edge at its curved midpoint (shared by both sides).
    static void DevSplitEdges(GPolyhedron& mesh, short borderMode, float maxDev, Thermometer* thermo);
    // The pieces of the refinement passes, each over the records on the
    // triangles' and vertices' work links.
    static void DevUpdateTriangleData(GPolyhedron& mesh);
    static void DevFreeTriangleData(GPolyhedron& mesh);
    static GVector3 DevVertexNormal(const GVertex1& v);
    static void DevUpdateVertexNormals(GPolyhedron& mesh);
    static void DevAttachVertexData(GPolyhedron& mesh, class TableCluster& store, long mode);
    static void DevClassifyVertices(GPolyhedron& mesh, bool withLengths);
    static void DevFilterVertices(GPolyhedron& mesh, GCloud* cloud);
    static void DevFreezeEmptyTriangles(GPolyhedron& mesh);
    static void DevMarkBorderVertices(GPolyhedron& mesh);
    static void DevApplyDeviation(GPolyhedron& mesh, short borderMode);
    // The mean edge length, each edge counted once; 0 without a triangle.
    double MeanEdgeLength() const;
    // The total area of the triangles; centre (may be null) receives the
    // centre of the area (untouched for a mesh without area).
    double GetSurface(GPointDouble* centre = nullptr) const;
    // A radial grid on the mesh around the axis a1 -> a2: spokes (radial
    // sections from the pole where the axis meets the mesh) resampled ring
    // after ring with one chord length per ring, between minStep and
    // maxStep, as long as every spoke follows its chord within the mean
    // deviation of the spokes. A new table of new polylines owned by the
    // caller; null for a degenerate axis, fewer than 3 spokes, maxStep <
    // minStep, or an axis that misses the mesh. (Defined in core/meshproc.)
    TableSimpleOf<GMultiLine>* QuadRadialMesh(GPointDouble& a1, GPointDouble& a2, long spokes, float minStep,
                                              float maxStep, Thermometer* thermo);

    // --- Offsets, stretching and undercuts in place ---
    // The in-place operations return 0 when done, their failure value when
    // an exception ended them or the safe displacement removed no folding
    // vertex (records released, nothing moved by it).
    // Offset along the area-weighted normals by offsetNear up to distStart
    // (edge-path distance from the free border), offsetFar from distEnd,
    // blended by a smoothstep in between, the blend band smoothed after. 1 on
    // failure or a non-finite argument. (Defined in core/meshproc.)
    short OffsetProgressive(double offsetNear, double offsetFar, double distStart, double distEnd,
                            Thermometer* progress);
    // Pushes the mesh outwards until constraint lies inside it with margin
    // of clearance, the push fading over the rest; with moveBorder false the
    // free border keeps its place through a skirt of two triangles per moved
    // border vertex. The constraint gets a search structure only. 1 on
    // failure or a non-finite or negative margin. (Defined in core/meshops.)
    short OffsetConstrained(GPolyhedron& constraint, bool moveBorder, double margin, Thermometer* progress);
    // Deforms the mesh so that the curve the line drapes onto it (mode 0
    // nearest point, 1 along direction, 2 from centre, 3 from centre moved to
    // the line's highest point along direction) lands on the line; cut keeps
    // only the piece lowest along direction. 1 when a point of the smoothed
    // line does not project, 2 on failure. (Defined in core/meshlines.)
    short StretchOnLine(const GMultiLine& line, bool cut, short mode, const GVector3* direction,
                        const GPointDouble* centre, Thermometer* progress);
    // Pushes the vertices closer than radius to the fold lines of the offset
    // at radius out to the radius, ignoring folds below heightRatio of the
    // height range along direction; keepBorder 1 keeps the free-edge
    // vertices in place. 0 done; 1 invalid arguments (mesh untouched).
    // (Defined in core/meshproc.)
    long DigMillingRadius(float radius, GVector3 direction, float heightRatio, short keepBorder,
                          Thermometer* progress);
    // The vertices hidden seen along direction: bits null removes all of
    // them, an empty table receives one bit per vertex (1 visible) and the
    // mesh keeps its geometry, a table of one bit per vertex removes the
    // hidden ones whose bit is 0. 0 done; 1 a table of another size or a
    // direction that is zero or not finite (nothing changed).
    // (Defined in core/meshops.)
    long RemoveUnderCut(GVector3 direction, Thermometer* progress, TableOfBit* bits);
    // Preparation border tools (defined in core/meshproc): the first triangle
    // with a free edge met by projecting the line's points from its
    // second-to-last backwards (null when none or a projection fails); the
    // deletion of the border triangles whose free-edge vertices lie within
    // distance of the line, sweep after sweep (0 done, 1 failure).
    GTriangle1* GetTriOnBorder(const GMultiLine& line);
    long DeleteTrianglesOnBorder(const GMultiLine& line, float distance);

    // --- Display arrays ---
    // Element widths the display arrays of this mesh need: doublePositions
    // when the mesh lies more than a hundred of its sizes from the origin,
    // int32Indices above 65535 vertices. 1 (both 0) without a bounding box.
    long GlGetDataType(long& doublePositions, long& int32Indices) const;
    // Fills caller arrays: positions (vertex table order, doubles or floats,
    // minus the box centre when centre is set), angle-weighted vertex
    // normals (doubles or floats, zeros for unused vertices), index triples
    // (32 or 16 bits) and, when values is given, the vertices' values.
    void GlGetTables(void* positions, long doublePositions, void* normals, long doubleNormals, void* indices,
                     long int32Indices, long smoothBorderNormals, float* values, Thermometer* progress,
                     bool centre);

    // --- Subdivision, grid projection, vertex collapse and lofts (defined with
    // the meshing code) ---
    // Splits, sweep after sweep, the longest edge of each triangle that is
    // longer than size at its midpoint and re-fills both sides by the
    // Delaunay cavity of the point insertion (cosLimit its normal bound). An
    // edge is kept whole when its midpoint lies within size / 2 of a
    // constraint polyline, within size of the previous split, on a flagged
    // edge or, with splitBorder 0, on a free border (the border loops are then
    // constraints too). The mesh keeps the splits made before an exception.
    void SubdivisPoly(float size, long splitBorder, float cosLimit, Thermometer* thermometer,
                      TableSimpleOf<GMultiLine>* constraints);
    // A regular grid of steps du, dv along u and v (perpendicular) projected
    // along u x v on the meshes: the lowest and highest point of each covered
    // node as clouds, the same nodes as (i, j, 0) clouds, the outline of the
    // covered region as three polylines, the grid size and origin (node
    // (0, 0) at height 0). The caller owns the outputs. 0 done; 1 u and v not
    // perpendicular; 2 no outline; 3 failure, its text in errorBuffer;
    // 4 no mesh. Steps that are not positive and finite and grids of 2^29
    // nodes or more are failures (E_InconsistentValue).
    static long GridProjection(TableSimpleOf<GPolyhedron>& meshes, GVector3 u, GVector3 v, double du, double dv,
                               long separateLayers, float tolerance, GPointDouble* origin, long& nu, long& nv,
                               GPointDouble& gridOrigin, GCloud*& lowPoints, GCloud*& lowIndices,
                               GCloud*& highPoints, GCloud*& highIndices, GMultiLine*& lowOutline,
                               GMultiLine*& highOutline, GMultiLine*& indexOutline, Thermometer* thermometer,
                               char* errorBuffer);
    // Collapses corner `removed` of t onto corner `kept`, deleting the two
    // triangles of the edge. flags bit 0: refuse a constraint edge at the
    // removed vertex; bit 1: refuse a triangle turning over. 0 the vertex was
    // deleted; 1 collapsed but still used; 2 bad indices or a constraint
    // edge; 4 no fan; 5 a triangle would turn over.
    long CollapseEdge(GTriangle1* t, long removed, long kept, long flags, GTriangle1Search* search);
    // Collapses v onto the neighbour whose collapse moves the surface least
    // (sampled at the fan's centroids and border midpoints), every sample
    // staying within tolerance (squared distance). flags bit 0 refuse
    // constraint edges at v, bit 1 refuse turned-over triangles, bit 2 allow
    // a border vertex (then only along the border). 0 collapsed; 2 constraint
    // edge; 4 no fan; 5 no neighbour qualifies; 6 border vertex without bit 2.
    long CollapseVertexBest(GVertex1* v, unsigned char flags, GTriangle1Search* search, long unused,
                            float tolerance);
    // A triangle strip between two polylines, the two arc-length progressions
    // kept as close as possible (start offset and direction chosen for
    // closed contours, run direction for open ones). reorganise >= 0: diagonal
    // swaps with that criterion afterwards. Owned by the caller; null with
    // the text in error after a failure (polylines of fewer than two points,
    // zero-length segments, closed contours of fewer than three points); the
    // exception without a buffer.
    static GPolyhedron* Mesh2Contours(const GMultiLine& first, const GMultiLine& second, Thermometer* thermometer,
                                      char* error, long reorganise);
    // The junction surface between two contours (VtnJoinContour) in one
    // call; null on any failure.
    static GPolyhedron* JoinContours(GMultiLine* contours[2], GPolyhedron* meshes[2], unsigned long tangency,
                                     float shape, long levelNeighbours, unsigned long pointsOnCurve);

    TableIndexOf<GTriangle1> m_Triangles;
    TableIndexOf<GVertex1> m_Vertices;
    TableSimple* m_NewTriangles;
    TableSimple* m_ReleasedLinks;
    TableSimple* m_ReleasedPositions;
    TableSimpleOf<VtnTextureMap> m_TextureMaps;
    VtnTexture* m_Texture;
    GTriangle1Search* m_Search;
    GPointDouble m_BoxMin;
    GPointDouble m_BoxMax;
    double m_BoxSignature;
    long m_PieceCount;
    // Written when the stamps are reset, read by every visit test, possibly
    // from workers.
    std::atomic<unsigned long> m_StampGeneration;
    short m_Type;
    float m_GradientMin;
    float m_GradientMax;

private:
    // operator= (reversed false) and AssignInverted.
    void Assign(const GPolyhedron& source, bool reversed, short flags);
    // Moves every mesh field (not the entity base) between a and b.
    static void SwapFields(GPolyhedron& a, GPolyhedron& b);
};
