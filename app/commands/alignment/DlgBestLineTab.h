#pragma once
// DlgBestLineTab: the "Line" page of the best shape dialog. A straight line
// fitted by its own iterative least squares in world coordinates, through a
// forced point, along a forced tangent, or both; the worst points are left
// out one by one (at most all but two). The result is the segment covering
// the points; the kept and rejected clouds carry each point's distance to
// the line. The page has no probe compensation.
#include <initializer_list>
#include <vector>

#include "app/commands/alignment/DlgBestShapeTab.h"
#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnDialog.h"

class DMultiLine;
class DPoint;
class GMultiLine;

class DlgBestLineTab : public VtnDialog, public DlgBestShapeTab {
public:
    enum : int {
        IDD = 1112,
        IDC_GROUP_POINT = 2035,
        IDC_FORCE_POINT = 2033,
        IDC_CLICK_POINT = 2034,
        IDC_POINT_X = 2038,
        IDC_POINT_Y = 2039,
        IDC_POINT_Z = 2040,
        IDC_GROUP_TANGENT = 2045,
        IDC_FORCE_TANGENT = 2044,
        IDC_CLICK_VECTOR = 2046,
        IDC_TANGENT_X = 2043,
        IDC_TANGENT_Y = 2042,
        IDC_TANGENT_Z = 2041
    };
    enum : int { IdsError = 38, IdsBestLine = 39, IdsCalculation = 40, IdsPoints = 41, IdsEliminated = 42 };
    // Modes of FitLine.
    enum : int { ModeFree = 0, ModePoint = 1, ModeTangent = 2, ModeBoth = 4 };

    explicit DlgBestLineTab(DlgBestShape* host);
    ~DlgBestLineTab() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    int ShapeKind() override { return 6; }
    DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                         int reserved) override;
    void AddLabelInfo(DlgGenericLabel* label, unsigned index) override;
    void UseSeveralShapes() override;
    void UseOneShape() override;
    // No probe compensation here: a refit while "Compensate ball radius"
    // was left on by another page changes nothing.
    void UpdateResult() override {}
    void OnPageShown() override;
    void OnPageHidden() override;
    void LockTangent();
    void UnlockTangent();

    // 0 success, 1 the points have no bounding box, 2 the fit degenerated
    // (fewer than two points, all points identical, a null tangent).
    long FitLine(unsigned long count, int mode, const GMultiLine& points, GPointDouble& p1, GPointDouble& p2,
                 GCloud* rejected, GCloud* kept, float& worst, float& rms);
    // The segment of the line AB covering the points' bounding box; 1 when
    // there is no point or A and B coincide.
    static long ClipLineToBox(const GMultiLine& points, const GPointDouble& a, const GPointDouble& b,
                              GPointDouble& p1, GPointDouble& p2);
    void RecordResult(const GPointDouble& p1, const GPointDouble& p2, float worst, unsigned index);

    void OnForcePoint();
    void OnForceTangent();
    void OnClickPoint();
    void OnClickVector();
    void OnPointChange(int axis);
    void OnTangentChange(int axis);

    struct Record {
        GPointDouble p1, p2, middle;
        float worst = 0.0f;
    };
    const std::vector<Record>& Records() const { return m_Records; }

    int m_ForcePoint = 0;
    double m_PointX = 0.0, m_PointY = 0.0, m_PointZ = 0.0;
    int m_ForceTangent = 0;
    double m_TangentX = 0.0, m_TangentY = 0.0, m_TangentZ = 0.0;
    bool m_Showing = false;
    GPointDouble m_Middle;
    // Passes of the last fit (tests read them).
    int m_Passes = 0;

private:
    void ToControls();
    void PlacePointMarker();
    void DeletePointMarker();
    void DeleteVectorMarker();
    void SetHostProbeControls(bool enable);
    // A click button and its three edits enabled or disabled together.
    void EnableInputs(int clickId, std::initializer_list<int> ids, bool enable);

    std::vector<Record> m_Records;
    DPoint* m_PointMarker = nullptr;
    DMultiLine* m_VectorMarker = nullptr;
    bool m_Exchanging = false;
};
