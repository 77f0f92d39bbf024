#pragma once
// DlgExtractPlaneTab: the "Plane" page of the extract shape dialog. A plane
// grown on the clicked mesh (one triangle clicked, nothing forced) or on
// the source cloud from the seeds; a point and a normal may be forced;
// "Next solution" flips the normal and refits through the extracted points;
// the probe compensation moves the plane by the probe radius; the planar
// contours and holes of the plane can be extracted, near the clicked points
// or all of them.
#include <string>
#include <vector>

#include "app/commands/alignment/DlgExtractShapeTab.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"

class DMultiLine;
class GMultiLine;
class GPolyhedron;

class DlgExtractPlaneTab : public VtnDialog, public DlgExtractShapeTab {
public:
    enum : int {
        IDD = 375,
        IDC_GROUP_POINT = 1562,
        IDC_FORCE_POINT = 1298,
        IDC_CLICK_POINT = 1391,
        IDC_POINT_X = 1297,
        IDC_POINT_Y = 1296,
        IDC_POINT_Z = 1295,
        IDC_GROUP_NORMAL = 1560,
        IDC_NORMAL_FIRST = 1303,
        IDC_SCREEN_NORMAL = 1302,
        IDC_NORMAL_X = 1301,
        IDC_NORMAL_Y = 1300,
        IDC_NORMAL_Z = 1299,
        IDC_GROUP_CONTOUR = 1395,
        IDC_NO_CONTOUR = 1396,
        IDC_NEAR_CONTOUR = 1397,
        IDC_ALL_CONTOURS = 1398,
        IDC_WHICH = 1856,
        IDC_PLANAR = 1789,
        IDC_3D = 1788
    };
    enum : int { IdsPlanarContour = 385, IdsContour3D = 386 };

    explicit DlgExtractPlaneTab(DlgExtractShape* host);
    ~DlgExtractPlaneTab() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    void ExtractShape() override;
    void UpdateResult() override;
    void NextSolution() override;
    void ResetInput() override;
    void AddLabelInfo(DlgGenericLabel* label) override;
    int ShapeKind() override { return 3; }

    void OnForcePoint();
    void OnPointChange(int axis);
    void OnNormalType();
    void OnNormalChange(int axis);
    void OnScreenNormal();
    void OnContourType();
    void OnPlanar();
    void On3D();
    // The contours of the plane (near the clicked points or all of them)
    // replace the plane's outline among the results.
    void ExtractContours();

    int m_ForcePoint = 0;
    double m_PointX = 0.0, m_PointY = 0.0, m_PointZ = 0.0;
    int m_NormalType = 0;
    float m_NormalX = 0.0f, m_NormalY = 0.0f, m_NormalZ = 0.0f;
    int m_ContExtType = 0;
    int m_ExtractPlanarContour = 1;
    int m_Extract3DContour = 0;
    GPointDouble m_FoundPoint;
    GVector3 m_FoundNormal;
    float m_MaxDistance = 0.0f;
    float m_Offset = 0.0f;
    bool m_NextSolution = false;
    // The path of the last extraction (1 the mesh, 2 the cloud) and its flags.
    int m_LastPath = 0;
    unsigned m_LastFlags = 0;

private:
    void ToControls();
    void SaveSettings();
    // The plane refitted through the extracted points with the found point
    // and normal: false (told) on failure.
    bool Refit();
    void AppendOutline(GMultiLine* outline, unsigned long points, float worst, float deviation);

    GPolyhedron* m_ContourMesh = nullptr;
    bool m_Exchanging = false;
};
