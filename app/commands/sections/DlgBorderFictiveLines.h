#pragma once
// DlgBorderFictiveLines: step 2 of the feature line tool, the border lines
// and the fictive line of the tool's feature line with a variable zone
// width (a percentage) or a constant one (a distance). The page owns the
// border and fictive line engine, prepared the first time it is shown for
// a feature line.
#include <memory>

#include "app/commands/sections/DlgFeatureBorderFictiveTab.h"
#include "app/commands/sections/VtnBorderFictive.h"
#include "platform/ui/VtnDialog.h"

class DlgBorderFictiveLines : public VtnDialog, public DlgFeatureBorderFictiveTab {
public:
    enum : int {
        IDD = 1086,
        IDC_GROUP = 2049,
        IDC_WIDTH_GROUP = 2048,
        IDC_VARIABLE = 2044,
        IDC_CONSTANT = 2045,
        IDC_WIDTH_VAR = 1851,
        IDC_PERCENT = 2047,
        IDC_WIDTH_CONS = 1987,
        IDC_SLIDER = 2012,
        IDC_SMALL = 2027,
        IDC_LARGE = 2028,
        IDC_BORDER = 2011,
        IDC_FICTIVE = 1789,
        IDC_COMPUTE = 2013,
        IDC_NEXT = 2010
    };
    enum : int {
        IdsPreparation = 44,
        IdsTipVariable = 49,
        IdsTipConstant = 50,
        IdsTipBorder = 51,
        IdsTipFictive = 52,
        IdsTitle = 1127,
        IdsShowError = 1136,
        IdsBorderError = 1137,
        IdsFictiveError = 1138,
        IdsComputeError = 1139,
        IdsNextError = 1140
    };

    explicit DlgBorderFictiveLines(DlgFeatureBorderFictiveLines* frame);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // The members written to the controls.
    void Refresh();
    // The page has become the shown one (or has been hidden).
    void OnShowWindow(bool shown);
    void OnBorderLines();
    void OnFictiveLine();
    void OnVariable();
    void OnConstant();
    void OnChangeWidthVar();
    void OnChangeWidthCons();
    void OnSliderReleased();
    void OnComputeLines();
    void OnNextStep();
    void SaveSettings();
    // A new feature line: flags off, the engine reset.
    void ResetForNewLine();

    short ComputeBorderFictive(GPolyhedron* mesh, GMultiLine* featureLine, TableSimpleOf<DMultiLine>& side1,
                               TableSimpleOf<DMultiLine>& side2, TableSimpleOf<DMultiLine>& fictive) override;

    int m_StepCount = -1;
    bool m_BorderWanted = false;
    bool m_FictiveWanted = false;
    bool m_Computed = false;
    double m_WidthValue = 50.0;
    int m_SliderMax = 0;
    std::unique_ptr<VtnBorderFictive> m_Engine;
    double m_WidthVar = 50.0;
    double m_WidthCons = 0.0;
    int m_SliderPos = 50;
    int m_TypeOfWidth = 0;
    // The texts of the engine's messages of its last run.
    std::string m_EngineMessages;

private:
    bool m_Writing = false;
    void EnableWidthControls(bool enable);
    void ShowEngineMessages();
};
