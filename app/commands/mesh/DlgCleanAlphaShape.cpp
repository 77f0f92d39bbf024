/*
 * Restricts the contours of meshes by an alpha value that a slider sets, either along a view
 * direction or in 3D. A slider move goes through ShowThreshold, which turns the position into
 * m_Alpha, then OnThreshold, which drops the old preview, runs Compute and shows the new result.
 * Without a parent dialog the result is one preview mesh per selected mesh, and OnOK swaps these
 * into the document; with a parent, the border triangles are marked in the parent's own meshes
 * instead. m_Sources and m_Previews are paired by index, and m_Marked holds the triangles whose
 * bit was flipped, so that HidePreview can undo it.
 */
#include "app/commands/mesh/DlgCleanAlphaShape.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/commands/mesh/DlgCleanSeparate.h"
#include "app/commands/mesh/MeshDirection.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgCleanAlphaShape";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Magnitude of the relative value at the top end of the slider. It must stay above zero, since
// AlphaOf divides by it and takes a logarithm.
constexpr double kRelativeStart = 1.0001;

// The entries with %.2f serve directly as snprintf formats in ShowThreshold, so a changed text
// must keep exactly one conversion for a double.
const CmdTextEntry kTexts[] = {
    {DlgCleanAlphaShape::IdsError, "ERROR ! an exception has interrupted the treatment."},
    {DlgCleanAlphaShape::IdsProcessing, "Processing holes and contours..."},
    {DlgCleanAlphaShape::IdsSomeUnchanged, "With the parameter selected, some of the meshes are left unchaged ! "},
    {DlgCleanAlphaShape::IdsRelative, "Relative restriction threshold: %.2f"},
    {DlgCleanAlphaShape::IdsNoRestriction, "Initial mesh: no contour restriction"},
    {DlgCleanAlphaShape::IdsAbsolute, "Absolute radius restriction; %.2f"},
    {DlgCleanAlphaShape::IdsUnsuitable, "The view direction is unsuitable for this mesh\n\nChanging the view direction to 3D."},
};

// base^n by repeated squaring.
double Power(double base, unsigned n)
{
    double f = 1.0;
    // Each bit of n decides whether the current square is multiplied in: for n = 5 (binary 101)
    // the result takes base and base^4 and skips base^2. With n = 0 the loop does not run and the
    // result is 1.
    for (; n; n >>= 1, base *= base)
        if (n & 1u)
            f *= base;
    return f;
}

}  // namespace

std::string DlgCleanAlphaShape::Text(int id) { return CmdText::Load(id, kTexts); }

// The sign of the result carries the mode: positive is an absolute radius, 0 is no restriction,
// negative is a relative threshold. Both scales are geometric, so equal slider steps multiply the
// value by the same factor q.
float DlgCleanAlphaShape::AlphaOf(int p, float rmin, float rmax)
{
    const int steps = BandLow - 1;
    if (p < BandLow) {
        // No usable range: a mesh without measurable triangles gives 0 for both ends, and
        // triangles that all share one radius give rmax slightly below rmin. Every absolute
        // position then yields rmin.
        if (!(rmin > 0.0f) || !(rmax > rmin))
            return rmin;
        // q is chosen so that q^steps equals rmax / rmin. With rmin 1 and rmax 100, position 0
        // gives 1, the middle of the scale 10, and BandLow - 1 gives 100.
        const double q = std::pow(10.0, std::log10(double(rmax) / double(rmin)) / steps);
        return float(double(rmin) * Power(q, unsigned(std::max(p, 0))));
    }
    if (p <= BandHigh)
        return 0.0f;
    const double q = std::pow(10.0, std::log10(double(kRelativeMax) / kRelativeStart) / steps);
    // Counted down from the top end: kSliderMax gives -1.0001, and the magnitude grows as the
    // slider comes back towards the band.
    return float(-kRelativeStart * Power(q, unsigned(std::max(kSliderMax - p, 0))));
}

