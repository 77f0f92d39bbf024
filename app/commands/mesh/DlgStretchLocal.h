#pragma once
// DlgStretchLocal: the local stretching command (modeless). The user draws a
// contour (a circle or a polygon, across the viewing direction) on the first
// selected mesh; the core cuts the mesh along it into an unchanged part, a
// stretched part and their border; the user drags a handle (the ball) or
// types the displacement, and the stretched part follows with the chosen
// continuity at the border. OK fuses the parts into one mesh "Stretched
// <name>" (the source binned) or, with SEPARATE, inserts both parts (the
// source hidden), one undo step. The last contour can be stored and reused.
#include <memory>
#include <string>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/DAspect.h"

class DCompTree;
class DGroup;
class DMultiLine;
class DPolyhedron;
class StretchLocal;

class DlgStretchLocal : public CmdModelessDialog {
public:
    enum : int {
        IDD = 257,
        IDC_CIRCLE = 1071, IDC_POLYGON = 1532, IDC_PREVIOUS = 1109,
        IDC_ENTER = 1533,
        IDC_INFO = 1005,
        IDC_SHARP = 1534, IDC_CURVATURE = 1535,
        IDC_THROUGH = 1538, IDC_VISIBLE = 1625, IDC_LIMIT = 1622, IDC_SEPARATE = 1623,
        IDC_ALL_DIRECTIONS = 1626, IDC_ALONG_VIEW = 1629, IDC_ALONG_CONTOUR = 1628, IDC_ALONG_SURFACE = 1627,
        IDC_X = 1297, IDC_Y = 1296, IDC_Z = 1295, IDC_TOTAL = 1536,
        IDC_REFINE = 1600,
        IDC_RESET = 1238,
        IDC_GROUP_CONTOUR = 1539, IDC_GROUP_CONTINUITY = 1537,
        IDC_GROUP_LIMIT = 3060, IDC_GROUP_DIRECTION = 3061, IDC_GROUP_HEIGHT = 3062
    };
    static constexpr long kMaxContourPoints = 99999;

    // The command: null without exactly one selected mesh; the dialog
    // deletes itself when its window goes.
    static DlgStretchLocal* Start(DCompTree& doc);

    explicit DlgStretchLocal(DCompTree& doc);
    ~DlgStretchLocal() override;

    bool TakeSelection();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

    void EnterContour();
    // A circular or polygonal zone from a contour given in the scene, as the
    // picks give them; the core's status (4: no zone, the previous kept).
    long ZoneFromCircle(const GPointDouble& centre, double radius, const GVector3& towardsViewer);
    long ZoneFromPolygon(const GMultiLine& contour, const GVector3& towardsViewer);
    void LoadPreviousContour();
    void ChangeDirection();
    void ChangeLimitMode();
    void ChangeRefinement();
    void ResetStretching();
    void TypeDisplacement(int id);
    // The ball's hooks, with a point of the scene.
    void PressBall(unsigned flags, const GPointDouble& point);
    void DragBall(unsigned flags, const GPointDouble& point);
    void ReleaseBall();

    DPolyhedron* StretchedPart() const { return m_Stretched; }
    DPolyhedron* UnchangedPart() const { return m_Unchanged; }
    GVector3 Displacement() const { return GVector3(m_BallStart, m_Ball); }
    const GVector3& AppliedDisplacement() const { return m_Applied; }
    const GPointDouble& BallStart() const { return m_BallStart; }
    const GPointDouble& Ball() const { return m_Ball; }
    // The unit direction the displacement is measured along (its signed
    // length is the "Total").
    GVector3 StretchDirection() const;
    int DeformCount() const { return m_Deforms; }
    // The circle drawn while its radius is being picked, or null.
    DMultiLine* ContourDisplay() const { return m_ContourDisplay; }

    int m_WhichContour = 0;
    int m_Continuity = 0;
    int m_Separate = 1;
    int m_Refine = 0;
    int m_AlongAxis = 0;

private:
    void DeclareControls();
    void LoadSettings();
    void SaveSettings();
    void UpdateInfo();
    // Builds the zone on the working contour (a circle when centre is given).
    long BuildZone(const GPointDouble* centre);
    bool ApplyStretch(const GVector3& displacement);
    // fields: bit 0 X, 1 Y, 2 Z, 3 Total written; -1 all.
    void UpdateBall(int fields);
    GVector3 Axis() const;
    GVector3 Along(const GVector3& v) const;
    void EnableZoneControls(bool enable);
    void DeleteZone();
    // The circle about the picked centre through the point, across the
    // viewing direction; false for a null radius.
    bool BuildCircle(const GPointDouble& point);
    void DeleteContourDisplay();
    void OnStop() override;
    float RefinementValue() const { return m_Refine ? 0.0f : -1.0f; }
    long LimitMode() const { return m_Separate == 3 ? 2 : m_Separate; }

    DCompTree& m_Doc;
    DPolyhedron* m_Source = nullptr;
    DAspect m_PreviewAspect;
    GMultiLine m_Working;
    double m_Radius = 0.0;
    GVector3 m_InputDir = GVector3(0, 0, 1);
    GVector3 m_ZoneDir = GVector3(0, 0, 1);
    GVector3 m_SurfaceNormal;
    GVector3 m_ContourNormal = GVector3(0, 0, 1);
    GMultiLine m_StoredContour;
    GPointDouble m_CircleCentre;
    double m_CircleRadius = 0.0;
    DPolyhedron* m_Stretched = nullptr;
    DPolyhedron* m_Unchanged = nullptr;
    DMultiLine* m_Border = nullptr;
    bool m_LimitRefused = false;
    GPointDouble m_Anchor;
    GPointDouble m_BallStart;
    GPointDouble m_Ball;
    float m_BallSize = 1.0f;
    DGroup* m_BallGroup = nullptr;
    GPointDouble m_LastMouse;
    GVector3 m_Applied;
    std::unique_ptr<StretchLocal> m_Stretch;
    bool m_Inputting = false;
    const GPointDouble* m_PickCentre = nullptr;
    GVector3 m_PickTowards = GVector3(0, 0, 1);
    DMultiLine* m_ContourDisplay = nullptr;
    bool m_HasStoredContour = false;
    // The pending typed displacement per edit (X, Y, Z, Total) and whether
    // one is being applied.
    GVector3 m_Pending[4];
    bool m_PendingSet[4] = {false, false, false, false};
    bool m_Applying[4] = {false, false, false, false};
    bool m_Writing = false;
    int m_Deforms = 0;
};
