#pragma once
// DSetMultiLine: the display component of a table of polylines shown as one
// object (sections, contours, imported polyline files, the Inspection comb
// of a polyline). It draws them in one colour, decimating them while the
// view moves, keeps the box of what it drew, answers picking as a whole,
// writes block 7 of the project file and can be exploded into one
// component per polyline.
#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API DSetMultiLine : public virtual DComp {
public:
    DSetMultiLine();
    // Takes the table and its polylines (null allowed).
    explicit DSetMultiLine(TableSimpleOf<GMultiLine>* lines);
    DSetMultiLine(const DSetMultiLine& other);
    DSetMultiLine& operator=(const DSetMultiLine&) = delete;
    ~DSetMultiLine() override;

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    // The box of the vertices, walked without drawing (no view, no GL call).
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void SetShadingType(RepresentationType) override {}
    void SetCloudDensity(float) override {}
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // One component per polyline (a DPoint for a one-vertex polyline, else a
    // DMultiLine on a copy) into the group and/or the table; mode 1 gives
    // each the set's aspect, mode 2 inserts with the group's aspect. With
    // deleteThis the set then deletes itself.
    void Explode(DGroup* group, TableSimpleOf<DComp>* table, bool deleteThis, long mode);
    // Every polyline with the colours of its vertices (the Inspection comb).
    void DisplayColored(OpenGLScene* view);
    // The vertex step while the view moves: total / 100000, at most half the
    // average polyline length, at least 1.
    static unsigned long MovingStep(unsigned long totalVertices, unsigned long polylineCount);
    // Recomputes the box from every vertex.
    void UpdateBoundingBox();

    GPointDouble m_BoxMin, m_BoxMax;
    TableSimpleOf<GMultiLine>* m_Lines;  // owned with its polylines; may be null

private:
    void DeleteLines();
};