std::unique_ptr<DlgCleanAlphaShape> DlgCleanAlphaShape::StartContourRestrictions(DCompTree& doc,
                                                                                 const GVector3* direction)
{
    auto dialog = std::make_unique<DlgCleanAlphaShape>(doc);
    // Start fails when there is no mesh with triangles; the dialog is then destroyed here, before
    // it ever had a window.
    if (!dialog->Start(direction))
        return nullptr;
    return dialog;
}

DlgCleanAlphaShape::DlgCleanAlphaShape(DCompTree& doc, DlgCleanSeparate* parent)
    : CmdModelessDialog(IDD, "Find contour restrictions", &doc), m_Doc(doc), m_Parent(parent)
{
    CIniFile ini{VtnString(kSection)};
    const long direction = ini.Load(VtnString(u"m_Direction"), long(NoDirection), kFlags);
    // A stored value outside 0 to NoDirection falls back to the 3D computation, so a damaged
    // setting cannot select a radio that does not exist.
    m_Direction = direction >= 0 && direction <= NoDirection ? int(direction) : NoDirection;
    m_ThresholdText = Text(IdsNoRestriction);

    AddGroupBox(IDC_GROUP_DIRECTION, "View direction");
    // The five radios are exchanged as one index counted from IDC_DIR_X, so their order must
    // follow the values of m_Direction.
    AddRadio(IDC_DIR_X, "&X direction ", VtnStyleGroup, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_Y, "&Y direction ", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_Z, "&Z direction ", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_SCREEN, "&Normal to screen", 0, IDC_GROUP_DIRECTION);
    AddRadio(IDC_DIR_NONE, "No direction; 3D Computation", 0, IDC_GROUP_DIRECTION);
    AddLabel(IDC_THRESHOLD, "", VtnStyleGrow).Size(300);
    AddSlider(IDC_SLIDER, VtnStyleGrow);
    AddLabel(IDC_ABSOLUTE, "<- Absolute");
    AddLabel(IDC_RELATIVE, "Relative ->", VtnStyleSameRow | VtnStyleRightAlign | VtnStyleGrow);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);

    for (int id : {IDC_DIR_X, IDC_DIR_Y, IDC_DIR_Z, IDC_DIR_SCREEN, IDC_DIR_NONE})
        OnClicked(id, [this] { OnDirection(); });
    // The layer reports each settled position of the slider: the label
    // follows it and the restriction is recomputed once per new position.
    OnScroll(IDC_SLIDER, [this] {
        ShowThreshold();
        OnThreshold();
    });
}

DlgCleanAlphaShape::~DlgCleanAlphaShape()
{
    // Ends the dialog while it is still a DlgCleanAlphaShape: from the base destructor a virtual
    // call would no longer reach this class's OnStop, and the members would be gone.
    EndInDestructor();
    if (m_Parent && m_Parent->m_AlphaDialog == this)
        m_Parent->m_AlphaDialog = nullptr;
}

// Every way out: the sources shown again, marks put back (OK forgets them
// first), the parent enabled.
void DlgCleanAlphaShape::OnStop()
{
    // A failure while hiding the preview is swallowed, so that the parent is still enabled below
    // and does not stay locked.
    try {
        HidePreview();
    } catch (...) {
    }
    if (m_Parent && m_Parent->IsWindow())
        m_Parent->EnableWindow(true);
}

