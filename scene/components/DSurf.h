#pragma once
// DSurf: the display component of a surface set (GSurf): its faces shaded
// from display tables built once around the centre of the set's box (so
// that moving, turning or inverting the set never rebuilds them and the
// faces' meshes are never touched), its four curve groups in their own
// colours when the representation asks for wires, picking, the property
// text and block 10 of the project file.
#include "core/measure/GSurf.h"
#include "core/mesh/VtnGlSet.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DSurf : public DEntityComp<GSurf> {
public:
    DSurf();
    // Takes the set (null allowed).
    explicit DSurf(GSurf* entity);
    DSurf(const DSurf& other);
    ~DSurf() override;

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int DeleteDisplayList() override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void Invert() override;
    void SetShadingType(RepresentationType mode) override;
    void SetCloudDensity(float) override {}
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    GGroup* GetGComp(int visKind, int selKind, int) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // Which parts a representation shows (still 0: the view moves).
    static bool WantsWires(int representation, short still);
    static bool WantsFaces(int representation, short still);

    VtnGlSet m_DisplayTables;   // relative to m_TablesCentre
    GPointDouble m_TablesCentre;

private:
    void InitDefaults();
    void DrawCurves(short still, OpenGLScene* view);
    int DrawFaces(OpenGLScene* view);
};
