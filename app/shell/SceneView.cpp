/*
 * Turns mouse, wheel, key and timer events into changes of the view's target, zoom, direction and
 * pending rotation, then has the picture drawn from them. Event handlers change these members and
 * usually end in SetView, which rebuilds the projection, or in Repaint, which asks for a paint. A
 * trackball or spin rotation waits in m_PendingAngle and m_PendingAxis until DrawScene applies it.
 * The document holds the list of views, the current view and the view being painted, so Attach and
 * Detach keep that shared state in step. Animation frames are precomputed and played by a timer,
 * and GetEntFromClick loops over user clicks until one gives a usable point.
 */
#include "app/shell/SceneView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/shell/PaintErrorGate.h"
#include "app/shell/ShellState.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex1.h"
#include "scene/components/DPoint.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"

namespace {

// Conversions answer in one buffer shared by all views, as callers expect.
GPointDouble s_Converted;

double Length(const GVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

GVector3 Minus(const GPointDouble& a, const GPointDouble& b) { return GVector3(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

// ResetView's virtual calls reach this class's own versions here, because a derived window is not
// constructed yet.
SceneView::SceneView() { ResetView(); }

SceneView::~SceneView() { Detach(); }

void SceneView::Attach(DCompTree* tree)
{
    // Joining the same document again is a no-op, which keeps the view's place and index in the
    // list.
    if (m_Tree == tree)
        return;
    Detach();
    m_Tree = tree;
    if (!tree)
        return;
    // The count is read before the insertion, so it equals the position the view is about to take:
    // with two views present the new one gets index 2.
    m_SceneIndex = uint32_t(tree->m_Scenes.m_Count);
    tree->m_Scenes.insert(this);
}

void SceneView::Detach()
{
    StopAnimation();
    if (!m_Tree)
        return;
    DCompTree* tree = m_Tree;
    tree->m_Scenes.RemoveElm(static_cast<OpenGLScene*>(this), 1);
    // DrawScene refuses to paint when the index is not below the count, so the indexes must close
    // up after a removal. With views 0, 1 and 2, removing view 1 gives the last one index 1.
    for (unsigned long i = 0; i < tree->m_Scenes.m_Count; ++i)
        tree->m_Scenes.GetAt(i)->m_SceneIndex = uint32_t(i);
    if (tree->m_CurScene == this)
        tree->m_CurScene = nullptr;
    // A view can leave in the middle of its own paint. If this pointer stayed set, DrawScene would
    // return 0 for the document's remaining views from then on.
    if (tree->m_PaintingScene == this)
        tree->m_PaintingScene = nullptr;
    // GetEntFromClick reads this static after the click to find the view that was hit, so it must
    // not outlive the view's membership.
    if (DCompTree::AnyScene == this)
        DCompTree::AnyScene = nullptr;
    m_Tree = nullptr;
}

void SceneView::ResetView()
{
    // Resetting also takes the view out of its document, so it has to be attached again before it
    // can paint.
    Detach();
    m_Rotating = m_Panning = false;
    m_Zoom = 1;
    m_DpiScale = 1;
    m_PendingAngle = 0;
    m_PendingAxis = GVector3();
    m_ViewDir = GVector3(1, -1, 1);
    m_Up = GVector3(0, 0, 1);
    m_Navigation.Stop();
    m_Radius = 1000;
    m_Still = 1;
    m_Camera.ResetRotation();
    RestoreImage();
}

// With no kept picture there is no depth to read, and UpdatePivot then leaves the pivot as it was.
bool SceneView::ReadPixel(int, int, float&, unsigned long&) { return false; }

void SceneView::ShowMessage(const VtnString& text, unsigned int type) { CVtnDCompApp::MessageBox(text, type); }

void SceneView::SetBackgroundColors(unsigned long c1, unsigned long c2)
{
    if (!m_Tree)
        return;
    // The mask leaves the three colour bytes, the same form UpdatePivot compares with a pixel's
    // colour.
    m_Tree->m_BackColor1 = c1 & 0xFFFFFF;
    m_Tree->m_BackColor2 = c2 & 0xFFFFFF;
    InvalidateRect(1);
}

void SceneView::SetBackgroundColor(unsigned long c)
{
    if (!m_Tree)
        return;
    m_Tree->m_BackColor1 = c & 0xFFFFFF;
    InvalidateRect(1);
}

// Returns 1 when the view is the current one afterwards, including when it already was, and 0
// without a document.
int SceneView::Activate()
{
    if (!m_Tree)
        return 0;
    if (m_Tree->m_CurScene == this)
        return 1;
    OpenGLScene* previous = m_Tree->m_CurScene;
    m_Tree->m_CurScene = this;
    if (previous)
        previous->InvalidateRect(0);  // its active frame goes
    InvalidateRect(0);
    return 1;
}

void SceneView::UpdateSceneSphere()
{
    try {
        if (m_Tree && m_Tree->m_Root) {
            // The box starts inside out. If no component widens it, lo.x stays above hi.x and the
            // default sphere below is used.
            GPointDouble lo(2e100, 2e100, 2e100), hi(-2e100, -2e100, -2e100);
            if (m_Tree->m_Root->GetBoundingBox(lo, hi, 1, this) == 0 && lo.x <= hi.x) {
                ViewKey::SphereOfBox(lo, hi, m_Center, m_Radius);
                return;
            }
        }
    } catch (...) {
    }
    // Reached for a missing or empty document, a failed box computation or an exception, so the
    // callers still get a positive radius.
    m_Center = GPointDouble(0, 0, 0);
    m_Radius = 1000;
}

// The low bits choose the action: 1 sets the direction, 2 the target, 4 fits the scene, 0x80 zooms
// for a given point, and 0x100 paints at once. A combination the tests below don't accept skips
// that action silently. With flags 0 the sphere and projection are still brought up to date, which
// is how the mouse code applies its own changes to m_Zoom and m_Target.
void SceneView::SetView(long flags, double* v)
{
    try {
        const double oldRadius = m_Radius;
        // The camera is computed here; only loading it needs the context,
        // which a window not shown yet does not have.
        const bool current = MakeContextCurrent();
        UpdateSceneSphere();
        // Scaling the zoom with the radius keeps radius / zoom constant, so a growing scene does
        // not change the framing. From radius 1000 and zoom 1, a new radius of 2000 gives zoom 2.
        if (oldRadius > 0)
            m_Zoom = m_Zoom * m_Radius / oldRadius;

        const bool f20 = flags & 0x20, f40 = flags & 0x40, f08 = flags & 0x08, f10 = flags & 0x10;
        if ((flags & 1) && !(flags & 2) && v && (f20 != f40) && !f08 && !f10) {
            m_Camera.ResetRotation();
            // With 0x20, v is the direction itself; with 0x40 it is a point, and the direction
            // runs from the target to it. The rotation was reset just before because it would
            // otherwise be added to the new direction.
            m_ViewDir = f20 ? GVector3(v[0], v[1], v[2])
                            : GVector3(v[0] - m_Target.x, v[1] - m_Target.y, v[2] - m_Target.z);
            const GVector3 d = m_ViewDir;
            // The up vector must not be parallel to the direction. Z serves unless the view is
            // vertical, where Y takes over: (0,0,1) gets up (0,1,0) and (0,0,-1) gets (0,-1,0).
            if (std::fabs(d.x) > 1e-12 || std::fabs(d.y) > 1e-12)
                m_Up = GVector3(0, 0, 1);
            else if (d.z < 0)
                m_Up = GVector3(0, -1, 0);
            else
                m_Up = GVector3(0, 1, 0);
        }
        // Exactly one of 0x08 and 0x10 must be given: the first makes v the new target, the second
        // an offset added to the old one.
        if ((flags & 2) && (f08 != f10) && !(flags & (0x01 | 0x04 | 0x20 | 0x40 | 0x80)) && v) {
            if (f08)
                m_Target = GPointDouble(v[0], v[1], v[2]);
            else
                m_Target = GPointDouble(m_Target.x + v[0], m_Target.y + v[1], m_Target.z + v[2]);
        }
        // This follows the radius correction of the zoom and replaces it. It can be combined with
        // a direction, since the direction step does not test bit 4.
        if ((flags & 4) && !(flags & 0x80)) {
            m_Zoom = 1;
            m_Target = m_Center;
            m_PivotOffset = GVector3();
        }
        if ((flags & 0x80) && !(flags & (0x04 | 0x08 | 0x10 | 0x20)) && v) {
            const GPointDouble p(v[0], v[1], v[2]);
            // The zoom is the larger of the sphere's radius and the distance from p to its centre,
            // divided by the distance from p to the target, and held within 1 to 100. With radius
            // 100, the centre 50 away and the target 20 away, it is 100 / 20 = 5.
            const double e = Length(Minus(m_Target, p));
            if (e < 1e-100)
                m_Zoom = 100;
            else
                m_Zoom = std::min(100.0, std::max(1.0, std::max(Length(Minus(m_Center, p)), m_Radius) / e));
        }
        // Lights are loaded again when the direction, target or fit was asked for, or when the
        // sphere changed size.
        Reproject(current, (flags & 7) || m_Radius != oldRadius);
        // Paints directly instead of posting a request through Repaint.
        if (flags & 0x100)
            DrawScene();
    } catch (const E_Exception& e) {
        ShowMessage(VtnString(e.m_WideMessage), VTN_MB_OK);
    }
}

void SceneView::Reproject(bool current, bool lights)
{
    m_Camera.Project(*this);
    if (current) {
        LoadMatrices();
        if (lights)
            SetLights();
    }
    m_ImageStale = true;
}

void SceneView::OnSize(int width, int height)
{
    // An empty size would give a projection with no width or height.
    if (width <= 0 || height <= 0)
        return;  // keeps the previous projection
    m_Camera.SetViewport(width, height);
    m_ImageStale = true;
    // No camera bit is set, so the target and direction stay while the projection is rebuilt for
    // the new size and painted.
    SetView(0x100, nullptr);
}

int SceneView::DrawScene()
{
    // One paint at a time per document: a nested request, for instance while an error message is
    // up, finds m_PaintingScene set and returns 0.
    if (!m_Tree || m_Tree->m_PaintingScene || m_SceneIndex >= m_Tree->m_Scenes.m_Count)
        return 0;
    if (!MakeContextCurrent())
        return 0;  // not on screen yet: nothing to paint on
    ++ShellState::PaintsInProgress();
    m_Tree->m_PaintingScene = this;
    try {
        // A context lost since the first test becomes an exception, so it takes the same reporting
        // and cleanup path as a failed paint.
        if (!MakeContextCurrent())
            throw E_InconsistentValue();
        // Mouse moves that arrive between two paints add up here and are applied as one rotation.
        // Clearing the sum keeps the next paint from turning the view again.
        if (m_PendingAngle != 0) {
            m_Camera.Rotate(m_PendingAngle, m_PendingAxis);
            m_PendingAngle = 0;
            m_PendingAxis = GVector3();
        }
        // A 0 marks a picture drawn during movement; the button release handlers test it to decide
        // whether a final still picture is needed.
        m_Still = (m_Rotating || m_Panning || m_Animating) ? 0 : 1;
        PaintGl();
        m_ImageStale = true;
    } catch (const E_Exception& e) {
        if (PaintErrorGate::Instance().MayShow())
            ShowMessage(VtnString(e.m_WideMessage), VTN_MB_OK);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "3D view: paint failed: %s\n", e.what());
        if (PaintErrorGate::Instance().MayShow())
            ShowMessage(VtnString("Exception during 3D scene drawing"), VTN_MB_OK);
    } catch (...) {
        if (PaintErrorGate::Instance().MayShow())
            ShowMessage(VtnString("Exception during 3D scene drawing"), VTN_MB_OK);
    }
    // The document is tested again because the view may have been detached during the paint. This
    // runs after a caught exception too, otherwise further paints would stay blocked.
    if (m_Tree)
        m_Tree->m_PaintingScene = nullptr;
    if (ShellState::PaintsInProgress() > 0)
        --ShellState::PaintsInProgress();
    // Also returned after a reported failure: 1 means the paint was attempted, not that it
    // succeeded.
    return 1;
}

// With keyMatch the hook's m_Key is a filter and is left alone, so just the hooks registered for
// that key run. Without it the event is written into the hook before the call, and the hooks of
// the table run in order.
void SceneView::RunHooks(TableSimpleOf<CommandKey>& table, unsigned flags, int x, int y, bool keyMatch, int key)
{
    // A hook may remove itself or others: walk by index over a snapshot.
    TableSimpleOf<CommandKey> snapshot = table;
    for (unsigned long i = 0; i < snapshot.m_Count; ++i) {
        CommandKey* hook = snapshot.GetAt(i);
        // The snapshot may hold a hook that an earlier callback deleted, so the live table is
        // asked before the pointer is used.
        if (!table.IsPresent(hook))
            continue;
        if (keyMatch && int(hook->m_Key) != key)
            continue;
        if (!keyMatch) {
            hook->m_Key = flags;
            hook->m_X = x;
            hook->m_Y = y;
        }
        try {
            hook->m_Callback(hook);
        } catch (...) {
            delete hook;  // leaves its table, never called again
        }
    }
}

GPointDouble SceneView::WorldOfWindow(double x, double y) const
{
    // The target is left out, which suits the callers: they subtract two such points to get a
    // displacement, or compare the same point before and after a zoom.
    return m_Camera.WindowToWorld(*this, GPointDouble(x, y, 0), 0, 0, 0);
}

void SceneView::OnRightDown(unsigned flags, int x, int y)
{
    try {
        Activate();
        // Hooks run before the drag state is set up.
        if (m_Tree)
            RunHooks(m_Tree->m_RButtonDownKeys, flags, x, y, false, 0);
        StopTimer(TIMER_REST);
        StopTimer(TIMER_SPIN);
        m_Navigation.Stop();
        m_DeltaX = m_DeltaY = 0;
        m_Rotating = true;
        UpdatePivot();
        const GVector3 d = GetViewDirection();
        // Just the part of the pivot offset along the view direction is used, so the target moves
        // in depth and not sideways. With d = (0,0,1) and offset (3,4,5), along is 5 and the
        // target moves by (0,0,5).
        const double along = m_PivotOffset.x * d.x + m_PivotOffset.y * d.y + m_PivotOffset.z * d.z;
        m_Target = GPointDouble(m_Target.x + along * d.x, m_Target.y + along * d.y, m_Target.z + along * d.z);
        SetView(0, nullptr);
        // The offset has been used for the target and must not count twice.
        m_PivotOffset = GVector3();
        m_LastX = x;
        m_LastY = y;
    } catch (const E_Exception& e) {
        ShowMessage(VtnString(e.m_WideMessage), VTN_MB_OK);
    } catch (...) {
        ShowMessage(VtnString("General Exception"), VTN_MB_OK);
    }
}

void SceneView::OnRightUp(unsigned flags, int x, int y)
{
    // The hooks get the release even if no rotation was under way.
    if (m_Tree)
        RunHooks(m_Tree->m_RButtonUpKeys, flags, x, y, false, 0);
    if (!m_Rotating)
        return;
    StopTimer(TIMER_REST);
    // The navigation decides whether the drag was still moving on release; if so, the spin timer
    // carries the rotation on.
    if (m_Navigation.OnRelease(PrefGlobal.m_Animation != 0))
        StartTimer(TIMER_SPIN);
    else
        StopTimer(TIMER_SPIN);
    m_Rotating = false;
    // The last picture was painted in the moving state, so one more is requested now that
    // m_Rotating is off.
    if (!m_Still)
        Repaint();
}

void SceneView::OnMiddleDown(unsigned, int x, int y)
{
    Activate();
    StopTimer(TIMER_REST);
    StopTimer(TIMER_SPIN);
    m_Navigation.Stop();
    m_DeltaX = m_DeltaY = 0;
    m_Panning = true;
    m_LastX = x;
    m_LastY = y;
}

void SceneView::OnMiddleUp(unsigned, int, int)
{
    if (!m_Panning)
        return;
    m_Panning = false;
    if (!m_Still)
        Repaint();
}

void SceneView::OnLeftDown(unsigned flags, int x, int y)
{
    StopTimer(TIMER_REST);
    StopTimer(TIMER_SPIN);
    m_Navigation.Stop();
    if (!m_Tree)
        return;
    Activate();
    RunHooks(m_Tree->m_LButtonDownKeys, flags, x, y, false, 0);
}

void SceneView::OnLeftUp(unsigned flags, int x, int y)
{
    if (m_Tree)
        RunHooks(m_Tree->m_LButtonUpKeys, flags, x, y, false, 0);
}

void SceneView::OnMouseMove(unsigned flags, int x, int y)
{
    if (m_Tree)
        RunHooks(m_Tree->m_MouseMoveKeys, flags, x, y, false, 0);
    // Tested after the hooks, because a callback may have detached the view.
    if (!m_Tree)
        return;
    // A release outside the view may not be reported, so a drag whose button is no longer held
    // ends here.
    if (m_Rotating && !(flags & MK_RBUTTON))
        m_Rotating = false;
    if (m_Panning && !(flags & MK_MBUTTON))
        m_Panning = false;
    if (!m_Rotating && !m_Panning)
        return;
    StopAnimation();
    UpdatePivot();
    m_DeltaX = float(x - m_LastX);
    m_DeltaY = float(y - m_LastY);
    // The order of the cases matters: shift with the right button zooms, the left button added to
    // the right or the middle button alone pans, and what remains rotates.
    if ((flags & MK_SHIFT) && m_Rotating) {
        StopTimer(TIMER_REST);
        m_Navigation.OnRest();
        m_Zoom *= ViewNavigation::ShiftZoomFactor(m_DeltaX, m_DeltaY);
        SetView(0, nullptr);
    } else {
        const GPointDouble p0 = WorldOfWindow(0, 0);
        if ((flags & MK_LBUTTON) || m_Panning) {
            StopTimer(TIMER_REST);
            m_Navigation.OnRest();
            // Both points are taken near the window's origin, so their difference is the world
            // displacement of the drag. Subtracting it from the target makes the scene follow the
            // mouse.
            const GPointDouble p1 = WorldOfWindow(m_DeltaX, m_DeltaY);
            m_Target = GPointDouble(m_Target.x + p0.x - p1.x, m_Target.y + p0.y - p1.y, m_Target.z + p0.z - p1.z);
            SetView(0, nullptr);
        } else if (m_RotationEnabled) {
            const double moved = std::sqrt(double(m_DeltaX) * m_DeltaX + double(m_DeltaY) * m_DeltaY);
            const int w = m_Camera.Width(), h = m_Camera.Height();
            if (ViewNavigation::InRollZone(m_LastX, m_LastY, w, h)) {
                const GVector3 d = GetViewDirection();
                // The axis is summed with the length of each move as weight, so among several
                // moves before one paint the longer ones count more.
                m_PendingAxis = GVector3(m_PendingAxis.x + d.x * moved, m_PendingAxis.y + d.y * moved,
                                         m_PendingAxis.z + d.z * moved);
                // Angles are measured around the window's centre, with y turned upwards by h - y.
                // In a 200 by 200 window, a move from (200,100) to (100,0) goes from 0 to a
                // quarter turn, about 90 degrees.
                const double a0 = std::atan2((h - m_LastY) - h / 2.0, m_LastX - w / 2.0);
                const double a1 = std::atan2((h - y) - h / 2.0, x - w / 2.0);
                m_PendingAngle += (a1 - a0) * 180 / 3.14;
                if (flags & MK_ALT)
                    m_PendingAngle /= 10;
            } else {
                // (-dy, dx) is the drag turned by a right angle, so p0 - p1 is an axis in the
                // screen plane perpendicular to the drag.
                const GPointDouble p1 = WorldOfWindow(-m_DeltaY, m_DeltaX);
                m_PendingAxis = GVector3(m_PendingAxis.x + p0.x - p1.x, m_PendingAxis.y + p0.y - p1.y,
                                         m_PendingAxis.z + p0.z - p1.z);
                // Three pixels make one degree: a move of (3,4) is 5 pixels long and adds about
                // 1.67.
                m_PendingAngle += moved / 3;
                if (flags & MK_ALT)
                    m_PendingAngle /= 100;
                // The rest timer tells the navigation when the mouse has paused.
                if (m_Navigation.OnTrackballMove(m_DeltaX, m_DeltaY))
                    StartTimer(TIMER_REST);
                m_DeltaX = m_DeltaY = 0;
            }
        } else {
            Beep();
        }
    }
    m_LastX = x;
    m_LastY = y;
    // A rotation has changed just the pending members so far; the paint requested here applies it.
    Repaint();
}

void SceneView::OnWheel(int delta, int x, int y)
{
    StopTimer(TIMER_REST);
    m_Navigation.OnRest();
    // The world point under the cursor is taken before and after the zoom, and the target is moved
    // by the difference, so that point stays under the cursor. The SetView between the two is
    // needed because the conversion uses the projection it rebuilds.
    const GPointDouble p0 = WorldOfWindow(x, y);
    m_Zoom *= ViewNavigation::WheelFactor(delta);
    SetView(0, nullptr);
    const GPointDouble p1 = WorldOfWindow(x, y);
    m_Target = GPointDouble(m_Target.x + p0.x - p1.x, m_Target.y + p0.y - p1.y, m_Target.z + p0.z - p1.z);
    SetView(0, nullptr);
    Repaint();
}

void SceneView::OnKeyDown(int key, bool ctrl)
{
    if (ctrl || !m_Tree)
        return;
    double v[3] = {0, 0, 0};
    switch (key) {
    case 'A':
        // Fits the whole scene and paints at once.
        SetView(0x104, nullptr);
        return;
    case 'D':
        PrefGlobal.m_Animation = 0;
        return;
    case 'E':
        PrefGlobal.m_Animation = 1;
        return;
    case 'I':
        if (m_Tree->m_Root)
            m_Tree->m_Root->Invert();
        Repaint();
        return;
    case 'P':
        if (!m_RotationEnabled)
            return;
        // The same oblique direction that ResetView starts with; 0x121 combines direction, v as a
        // vector, and immediate paint.
        v[0] = 1, v[1] = -1, v[2] = 1;
        SetView(0x121, v);
        return;
    case 'R': {
        // Steps through 0 to 6 and starts again: 5 gives 6, and 6 gives 7, which becomes 0.
        int r = (int(m_Tree->m_Representation) + 1) % 10;
        if (r > 6)
            r = 0;
        m_Tree->m_Representation = RepresentationType(r);
        PrefGlobal.m_RepresType = r;
        if (m_Tree->m_Root)
            m_Tree->m_Root->SetShadingType(RepresentationType(r));
        Repaint();
        return;
    }
    case 'X':
    case 'Y':
    case 'Z':
        if (!m_RotationEnabled)
            return;
        // The key's distance from 'X' picks the axis: 'Y' gives index 1 and the direction (0,1,0).
        v[key - 'X'] = 1;
        SetView(0x121, v);
        return;
    default:
        // Keys without a built-in meaning go to the hooks registered for them; the keys handled
        // above do not reach the table.
        RunHooks(m_Tree->m_KeyDownKeys, 0, 0, 0, true, key);
    }
}

void SceneView::OnTimer(Timer timer)
{
    switch (timer) {
    case TIMER_REST:
        m_Navigation.OnRest();
        // Stopped on its first tick, so it acts once per start.
        StopTimer(TIMER_REST);
        break;
    case TIMER_SPIN:
        if (PrefGlobal.m_Animation) {
            const GPointDouble p0 = WorldOfWindow(0, 0);
            const GPointDouble p1 = WorldOfWindow(-m_Navigation.SpinY(), m_Navigation.SpinX());
            // Uses the trackball's rule for axis and angle, with the spin speed in place of the
            // mouse move. The values are assigned, not added, so ticks that come faster than
            // paints do not pile up.
            m_PendingAxis = GVector3(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
            m_PendingAngle = std::hypot(m_Navigation.SpinX(), m_Navigation.SpinY()) / 3;
            // Switching the animation preference off, as key D does, ends a running spin at the
            // next tick.
            Repaint();
        } else
            StopTimer(TIMER_SPIN);
        break;
    case TIMER_ANIMATION:
        if (m_FrameIndex < m_Frames.size()) {
            ApplyViewFrame(m_Frames[m_FrameIndex++]);
            Repaint();
        }
        // Tested after the step, so the tick that shows the last frame also ends the animation,
        // and an empty path ends at its first tick.
        if (m_FrameIndex >= m_Frames.size())
            StopAnimation();
        break;
    }
}

namespace {

// A unit vector between two others; a blend that cancels out (opposite
// vectors half-way) keeps the frame before instead of a zero vector.
GVector3 Blend(const GVector3& a, const GVector3& b, double f, const GVector3& before)
{
    GVector3 v = a * (1 - f) + b * f;
    v.SetNormed();
    return v.SquareNorm() > 0 ? v : before;
}

// The frames from one key to the next, one per 33 ms of the transition.
void AppendFrames(const ViewKey& from, const ViewKey& to, std::vector<ViewKey>& frames)
{
    // Whole frames only: at 33 ms each, a transition of 1000 ms gives 30 frames, and one shorter
    // than 33 ms gives none. The last frame has f = 1 and lands on the key itself.
    const int n = to.m_Time / ViewNavigation::kTimerMs;
    // The fallback starts from the last frame shown rather than from the key, because a key's own
    // direction may be zero.
    GVector3 dir = frames.empty() ? from.m_ViewDir : frames.back().m_ViewDir;
    GVector3 up = frames.empty() ? from.m_Up : frames.back().m_Up;
    for (int i = 1; i <= n; ++i) {
        const double f = double(i) / n;
        ViewKey k;
        k.m_ViewDir = dir = Blend(from.m_ViewDir, to.m_ViewDir, f, dir);
        k.m_Up = up = Blend(from.m_Up, to.m_Up, f, up);
        k.m_Target = from.m_Target * (1 - f) + to.m_Target * f;
        k.m_Zoom = (1 - f) * from.m_Zoom + f * to.m_Zoom;
        k.m_Radius = (1 - f) * from.m_Radius + f * to.m_Radius;
        k.m_Time = ViewNavigation::kTimerMs;
        frames.push_back(k);
    }
}

bool IsZero(const GVector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

void SceneView::AnimateViews(TableSimpleOf<ViewKey>* keys)
{
    if (!keys || keys->m_Count == 0)
        return;
    StopTimer(TIMER_REST);
    StopTimer(TIMER_SPIN);
    m_Navigation.Stop();
    // Empties the frame list and rewinds the index, so the new path does not get appended to an
    // old one.
    StopAnimation();

    ViewKey current;
    current.m_ViewDir = GetViewDirection();
    current.m_ViewDir.SetNormed();
    // The up vector is measured from two window points one pixel apart vertically. m_Up alone
    // would miss a rotation held by the camera.
    const GPointDouble w0 = m_Camera.WindowToWorld(*this, GPointDouble(0, 0, 0), 0, 1, 0);
    const GPointDouble w1 = m_Camera.WindowToWorld(*this, GPointDouble(0, 1, 0), 0, 1, 0);
    current.m_Up = Minus(w1, w0);
    current.m_Up.SetNormed();
    current.m_Zoom = m_Zoom;
    current.m_Radius = m_Radius;
    current.m_Target = m_Target;

    ViewKey previous = current;
    for (unsigned long i = 0; i < keys->m_Count; ++i) {
        const ViewKey* given = keys->GetAt(i);
        if (!given)
            continue;
        ViewKey key = *given;
        // The first key starts from the view, the others from the key before;
        // a following key's zero direction is not filled.
        if (key.m_Zoom == 0)
            key.m_Zoom = previous.m_Zoom;
        if (key.m_Radius == 0)
            key.m_Radius = previous.m_Radius;
        if (IsZero(key.m_Up))
            key.m_Up = previous.m_Up;
        if (i == 0 && IsZero(key.m_ViewDir))
            key.m_ViewDir = previous.m_ViewDir;
        AppendFrames(previous, key, m_Frames);
        // The filled-in key is kept, so a zoom, radius or up vector left at zero is inherited
        // through several keys in a row.
        previous = key;
    }
    m_Animating = true;
    StartTimer(TIMER_ANIMATION);
}

void SceneView::StopAnimation()
{
    // The timer is stopped just when a path was playing; clearing the frames is harmless
    // otherwise, so callers need not test first.
    if (m_Animating)
        StopTimer(TIMER_ANIMATION);
    m_Frames.clear();
    m_FrameIndex = 0;
    m_Animating = false;
}

void SceneView::ApplyViewFrame(const ViewKey& frame)
{
    try {
        const double oldRadius = m_Radius;
        const bool current = MakeContextCurrent();
        // This refreshes the centre; the radius it computes is replaced below by the frame's,
        // which belongs with the frame's zoom.
        UpdateSceneSphere();
        m_Target = frame.m_Target;
        // The frame's direction and up vector already describe the whole orientation, so an
        // earlier rotation must not be applied on top.
        m_Camera.ResetRotation();
        m_ViewDir = frame.m_ViewDir;
        m_Up = frame.m_Up;
        m_Zoom = frame.m_Zoom;
        m_Radius = frame.m_Radius;
        Reproject(current, m_Radius != oldRadius);
    } catch (const E_Exception& e) {
        ShowMessage(VtnString(e.m_WideMessage), VTN_MB_OK);
    }
}

void SceneView::ZoomOnComponents(TableSimpleOf<DComp>& components)
{
    try {
        const double oldRadius = m_Radius;
        const bool current = MakeContextCurrent();
        try {
            ViewKey fit;
            // Both members are assigned after the fit has succeeded, so an exception cannot leave
            // a new centre with an old radius. UpdateSceneSphere is not called here because it
            // would replace the fitted sphere with that of the whole document.
            fit.FitComponents(components, this);
            m_Center = fit.m_Target;
            m_Radius = fit.m_Radius;
        } catch (...) {
            // keeps the sphere it had
        }
        // Done even when the fit failed: the view is then centred on the previous sphere.
        m_Zoom = 1;
        m_Target = m_Center;
        m_PivotOffset = GVector3();
        Reproject(current, m_Radius != oldRadius);
    } catch (const E_Exception& e) {
        ShowMessage(VtnString(e.m_WideMessage), VTN_MB_OK);
    }
}

void SceneView::UpdatePivot()
{
    float depth = 0;
    unsigned long colour = 0;
    const int cx = m_Camera.Width() / 2, cy = m_Camera.Height() / 2;
    // Without a kept picture the earlier offset stays in force.
    if (!ReadPixel(cx, cy, depth, colour))
        return;
    // Pixels near either end of the depth range, or in the first background colour, are not taken
    // as part of the scene.
    if (!(depth > 0.1f && depth < 0.9f) || (m_Tree && colour == (m_Tree->m_BackColor1 & 0xFFFFFF)))
        return;
    const GPointDouble p = m_Camera.WindowToWorld(*this, GPointDouble(cx, cy, depth), 1, 1, 1);
    const GVector3 fromCentre = Minus(p, m_Center);
    // Compares squares, so points up to about 1.14 radii from the centre pass: with radius 100, a
    // distance of 114 gives 12996, below 13000, while 115 gives 13225 and is refused.
    if (Length(fromCentre) * Length(fromCentre) < m_Radius * m_Radius * 1.3)
        m_PivotOffset = Minus(p, m_Target);
}

GVector3 SceneView::GetViewDirection() { return m_Camera.ViewDirection(*this); }

// The returned reference is overwritten by the next conversion in any view, so a caller that needs
// two results must copy the first.
GPointDouble& SceneView::WindowToWorld(const GPointDouble& p, int addTarget, int yUp, int rawDepth)
{
    return s_Converted = m_Camera.WindowToWorld(*this, p, addTarget, yUp, rawDepth);
}

GPointDouble& SceneView::ViewToWorld(const GPointDouble& p, int addTarget)
{
    // View coordinates start at the window's centre and are scaled to pixels. In an 800 by 600
    // window with 2 pixels per unit, (10,20,5) becomes (420,340,-5).
    const GPointDouble window(m_Camera.Width() / 2.0 + p.x * m_PixelsPerUnit,
                              m_Camera.Height() / 2.0 + p.y * m_PixelsPerUnit, -p.z);
    return WindowToWorld(window, addTarget, 1, 0);
}

GPointDouble& SceneView::FlipWindowPoint(const GPointDouble& p) { return s_Converted = m_Camera.FlipWindowPoint(p); }

GPointDouble& SceneView::WorldToWindow(const GPointDouble& p, int subtractTarget, int yUp, int rawDepth)
{
    return s_Converted = m_Camera.WorldToWindow(*this, p, subtractTarget, yUp, rawDepth);
}

void SceneView::GetModelViewMatrix(double* m16)
{
    // The caller's array must have room for the whole matrix.
    std::memcpy(m16, m_Camera.m_ModelView, sizeof m_Camera.m_ModelView);
}

void SceneView::SetModelViewMatrix(const double* m16)
{
    std::memcpy(m_Camera.m_ModelView, m16, sizeof m_Camera.m_ModelView);
    // Without a context the matrix is still stored in the camera; just the loading is left out.
    if (MakeContextCurrent())
        LoadMatrices();
}

SceneView::PictureFunction& SceneView::PictureOperation()
{
    // Created on the first call, so it can be set during program start without depending on the
    // order in which other statics are built.
    static PictureFunction operation;
    return operation;
}

SceneView::StampFunction& SceneView::StampOperation()
{
    static StampFunction operation;
    return operation;
}

int SceneView::StampThumbnail(unsigned char* image, VtnBitmapInfo* info)
{
    // An empty function counts as not registered and gives 1, the answer for no picture.
    return StampOperation() ? StampOperation()(image, info) : 1;
}

int SceneView::SaveSceneToBuffer(long height, long width, float scale, long fill, long white, float textFactor,
                                 void** pixels, VtnBitmapInfo* info)
{
    if (!PictureOperation())
        return 1;
    return PictureOperation()(*this, height, width, scale, fill, white, textFactor, pixels, info);
}

namespace {

// The nearest of the hit triangle's corners, or the nearer end of the hit
// polyline segment; false when the hit has neither.
bool SnapToVertex(const GCompSel& pick, const GPointDouble& hit, GPointDouble& vertex, bool& atOnce)
{
    atOnce = false;
    if (pick.m_SelTriangle) {
        // A negative best means no corner has been measured yet, so the first one is accepted
        // whatever its distance.
        double best = -1;
        for (GVertex1* v : pick.m_SelTriangle->m_Vertex) {
            const double d = GPointDouble::DistSquare(*v, hit);
            if (best < 0 || d < best)
                best = d, vertex = *v;
        }
        return true;
    }
    if (const GMultiLine* line = pick.m_SelPolyline) {
        const unsigned long n = line->GetNumber(), i = static_cast<unsigned long>(std::max(0, pick.m_SelIndex));
        // No segment starts at this index, so the hit itself is the answer.
        if (n < 2 || i + 1 >= n) {
            vertex = hit;
            return true;
        }
        const GPointDouble& a = *line->GetVertex(i);
        const GPointDouble& b = *line->GetVertex(i + 1);
        // At equal distances the segment's first end wins.
        vertex = GPointDouble::DistSquare(a, hit) <= GPointDouble::DistSquare(b, hit) ? a : b;
        // Tells GetEntFromClick to return right away, without making a marker even if one was
        // asked for.
        atOnce = true;
        return true;
    }
    return false;
}

}  // namespace

// Returns 0 when a point was found, 5 without a document and 6 after an exception. Codes 2 to 5
// from the click wait are passed on, and other codes that give no point become 1.
int SceneView::GetEntFromClick(GPointDouble*, long flags, unsigned long, long makePoint, long tolerance,
                               TableSimpleOf<GPointDouble>* points, GPointDouble& result, long* kind,
                               GCompSel** selection, int filter, VtnWindowHandle owner)
{
    const int animation = PrefGlobal.m_Animation;
    if (kind)
        *kind = 0;
    if (selection)
        *selection = nullptr;
    if (!m_Tree)
        return 5;
    try {
        for (;;) {
            OpenGLScene*& any = DCompTree::AnyScene;
            // Cleared before the wait, so a value found afterwards belongs to this click; if it is
            // still null, this view answers.
            any = nullptr;
            GPointDouble p;
            PrefGlobal.m_Animation = 0;  // no spin starts while the user clicks
            const long code = m_Tree->GetPointFromClick(any, p, points, 0, 0, nullptr, 0, owner);
            // The preference is put back before the code is examined, so the early returns below
            // leave it as the user had it.
            PrefGlobal.m_Animation = animation;
            if (code >= 2 && code <= 5)
                return int(code);
            if (code != 0 && code != 6 && code != 7)
                return 1;
            // The wait for a click may have let the view leave its document.
            if (!m_Tree)
                return 5;
            // The view clicked answers for its own camera.
            OpenGLScene& view = any ? *any : *this;
            const GVector3 toViewer = view.GetViewDirection();
            GPointDouble onPlane = p;
            if (flags & 1) {
                // The distance of p from the target along the viewing line, which is then removed.
                // With toViewer (0,0,1), the target at z = 2 and p at z = 10, along is 8 and the
                // point lands at z = 2.
                const double along = toViewer * GVector3(view.m_Target, p);
                onPlane = GPointDouble(p.x - along * toViewer.x, p.y - along * toViewer.y, p.z - along * toViewer.z);
            }
            bool accepted = false, atOnce = false;
            // With the plane alone requested, no entity is looked for.
            if ((flags & 1) && !(flags & 6)) {
                result = onPlane;
                if (kind)
                    *kind = 1;
                accepted = true;
            } else {
                // The ray runs away from the viewer, into the scene.
                const GVector3 ray(-toViewer.x, -toViewer.y, -toViewer.z);
                const double pixels = view.m_PixelsPerUnit > 0 ? view.m_PixelsPerUnit : 1;
                // The tolerance is given in pixels, with 0 meaning 4, and is divided into model
                // units: 4 pixels at 2 pixels per unit give 2.
                GCompSel pick(p, &ray, (tolerance ? tolerance : 4) / pixels,
                              m_Tree->m_Representation == REPR_WIRE ? 1 : 0);
                if (m_Tree->m_Root)
                    m_Tree->m_Root->IsSelected(pick, 1, 3, filter);
                if (pick.m_SelComp && pick.m_ProjPoint) {
                    const GPointDouble hit = *pick.m_ProjPoint;
                    // The cases go from the least to the most specific request. Flag 2 takes the
                    // hit as it is; a cloud or a point component needs no snapping, so its hit is
                    // taken even when flag 2 is absent.
                    if (flags & 2) {
                        result = hit;
                        if (kind)
                            *kind = 2;
                        accepted = true;
                    } else if (dynamic_cast<GCloud*>(pick.m_SelComp) || dynamic_cast<GPointComp*>(pick.m_SelComp)) {
                        result = hit;
                        if (kind)
                            *kind = 2;
                        accepted = true;
                    } else if (pick.m_SelPolyline && pick.m_SelIndex >= 0 &&
                               static_cast<unsigned long>(pick.m_SelIndex) < pick.m_SelPolyline->GetNumber() &&
                               GPointDouble::DistSquare(*pick.m_SelPolyline->GetVertex(static_cast<unsigned long>(pick.m_SelIndex)),
                                                        hit) <= 1e-10) {
                        result = hit;  // on the polyline's own vertex: the kind stays as it was
                        accepted = true;
                    } else if ((flags & 4) && SnapToVertex(pick, hit, result, atOnce)) {
                        if (kind)
                            *kind = 3;
                        accepted = true;
                    } else if (kind) {
                        *kind = 0;
                    }
                    // The copy outlives the local pick and passes to the caller, who has to delete
                    // it.
                    if (accepted && selection)
                        *selection = new GCompSel(pick);
                } else if (flags & 1) {
                    // Nothing was hit, but the plane was also allowed, so the click falls back to
                    // it.
                    result = onPlane;
                    if (kind)
                        *kind = 1;
                    accepted = true;
                }
            }
            if (!accepted) {
                Beep();
                continue;  // the user clicks again
            }
            if (atOnce || (makePoint != 1 && makePoint != 2))
                return 0;
            auto* marker = new DPoint(result);
            if (m_Tree->CompInsert(marker, 0, m_Tree->m_GroupTemp, 0) != 0) {
                delete marker;
                // The document did not take the marker, so it is freed here; the point itself was
                // found, hence still 0.
                return 0;
            }
            view.DrawComponentNow(*marker, false);
            // With 1 the marker leaves the document and is freed as soon as it has been drawn;
            // with 2 it stays in the temporary group.
            if (makePoint == 1) {
                m_Tree->CompRemove(marker, 0);
                delete marker;
            }
            return 0;
        }
    } catch (const E_Exception& e) {
        // An exception during the click wait skips the restore in the loop, so both handlers
        // repeat it.
        PrefGlobal.m_Animation = animation;
        ShowMessage(VtnString(e.m_WideMessage), VTN_MB_OK | VTN_MB_ICONERROR);
    } catch (...) {
        PrefGlobal.m_Animation = animation;
        ShowMessage(CVtnDCompApp::LoadString(139), VTN_MB_OK | VTN_MB_ICONERROR);
    }
    return 6;
}