bool DlgCleanAlphaShape::Start(const GVector3* direction)
{
    m_Meshes.Clear();
    m_Sources.Clear();
    // Skips null and empty meshes and takes a mesh shared by several components only once.
    // TestDirection relies on this, as it reads triangle 0 without a check. The source is recorded
    // in the same step as its mesh, which keeps both tables in the same order.
    auto take = [this](GPolyhedron* mesh, DPolyhedron* source) {
        if (!mesh || mesh->m_Triangles.GetCount() == 0)
            return;
        for (unsigned long k = 0; k < m_Meshes.m_Count; ++k)
            if (m_Meshes.GetAt(k) == mesh)
                return;
        m_Meshes.RecordNewElm_I(mesh);
        if (source)
            m_Sources.RecordNewElm_I(source);
    };
    if (m_Parent) {
        // With a parent no source is recorded, so m_Sources stays empty and no component is hidden
        // or replaced.
        for (unsigned long i = 0; i < m_Parent->m_Meshes.m_Count; ++i)
            take(m_Parent->m_Meshes.GetAt(i), nullptr);
    } else {
        for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i)
            take(m_Doc.m_SelPoly.GetAt(i)->m_Entity, m_Doc.m_SelPoly.GetAt(i));
    }
    if (m_Meshes.m_Count == 0)
        return false;
    if (direction) {
        m_FixedDirection = *direction;
        m_Direction = FixedDirection;
    }
    Create();
    // An unsuitable direction is replaced by 3D without a message. The first UpdateData reads the
    // controls, so that the second writes back only the changed direction.
    if (TestDirection()) {
        UpdateData(true);
        m_Direction = NoDirection;
        UpdateData(false);
    }
    // Must come before ShowThreshold, which converts the slider position with the radius range
    // found here.
    ComputeRadiusRange();
    if (direction)
        for (int id : {IDC_DIR_X, IDC_DIR_Y, IDC_DIR_Z, IDC_DIR_SCREEN, IDC_DIR_NONE})
            EnableItem(id, false);
    ShowThreshold();
    ShowWindow(true);
    return true;
}

bool DlgCleanAlphaShape::OnInitDialog()
{
    SetRange(IDC_SLIDER, 0, kSliderMax);
    VtnDialog::OnInitDialog();
    // The parent is locked while this dialog is open, because both work on the same meshes; OnStop
    // unlocks it.
    if (m_Parent && m_Parent->IsWindow())
        m_Parent->EnableWindow(false);
    SetPos(IDC_SLIDER, m_Position);
    return true;
}

void DlgCleanAlphaShape::DoDataExchange(VtnDataExchange& dx)
{
    // The fixed direction checks no radio.
    if (m_Direction != FixedDirection || dx.IsSaving()) {
        int direction = m_Direction == FixedDirection ? -1 : m_Direction;
        if (m_Direction != FixedDirection)
            dx.Radio(IDC_DIR_X, direction);
        if (m_Direction != FixedDirection)
            m_Direction = direction >= 0 && direction <= NoDirection ? direction : NoDirection;
    }
    dx.Slider(IDC_SLIDER, m_Position);
    dx.Text(IDC_THRESHOLD, m_ThresholdText);
}

// False means there is no direction and the callers compute in 3D. A fixed direction of zero
// length counts as none.
bool DlgCleanAlphaShape::DirectionVector(GVector3& out)
{
    if (m_Direction == FixedDirection) {
        if (m_FixedDirection.SquareNorm() == 0.0)
            return false;
        out = m_FixedDirection;
        return true;
    }
    return MeshDirection::FromChoice(m_Doc, m_Direction, out);
}

// Returns 1 when the direction is unsuitable: some mesh has triangles facing both ways along it.
// No direction at all passes with 0, and an exception counts as unsuitable.
int DlgCleanAlphaShape::TestDirection()
{
    if (IsWindow())
        UpdateData(true);
    GVector3 d;
    if (!DirectionVector(d))
        return 0;
    try {
        for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
            const GPolyhedron* mesh = m_Meshes.GetAt(i);
            // The orientation of a mesh is free, so d is turned to agree with its first triangle,
            // and only a later triangle facing the other way fails. Normals at right angles to d
            // give 0 and pass.
            if (d * mesh->m_Triangles.GetAt(0)->GetNormal(0) < 0)
                d = -d;
            for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k)
                if (d * mesh->m_Triangles.GetAt(k)->GetNormal(0) < 0)
                    return 1;
        }
    } catch (...) {
        CmdFailure::ShowCurrent();
        return 1;
    }
    return 0;
}

