#pragma once
// DlgRectFilter: the rectangle selection filter, a small modeless window of
// one document window. Its two choices decide how a rectangle selection is
// combined with the selection and whether it keeps only what is actually
// visible from the current view: a candidate is kept when a ray through one
// of a few samples of it (about six points of a polyline or of each cached
// polyline of a CAD curve, ten triangle centres of a mesh) hits a candidate
// first. Clouds have no samples, so any
// visibility mode drops them.
#include <cstdint>

#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"

class DComp;
class GMultiLine;
class GPolyhedron;
class WndChild;

class DlgRectFilter : public VtnDialog {
public:
    enum : int {
        IDD = 1081,
        IDC_DRAG_TEXT = 1993,
        IDC_COMBINE = 1994,  // first of the combine radio group
        IDC_COMBINE_ADD = 1995,
        IDC_COMBINE_REMOVE = 1996,
        IDC_VISIBILITY = 1997,  // first of the visibility radio group
        IDC_CTRL_TEXT = 1998,
        IDC_VISIBLE_ANY = 2001,
        IDC_VISIBLE_FACE = 2002,
        IDC_VISIBLE_BACK = 2003,
    };
    enum Visibility : int { SELECT_THROUGH = 0, VISIBLE_ANY = 1, VISIBLE_FACE = 2, VISIBLE_BACK = 3 };
    enum Combine : int { COMBINE_RESTART = 0, COMBINE_ADD = 1, COMBINE_REMOVE = 2 };

    explicit DlgRectFilter(WndChild* owner);
    ~DlgRectFilter() override;

    // The choices from the controls when the window exists.
    void ReadChoices();
    // Keeps of result only the candidates found visible, in the order in
    // which they were found.
    void Filter(TableSimpleOf<DComp>& result);

    // Shown only on a change. Control down switches the combine choice to
    // "add" and shows the "CTRL pressed" text.
    void ShowCtrlIndicator(bool on);
    // 0 none, 1 moving left (inside or crossing), 2 moving right (strictly inside).
    void ShowDragIndicator(int direction);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnWindowDestroyed() override;

    int visibilityMode = SELECT_THROUGH;
    int combineMode = COMBINE_RESTART;
    WndChild* m_Owner;
    TableSimpleOf<DComp> candidates;
    TableSimpleOf<DComp> accepted;
    GVector3 rayDirection;
    bool ctrlShown = false;
    int dragShown = 0;

private:
    // 2 when the ray through p hits `self` first, 1 when it hits another
    // candidate not yet accepted (accepted now), 0 otherwise.
    int TestPoint(const GPointDouble& p, DComp* self);
    int TestPolyline(GMultiLine& line, DComp* self);
    int TestMesh(GPolyhedron& mesh, DComp* self);
    bool FacesWrongWay(const GVector3& normal) const;
};
