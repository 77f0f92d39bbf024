#pragma once
// DlgFeatureOptions: the advanced settings of the feature line page (modal).
// It writes three switches straight into the page while it is open: the
// first-node detection mode ("Only one line" or "Max Ramification"),
// "Start Detection on First Node" and "Prefer Straight Line and Avoid
// planar area". It stores nothing of its own.
#include "platform/ui/VtnDialog.h"

class DlgFeatureLine2;

class DlgFeatureOptions : public VtnDialog {
public:
    enum : int {
        IDD = 1109,
        IDC_GROUP = 2030,
        IDC_ONLY_ONE = 1666,
        IDC_MAX_RAMIFICATION = 1667,
        IDC_BITMAP_ONE = 1670,
        IDC_BITMAP_MAX = 1671,
        IDC_PREFER_STRAIGHT = 1789,
        IDC_START_ON_FIRST = 1879
    };
    enum : int { IdsShowError = 1141, IdsRamificationError = 1142 };

    explicit DlgFeatureOptions(DlgFeatureLine2* page);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnShowWindow();
    void OnPreferStraight();
    void OnStartOnFirstNode();
    void OnOnlyOneLine();
    void OnMaxRamification();

    DlgFeatureLine2* m_Page;
    int m_Mode = 0;
};