// Finds the smallest and largest radius of the circles through the triangles' corners, which
// become the two ends of the absolute scale. With a direction the corners are first projected, on
// copies, so the mesh itself does not move.
void DlgCleanAlphaShape::ComputeRadiusRange()
{
    if (IsWindow())
        UpdateData(true);
    GVector3 d;
    const bool along = DirectionVector(d);
    double smallest = 1e38, largest = -1.0;
    try {
        for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
            const GPolyhedron* mesh = m_Meshes.GetAt(i);
            for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k) {
                const GTriangle1* t = mesh->m_Triangles.GetAt(k);
                GPointDouble p[3];
                for (int c = 0; c < 3; ++c) {
                    p[c] = *t->m_Vertex[c];
                    if (along)
                        Util1::ProjPtPlane(p[c], d, GPointDouble(*t->m_Vertex[c]));
                }
                const double r2 = Util1::Circle3Points3D(p[0], p[1], p[2]);
                // Written as a negation so that a NaN is skipped as well as a huge value.
                if (!(r2 <= 1e35))
                    continue;  // degenerate
                smallest = std::min(smallest, r2);
                largest = std::max(largest, r2);
            }
        }
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
    // The ends are moved slightly inwards: squared radii 4 and 100 give about 2.000002 and
    // 9.99999. A largest still at -1 means no triangle counted, and both ends become 0.
    m_RadiusMin = largest >= 0.0 ? float(std::sqrt(smallest) * 1.000001) : 0.0f;
    m_RadiusMax = largest >= 0.0 ? float(std::sqrt(largest) * 0.999999) : 0.0f;
}

void DlgCleanAlphaShape::ShowThreshold()
{
    if (!IsWindow())
        return;
    m_Position = GetPos(IDC_SLIDER);
    m_Alpha = AlphaOf(m_Position, m_RadiusMin, m_RadiusMax);
    char text[160];
    if (m_Position < BandLow)
        std::snprintf(text, sizeof text, Text(IdsAbsolute).c_str(), double(m_Alpha));
    else if (m_Position <= BandHigh)
        std::snprintf(text, sizeof text, "%s", Text(IdsNoRestriction).c_str());
    else
        std::snprintf(text, sizeof text, Text(IdsRelative).c_str(), double(-m_Alpha));
    m_ThresholdText = text;
    SetItemText(IDC_THRESHOLD, m_ThresholdText);
}

void DlgCleanAlphaShape::OnThreshold()
{
    // The position already computed is not computed again. OnDirection sets m_LastPosition to -1
    // to get past this test when the slider has not moved.
    if (m_Position == m_LastPosition)
        return;
    HidePreview();
    m_LastPosition = m_Position;
    if (!InBand(m_Position)) {
        // The dialog can be destroyed while Compute runs, so the token is tested before any member
        // is used again.
        const CmdAliveToken alive = AliveToken();
        Compute();
        if (!alive)
            return;
        ShowPreview();
    }
}

void DlgCleanAlphaShape::OnDirection()
{
    if (TestDirection()) {
        m_Direction = NoDirection;
        VtnUi::MessageBox(Text(IdsUnsuitable), MB_OK | MB_ICONINFORMATION);
        // Puts the radio on 3D before ComputeRadiusRange, which reads the controls again and would
        // otherwise bring the rejected direction back.
        UpdateData(false);
    }
    ComputeRadiusRange();
    m_LastPosition = -1;
    ShowThreshold();
    OnThreshold();
}

void DlgCleanAlphaShape::DeletePreviews()
{
    for (unsigned long i = 0; i < m_Previews.m_Count; ++i) {
        DPolyhedron* p = m_Previews.GetAt(i);
        // A preview that was inserted in the document is taken out before it is deleted, so that
        // its group keeps no pointer to it.
        if (p->m_Parent)
            m_Doc.CompRemove(p, 0);
        delete p;
    }
    m_Previews.Clear();
}

