#pragma once
// DCloud: the display component of a point cloud. It keeps a decimated copy
// of the points (floats relative to the cloud's origin) so that a still
// budget of points draws when the view rests and a smaller moving budget
// while it moves; points draw plain, in their own colours, through the
// colour scale, or lit with normals that a worker of the pool computes in
// the background. A cloud may carry an attached mesh that some
// representations draw.
//
// The normals worker reads the cloud and writes only its own buffer; every
// change of the cloud or of the component stops it and waits for it first.
// It never touches the component: it asks for a repaint through the
// user-interface request queue, and the component takes the finished
// normals on the user-interface thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class DPolyhedron;
class DCloudDisplayListCreate;
struct DCloudNormalsJob;

class VTNDCOMP_API DCloud : public DEntityComp<GCloud> {
public:
    // With a new empty cloud whose normal table is made at once.
    DCloud();
    // Takes the cloud over (null allowed).
    explicit DCloud(GCloud* cloud);
    DCloud(const DCloud& other);
    ~DCloud() override;

    // Sets the still budget: the moving one keeps the ratio (between 2 and
    // 10) and stays between 10000 and the still budget.
    void ChangeNbPointStatic(unsigned long count);
    // Fills the shared index array 0..65535 (also done on first drawing).
    static void InitArray0123();
    // The normals worker: mode 0 releases (stops a running worker, waiting
    // for it), 1 queries, 2 starts it for count prepared points, one every
    // step cloud points. 0 nothing ready or running, 1 ready, 2 being
    // computed, 3 impossible.
    short PrepareNormals(short mode, unsigned long count, float step);
    // True while a cloud's normals worker runs (user-interface thread):
    // the components then leave their search structures for later, since
    // those builds would hold the workers that the lit points wait for.
    static bool NormalsBeingComputed() { return s_NormalsRunning > 0; }
    // Whether Display draws nothing but the prepared points in batches (no
    // attached mesh, colour scale or immediate drawing), so that
    // DisplayBackwards can draw them again over a kept picture.
    bool DrawsPreparedPointsOnly(const OpenGLScene* view) const;
    // Display with the points in the opposite order. Drawn over a kept
    // picture with the depth test "equal", the last point drawn at a pixel
    // is then the first one a full paint drew there, which is the one the
    // full paint's "less" test kept.
    int DisplayBackwards(short still, OpenGLScene* view);

    void SetColors(unsigned long color) override;
    void SetColors(float red, float green, float blue) override;
    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int DeleteDisplayList() override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    unsigned long GetColor(unsigned int flags) override;
    void Invert() override;
    void SetShadingType(RepresentationType mode) override;
    void SetCloudDensity(float size) override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    bool ReadsDetached() const override { return true; }
    int ReadBinDetached(FILE* file, Thermometer* progress) override;
    void AttachDetachedRead() override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // The prepared count the budgets ask for.
    unsigned long WantedPrepared();

    uint8_t m_NormalsInverted = 0;
    // The prepared data: three floats per point relative to the origin,
    // colours (three bytes) and values when the cloud carries them, and the
    // normals (three 16-bit components) once the worker has finished.
    std::vector<float> m_Points;
    std::vector<int16_t> m_Normals;
    std::vector<unsigned char> m_Colors;
    std::vector<float> m_Values;
    bool m_PointsPrepared = false;
    bool m_NormalsReady = false;
    uint32_t m_NbPrepared = 0;
    double m_ColorSignature = 0.0;
    double m_HistogramSignature = 0.0;
    DPolyhedron* m_AttachedMesh = nullptr;  // owned

    // What the last drawing sent: the points and the batch sizes of the
    // prepared path (empty when drawn unprepared).
    struct DrawRecord {
        unsigned long drawn = 0;
        unsigned long stride = 0;
        std::vector<unsigned long> batches;
    } m_LastDraw;

    // For tests: the preparation behaves as if no more than this many points
    // could be held (negative: no limit).
    static long s_PrepareLimitForTest;

private:
    // The record; detached, it leaves display lists and the document alone.
    int ReadRecord(FILE* file, Thermometer* progress, bool detached);
    void Prepare();
    bool TryPrepare(unsigned long d);
    GPointDouble Origin() const;
    void DrawPlain(short still, OpenGLScene* view);
    void DrawOwnColours(short still, OpenGLScene* view);
    void DrawScale(short still, OpenGLScene* view);
    void DrawLit(short still, OpenGLScene* view);
    void DrawUnprepared(unsigned long budget, bool lit, const GVector3& viewDir);
    void DrawBatches(unsigned long budget, bool colours, bool normals);
    int DrawAttached(RepresentationType repr, short still, OpenGLScene* view);
    unsigned long Budget(bool still);
    void TakeFinishedNormals();
    void StopWorker();
    void DropJob();

    static int s_NormalsRunning;
    bool m_Backwards = false;

    std::shared_ptr<DCloudNormalsJob> m_Job;
    std::unique_ptr<DCloudDisplayListCreate> m_Worker;
    bool m_ReducedWarningShown = false;
};
