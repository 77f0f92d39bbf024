#pragma once
// InspectionColorsCommand: "Inspection colors..." (32955). Finds the one
// component that carries inspection values (a colour scale), shows it with
// the inspection representation as one undo step, and opens the inspection
// colours dialog on its scale. The look-up also serves the compare
// command's update handler.
class DComp;
class DCompTree;
class DlgInspection;
class VtnCmdUI;
class WndChild;

class InspectionColorsCommand {
public:
    enum : int { ID = 32955 };
    // The selected component with a colour scale when exactly one is
    // selected; with none selected, the one visible outside the recycle
    // bin (the first 100 children of the walk). Null for none or several;
    // ui, when given, is disabled only when there is none.
    static DComp* GetInspectedComp(DCompTree& doc, VtnCmdUI* ui);
    // The command; the dialog opened (owned by its window), null when no
    // component was found.
    static DlgInspection* Run(WndChild* frame, DCompTree& doc);
};