// Runs AlphaShape on each mesh at the current slider position. It fills m_Previews without a
// parent and m_Marked with one. The dialog is disabled meanwhile.
void DlgCleanAlphaShape::Compute()
{
    if (IsWindow()) {
        UpdateData(true);
        EnableWindow(false);
    }
    const CmdAliveToken alive = AliveToken();
    for (bool again = true; again && alive;) {
        again = false;
        HidePreview();
        m_Alpha = AlphaOf(m_Position, m_RadiusMin, m_RadiusMax);
        GVector3 d;
        const bool along = DirectionVector(d);
        CmdThermometer progress(VtnString::FromUtf8(Text(IdsProcessing).c_str()));
        // Each mesh gets an equal part of the progress bar, 0.25 for four meshes. Start refuses an
        // empty list, so the divisor is not zero.
        const float share = 1.0f / float(m_Meshes.m_Count);
        for (unsigned long i = 0; i < m_Meshes.m_Count && alive; ++i) {
            GPolyhedron* mesh = m_Meshes.GetAt(i);
            GPolyhedron* out = nullptr;
            TableSimpleOf<GTriangle1>* border = nullptr;
            char error[256] = {0};
            try {
                short result;
                {
                    Thermometer sub(share, 1, &progress);
                    result = mesh->AlphaShape(along ? &d : nullptr, m_Alpha, &sub, m_Parent ? nullptr : &out,
                                              m_Parent ? &border : nullptr, error);
                }
                std::unique_ptr<TableSimpleOf<GTriangle1>> borderOwner(border);
                if (result != 0) {
                    // The direction was refused for this mesh: the previews made so far are
                    // dropped and all meshes start again in 3D. As m_Direction is then
                    // NoDirection, this branch cannot be taken a second time.
                    if (m_Direction != NoDirection && std::strstr(error, "E_BadDirectionPoly")) {
                        delete out;
                        DeletePreviews();
                        VtnUi::MessageBox(Text(IdsUnsuitable), MB_OK | MB_ICONINFORMATION);
                        m_Direction = NoDirection;
                        if (IsWindow())
                            UpdateData(false);
                        again = true;
                        break;
                    }
                    VtnUi::MessageBox(error[0] ? error : Text(IdsError), MB_OK | MB_ICONERROR);
                    if (!m_Parent) {
                        delete out;
                        // A plain copy stands in for the failed result, which keeps previews and
                        // sources paired by index. OnOK finds the same triangle count and leaves
                        // that source alone.
                        out = new GPolyhedron(*mesh);
                    }
                }
                if (out) {
                    m_Previews.RecordNewElm_I(new DPolyhedron(out));
                    // The preview now holds the mesh; clearing the pointer keeps the catch block
                    // from deleting it.
                    out = nullptr;
                }
                if (border) {
                    const unsigned int wanted = m_Parent && m_Parent->m_SelectMode == 2 ? 1u : 0u;
                    for (unsigned long k = 0; k < border->m_Count; ++k) {
                        GTriangle1* t = border->GetAt(k);
                        // Only triangles whose bit really changes are recorded. With wanted 1, a
                        // triangle already at 1 is left out, so HidePreview, which flips each
                        // recorded bit, does not clear a mark that was there before.
                        if (t->GetLowBit(0) != wanted) {
                            t->SetLowBit(0, wanted);
                            m_Marked.RecordNewElm_I(t);
                        }
                    }
                }
            } catch (...) {
                delete out;
                CmdFailure::ShowCurrent();
                break;
            }
        }
    }
    if (alive && IsWindow())
        EnableWindow(true);
}

void DlgCleanAlphaShape::ShowPreview()
{
    if (m_Previews.m_Count > 0) {
        for (unsigned long i = 0; i < m_Sources.m_Count && i < m_Previews.m_Count; ++i) {
            DPolyhedron* source = m_Sources.GetAt(i);
            DPolyhedron* preview = m_Previews.GetAt(i);
            // The preview takes over the display attributes of its source and stands in for it
            // while the source is hidden.
            static_cast<DAspect&>(*preview) = static_cast<const DAspect&>(*source);
            source->SetInvisible(false, nullptr);
            if (!preview->m_Parent)
                m_Doc.m_GroupTemp->Insert(preview, 0);
        }
    }
    m_Doc.Invalidate(0);
}

void DlgCleanAlphaShape::HidePreview()
{
    // Sources are hidden only by ShowPreview, together with previews, so without previews there is
    // none to show again.
    if (m_Previews.m_Count > 0) {
        for (unsigned long i = 0; i < m_Sources.m_Count; ++i)
            if (!m_Sources.GetAt(i)->IsVisible(nullptr))
                m_Sources.GetAt(i)->SetVisible(false, nullptr);
        DeletePreviews();
        m_Doc.Invalidate(0);
    }
    for (unsigned long i = 0; i < m_Marked.m_Count; ++i) {
        GTriangle1* t = m_Marked.GetAt(i);
        t->SetLowBit(0, t->GetLowBit(0) ^ 1u);
    }
    m_Marked.Clear();
}

