#pragma once
// DPoint: the display component of one 3D point, drawn as a square point, a
// circular point (a sphere of constant screen size above 12 pixels) or a
// shaded sphere whose diameter is the point size in model units.
#include "core/runtime/GPointComp.h"
#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class DCompTree;
class DPointBatch;

class VTNDCOMP_API DPoint : public DEntityComp<GPointComp> {
public:
    DPoint();
    explicit DPoint(const GPointDouble& point);
    // Takes the entity over (the document's entity wrapper).
    explicit DPoint(GPointComp* entity);
    DPoint(const DPoint& other);
    // The aspect, the style and a copy of the other's point; identifier,
    // name and tree links stay.
    DPoint& operator=(const DPoint& other);

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    // As Display, but a square or small round point goes to batch (drawn
    // later with others) instead of being drawn now; the GL state changes
    // Display makes are made the same.
    int Display(short still, OpenGLScene* view, DPointBatch* batch);
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // Lets the user place the point with a click (the document's pick loop;
    // mode is its depth mode). Passing AnyScene itself as view accepts a
    // click in any view; view receives the view clicked. Returns the pick
    // loop's result code (0 when a point was picked).
    int GetPointFromClick(DCompTree& document, TableSimpleOf<GPointDouble>* points, int mode, OpenGLScene*& view);
    // Its address marks "any view" for GetPointFromClick.
    static OpenGLScene* AnyScene;

    // 0 square point, 1 circular point, 2 shaded sphere.
    int16_t m_PointStyle = 0;

private:
    void SetDefaults();
};
