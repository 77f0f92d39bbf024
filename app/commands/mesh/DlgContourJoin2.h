#pragma once
// DlgContourJoin2: the join two contours by a surface command (33000,
// modeless). The user clicks two contours in the view, each a polyline or a
// free border of a mesh; a closed contour may be restricted to a portion so
// that both are open or both closed. The junction surface (the core's
// VtnJoinContour) is previewed live while the tangency at each contour, the
// tension, a triangle reorganisation and the number of points between the
// contours change; OK inserts the junction alone ("Bridge n") or, with "Sew
// all the parts", merges it with the meshes carrying the contours ("Mesh n")
// in one undo step.
#include <memory>
#include <string>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class DPolyhedron;
class GMultiLine;
class GPolyhedron;
class VtnJoinContour;

class DlgContourJoin2 : public CmdModelessDialog {
public:
    enum : int {
        IDD = 480,
        IDC_GROUP_INSTRUCTIONS = 1853,
        IDC_INSTRUCTIONS = 1833,
        IDC_GROUP_FIRST = 1854,
        IDC_PORTION1 = 1816,
        IDC_TANGENCY1 = 1834,  // 1834 to 1838: tangency 0 to 4 of contour 1
        IDC_GROUP_SECOND = 1855,
        IDC_PORTION2 = 1818,
        IDC_TANGENCY2 = 1839,  // 1839 to 1843: tangency 0 to 4 of contour 2
        IDC_GROUP_OPTIONS = 1856,
        IDC_TENSION = 1817,
        IDC_TENSION_TEXT = 1820,
        IDC_REORGANIZATION = 1788,
        IDC_MODIFY_NUMBER = 1848,
        IDC_NUMBER_SLIDER = 1849,
        IDC_NUMBER = 1851,
        IDC_NUMBER_LABEL = 1852,
        IDC_GROUP_MERGING = 1857,
        IDC_JUNCTION_ONLY = 1512,
        IDC_SEW_ALL = 1513,
        IDC_RESTART = 1831
    };
    enum : int {
        IdsMesh = 151,
        IdsBridge = 508,
        IdsClickContour = 766,
        IdsAdjust = 767,
        IdsBothClosedOrOpen = 768,
        IdsClickExtremity = 769,
        IdsClickBetween = 770,
        IdsValidate = 771,
        IdsTension = 773,
        IdsSameContour = 780
    };
    // The ends of a portion step and of a pick.
    enum Result : int { Done = 0, Retry = 1, StartOver = 2, Same = 3, Cancelled = 4, End = 5 };

    int m_Tangency[2] = {0, 0};  // 0 none, 1 tangent to the surface, 2 inside, 3 outside, 4 perpendicular
    int m_Tension = 732;         // slider 0..3000, the tension is the position / 1000
    std::string m_TensionText;
    int m_Reorganization = 0;
    int m_ModifyNumber = 0;
    int m_NbPointsOnCurve = 0;
    int m_NbPointsBase = 0;
    int m_NumberFactor = 0;
    std::string m_Instructions;
    int m_ChainOpt = 0;  // 0 build the junction only, 1 sew all the parts

    explicit DlgContourJoin2(DCompTree& doc);
    ~DlgContourJoin2() override;

    // The command: opens the window and runs the contour picks; null when
    // the command ended during them.
    static std::unique_ptr<DlgContourJoin2> Start(DCompTree& doc);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnRestart();
    void OnPortion(int k);
    void OnTangency(int k, int choice);
    void OnReorganization();
    void OnModifyNumber();
    void ShowTension();
    void OnTensionReleased();
    void ShowNumber();
    void OnNumberReleased();

    // The junction as OK inserts it; false (document unchanged, failure
    // shown) when it could not be made.
    bool ApplyJunction();
    void UpdateJunction();

    // The vertices i1 to i2 of contour, or for a closed contour the part not
    // holding segment ib: i1, ..., i2 when i1 <= ib < i2, else i2, ...,
    // n - 1, 0, ..., i1. False (portion unchanged) for an index not below
    // the contour's point count.
    static bool ExtractPortion(const GMultiLine& contour, unsigned long i1, unsigned long i2, unsigned long ib,
                               GMultiLine& portion);
    // The points per curve at slider position p from base: halved at -1000,
    // doubled at +1000, at least 4 and at most 999.
    static int ScaledNumber(int base, int p);
    static bool SameContour(const GMultiLine& a, const GMultiLine& b, double squaredAccuracy);
    // The tangency word of the two choices.
    static unsigned long TangencyMask(int first, int second);
    static std::string Text(int id);

    bool Ready() const { return m_Ready; }
    const GMultiLine* Contour(int k) const { return m_Contour[k].get(); }
    const DPolyhedron* Preview() const { return m_Preview; }
    VtnJoinContour* Engine() const { return m_Engine.get(); }

private:
    int Restart();
    int ChooseContours();
    int PickContour(int k, const GPointDouble* start, GPointDouble& picked);
    int MakePortion(int k);
    // A click on contour k's full contour: the vertex or the projection.
    int PickOnContour(int k, bool vertex, unsigned long& index, GPointDouble& point);
    void ShowContour(int k);
    void DrawTangencyImages();
    void ClearPortionDisplays();
    void DeletePreview();
    void FreeAll();
    void SetInstructions(const std::string& text);
    void EnableReady(bool enable);
    void OnStop() override;

    DCompTree& m_Doc;
    std::unique_ptr<GMultiLine> m_Contour[2];
    std::unique_ptr<GMultiLine> m_Full[2];
    DMultiLine* m_Display[2] = {nullptr, nullptr};
    GPolyhedron* m_Mesh[2] = {nullptr, nullptr};
    DComp* m_Picked[2] = {nullptr, nullptr};  // the components the contours were picked on
    GPointDouble m_PickPoint[2];
    std::unique_ptr<VtnJoinContour> m_Engine;
    DPolyhedron* m_Preview = nullptr;
    DMultiLine* m_PortionPreview = nullptr;
    DMultiLine* m_Magenta = nullptr;
    DPoint* m_Marker[2] = {nullptr, nullptr};
    bool m_Ready = false;
    double m_Accuracy2 = 0.0;
};
