#pragma once
// VtnDT_Surface: the abstract base of the CAD display components of the
// surface-like objects (faces, shells, compounds). It owns its CAD object
// and the display tables of the object's cached meshes, built around the
// first mesh's box centre and kept until DeleteDisplayList; it draws the
// boundary and iso-lines through temporary polyline components.
#include "cad/topology/GTopology.h"
#include "core/mesh/VtnGlSet.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class GPolyhedron;

class VTNDCOMP_API VtnDT_Surface : public DComp {
public:
    // Both run InitGraphicParam: E_ExplicitLoading without the CAD library.
    VtnDT_Surface();
    explicit VtnDT_Surface(GTopology* object);
    // The aspect; the concrete class copies the object.
    VtnDT_Surface(const VtnDT_Surface& other);
    ~VtnDT_Surface() override;

    int Display(short still, OpenGLScene* view) override;
    int DeleteDisplayList() override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void Invert() override;
    void SetShadingType(RepresentationType mode) override { m_Representation = mode; }
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;
    virtual void InitGraphicParam();

    // The object's cached meshes and lines (owned by the object), and the
    // display tables refreshed when the discretisation was recomputed.
    void DisplayListGet(TableSimpleOf<GPolyhedron>& meshes, TableSimpleOf<GMultiLine>& freeEdges,
                        TableSimpleOf<GMultiLine>& sharedEdges, TableSimpleOf<GMultiLine>& uIso,
                        TableSimpleOf<GMultiLine>& vIso, Thermometer* progress);

    GTopology* m_Object = nullptr;
    VtnGlSet m_DisplayTables;
    GPointDouble m_TablesCentre;

protected:
    // Builds the tables of the meshes; the error text in error.
    long BuildTables(TableSimpleOf<GPolyhedron>& meshes, Thermometer* progress, char* error);
};
