#pragma once
// DlgCompareInspect: "Compare / Inspect" (modeless). Compares two selected
// objects, a reference and an object projected onto it (a mesh or a
// surface set and a cloud, or two polylines), and makes the deviations a
// new component: a copy of the object chosen for colouring with one value
// per point and a colour scale, inserted as one undo step with the compared
// objects hidden; the inspection colours dialog then opens on its scale.
// A report of every compared point can be written (InspectionReport).
// While open, the dialog previews the probe-ball compensation as red balls
// resting on the reference.
#include <memory>
#include <string>
#include <vector>

#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DlgInspection;
class DPoint;
class GCloud;
class GComp;
class GPolyhedron;
class WndChild;

class DlgCompareInspect : public CmdModelessDialog {
public:
    enum : int {
        IDD = 186,
        IDC_OTHER_SIDE = 207,
        IDC_PROBE_RADIUS = 1128,
        IDC_COLOR_2 = 1202,
        IDC_COLOR_1 = 1203,
        IDC_DIST_MAX = 1205,
        IDC_IGNORE_EDGE = 1206,
        IDC_IGNORE_GREATER = 1210,
        IDC_RADIUS_LABEL = 1211,
        IDC_RADIUS_COMPENS = 1212,
        IDC_MAKE_REPORT = 1381,
        IDC_CHOOSE_FILE = 1382,
        IDC_INCLUDE_UNDEFINED = 1386,
        IDC_HTML_SETUP = 1387,
        IDC_POINT_TO_POINT = 1580,
        IDC_PROJECTION = 1581,
        IDC_POLYLINE_GROUP = 1582,
        IDC_DEFAULT_DIST = 1618
    };
    enum : int { ID = 32956 };
    // At most this many preview balls.
    static constexpr unsigned MaxProbeMarkers = 10000;

    DlgCompareInspect(WndChild* frame, DCompTree& doc);
    ~DlgCompareInspect() override;

    // The objects from the selection, the window and the defaults; false
    // (nothing shown) when either object is missing.
    bool InitFromSelection();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnIgnoreGreater();
    void OnDefaultDistMax();
    void OnRadiusCompens();
    void OnOtherSide();
    void OnRadiusChange();
    void ShowProbePreview();
    void OnMakeReport();
    void OnChooseReportFile();
    // The HTML report's page setup (the label table page's, dialog 368).
    void OnHtmlSetup();
    // 0 when the report was written, 1 on failure (strings shown first).
    int WriteReport(GCloud& a, GCloud& b);

    // The comparison of OK once the values are read and accepted: the new
    // component (null on failure, the message shown), and the inspection
    // dialog opened on its scale (null without one).
    DComp* Compare(DlgInspection** inspection = nullptr);

    DComp* Object(int i) const { return m_Object[i]; }
    const std::vector<DPoint*>& ProbeMarkers() const { return m_ProbeMarkers; }

    float m_AutoSize = 0;
    std::string m_ExportFileName;
    int m_PolylineMode = 0;
    int m_IgnoreEdge = 0;
    float m_DistMax = 0;
    int m_IgnoreGreater = 1;
    int m_ColoredObject = 0;
    int m_OtherSide = 0;
    float m_ProbeRadius = 0;
    int m_RadiusCompens = 0;
    int m_MakeReport = 0;
    int m_IncludeUndefined = 0;
    int m_TypeComparisonPolyline = 1;

private:
    void OnStop() override;
    void LoadSettings();
    void SaveSettings();
    void DeleteMarkers();
    void ComputeAutoSize();

    DCompTree& m_Doc;
    WndChild* m_Frame;
    DComp* m_Object[2] = {nullptr, nullptr};
    GComp* m_Entity[2] = {nullptr, nullptr};
    std::vector<DPoint*> m_ProbeMarkers;
    std::unique_ptr<GPolyhedron> m_PreviewMesh;
    int m_PreviewMeshOf = -1;
    std::string m_ReportCaption;
};
