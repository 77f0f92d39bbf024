#pragma once
// GSurf: a set of CAD surfaces as the rest of the system sees them: one
// triangle mesh per face and four groups of curves drawn on them (free and
// shared borders, U and V iso-curves), with the tessellation deviation (0
// adapted to the curvature, negative a fraction of the largest dimension),
// a closure state (3 and 4 closed), an integrity word (0 for the sets made
// here) and the model's material block, only carried along.
//
// Stream: the external form (version 1, the magic float 123456.0, the
// material block, closure, integrity, deviation, then the five groups as
// GGroup chunks) and the entity chunk 55 that wraps it.
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class GCloud;
class GPolyhedron;
class GTriangle1;
class Thermometer;
class GVector3;
class VtnGlSet;

class VTNCORE_API GSurf : public virtual GComp {
    VTN_BLOCKPOOL_CLASS(GSurf)

public:
    enum { ChunkType = 55, BodyVersion = 1 };
    enum { Faces = 0, FreeEdges = 1, SharedEdges = 2, UIso = 3, VIso = 4, GroupCount = 5 };

    // Inspection mapping: the signed deviation of the measured entity from
    // the reference (a mesh or a surface set), less the probe offset. Mode
    // 1: a copy of the reference whose vertices carry the weighted mean
    // deviation of the measured points around them; mode 2: a copy of the
    // measured cloud whose points carry their own deviation (2e37: none). A
    // maximum distance of 0 means no limit. projections and compensated
    // (may be null) are emptied and receive each point's projection (value
    // 0 inside or on a shared edge, 1 on a border edge, 2 on a vertex, 3 too
    // far or unmatched) and its compensated point (1e37: unmatched). The
    // result is the caller's; null after an error with errorText given (at
    // most 199 characters and the terminator).
    static GComp* CompareInspect(GComp* reference, GComp* measured, float offset, float maxDistance,
                                 long ignoreBorder, long mode, Thermometer* progress, char* errorText,
                                 GCloud* projections, GCloud* compensated, long refine);
    // The same for a measured cloud, without error text: every exception
    // passes.
    static GComp* CompareInspectCloud(GComp* reference, GCloud* measured, float offset, float maxDistance,
                                      long ignoreBorder, long mode, Thermometer* progress, GCloud* projections,
                                      GCloud* compensated, long refine);

