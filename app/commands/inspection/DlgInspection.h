#pragma once
// DlgInspection: "Inspection Colors" (modeless). Edits, live, the colour
// scale of a component that carries inspection values: the limits (max,
// middle band, min), the band colours and the colour of undefined values,
// the colouring method, the legend display and the magnification; saves
// and restores the scale in a ".vti" file with a list of recent files.
// Every change is copied into the component's scale and the views redrawn;
// Cancel puts the scale back as it was at the opening, OK and the start of
// another command keep it.
//
// The working scale is the editor's (m_GradientCtrl.m_Gradient); the
// target's editor link names the dialog while it is open.
#include <cstdint>
#include <memory>
#include <string>

#include "app/commands/inspection/ColorGradientCtrlImpl.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/annotation/ColorButtonA.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/colorscale/ScaleWindow.h"

class ColorGradientCtrl;
class DComp;
class DCompTree;
class WndChild;

class DlgInspection : public CmdModelessDialog {
public:
    enum : int {
        IDD = 179,
        IDC_MIDDLE_SHARE = 242,
        IDC_COL_OUT_MAX = 1171,
        IDC_COL_MIDDLE_MAX = 1172,
        IDC_COL_MAX = 1173,
        IDC_COL_MIN = 1174,
        IDC_COL_OUT_MIN = 1175,
        IDC_COL_MIDDLE = 1176,
        IDC_COL_MIDDLE_MIN = 1177,
        IDC_MAX = 1178,
        IDC_MIN = 1179,
        IDC_MIDDLE_MIN = 1180,
        IDC_COL_UNDEFINED = 1184,
        IDC_MIDDLE_RANGE = 1186,
        IDC_RESTORE = 1187,
        IDC_SAVE = 1188,
        IDC_FILES = 1189,
        IDC_MIDDLE_MAX = 1190,
        IDC_METHOD = 1194,
        IDC_GRADIENT = 1195,
        IDC_SET_MAX = 1213,
        IDC_SET_MIN = 1214,
        IDC_NO_DISPLAY = 1215,
        IDC_FOREGROUND = 1216,
        IDC_BACKGROUND = 1217,
        IDC_DISPLAY_GROUP = 1218,
        IDC_LOW_SHARE = 1219,
        IDC_HIGH_SHARE = 1220,
        IDC_MAGNIFY = 1528,
        IDC_MAGNIFY_LABEL = 1575
    };
    enum : int { TimerDistribution = 1 };

    DlgInspection(WndChild* frame, DCompTree& doc);
    ~DlgInspection() override;

    // Binds the dialog to target (null: nothing): backup, editor link and
    // working copy.
    void SetGradient(ColorGradient* target);
    void ShowModeless();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(int timerId) override;

    // Message 2028 from a colour button; 0 for another id.
    int OnColorChanged(unsigned long colour, int id);
    // Message 2030 from the scale control.
    int OnPegMoved(int index);
    // Message 2031 (and the dialog's own refreshes).
    void UpdateStatistics(const ColorGradient* scale);

    void OnMaxChange();
    void OnMaxKillFocus();
    void OnMiddleMaxChange();
    void OnMiddleMaxKillFocus();
    void OnMiddleMinChange();
    void OnMiddleMinKillFocus();
    void OnMinChange();
    void OnMinKillFocus();
    void OnSetMax();
    void OnSetMin();
    void OnMiddleRange();
    void OnColoringMethod();
    void OnDisplay(int mode);
    void OnMagnify();

    // The recent files and the file (see InspectionColorsFile).
    void OnSave();
    void OnRestore();
    void OnFileSelect();
    void UpdateFileList();
    // Saves the working scale to path; true on success (messages shown).
    bool SaveGradientFile(const std::string& path);
    // 0 when the scale was read, 1 otherwise.
    int LoadGradientFile(const std::string& path);

    ColorGradient& Working() { return m_GradientCtrl.m_Gradient; }
    ColorGradient* Target() const { return m_Gradient; }
    ColorButtonA& Button(int id);
    // The scale window standing for the dialog in the target's editor link.
    ScaleWindow* Link() { return &m_Link; }

    ColorGradient* m_Gradient = nullptr;
    ColorGradient m_GradientBackup;
    ColorGradientCtrlImpl m_GradientCtrl;
    int m_MiddleRange = 1;
    float m_MiddleMax = 0, m_MiddleMin = 0, m_Min = 0, m_Max = 0;
    int m_ColoringMethod = 0;
    int m_FileIndex = -1;
    int m_Display = -1;
    std::string m_MiddleShare, m_HighShare, m_LowShare;
    int m_MagnifyPos = 0;
    std::string m_MagnifyLabel;
    float m_TypedMax = 1e38f, m_TypedMin = 1e38f, m_TypedMiddleMax = 1e38f, m_TypedMiddleMin = 1e38f;
    int64_t m_MaxLeaveTime = 0, m_MinLeaveTime = 0;
    int m_Loading = 0;
    int64_t m_FileListTime = 0;
    bool m_FileListDone = false;
    float m_MagnifyStep = 1.1892071f;

private:
    class LinkWindow : public ScaleWindow {
    public:
        explicit LinkWindow(DlgInspection& dialog) : m_Dialog(dialog) {}
        long GetClientHeight() const override;
        bool IsWindow() const override;
        void PostMessage(uint32_t message, uintptr_t first, intptr_t second) override;

    private:
        DlgInspection& m_Dialog;
    };

    void OnStop() override;
    void WriteControls();
    void NameRule();
    void Propagate();
    void RepaintScale();
    float PegValue(long peg) const;
    // The peg of a limit edit for the current peg count (-1 none), and its
    // bounds.
    long PegOfEdit(int id) const;
    void Bounds(int id, float& lower, float& upper) const;
    float& Member(int id);
    float& Typed(int id);
    void OnLimitChange(int id);
    void OnLimitKillFocus(int id);
    void ReplacePegs(bool lastToFirst);
    void AnchorPegs();
    void ApplyMethod(int index);
    void ShowMiddleControls();
    void ClearLink();
    std::string WorkingName() const;

    DCompTree& m_Doc;
    LinkWindow m_Link;
    ColorButtonA m_Buttons[8];
    ColorGradientCtrl* m_Ctrl = nullptr;
    int m_Writing = 0;
    bool m_DistributionPending = false;
};
