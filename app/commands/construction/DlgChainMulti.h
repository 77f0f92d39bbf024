#pragma once
// DlgChainMulti: chain and group polylines (modeless). The selected
// polylines and polyline sets are sewn at identical points or chained with
// new segments, or one polyline is built through the selected points and
// cloud points; the result is previewed dashed, and OK inserts it and, for
// the polyline methods, moves the sources to the recycle bin, one undo step.
#include <memory>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DSetMultiLine;
class GCloud;
class GMultiLine;

class DlgChainMulti : public CmdModelessDialog {
public:
    enum : int {
        IDD = 172,
        IDC_ACCURACY = 1107,
        IDC_DEFAULT = 1334,
        IDC_SEW = 1571,
        IDC_CHAIN = 1563,
        IDC_POINTS = 1564,
        IDC_MANY = 1335,
        IDC_ONE_SET = 1579,
        IDC_SIZE_MAX = 1558,
        IDC_SIZE_MAX_VAL = 1529,
        IDC_CLOSE_CHAINED = 1557,
        IDC_WHICH_POINTS = 1573,
        IDC_ALL_FIRST = 1575,
        IDC_ALL_LAST = 1577,
        IDC_CLOSE_POINTS = 1556,
        IDC_RESULT_GROUP = 1578,
        IDC_ACCURACY_GROUP = 3501,
        IDC_METHOD_GROUP = 3502,
        IDC_ACCURACY_TEXT = 3503
    };
    enum : int { IdsChained = 287, IdsSetOfPolylines = 288, IdsLargeCloud = 810 };
    static constexpr float kDefaultAccuracy = 1e-5f;

    // The command: null when nothing is selected to chain.
    static std::unique_ptr<DlgChainMulti> Start(DCompTree& doc);

    explicit DlgChainMulti(DCompTree& doc);
    ~DlgChainMulti() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnMethod(int method);
    void OnAccuracyChanged();
    void OnDefaultValue();
    void ShowMethodControls();
    void ComputePreview();

    const std::vector<DComp*>& Previews() const { return m_Previews; }

    float m_Accuracy = kDefaultAccuracy;
    int m_Sew = 2;
    int m_GroupInSet = 1;
    int m_SizeMax = 0;
    float m_SizeMaxVal = 100.0f;
    int m_ClosePoly2 = 0;
    int m_AllFirst = 0;
    int m_AllLast = 0;
    int m_ClosePoly = 0;

private:
    void LoadSettings();
    void SaveSettings();
    void DeletePreviews();
    void OnStop() override { DeletePreviews(); }
    void Average(DComp& comp) const;

    DCompTree& m_Doc;
    TableSimpleOf<DSetMultiLine> m_Sets;
    TableSimpleOf<DMultiLine> m_Lines;
    std::unique_ptr<GCloud> m_Cloud;
    unsigned long m_PointCount = 0;
    TableSimpleOf<GMultiLine> m_Sources;
    double m_Sums[5] = {0, 0, 0, 0, 0};
    int m_SumCount = 0;
    std::vector<DComp*> m_Previews;
    bool m_NoPolylines = false;
    bool m_Computing = false;
};
