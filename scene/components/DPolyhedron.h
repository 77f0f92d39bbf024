#pragma once
// DPolyhedron: the display component of a triangle mesh. Opaque smooth,
// textured and inspection drawings go through display tables built once
// (vertex-cache order, positions relative to the mesh's box centre, so that
// moves keep them); flat shading, transparency and selected triangles are
// drawn as immediate-mode fans, decimated to a budget while the view moves
// (the decimated triangles of an opaque mesh are kept for the next moving
// frames).
// It also serves as the attached mesh of a cloud and as the drawing engine
// of the surface component.
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/VtnGlSet.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"
#include "scene/components/VtnMovingTable.h"

class DPolyhedronOrderTables;
class GGroup;
class TipsifyOrdering;
struct DPolyhedronOrderJob;

class VTNDCOMP_API DPolyhedron : public DEntityComp<GPolyhedron> {
public:
    DPolyhedron();
    explicit DPolyhedron(GPolyhedron* mesh);
    DPolyhedron(const DPolyhedron& other);
    ~DPolyhedron() override;

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    // What a paint that showed the mesh starts afterwards: its picking
    // structure's build on the workers, once no cloud waits for its lit
    // points. Also called by a paint that kept the mesh's picture.
    void StartSearchAfterPaint();
    int DeleteDisplayList() override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void Invert() override;
    void SetShadingType(RepresentationType mode) override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    bool ReadsDetached() const override { return true; }
    int ReadBinDetached(FILE* file, Thermometer* progress) override;
    void AttachDetachedRead() override;
    GGroup* GetGComp(int visKind, int selKind, int) override;
    int IsSelected(GMultiLine& polygon, int, int visKind, int selKind, unsigned long kindMask) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // The smooth drawing: fans for a transparent mesh, else the display
    // tables (built when empty). 1 when the tables failed (the component
    // then falls back to Flat with a message).
    int DrawSmooth(short still, OpenGLScene* view);
    // Immediate-mode fans with flat normals; selected triangles (flag bit
    // 0) in the selection colour when colourSelected is set.
    void DrawFlatFans(short still, bool colourSelected, OpenGLScene* view);
    // Immediate-mode fans with the vertices' own normals.
    void DrawSmoothFans(short still, OpenGLScene* view);
    // The box centre the display tables are relative to (the origin
    // without a box).
    GPointDouble TableCentre() const;

    double m_ColorSignature = 0.0;
    double m_HistogramSignature = 0.0;
    VtnGlSet m_DisplayTables;
    uint8_t m_TableOption = 1;
    uint8_t m_FansSorted = 0;
    uint8_t m_TriangleNormalsValid = 0;
    uint8_t m_VertexNormalsValid = 0;
    // The triangles of the flat moving frames (see DrawFlatFans); dropped
    // with the display lists and by transformations.
    VtnMovingTable m_MovingTable;

    // True while the display tables are the first ones, not yet ordered,
    // and their ordering for the vertex cache runs on a worker.
    bool TablesBeingOrdered() const { return m_OrderJob != nullptr; }
    // Waits for that ordering and takes its tables (nothing when none runs).
    void WaitForOrderedTables() { TakeOrderedTables(true); }

private:
    // The record's version, common part and mesh; mesh is set when it gives 0.
    int ReadRecord(FILE* file, Thermometer* progress, GPolyhedron*& mesh);
    bool BuildTables(bool alwaysProgress);
    void StartOrdering(std::unique_ptr<TipsifyOrdering> ordering);
    void TakeOrderedTables(bool wait);
    void StopOrdering();
    void DrawTablesTranslated(OpenGLScene* view, bool colours, bool texture, bool points);
    void DrawWireTables(short still, OpenGLScene* view);
    void DrawTextured(OpenGLScene* view);
    int DrawInspection(short still, OpenGLScene* view);
    void WireSetUp(short still);
    void DrawFans(short still, bool colourSelected, bool smooth, OpenGLScene* view);
    bool IsInTemporaryGroup() const;

    std::shared_ptr<DPolyhedronOrderJob> m_OrderJob;
    std::unique_ptr<DPolyhedronOrderTables> m_OrderTask;
};
