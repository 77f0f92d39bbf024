#pragma once
// DlgViewDir: the "Enter View Direction" tool, a small modeless window of a
// document window. "Surface normal" turns the current view to look along
// the normal of a clicked surface, aimed at the clicked point; "With 2
// points" looks from a first clicked point (the eye) to a second (the
// target). A finished pick closes the tool; it is one of the document's
// running commands and ends its own life.
#include <memory>

#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdNonMod.h"

class DlgPoint;
class GPointDouble;
class GVector3;
class WndChild;

class DlgViewDir : public VtnDialog, public CmdNonMod {
public:
    enum : int { IDD = 314, IDC_SURFACE_NORMAL = 1630, IDC_TWO_POINTS = 1631, IDC_STATUS = 1005 };

    explicit DlgViewDir(WndChild* owner);
    ~DlgViewDir() override;

    // Command 33027: a new tool for the document window, modeless.
    static DlgViewDir* Open(WndChild& owner);

    // The two buttons. Either may delete the dialog before it returns.
    void SurfaceNormal();
    void WithTwoPoints();

    // Closes the window, which deletes the dialog; a running point input
    // is ended first.
    void StopCommand() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnWindowDestroyed() override;
    // The docked point input follows the tool.
    void OnMove(int left, int top) override;
    void OnSize(int width, int height) override;

private:
    void SetStatus(int stringId);
    // The current view looks along direction (towards the viewer; none
    // keeps it) at target (none keeps it).
    void Aim(const GVector3* direction, const GPointDouble* target);

    // False once the dialog is deleted: a pick that returns checks it
    // before touching the dialog.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    DlgPoint* m_Point = nullptr;  // the point input of "With 2 points" while it runs
};
