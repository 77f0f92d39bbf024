#pragma once
// DlgContourExtract: contour and hole extraction. A picking loop that runs
// inside the command handler: each click on a mesh, a surface set or a CAD
// face turns the free borders of what was hit (all of them, or the one
// nearest to the click) into polyline components; a button does the same
// for every selected mesh and surface set. Every way out folds what was
// inserted into one undo step and puts the animation preference back.
#include <string>

#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class GCompSel;
class GComp;

class DlgContourExtract : public CmdModelessDialog {
public:
    enum : int { IDD = 157, IDC_ALL_SELECTION = 1037, IDC_ALL = 1036, IDC_NEAREST = 1033, IDC_GROUP = 3401, IDC_TEXT = 3402 };
    enum : int { IdsClosed = 212, IdsContour = 213, IdsContourSet = 214 };

    // The command: the dialog on the heap and its picking loop; returns when
    // the picking ends, the dialog gone.
    static void Command(DCompTree& doc);

    explicit DlgContourExtract(DCompTree& doc);
    ~DlgContourExtract() override;

    void Run();
    void DoDataExchange(VtnDataExchange& dx) override;
    // "End": the picking ends as Escape ends it.
    void OnOK() override;
    void OnCancel() override;
    void StopCommand() override;
    void OnExtractSelection();

    int m_Mode = 1;  // 0 all contours and holes, 1 the one nearest to the click

private:
    // One click: 0 goes on, 2 an error ends the command.
    int OnClick(const GPointDouble& clicked, GCompSel* pick);
    void InsertContours(DComp* comp);
    void Closed();
    void EndPicking();

    DCompTree& m_Doc;
    bool m_CadMode = false;
};
