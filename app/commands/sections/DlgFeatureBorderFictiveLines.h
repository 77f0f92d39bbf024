#pragma once
// DlgFeatureBorderFictiveLines: the feature line tool (modeless), three
// steps on one mesh, each a page of its tab control. Step 1 extracts
// feature lines by nodes clicked on the mesh (DlgFeatureLine2), step 2
// computes the border and fictive lines of one feature line
// (DlgBorderFictiveLines), step 3 smooths, chains and lengthens them
// (DlgSmoothingFeatureBorderFictiveLines). Results stay previews in the
// temporary group until "OK,Continue" or "OK, Exit" commits them, one undo
// step per commit. The tool owns every component of its tables and its two
// single-line members until a commit hands it to the document and clears
// its slot.
#include <memory>
#include <string>

#include "app/commands/sections/DlgFeatureBorderFictiveTab.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnTabCtrl.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DComp;
class DMultiLine;
class DlgBorderFictiveLines;
class DlgFeatureLine2;
class DlgSmoothingFeatureBorderFictiveLines;
class GMultiLine;
class GPolyhedron;

class DlgFeatureBorderFictiveLines : public CmdModelessDialog {
public:
    enum : int { IDD = 1083, IDC_TAB = 2007, IDC_OK_CONTINUE = 5006, IDC_OK_EXIT = 1660, IDC_RESET = 1238 };
    enum : int {
        IdsStep1 = 3,
        IdsStep2 = 4,
        IdsStep3 = 5,
        IdsStartError = 1128,
        IdsContinueError = 1129,
        IdsExitError = 1130,
        IdsResetError = 1131,
        IdsCommitError = 1132,
        IdsBorderError = 1133,
        IdsSmoothError = 1134,
        IdsFeatureError = 1135,
        IdsFeatureLine = 1150,
        IdsSide1 = 1151,
        IdsSide2 = 1152,
        IdsFictive = 1153,
        IdsFeatureSmooth = 1154,
        IdsSide1Smooth = 1155,
        IdsSide2Smooth = 1156,
        IdsFictiveSmooth = 1157
    };
    static constexpr unsigned long kBorderColour = 0x00FF00;
    static constexpr unsigned long kFictiveColour = 0xFF0000;

    explicit DlgFeatureBorderFictiveLines(DCompTree& doc);
    ~DlgFeatureBorderFictiveLines() override;

    // The command: the tool on the selection, its window shown; null when
    // nothing fits or the curvature could not be computed (the error shown).
    // The picking of step 1 is started by the caller (RunPickLoop).
    static std::unique_ptr<DlgFeatureBorderFictiveLines> Start(DCompTree& doc);
    // 0 started, 1 nothing to work on or the curvature failed.
    int InitFromSelection();
    // Step 1's picking, when it is the current step; returns when the user
    // leaves step 1 or the tool is gone (then without touching it).
    void RunPickLoop();

    bool OnInitDialog() override;
    virtual void OnOkExit();
    virtual void OnOkContinue();
    virtual void OnReset();
    void OnCancel() override;
    void OnClose();

    void CommitResults();

    // Step operations on the frame (DlgFeatureBorderFictiveLinesSteps.cpp).
    void ShowFeatureLines();
    void ClearBorderFictive();
    void ShowBorderFictive();
    void ShowSmoothed();
    static void OrientLines(TableSimpleOf<DMultiLine>& lines);

    // Helpers of the pages and steps.
    static std::string Text(int id);
    std::string Name(int id, int number) const;
    void Show(DComp* comp);
    void Hide(DComp* comp);
    void ShowAgain(DComp* comp);
    // Deletes every component of the table, last first, then empties it.
    static void DeleteAll(TableSimpleOf<DMultiLine>& table);
    bool HasFeatureLines() const;
    void ResetPages();

    DCompTree& m_Doc;
    std::unique_ptr<DlgFeatureLine2> m_Page1;
    std::unique_ptr<DlgBorderFictiveLines> m_Page2;
    std::unique_ptr<DlgSmoothingFeatureBorderFictiveLines> m_Page3;
    int m_LineCounter = 0;
    DlgFeatureBorderFictiveTab* m_ActivePage = nullptr;
    VtnTabCtrl m_Tabs;
    int m_MultiLineResult = 0;
    bool m_MeshOwned = false;
    GPolyhedron* m_Mesh = nullptr;
    bool m_FeatureLineOwned = false;
    DMultiLine* m_FeatureLine = nullptr;
    bool m_Closed = false;
    DMultiLine* m_SmoothedFeatureLine = nullptr;
    TableSimpleOf<DMultiLine> m_FeatureLines;
    TableSimpleOf<DMultiLine> m_Side1;
    TableSimpleOf<DMultiLine> m_Side2;
    TableSimpleOf<DMultiLine> m_Fictive;
    TableSimpleOf<DMultiLine> m_PreSide1;
    TableSimpleOf<DMultiLine> m_PreSide2;
    TableSimpleOf<DMultiLine> m_PreFictive;
    TableSimpleOf<DMultiLine> m_SmoothedFeatureLines;
    TableSimpleOf<DMultiLine> m_SmoothedSide1;
    TableSimpleOf<DMultiLine> m_SmoothedSide2;
    TableSimpleOf<DMultiLine> m_SmoothedFictive;

protected:
    // Nothing committed leaves the temporary group; a selected polyline is
    // shown again.
    void OnStop() override;

private:
    void DeleteUncommitted();
    void ReleaseAll();
    void Guarded(int messageId, const std::function<void()>& work);
};
