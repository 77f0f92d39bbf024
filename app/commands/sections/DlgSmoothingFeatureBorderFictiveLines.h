#pragma once
// DlgSmoothingFeatureBorderFictiveLines: step 3 of the feature line tool.
// It smooths the feature, border and fictive lines, chains the pieces of
// the border and fictive lines, and lengthens or shortens them at their
// start ("From The Departure Line") and at their end ("From The End Line")
// by steps: a border line follows the mesh and stops at its free border,
// the fictive line goes straight on and stops with the border lines.
#include "app/commands/sections/DlgFeatureBorderFictiveTab.h"
#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnDialog.h"

class DlgSmoothingFeatureBorderFictiveLines : public VtnDialog, public DlgFeatureBorderFictiveTab {
public:
    enum : int {
        IDD = 1087,
        IDC_GROUP = 2053,
        IDC_FEATURE = 1796,
        IDC_BORDER = 1789,
        IDC_FICTIVE = 1790,
        IDC_FEATURE_OPTIONS = 2014,
        IDC_BORDER_OPTIONS = 2015,
        IDC_FICTIVE_OPTIONS = 2016,
        IDC_OPTIONS_GROUP = 2022,
        IDC_METHOD_LABEL = 2024,
        IDC_TYPE1 = 2017,
        IDC_TYPE2 = 2018,
        IDC_BSPLINE = 2019,
        IDC_INTENSITY_LABEL = 2023,
        IDC_INTENSITY = 2021,
        IDC_INTENSITY_SLIDER = 2020,
        IDC_OPTIONS_OK = 2029,
        IDC_CHAIN = 2043,
        IDC_EXTENSION_GROUP = 2054,
        IDC_FROM_DEPARTURE = 2055,
        IDC_FROM_END = 1879,
        IDC_DEPARTURE_STEPS = 2056,
        IDC_END_STEPS = 1766
    };
    enum : int {
        IdsShowError = 1143,
        IdsChoiceError = 1144,
        IdsSmoothError = 1145,
        IdsOptionsError = 1146,
        IdsResmoothError = 1147,
        IdsMethodError = 1148,
        IdsIntensityError = 1149
    };

    // Where the lengthening of a border line end met the free border.
    struct StopRecord {
        int index = -1;
        GPointDouble point;
    };

    explicit DlgSmoothingFeatureBorderFictiveLines(DlgFeatureBorderFictiveLines* frame);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // The members written to the controls.
    void Refresh();
    void OnShowWindow(bool shown);
    void OnFeatureLine();
    void OnBorderLines();
    void OnFictiveLine();
    void OnFeatureOptions();
    void OnBorderOptions();
    void OnFictiveOptions();
    void OnOptionsOk();
    void OnMethod();
    void OnChangeIntensity();
    void OnIntensityReleased();
    void OnChain();
    void OnFromDeparture();
    void OnFromEnd();
    void OnDepartureReleased();
    void OnEndReleased();
    void Resmooth();
    void ShowOptionsGroup();
    void SaveSettings() {}
    // Back to the initial values (a new feature line).
    void ResetState();
    // Before each computation of step 2: the border and fictive smoothing
    // and the extension back to their defaults.
    void ResetBorderFictiveState();

    short SmoothLines(GPolyhedron* mesh, DMultiLine* feature, TableSimpleOf<DMultiLine>* features,
                      TableSimpleOf<DMultiLine>* side1, TableSimpleOf<DMultiLine>* side2,
                      TableSimpleOf<DMultiLine>* fictive) override;
    short ChainBorderFictive(GPolyhedron* mesh, TableSimpleOf<DMultiLine>& in1, TableSimpleOf<DMultiLine>& in2,
                             TableSimpleOf<DMultiLine>& inFictive, TableSimpleOf<DMultiLine>& out1,
                             TableSimpleOf<DMultiLine>& out2, TableSimpleOf<DMultiLine>& outFictive) override;
    short ExtendLines(GPolyhedron* mesh, TableSimpleOf<DMultiLine>& side1, TableSimpleOf<DMultiLine>& side2,
                      TableSimpleOf<DMultiLine>& fictive) override;
    void LengthenLines(TableSimpleOf<DMultiLine>& side1, TableSimpleOf<DMultiLine>& side2,
                       TableSimpleOf<DMultiLine>& fictive);
    void ShortenLines(TableSimpleOf<DMultiLine>& side1, TableSimpleOf<DMultiLine>& side2,
                      TableSimpleOf<DMultiLine>& fictive);
    // Appends up to q step points to the end of line, which carries
    // `applied` of them already (appended counts how many this end has, so
    // that a shortening removes only those). 0, or 1 when it ended for want
    // of an exit edge.
    long ExtendBorderLine(GMultiLine& line, int applied, int q, StopRecord& stop, int& appended);

    int m_FeatureMethod = 3, m_FeatureIntensity = 15;
    int m_BorderMethod = 2, m_BorderIntensity = 15;
    int m_FictiveMethod = 2, m_FictiveIntensity = 15;
    bool m_FeatureOptionsOpen = false, m_BorderOptionsOpen = false, m_FictiveOptionsOpen = false;
    int m_KeptBorderMethod = 2, m_KeptBorderIntensity = 15, m_KeptFictiveMethod = 2, m_KeptFictiveIntensity = 15;
    int m_KeptBorderChoice = 0, m_KeptFictiveChoice = 0;
    int m_DepartureApplied = 0, m_EndApplied = 0;
    StopRecord m_StopStart1, m_StopStart2, m_StopEnd1, m_StopEnd2;
    // Step points carried by each line end (side 1, side 2, fictive), at the
    // start and at the end.
    int m_CarriedStart[3] = {0, 0, 0};
    int m_CarriedEnd[3] = {0, 0, 0};
    int m_MethodChoice = 0;
    int m_IntensityValue = 0;
    int m_IntensitySlider = 15;
    int m_FeatureChoice = 0, m_BorderChoice = 0, m_FictiveChoice = 0;
    int m_Chained = 0;
    int m_FromDeparture = 0, m_FromEnd = 0;
    int m_DepartureSteps = 0, m_EndSteps = 0;

private:
    bool m_Writing = false;
    void ShowExtensionControls();
    void OpenOptions(int kind);
    // Runs the smoothing step with only the given choice kept on.
    void SmoothOnly(int kind);
    void ExtendFictive(GMultiLine& line, int applied, int q, int limit, int& appended);
};
