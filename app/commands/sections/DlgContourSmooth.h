#pragma once
// DlgContourSmooth: the contour smoothing command (modeless). Copies of the
// selected polylines smoothed by one of two filters (with an optional
// maximum deviation) or resampled as a B-spline of a chosen point count,
// previewed; OK inserts them as one undo step, hiding the sources when every
// source gave a result.
#include <memory>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;

class DlgContourSmooth : public CmdModelessDialog {
public:
    enum : int {
        IDD = 356,
        IDC_TYPE1 = 1130,
        IDC_TYPE2 = 1131,
        IDC_BSPLINE = 1500,
        IDC_LOOPS = 1306,
        IDC_INTENSITY = 1314,
        IDC_DEVIATION_ON = 1134,
        IDC_DEVIATION_LABEL = 1133,
        IDC_DEVIATION = 1136,
        IDC_DEVIATION_GROUP = 1505,
        IDC_POINT_SLIDER = 1503,
        IDC_POINT_COUNT = 1504,
        IDC_POINTS_LABEL = 1506,
        IDC_TYPE_GROUP = 3701
    };
    enum : int { IdsIntensity = 176, IdsSmoothed = 306 };
    static constexpr int kMinPoints = 2, kMaxPoints = 9999;

    // The command: null when no selected polyline has two vertices.
    static std::unique_ptr<DlgContourSmooth> Start(DCompTree& doc);
    // The menu's handler (also the chooser's): the dialog lets go of itself.
    static void Command(DCompTree& doc);
    static bool Usable(const DCompTree& doc);

    explicit DlgContourSmooth(DCompTree& doc);
    ~DlgContourSmooth() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnType();
    void OnDeviation();
    void OnLoopsDrag();
    void OnPointsDrag();
    void OnPointsRelease();
    void Recompute();

    const std::vector<DMultiLine*>& Previews() const { return m_Previews; }

    int m_FilterType = 0;
    int m_LoopNumber = 4;
    int m_DeviationControl = 0;
    float m_Deviation = 0.2f;
    int m_PointCount = 0;
    int m_PointSlider = 0;
    int m_BaseCount = 0;

private:
    void OnStop() override;
    void DeletePreviews();
    void WriteControls();

    DCompTree& m_Doc;
    TableSimpleOf<DMultiLine> m_Sources;
    std::vector<DMultiLine*> m_Previews;
    int m_ShownLoops = 4;
    bool m_Writing = false;
};
