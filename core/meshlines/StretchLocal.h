#pragma once
// StretchLocal: pushes a zone of a mesh along a direction, raising a bump or
// pulling out a ridge. The zone is bounded by a closed polyline or by a
// circle around a point; a local frame whose Z axis is the stretching
// direction carries points to the weight engine (StretchLocalZ) and back.
//
// Built with a mesh, the object drapes the boundary onto a copy of the mesh
// and splits it into the zone and the rest: by cutting along the draped
// boundary (zone modes 2 and above) or by selecting the triangles inside the
// boundary seen along the direction (modes 0 and 1, and the fall-back of the
// others). The zone may be refined; each GetDeform moves a copy of it.
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class StretchLocalZ;
class Thermometer;

class VTNCORE_API StretchLocal {
public:
    // Statuses of the constructors with a mesh.
    enum Status : long { ZoneFound = 0, NoRetryLine = 2, CutFailed = 3, NoZone = 4 };

    // Point form without a mesh: a given direction (normalised) is the
    // frame's Z axis.
    StretchLocal(const GPointDouble& centre, double radius, const GVector3* direction);
    // Polyline form without a mesh; with planeFrame the frame's Z axis is
    // the normal of the line's least-squares plane (fewer than 3 vertices:
    // status 1, invalid). status 1 when the engine is invalid, else 0; peak
    // receives the engine's peak in world coordinates.
    StretchLocal(const GMultiLine& line, long planeFrame, long& status, GPointDouble* peak, Thermometer* progress);
    // Polyline form with a mesh (only read). Without planeFrame the
    // direction is +Z and a line turning clockwise seen along +Z is
    // reversed. status: one of Status; on any other than NoZone the outside
    // part, the zone (refined when asked) and the draped boundary are copied
    // into the outputs given. peak: the engine's peak, projected onto the
    // mesh along the direction when it can be.
    StretchLocal(const GMultiLine& line, long planeFrame, const GPolyhedron& mesh, float refinement, long mode,
                 long& status, GPolyhedron* outsideCopy, GPolyhedron* zoneCopy, GMultiLine* drapedCopy,
                 GPointDouble* peak, Thermometer* progress);
    // Point form with a mesh: the boundary is the circle of the radius about
    // the centre, across the direction (null: +Z). centreOut: the centre,
    // projected onto the mesh along the direction when it can be.
    StretchLocal(const GPointDouble& centre, double radius, GVector3* direction, const GPolyhedron& mesh,
                 float refinement, long mode, long& status, GPolyhedron* outsideCopy, GPolyhedron* zoneCopy,
                 GMultiLine* drapedCopy, GPointDouble* centreOut, Thermometer* progress);
    ~StretchLocal();
    StretchLocal(const StretchLocal&) = delete;
    StretchLocal& operator=(const StretchLocal&) = delete;

    // The displacement along the local Z axis, or a world vector mapped
    // into the frame; ignored by an invalid object.
    void SetDeform(float dz, long mode, Thermometer* progress);
    void SetDeform(GVector3& v, long mode, Thermometer* progress);
    // The deformed position of p: 0, or 1 (out untouched) when invalid.
    long GetDeform(const GPointDouble& p, GPointDouble& out) const;
    // A deformed copy of mesh, or else of the refined zone (when refinement
    // is on) or the zone; fused with the outside part unless noFusion or a
    // mesh is given. The caller owns it; null when invalid, for a vector
    // that is not finite, or with nothing to deform.
    GPolyhedron* GetDeform(GVector3& v, long mode, const GPolyhedron* mesh, long noFusion, Thermometer* progress);
    // 1 without a zone. A negative length turns refinement off; 0 refines
    // to the square root of the zone's area times 0.035. The same length
    // twice builds the refined zone once.
    long SetRefinement(float length, Thermometer* progress);

    bool IsInvalid() const { return m_Invalid != 0; }
    const GPolyhedron* GetZone() const { return m_Zone; }
    const GPolyhedron* GetOutside() const { return m_Outside; }
    const GPolyhedron* GetRefinedZone() const { return m_RefinedZone; }
    const GMultiLine& GetBoundary() const { return m_Boundary; }
    const GMultiLine* GetDrapedBoundary() const { return m_Draped; }
    const StretchLocalZ* GetEngine() const { return m_Engine; }
    const GVector3& GetDirection() const { return m_Direction; }

private:
    // The frame with Z along the unit direction, and its inverse.
    void SetFrame(const GVector3& direction);
    // The frame of the boundary's least-squares plane; false when it has none.
    bool SetPlaneFrame();
    GPointDouble ToLocal(const GPointDouble& p) const;
    GPointDouble ToWorld(const GPointDouble& p) const;
    // Builds the polyline engine on the line carried into the frame.
    void BuildLineEngine(const GMultiLine& line, GPointDouble* peak, Thermometer* progress);
    // The work of the constructors with a mesh after the engine is built.
    void PrepareWithMesh(const GPolyhedron& mesh, float refinement, long mode, long& status,
                         GPolyhedron* outsideCopy, GPolyhedron* zoneCopy, GMultiLine* drapedCopy,
                         GPointDouble* point, Thermometer* progress);
    long PrepareZone(GPolyhedron& mesh, float refinement, long mode, GPointDouble* point, Thermometer* progress);
    long CutZone(TableSimpleOf<GMultiLine>* lines, GPolyhedron& mesh, float refinement, Thermometer* progress);
    long SelectZone(GPolyhedron& mesh, float refinement, long mode, Thermometer* progress);
    // Hands the pieces to the zone (the listed ones) and the outside part.
    void TakePieces(TableSimpleOf<GPolyhedron>& pieces, const std::vector<bool>& inZone);
    void DeleteZone();
    void DeleteCutLines();

    StretchLocalZ* m_Engine = nullptr;
    GPolyhedron* m_Outside = nullptr;
    GPolyhedron* m_Zone = nullptr;
    Matrix3x3* m_Frame = nullptr;
    Matrix3x3 m_Inverse;
    GPointDouble m_Centre;
    long m_Invalid = 1;
    GMultiLine m_Boundary;
    GVector3 m_Direction = GVector3(0.0, 0.0, 1.0);
    double m_Radius = 0.0;
    GMultiLine* m_Draped = nullptr;
    GPolyhedron* m_RefinedZone = nullptr;
    float m_RefineLength = 0.0f;
    long m_RefineOn = 0;
    TableSimpleOf<GMultiLine>* m_CutLines = nullptr;
};
