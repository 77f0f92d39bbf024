#pragma once
// DlgGenericLabel: the "Create / Edit Label" dialog. It shows one line per
// information row of a label: a check box with the row's title, the
// measured value, an editable reference value and the deviation, red when
// it leaves the tolerance band. For a new label the caller hands it the rows
// first (AddInfo); OK makes the label, numbers it and gives it to the
// document as one undo step. For an existing label it edits the label's own
// rows in place.
//
// The rows' controls are made for the rows known when the window opens:
// four ids per row from 10000, every row's ids routed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/VtnDCompApi.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/CIniFile.h"

class DCompTree;
class DGroup;

class VTNDCOMP_API DlgGenericLabel : public VtnDialog, public CmdNonMod, public CIniFile {
public:
    enum {
        IDD = 1077,
        IdTolMin = 1978,
        IdTolMax = 1979,
        IdComment = 1265,
        IdGroup = 2069,
        IdRowBase = 10000,
    };
    // The four controls of row i: check box, measure, reference, deviation.
    static int CheckId(int row) { return IdRowBase + 4 * row; }
    static int MeasureId(int row) { return IdRowBase + 4 * row + 1; }
    static int ReferenceId(int row) { return IdRowBase + 4 * row + 2; }
    static int DeviationId(int row) { return IdRowBase + 4 * row + 3; }

    // A new label at anchor; attached (may be null) becomes the label's
    // attached component on OK and is deleted on Cancel.
    DlgGenericLabel(const GPointDouble& anchor, LabelType type, DCompTree* doc, DGroup* attached);
    // An existing label: its tolerances, text and own rows.
    DlgGenericLabel(DLabel* label, DCompTree* doc);
    ~DlgGenericLabel() override;

    // A copy of the row, for a new label, before the window opens.
    void AddInfo(const LabelInfo& row);

    // Makes the row controls, then runs modally.
    int DoModal();
    // Makes the row controls, then opens the window modelessly.
    bool Execute();
    void StopCommand() override;

    // The document's labels (recycle bin left out), by label number.
    // visibility 0 hidden, 1 visible, 2 any; selection as DComp::GetCrit.
    static void MakeLabList(int visibility, int selection, TableSimpleOf<DLabel>& out, DCompTree* doc);
    // The smallest label number from 1 not used by the sorted labels.
    static int NextFreeNumber(TableSimpleOf<DLabel>& labels);
    // The number at the start of text (blanks skipped); 0 when none.
    static double ReadNumber(const std::string& text);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnRowCheck();
    // For a reference edit: recomputes every row's deviation and colour.
    void OnRowChange(int id);
    void OnTolChange();

    // The deviation colour of row i as last set (COLORREF), and the colours.
    uint32_t DeviationColour(int row) const;
    static constexpr uint32_t kRed = 0x0000FF;
    static constexpr uint32_t kBlack = 0x000000;

    TableSimpleOf<LabelInfo> m_Infos;
    DLabel* m_Label;
    GPointDouble m_Anchor;
    LabelType m_LabelType;
    float m_TolMin;
    float m_TolMax;
    std::string m_Comment;
    DGroup* m_Attached;
    // The label made by the last OK of a new-label dialog (owned by the
    // document), or null.
    DLabel* m_Created;

private:
    void DeclareRows();
    int RowCount() const { return static_cast<int>(m_Infos.m_Count); }

    bool m_RowsDeclared;
    bool m_Initialising;
    std::vector<uint32_t> m_DevColours;
};
