#pragma once
// DlgPlanarSections: the planar sections command (modeless). The selected
// meshes, surface sets and clouds are cut by a series of parallel planes:
// a principal direction, the screen plane, three points or two points
// define them, typed or clicked; a marker at the first point and an arrow
// along the direction follow in the temporary group. PreView shows the
// sections there; OK moves them into the contour group as one component,
// one undo record. Points are in the active local coordinate system when
// the document has one.
#include <memory>
#include <string>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class GMultiLine;
class VtnDT_Surface;

class DlgPlanarSections : public CmdModelessDialog {
public:
    enum : int {
        IDD = 204,
        IDC_TYPE_X = 225,
        IDC_TYPE_Y = 226,
        IDC_TYPE_Z = 227,
        IDC_TYPE_SCREEN = 228,
        IDC_TYPE_3POINTS = 247,
        IDC_TYPE_2POINTS = 248,
        IDC_TYPE_2POINTS_VIEW = 1042,
        IDC_ALL_OVER = 1256,
        IDC_DELETE_CLOSE = 202,
        IDC_DELETE_OPEN = 249,
        IDC_DEFINE_BY_CLICKING = 250,
        IDC_GUIDE = 253,
        IDC_NB_LABEL = 254,
        IDC_PREVIEW = 3,
        IDC_P1X = 1090, IDC_P1Y = 1091, IDC_P1Z = 1092,
        IDC_P2X = 1093, IDC_P2Y = 1094, IDC_P2Z = 1095,
        IDC_P3X = 1096, IDC_P3Y = 1097, IDC_P3Z = 1098,
        IDC_STEP = 1099,
        IDC_NB_PLANS = 1100,
        IDC_MINI_CLOSED = 1258,
        IDC_MINI_UNCLOSED = 1008,
        IDC_LABEL_P1 = 1087, IDC_LABEL_P2 = 1088, IDC_LABEL_P3 = 1089,
        IDC_CHAIN_0 = 1143, IDC_CHAIN_1 = 1148, IDC_CHAIN_2 = 1149, IDC_CHAIN_3 = 1161,
        IDC_CHAIN_GROUP = 1740,
        IDC_OFFSET_GROUP = 1154,
        IDC_OFFSET_ENABLE = 1152,
        IDC_OFFSET = 1145,
        IDC_OFFSET_LABEL = 1147,
        IDC_OFFSET_OTHER_SIDE = 1153,
        IDC_CLOUD_GROUP = 1739,
        IDC_PLANE_THICKNESS = 1736,
        IDC_CHAINING_DIST = 1737,
        IDC_NOISE_REDUCTION = 1738,
        IDC_THICKNESS_LABEL = 1741,
        IDC_CHAINING_LABEL = 1742,
        IDC_GROUP_PLANE = 3001,
        IDC_GROUP_RANGE = 3002,
        IDC_GROUP_DELETE = 3003
    };
    enum : int {
        IdsSetOfSections = 155,
        IdsSection = 156,
        IdsClickOrigin = 216,
        IdsClickSecond = 217,
        IdsClickThird = 218,
        IdsClickNormal = 219,
        IdsNoSection = 220,
        IdsExtracted = 221,
        IdsNoneDetected = 222,
        IdsThickness = 720
    };
    static constexpr int kMarkerPixels = 100;

    // The command: null (nothing opened) when nothing can be cut.
    static std::unique_ptr<DlgPlanarSections> Start(DCompTree& doc);

    explicit DlgPlanarSections(DCompTree& doc);
    ~DlgPlanarSections() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnPlaneType();
    void OnPoint1Changed(int axis);
    void OnAllOver();
    void OnDeleteChecks();
    void OnChainingOption();
    void OnDefineByClicking();
    void OnPreView();
    // Point 1 and the direction (not normalised), in dialog coordinates.
    void GetPlane(GPointDouble& point, GVector3& direction);
    void UpdatePlaneMarker();
    // Cuts every entity; the preview (if any polyline) in the temporary group.
    void ComputeSections();
    void SaveSettings();

    DComp* Preview() const { return m_Preview; }
    DPoint* Marker() const { return m_Marker; }
    DMultiLine* Arrow() const { return m_Arrow; }
    const std::string& Report() const { return m_Report; }
    const TableSimpleOf<DComp>& Entities() const { return m_Entities; }

    int m_MiniClosed = 3;
    int m_MiniUnClosed = 2;
    int m_NbPlans = 1;
    int m_AllOver = 0;
    int m_TypePlan = 0;
    int m_DeleteClose = 0;
    int m_DeleteOpen = 0;
    int m_ChainingOpt = 0;
    int m_OffsetEnable = 0;
    int m_OffsetOtherSide = 0;
    int m_NoiseReduction = 1;
    double m_Points[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    double m_Step = 1.0;
    float m_Offset = 0.0f;
    float m_ChainingDist = 1.0f;
    float m_PlaneThickness = 0.1f;

private:
    void LoadSettings();
    void WriteControls();
    bool ThicknessRefused();
    void DeletePreview();
    void ShowGuide(int stringId);
    // The sections of a CAD surface: its cached meshes merged into one and
    // cut; a shell's or a compound's sections chained across its faces.
    // False when it has no mesh (skipped).
    bool CutCadSurface(VtnDT_Surface& cad, const GVector3& direction, GPointDouble point, long count, long minClosed,
                       long minOpen, float offset, std::unique_ptr<TableSimpleOf<GMultiLine>>& sections);
    // The temporary group emptied (preview, marker, arrow).
    void OnStop() override;
    GPointDouble ToWorld(const GPointDouble& p) const;
    GVector3 ToWorld(const GVector3& v, const GPointDouble& at) const;

    DCompTree& m_Doc;
    TableSimpleOf<DComp> m_Entities;
    bool m_HasClouds = false;
    bool m_HasSurfaces = false;
    DComp* m_Preview = nullptr;
    float m_PreviewWidth = 1.0f;
    DPoint* m_Marker = nullptr;
    DMultiLine* m_Arrow = nullptr;
    std::string m_Guide;
    std::string m_Report;
    bool m_Writing = false;
};