// Applies the restriction. Inside the band there is nothing to apply and the dialog just closes,
// without saving the direction.
void DlgCleanAlphaShape::OnOK()
{
    if (!UpdateData(true))
        return;
    if (InBand(m_Position)) {
        Stop();
        return;
    }
    // A direction given by the caller has no radio and is not stored; the user's earlier choice
    // stays in the settings.
    if (m_Direction != FixedDirection) {
        CIniFile ini{VtnString(kSection)};
        ini.Save(VtnString(u"m_Direction"), m_Direction, kFlags);
    }
    // Computes only if no complete result is there yet: the previews do not match the sources, or
    // there are none because of a parent, and no triangle is marked.
    if ((m_Previews.m_Count != m_Sources.m_Count || m_Sources.m_Count == 0) && m_Marked.m_Count == 0) {
        const CmdAliveToken alive = AliveToken();
        m_LastPosition = m_Position;
        Compute();
        if (!alive)
            return;
    }
    if (m_Parent) {
        m_Marked.Clear();  // they stay marked for the parent
    } else {
        bool unchanged = false;
        try {
            UndoScope step(m_Doc);
            for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
                DPolyhedron* source = m_Sources.GetAt(i);
                DPolyhedron* preview = i < m_Previews.m_Count ? m_Previews.GetAt(i) : nullptr;
                // No preview, or one with as many triangles as the source, counts as unchanged:
                // the source is shown again and stays in the document.
                if (!preview || !preview->m_Entity ||
                    preview->m_Entity->m_Triangles.GetCount() == source->m_Entity->m_Triangles.GetCount()) {
                    if (!source->IsVisible(nullptr))
                        source->SetVisible(false, nullptr);
                    unchanged = true;
                    continue;
                }
                auto* result = new DPolyhedron(preview->m_Entity);
                // The result has taken over the mesh, so the preview must let go of it before
                // DeletePreviews deletes the preview.
                preview->m_Entity = nullptr;
                static_cast<DAspect&>(*result) = static_cast<const DAspect&>(*source);
                result->SetName(source->GetName().m_Wide);
                // ShowPreview had hidden the source; it is made visible again before it goes to
                // the trash.
                source->SetVisible(false, nullptr);
                m_Doc.CompInsertUndo(result, 0, m_Doc.m_GroupMesh, 0, 0);
                m_Doc.CompMoveInTrash(source, 1);
            }
        } catch (...) {
            CmdFailure::ShowCurrent();
        }
        if (unchanged)
            VtnUi::MessageBox(Text(IdsSomeUnchanged), MB_OK | MB_ICONINFORMATION);
        // Emptying both tables before Stop leaves HidePreview nothing to restore, so the replaced
        // sources are not touched again.
        DeletePreviews();
        m_Sources.Clear();
    }
    m_Doc.RePaint(3);
    Stop();
}

DlgCleanAlphaShape* DlgCleanAlphaShape::Open(DCompTree& doc, const GVector3* direction)
{
    std::unique_ptr<DlgCleanAlphaShape> dialog = StartContourRestrictions(doc, direction);
    if (!dialog)
        return nullptr;
    // From here the dialog deletes itself on closing, so the returned pointer is only good while
    // the dialog is open and the caller must not delete it.
    dialog->DeleteOnClose();
    return dialog.release();
}

namespace {

void OnFindContourRestrictions(WndChild& child) { DlgCleanAlphaShape::Open(*child.GetTree(), nullptr); }

void OnUpdateFindContourRestrictions(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0);
}

// The constructor of this static object registers the command at program start, so no other code
// needs to call the two functions by name.
const CommandRegistration s_FindContourRestrictions(32916, &OnFindContourRestrictions,
                                                    &OnUpdateFindContourRestrictions);


}  // namespace
