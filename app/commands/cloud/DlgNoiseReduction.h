#pragma once
// DlgNoiseReduction: the filter / explode clouds command (modeless). Four
// operations on the selected clouds, previewed in the temporary group while
// the sources are hidden or re-drawn: noise reduction by a threshold slider
// (recomputed when the slider moves), explosion by distance (optionally
// dropping small pieces), explosion by colour, and reduction to a number of
// points (the last three when Preview or OK asks). OK applies the preview as
// one undo step. The sources' looks are saved at the start and put back on
// every way out; the still-view cloud budget is raised while the dialog
// exists and is never saved raised.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/DAspect.h"

class DCloud;
class DCompTree;
class GCloud;
class PrefOverride;

class DlgNoiseReduction : public CmdModelessDialog {
public:
    enum : int {
        IDD = 154,
        IDC_SLIDER = 1000,
        IDC_THRESHOLD_GROUP = 1004,
        IDC_MESSAGE = 1005,
        IDC_NOISE = 268,
        IDC_EXPLODE_DISTANCE = 1605,
        IDC_EXPLODE_COLOR = 1607,
        IDC_REDUCE = 1610,
        IDC_DELETE_LESS = 1435,
        IDC_LESS_THAN = 1530,
        IDC_MAX_DIST = 1529,
        IDC_NB_REDUCE = 1608,
        IDC_MAX_DIST_LABEL = 1527,
        IDC_POINTS_LABEL = 1604,
        IDC_DEFAULT_VALUE = 1606,
        IDC_NB_REDUCE_LABEL = 1609,
        IDC_PREVIEW = 1066
    };
    enum : int { Noise = 0, ExplodeDistance = 1, ExplodeColor = 2, Reduce = 3 };
    enum : int {
        IdsError = 139,
        IdsNoiseMessage = 184,
        IdsCloudPart = 551,
        IdsExploded = 552,
        IdsSmallestDeleted = 553,
        IdsLimited = 554,
        IdsReducedCloud = 557
    };
    static constexpr float kMaxDistLimit = 1000000.0f;
    static constexpr unsigned long kRed = 0x0000FF, kBlue = 0xFF0000;

    // The command: null (nothing opened) without a selected cloud.
    static std::unique_ptr<DlgNoiseReduction> Start(DCompTree& doc);
    // The noise message of removed out of total points.
    static std::string NoiseMessage(unsigned long removed, unsigned long total);

    explicit DlgNoiseReduction(DCompTree& doc);
    ~DlgNoiseReduction() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnFilterType();
    void UpdateNoisePreview(bool fromControl);
    void ShowThreshold();
    void Preview();
    void ApplySmallPieces();
    void OnChangeLessThan();
    void OnChangeMaxDist();
    void OnChangeNbReduce();
    void OnDefaultValue();
    void RestoreSources();
    void DiscardPreview();

    int m_Threshold = 78;
    std::string m_Message;
    int m_FilterType = Noise;
    int m_DeleteLess = 0;
    int m_LessThan = 1;
    float m_MaxDist = 0.0f;
    unsigned m_NbReduce = 1000000;

    float DefaultDistance() const { return m_DefaultDistance; }
    bool PreviewStale() const { return m_PreviewStale != 0; }
    unsigned long MessageColour() const { return m_MessageColour; }
    const TableSimpleOf<DCloud>& Sources() const { return m_Sources; }

private:
    void LoadSettings();
    void SetMessage(std::string text);
    void DeleteTemporary();
    void DeleteKept();
    void ExplodeOne(DCloud* source, size_t index, long& flags);
    void ReduceOne(DCloud* source, size_t index, long& flags);
    // The end of the command: sources restored, preview and kept clouds
    // deleted, the still budget back.
    void OnStop() override;

    DCompTree& m_Doc;
    float m_DefaultDistance = 0.0f;
    int m_PreviewStale = 1;
    std::string m_GroupCaption;
    std::unique_ptr<PrefOverride> m_StillBudget;
    TableSimpleOf<DCloud> m_Sources;
    std::vector<DAspect> m_SavedAspects;
    std::vector<std::unique_ptr<GCloud>> m_Kept;
    unsigned long m_MessageColour = kRed;
};
