#pragma once
// DlgContourJoin: join two polylines. Two open polyline ends are clicked
// (the picking runs inside the command handler and inside "OK Continue"); a
// smooth junction curve between them is shown with its control polygon and
// balls the mouse drags, and is inserted alone or chained with both
// polylines. Each junction is one undo step; Backspace at the first end
// after "OK Continue" takes the last one back.
#include <memory>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class GMultiLine;
class UJoinLine;

class DlgContourJoin : public CmdModelessDialog {
public:
    enum : int {
        IDD = 256,
        IDC_STEP1 = 1508,
        IDC_STEP2 = 1509,
        IDC_STEP3 = 1510,
        IDC_POINTS = 1276,
        IDC_PLANAR = 1511,
        IDC_JUNCTION_ONLY = 1512,
        IDC_CHAIN_ALL = 1513,
        IDC_CONTINUE = 1399,
        IDC_POINTS_TEXT = 3701,
        IDC_CHAIN_GROUP = 3702,
        IDC_ARROW1 = 3703,
        IDC_ARROW2 = 3704
    };
    enum : int { IdsJunction = 506, IdsChainedJunction = 507 };
    enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16, MK_ALT = 32 };

    // One picked end: the component, its polyline and which end.
    struct End {
        DComp* comp = nullptr;
        GMultiLine* line = nullptr;
        unsigned long index = 0;  // 0 or the last vertex
        GPointDouble point;
    };

    // The command: the dialog on the heap, the first two ends picked; returns
    // when the picking is over (the dialog stays for the editing).
    static void Command(DCompTree& doc);

    explicit DlgContourJoin(DCompTree& doc);
    ~DlgContourJoin() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnContinue();
    void OnPointsChanged();
    void OnPlanar();
    void OnDiscard();
    void OnButtonDown(unsigned flags, const GPointDouble& mouse);
    void OnMouseMove(unsigned flags, const GPointDouble& mouse);

    // Picks two ends (continue: Backspace at the first end answers 1); 0
    // when both were picked, 2 when the picking ended the command.
    int PickEnds(bool continueMode);
    // The junction of the two picked ends, its displays and balls.
    void CreateJunction();
    // Inserts the pending junction (alone or chained), one undo step.
    void Apply();

    const UJoinLine* Junction() const { return m_Junction.get(); }
    DMultiLine* JunctionDisplay() const { return m_Curve; }
    const std::vector<DPoint*>& Balls() const { return m_Balls; }
    int JunctionsMade() const { return m_Made; }

    int m_NbPoint = 30;
    int m_Planar = 0;
    int m_ChainOpt = 0;

private:
    void LoadSettings();
    void SaveSettings();
    void OnStop() override;
    void Highlight(int id);
    bool TakeEnd(End& end, const GPointDouble& clicked, GMultiLine* line);
    void RebuildDisplays();
    void RebuildBalls();
    void DeleteBalls();
    void DeleteDisplays();
    void DeleteJunction();
    void Discard(DComp*& comp);

    DCompTree& m_Doc;
    End m_First, m_Second;
    bool m_HasFirst = false, m_HasSecond = false;
    std::unique_ptr<UJoinLine> m_Junction;
    GVector3 m_Normal;
    DMultiLine* m_Polygon = nullptr;
    DMultiLine* m_Curve = nullptr;
    std::vector<DPoint*> m_Balls;
    std::vector<DPoint*> m_Selected;
    float m_BallSize = 1.0f;
    GPointDouble m_LastMouse;
    int m_Made = 0;
    bool m_Updating = false;
};
