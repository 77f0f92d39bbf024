/*
 * Runs two picking commands from a modeless window whose object may be deleted while a pick is
 * still waiting. Each command therefore holds its own reference to the m_Alive flag and tests it
 * before touching a member after a wait. A successful pick goes through Aim, which changes the
 * document's current view, and then through StopCommand, which ends the object's life.
 */
#include "app/shell/DlgViewDir.h"

#include <string>

#include "app/shell/ShellStrings.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"

namespace {

constexpr uint32_t kRed = 0x0000FF;
// The view operations: the direction towards the viewer, and the target.
constexpr long kSetDirection = 33, kSetTarget = 10;
// Pick results.
constexpr int kPicked = 0, kCancelled = 1, kLoopEnded = 5, kFailed = 6;

}  // namespace

// A null owner gives a null document, and both commands then return at once.
DlgViewDir::DlgViewDir(WndChild* owner)
    : VtnDialog(IDD, "Enter View Direction"), CmdNonMod(owner, owner ? owner->GetTree() : nullptr)
{
    // The pictures of the two buttons are not shipped: they show their names.
    AddButton(IDC_SURFACE_NORMAL, "Surface normal");
    AddButton(IDC_TWO_POINTS, "With 2 points", VtnStyleSameRow);
    AddLabel(IDC_STATUS, "").Size(260);
    OnClicked(IDC_SURFACE_NORMAL, [this] { SurfaceNormal(); });
    OnClicked(IDC_TWO_POINTS, [this] { WithTwoPoints(); });
}

// Waiting commands share ownership of the flag, so it outlives the object and they can still read
// the false written here.
DlgViewDir::~DlgViewDir()
{
    *m_Alive = false;
}

DlgViewDir* DlgViewDir::Open(WndChild& owner)
{
    // Made on the heap because the tool deletes itself when its window goes. Only a tool whose
    // window could not be created is deleted here.
    auto* dlg = new DlgViewDir(&owner);
    if (!dlg->Create()) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

bool DlgViewDir::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetItemTextColour(IDC_STATUS, kRed);
    return true;
}

// Does nothing, so an OK command leaves the tool open.
void DlgViewDir::OnOK() {}

void DlgViewDir::OnCancel() { StopCommand(); }

void DlgViewDir::StopCommand()
{
    if (m_Point)
        m_Point->StopCommand();  // its loop ends with "end of input"
    // Exactly one delete happens: with a window it comes from OnWindowDestroyed, without one it is
    // done here. No member may be used after this call.
    if (IsWindow())
        DestroyWindow();  // deletes this
    else
        delete this;
}

void DlgViewDir::OnWindowDestroyed() { delete this; }

void DlgViewDir::OnMove(int, int)
{
    if (m_Point)
        m_Point->UpdatePosition(this);
}

void DlgViewDir::OnSize(int, int)
{
    if (m_Point)
        m_Point->UpdatePosition(this);
}

void DlgViewDir::SetStatus(int stringId)
{
    if (IsWindow())
        SetItemText(IDC_STATUS, stringId ? ShellStrings::Load(stringId) : std::string());
}

void DlgViewDir::Aim(const GVector3* direction, const GPointDouble* target)
{
    OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
    if (!view)
        return;
    if (direction) {
        double d[3] = {direction->x, direction->y, direction->z};
        view->SetView(kSetDirection, d);
    }
    if (target) {
        double t[3] = {target->x, target->y, target->z};
        view->SetView(kSetTarget, t);
    }
    m_Document->Invalidate(0);
}

void DlgViewDir::SurfaceNormal()
{
    if (!m_Document)
        return;
    SetStatus(590);
    // These locals stay valid if the dialog is deleted during the pick.
    const std::shared_ptr<bool> alive = m_Alive;
    DCompTree* doc = m_Document;
    GPointDouble point;
    GCompSel* pick = nullptr;
    int result;
    // Any result outside the four known codes asks for another click. The previous selection is
    // freed first, so at most one is held at a time.
    for (;;) {
        delete pick;
        pick = nullptr;
        result = doc->GetEntFromClick(nullptr, 2, 3, 1, 0, nullptr, point, nullptr, &pick, 1, this);
        if (!*alive || result == kPicked || result == kCancelled || result == kLoopEnded || result == kFailed)
            break;
    }
    const std::unique_ptr<GCompSel> owned(pick);
    // Both codes leave the tool open, while a cancelled pick goes on to StopCommand and closes it.
    if (!*alive || result == kLoopEnded || result == kFailed)
        return;
    if (result == kPicked) {
        const GPointDouble* target = pick && pick->m_ProjPoint ? pick->m_ProjPoint : &point;
        if (pick && pick->m_SelTriangle) {
            // Looking along the normal from the side the view already sees.
            GVector3 n = pick->m_SelTriangle->GetNormal(1);
            // A normal (0,0,-1) against a view direction (0,0,1) gives -1 and is turned into
            // (0,0,1), so the view does not jump to the back of the surface.
            if (n * doc->GetViewDirection() < 0)
                n = GVector3(-n.x, -n.y, -n.z);
            Aim(&n, target);
        } else {
            Aim(nullptr, target);
        }
    }
    StopCommand();  // deletes this
}

void DlgViewDir::WithTwoPoints()
{
    if (!m_Document)
        return;
    const std::shared_ptr<bool> alive = m_Alive;
    // Keeps the buttons from starting a second input while this one waits. Every path that leaves
    // the tool open must enable the window again.
    if (IsWindow())
        EnableWindow(false);
    SetStatus(591);
    DlgPoint* point = new DlgPoint(m_Document);
    m_Point = point;
    // The point input docks under the tool.
    point->AttachDialog(this);
    GPointDouble eye, target;
    bool done = false;
    int status = point->GetPoint(eye, nullptr, nullptr, 1, 0);
    if (status == DlgPoint::PointGiven && *alive) {
        SetStatus(592);
        TableSimpleOf<GPointDouble> reference;
        reference.RecordNewElm_I(&eye);
        status = point->GetPoint(target, nullptr, &reference, 1, 0);
        reference.Clear();
        if (status == DlgPoint::PointGiven && *alive) {
            // Points from the target to the eye, that is towards the viewer: eye (0,0,5) and
            // target (0,0,2) give (0,0,3). Two equal points give a zero vector, which has no
            // direction, so the view stays as it is.
            const GVector3 direction(eye.x - target.x, eye.y - target.y, eye.z - target.z);
            if (direction.x != 0 || direction.y != 0 || direction.z != 0) {
                Aim(&direction, &target);
                done = true;
            }
        }
    }
    if (*alive)
        m_Point = nullptr;  // moving the tool no longer touches the point input
    // With the status Deleted the point input is already gone, and a second delete would corrupt
    // the heap.
    if (status != DlgPoint::Deleted)
        delete point;
    if (!*alive)
        return;
    if (done) {
        StopCommand();  // deletes this
        return;
    }
    SetStatus(0);
    if (IsWindow())
        EnableWindow(true);
}
