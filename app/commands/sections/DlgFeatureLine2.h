#pragma once
// DlgFeatureLine2: step 1 of the feature line tool. The user clicks mesh
// vertices that become nodes; the detection (VtnDetectLine) joins each new
// node to its neighbour by the cheapest path (signed or unsigned curvature,
// or distance). The last node can be removed (Backspace), the current end
// switched (Enter or a click on the other end), the line closed ("Try to
// close", or a second click on the current end within 1500 ms), and a line
// grown from one node. The picking runs in PickLoop, inside the command
// handler; buttons of the page and the tool run between two picks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/commands/sections/DlgFeatureBorderFictiveTab.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"

class DPoint;
class DMultiLine;
class DSetMultiLine;
class GPointDouble;
class GTriangle1;
class GVertex1;
class VtnDetectLine;

class DlgFeatureLine2 : public VtnDialog, public DlgFeatureBorderFictiveTab {
public:
    enum : int {
        IDD = 1085,
        IDC_GROUP = 1651,
        IDC_HELP = 1657,
        IDC_MODE_GROUP = 1653,
        IDC_CREATE = 1650,
        IDC_MOVE = 1652,
        IDC_PATH_GROUP = 1654,
        IDC_SIGNED = 1663,
        IDC_UNSIGNED = 1664,
        IDC_DISTANCE = 1665,
        IDC_CAD = 1788,
        IDC_TRY_CLOSE = 1435,
        IDC_CLOSE_BITMAP = 1672,
        IDC_STATUS = 1658,
        IDC_ADVANCED = 2031,
        IDC_NEXT = 5018,
        IDC_STEP3 = 2050
    };
    enum : int {
        IdsDetectionError = 593,
        IdsInsertError = 594,
        IdsMoveError = 596,
        IdsAlreadyNode = 598,
        IdsOneNode = 599,
        IdsRemoveLineError = 600,
        IdsDeleteNodeError = 601,
        IdsHelpStart = 602,
        IdsHelpDeleteLine = 603,
        IdsHelpRamification = 604,
        IdsHelpGrown = 605,
        IdsHelpSecond = 606,
        IdsHelpMany = 608,
        IdsHelpMoveChoose = 609,
        IdsHelpMoveCancel = 610,
        IdsHelpMoveTo = 611,
        IdsClosedOk = 612,
        IdsCloseInterrupted = 613,
        IdsCloseImpossible = 614,
        IdsDetectException = 615
    };
    static constexpr int64_t kDoubleClickMs = 1500;

    explicit DlgFeatureLine2(DlgFeatureBorderFictiveLines* frame);
    ~DlgFeatureLine2() override;

    void DoDataExchange(VtnDataExchange& dx) override;
    void OnShowWindow(bool shown);
    // Returns when a pick ends with another code than a click, Enter or
    // Backspace, or when the tool is gone.
    void PickLoop();
    // The click handling of one picked point (create or move mode).
    void OnPick(const GPointDouble& point, double zoom);
    int AddNode(GVertex1* vertex, bool interactive);
    int DeleteLastNode();
    void OnTryToClose();
    void TryCloseLine();
    void ShowNodes(GVertex1* selected, bool highlight);
    void UpdateHelp(GVertex1* selected);
    void UpdateControls();
    void ClearCurrentLine();
    // Validated lines forgotten too.
    void ResetDetection();
    void ClearDisplay();
    void SaveSettings();
    void OnModeChanged(bool create);
    void OnAdvancedSettings();
    void OnNextStep(bool toStep3);
    void CreateDetection();
    void DeleteDetection();
    GVertex1* SnapVertex(const GPointDouble& projected, GTriangle1* triangle, double radius);
    long NodeCount() const;

    short GetFeatureLines(TableSimpleOf<GMultiLine>& lines) override;

    bool m_LineFromOneNode = false;
    GVertex1* m_FirstNode = nullptr;
    int m_CurrentEnd = 1;
    int m_DetectWithFirstNode = 0;
    int m_PathStraight = 0;
    long m_PathFlags = 0;
    float m_SnapTolerance = -1.0f;
    VtnDetectLine* m_Detection = nullptr;
    TableSimpleOf<DPoint> m_NodeMarkers;
    std::unique_ptr<DSetMultiLine> m_CurrentLine;
    std::unique_ptr<DMultiLine> m_ClosingLine;
    bool m_CurrentLineShown = false;
    bool m_ClosingLineShown = false;
    TableSimpleOf<GVertex1> m_MovedFrom;
    TableSimpleOf<GVertex1> m_MovedTo;
    GVertex1* m_SelectedNode = nullptr;
    double m_PickRadius = 0.0;
    int m_FirstNodeMode = 0;
    bool m_UpdateHelpAfterTaking = true;
    class DlgFeatureOptions* m_Options = nullptr;
    int m_TryToClose = 0;
    int m_PathType = 0;
    int m_Mode = 0;
    int m_PathFromCAD = 0;
    std::string m_Help;
    std::string m_Status;
    // Milliseconds of a steady clock (the double click); tests set their own.
    std::function<int64_t()> m_Clock;
    int64_t m_LastClickTime = 0;
    GVertex1* m_LastClickVertex = nullptr;
};
