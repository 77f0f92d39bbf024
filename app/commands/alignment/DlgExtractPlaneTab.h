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

#include "app/commands/alignment/DlgExtractInputs.h"

class DMultiLine;
class GMultiLine;
class GPolyhedron;

// The point and the normal are the shared inputs' centre and axis.
class DlgExtractPlaneTab : public DlgExtractInputs {
public:
    enum : int {
        IDD = 375,
        IDC_GROUP_POINT = IDC_GROUP_CENTER,
        IDC_FORCE_POINT = IDC_FORCE_CENTER,
        IDC_CLICK_POINT = IDC_CLICK_CENTER,
        IDC_POINT_X = IDC_CENTER_X,
        IDC_POINT_Y = IDC_CENTER_Y,
        IDC_POINT_Z = IDC_CENTER_Z,
        IDC_GROUP_NORMAL = 1560,
        IDC_NORMAL_FIRST = IDC_MODE_FIRST,
        IDC_NORMAL_X = IDC_AXIS_X,
        IDC_NORMAL_Y = IDC_AXIS_Y,
        IDC_NORMAL_Z = IDC_AXIS_Z,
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

    void OnContourType();
    void OnPlanar();
    void On3D();
    // The contours of the plane (near the clicked points or all of them)
    // replace the plane's outline among the results.
    void ExtractContours();

    int& m_ForcePoint = m_ForceCenter;
    double &m_PointX = m_CenterX, &m_PointY = m_CenterY, &m_PointZ = m_CenterZ;
    int& m_NormalType = m_AxisMode;
    float &m_NormalX = m_AxisX, &m_NormalY = m_AxisY, &m_NormalZ = m_AxisZ;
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

protected:
    // A forced point and the compensation exclude each other.
    void OnCentreForced() override;
    void OnCentreUnforced(bool wasForced) override;

private:
    void SaveSettings();
    // The plane refitted through the extracted points with the found point
    // and normal: false (told) on failure.
    bool Refit();
    void AppendOutline(GMultiLine* outline, unsigned long points, float worst, float deviation);
    // The plane moved along its outline's normal by a distance, the found
    // point with it; the point boxes take the outline's first vertex.
    void Shift(DMultiLine& plane, const GVector3& normal, double by);

    GPolyhedron* m_ContourMesh = nullptr;
};