    // IGES (kind 1) and STEP (kind 2) files read into a new group of surface
    // sets and wires by the modelling library, through the modelling server
    // or in process (OccUtil). Codes: 0 read (the group is the caller's), 1
    // to 7 the library's own (1 unreadable file, 2 translator failure, 3
    // nothing transferred), 6 also the server stopped answering, 8 error
    // (its text, at most 200 units, in errorText), 9 the request could not
    // be sent, 10 no channel, 11 the answer held no group, 12 a group read
    // with an error, 13 nothing read. The unnamed text is not used.
    static long ReadIgesFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value,
                             short number1, short number2, GGroup*& result, Thermometer* progress,
                             char16_t* const errorText);
    static long ReadStepFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value,
                             short number1, short number2, GGroup*& result, Thermometer* progress,
                             char16_t* const errorText);
    // The same with a narrow error text.
    static long ReadIgesFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value,
                             short number1, short number2, GGroup*& result, Thermometer* progress,
                             char* const errorText);
    static long ReadStepFile(VtnString file, VtnString text1, VtnString, VtnString text2, float value,
                             short number1, short number2, GGroup*& result, Thermometer* progress,
                             char* const errorText);
    // The common import of both.
    static long ImportModelFile(const char16_t* file, const char16_t* text1, const char16_t* text2, float value,
                                long number1, long number2, short kind, GGroup** result, Thermometer* progress,
                                char16_t* errorText);

    GSurf();
    GSurf(const GSurf& other);
    GSurf& operator=(const GSurf&) = delete;
    ~GSurf() override;

    // Frees the material block, empties the groups, closure and integrity 0;
    // the deviation stays.
    void Clear();

    GComp* GetCopy() const override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;
    // Faces only unless the pick's mode is 1 (the curve groups then answer);
    // nothing unless the kind mask holds surfaces (0x2).
    long IsSelected(GCompSel& selection) override;
    // The curve groups against the polygon (any: one hit is enough).
    long IsSelected(GMultiLine& polygon, long any, unsigned long kindMask) override;

    // kind 1 faces, 2 curves, 3 both: 0 with the box, 1 when empty or for
    // another kind.
    long GetBoundingBox(GPointDouble& min, GPointDouble& max, long kind) const;
    // Largest extent of the faces' box; 0 without faces.
    double GetMaxDimension() const;
    // The face meshes in group order; with copy, new copies owned by the
    // caller.
    TableSimpleOf<GPolyhedron> GetPolyTable(long copy) const;
    // size 0: the material block as it is (null when none). Otherwise the
    // block is replaced by a new one of size bytes (at least its length
    // word), whose length word is 0 until the caller fills length and
    // payload, so that a copy or a save before that reads nothing past it.
    uint32_t* GetMatDef(unsigned int size);
    // The point projected onto the nearest face (along direction when
    // given): GPolyhedron::GetProjPoint over the faces; 0 found, 1 nowhere,
    // 2 failure reported in error.
    long GetProjPoint(const GPointDouble& point, const GVector3* direction, GPointDouble& projected,
                      GTriangle1*& triangle, char* error) const;
    // The faces sewn together along their shared borders (GPolyhedron::Fusion
    // in the mode, vertices welded within tolerance) into new meshes, in a
    // new table; the caller owns both. One face gives a table of one copy
    // (no sewing), no face an empty table. Null on failure, with the text in
    // error when given.
    TableSimpleOf<GPolyhedron>* GetSewedPolyTable(long mode, Thermometer* progress, char* error, float tolerance) const;
    // One new mesh of all faces: sewn first for modes 0 and 1, copied as
    // they are for mode 4; null for other modes and on failure.
    GPolyhedron* GetPolyCompound(long mode, float, Thermometer* progress, char* error, float tolerance) const;
    // Inverts whole face meshes so that each agrees with the faces it
    // shares border positions with, starting from the first; codes and
    // result as GPolyhedron::Orient gives them. Every element of the faces
    // group must be a mesh (E_InconsistentValue otherwise).
    long OrientPoly(short* codes);
    // The display tables of every face, positions minus origin (the face
    // mesh tables' own vertex-cache ordering); 0, or 1 with the text in error.
    long Tipsify(VtnGlSet& set, float creaseAngle, long smoothBorders, TableSimpleOf<GPolyhedron>** displayMeshes,
                 Thermometer* progress, char* error, GPointDouble* origin);

    // The circle of the face border nearest to the picked point's
    // projection onto the faces: the nearest border vertex and its four
    // nearest neighbours along the loop. 0 found (axis of length 1); 1 not on
    // a circle, 2 no projection, 3 no border loop, 4 too few loop vertices or
    // a failure while testing (text into error). Outputs change only on 0.
    long CircleExtract(GPointDouble picked, GPointDouble& centre, double& radius, GVector3& axis, char* error);
    using GComp::CircleExtract;

    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    // 0 written, 2 when a group answered 2 (the others still written), 1 on
    // error with the text in error (without error the exception passes on).
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    // 0 read, 1 on error. A wrong version or magic leaves the set unchanged.
    long LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);

    GGroup& Group(int which) { return *m_Groups[which]; }
    const GGroup& Group(int which) const { return *m_Groups[which]; }

    uint32_t* m_MatDef;   // C heap, owned; null when none
    float m_Deviation;
    long m_Closed;        // 0 unknown, 1-2 open, 3-4 closed
    long m_Integrity;     // non-zero: bad integrity

private:
    GGroup* m_Groups[GroupCount];  // owned, each owning its entities
};
