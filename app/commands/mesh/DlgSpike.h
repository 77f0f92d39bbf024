#pragma once
// DlgSpike: the modal dialog of the spike elimination (command 32828): the
// spike criterion, the number of passes, an optional limit on the
// neighbourhood each removal spreads to and whether free borders are
// recalculated. The elimination runs once the dialog has closed with OK:
// each changed mesh replaces its source ("Original <name>" in the recycle
// bin), all in one undo step, and a report tells what happened to each mesh.
#include <string>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"

class DCompTree;
class DPolyhedron;

class DlgSpike : public VtnDialog {
public:
    enum : int {
        IDD = 210,
        IDC_GROUP_CRITERION = 1079,
        IDC_NON_MANIFOLD = 1080,
        IDC_LOW = 1081,
        IDC_MEDIUM = 1082,
        IDC_HIGH = 1083,
        IDC_LIMIT = 1084,
        IDC_ITERATIONS = 1085,
        IDC_ITERATIONS_LABEL = 217,
        IDC_NEIGHBOURHOOD = 215,
        IDC_RECALC_BORDER = 341
    };
    enum : int { IdsError = 139, IdsElement = 191, IdsIterations = 254, IdsSuppressed = 255, IdsKept = 256 };

    int m_Criterion = 0;     // 0 non-manifold vertices only, 1 low, 2 medium, 3 high
    int m_IterNumber = 1;    // 1 to 5
    int m_LimitNeighb = 0;
    unsigned m_Neighbourhood = 1;  // not kept between runs
    int m_RecalBorder = 0;

    // Loads the settings, pulled into the controls' ranges.
    DlgSpike();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The values handed to the core.
    struct Values {
        long criterion = 0;
        long passes = 1;
        long limit = -1;  // negative: no limit
        long recalcBorder = 0;
    };
    Values Choice() const;

    // The command: the dialog, then the elimination and its report.
    static void Command(DCompTree& doc);
    // The elimination on a copy of meshes, one undo step: the report, lines
    // ended by CR LF, one per mesh numbered from 1.
    static std::string Eliminate(DCompTree& doc, const TableSimpleOf<DPolyhedron>& meshes, const Values& values);
    static std::string Text(int id);

private:
    void EnableOptions(bool enable);
    void OnLimit();
    void OnIterations();
};
