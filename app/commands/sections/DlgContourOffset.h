#pragma once
// DlgContourOffset: the contour offset command (modeless). Each selected
// polyline's parallel at a distance in a chosen plane, previewed on every
// change of the plane, the distance or the side; OK inserts the offsets as
// one undo step.
#include <memory>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;

class DlgContourOffset : public CmdModelessDialog {
public:
    enum : int {
        IDD = 354,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DIR_BEST = 237,
        IDC_DISTANCE = 1124,
        IDC_OTHER_SIDE = 1123,
        IDC_PLANE_GROUP = 3601,
        IDC_DISTANCE_LABEL = 3602
    };
    enum : int { IdsOffsetContour = 303 };

    // The command: null when no polyline is selected.
    static std::unique_ptr<DlgContourOffset> Start(DCompTree& doc);
    // The menu's handler (also the chooser's): the dialog lets go of itself.
    static void Command(DCompTree& doc);

    explicit DlgContourOffset(DCompTree& doc);
    ~DlgContourOffset() override;

    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnOtherSide();
    void ComputePreview();

    const std::vector<DMultiLine*>& Previews() const { return m_Previews; }

    int m_Direction = 4;
    float m_OffsetDist = 0.0f;
    int m_Side = 0;

private:
    void OnStop() override;
    void DeletePreviews();

    DCompTree& m_Doc;
    TableSimpleOf<DMultiLine> m_Lines;
    std::vector<DMultiLine*> m_Previews;
    bool m_Computing = false;
    bool m_Ready = false;
};
