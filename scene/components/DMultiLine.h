#pragma once
// DMultiLine: the display component of one polyline (a GMultiLine, or a
// GWire that came from a CAD wire). It draws the polyline as a line strip
// (a single vertex as a point), optionally with arrow heads of a fixed size
// in pixels that show its direction, keeps a cached bounding box, answers
// picking and writes block 9 of the project file (block 11 reads alike).
// In the Inspection representation a polyline with a value per vertex is
// drawn as a comb: whiskers along the vectors attached to its vertices,
// as long as the values, coloured through the aspect's colour scale, spaced
// at least 10 pixels apart and rebuilt when the zoom or the scale's range
// changes.
// Other components draw their lines through temporary DMultiLine objects.
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class DSetMultiLine;

class VTNDCOMP_API DMultiLine : public DEntityComp<GMultiLine> {
public:
    DMultiLine();
    explicit DMultiLine(GMultiLine* entity);
    // The polyline deeply (a wire stays a wire), the box and the arrow fields.
    DMultiLine(const DMultiLine& other);
    ~DMultiLine() override;

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    // Reverses a shown polyline that has arrows; others stay as they are.
    void Invert() override;
    void SetShadingType(RepresentationType mode) override { m_Representation = mode; }
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // Recomputes the cached box after the polyline was edited in place.
    void UpdateBoundingBox();
    // Lets go of the polyline without deleting it (temporaries that draw a
    // polyline they do not own).
    GMultiLine* Release();

    // The segments that carry an arrow head for an arrow count on a
    // polyline of vertexCount vertices: every segment for a negative count,
    // else one every ceil(vertexCount / (count + 1)) segments.
    static std::vector<unsigned long> ArrowSegments(int arrowCount, unsigned long vertexCount);

    GPointDouble m_BoxMin, m_BoxMax;
    double m_ScaleSignature;
    DSetMultiLine* m_Comb;  // owned; the Inspection comb, null until drawn
    float m_CombViewScale;

private:
    void InitDefaults();
    // Draws the comb, building it first when the scale's range or the zoom
    // changed; false (nothing drawn) when the comb does not apply: no view,
    // no colour scale or no value per vertex.
    bool DrawComb(OpenGLScene* view);
    void BuildComb(const OpenGLScene& view, double signature);
    void DrawArrows(OpenGLScene& view, const GPointDouble& offset);
};
