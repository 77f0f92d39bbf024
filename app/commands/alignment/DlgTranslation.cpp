/*
 * Moves or copies the selected components along a vector given by two points, whose length is
 * either measured or typed. The points supply the direction and m_Length the size; the arrow and
 * the preview both scale by the same ratio. A change to points or length cancels the running
 * preview, then redraws the arrow in the temporary group. TransformFrame handles selection,
 * copies, picks and the OK step, and calls back into OnPreview. OpenModeless has to follow
 * construction, since it creates the window and the arrow.
 */
#include "app/commands/alignment/DlgTranslation.h"

#include <cmath>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

const char16_t* const kSection = u"DlgTranslation";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Closer points give no direction.
constexpr double kMinDistance = 0.00001;

double Distance(const GPointDouble& a, const GPointDouble& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

double Finite(CIniFile& ini, const char16_t* key, double def)
{
    const double v = ini.Load(VtnString(key), def, kFlags);
    // A stored value that is not finite is replaced by the default, so it cannot spread into the
    // distance and the vector.
    return std::isfinite(v) ? v : def;
}

}  // namespace

std::unique_ptr<DlgTranslation> DlgTranslation::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgTranslation>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgTranslation::DlgTranslation(DCompTree& doc)
    : CmdModelessDialog(IDD, "Translation", &doc), m_Frame(doc, *this, kSection, TransformFrame::Copies), m_Doc(doc)
{
    LoadSettings();
    AddButton(IDC_DEFINE, "Define vector");
    AddButton(IDC_REVERSE, "Reverse vector", VtnStyleSameRow);
    AddCheckBox(IDC_SET_LENGTH, "Set vector length:");
    AddEdit(IDC_LENGTH, VtnStyleSameRow);
    m_Frame.AddCopyControls("Copy (number of instances):");
    m_Frame.AddOkButtons();

    m_Frame.Bind({});
    OnClicked(IDC_DEFINE, [this] { OnDefinePoints(); });
    OnClicked(IDC_REVERSE, [this] { OnReversePoints(); });
    OnClicked(IDC_SET_LENGTH, [this] { OnSetLengthCheck(); });
    OnChanged(IDC_LENGTH, [this] { OnValueChange(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgTranslation::~DlgTranslation()
{
    // Called first, while m_Frame and m_Display still exist, as OnStop uses both. In the base
    // class destructor the members of this class would already be destroyed.
    EndInDestructor();
    if (m_Display) {
        // Taken out of the document before the delete, so that no pointer to the freed line
        // remains there.
        m_Doc.CompRemove(m_Display, 0);
        delete m_Display;
    }
}

void DlgTranslation::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_Frame.LoadCount();
    m_FirstPoint = GPointDouble(Finite(ini, u"m_FirstPoint.xx", 0), Finite(ini, u"m_FirstPoint.yy", 0),
                                Finite(ini, u"m_FirstPoint.zz", 0));
    m_SecondPoint = GPointDouble(Finite(ini, u"m_SecondPoint.xx", 0), Finite(ini, u"m_SecondPoint.yy", 0),
                                 Finite(ini, u"m_SecondPoint.zz", 0));
    // Starts as the measured length: (0,0,0) and (3,4,0) give 5. The typed length is kept apart in
    // m_TypedLength and takes over when the check box is set.
    m_Length = static_cast<float>(Distance(m_FirstPoint, m_SecondPoint));
    const double typed = Finite(ini, u"m_Length", 0.0);
    // The bound keeps the later cast to float in range.
    m_TypedLength = std::fabs(typed) < 3e38 ? typed : 0.0;
}

void DlgTranslation::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    if (m_Frame.m_LastNbCopy != 0)
        m_Frame.SaveCount(m_Frame.m_NbCopy);
    ini.Save(VtnString(u"m_FirstPoint.xx"), m_FirstPoint.x, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.yy"), m_FirstPoint.y, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.zz"), m_FirstPoint.z, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.xx"), m_SecondPoint.x, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.yy"), m_SecondPoint.y, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.zz"), m_SecondPoint.z, kFlags);
    ini.Save(VtnString(u"m_SetLength"), m_SetLength, kFlags);
    // Saved only when the user sets the length, so a merely measured one does not replace the
    // typed value in the settings.
    if (m_SetLength)
        ini.Save(VtnString(u"m_Length"), m_Length, kFlags);
}

void DlgTranslation::OpenModeless()
{
    Create();
    ShowWindow(true);
    // The window must exist before this point because OnSetLengthCheck reads its controls, and the
    // line must exist before UpdateVectorDisplay can fill it.
    m_Display = new DMultiLine(new GMultiLine());
    m_Display->SetColors(TransformFrame::VisibleColour(DAspect::ConvertRGB2ColorRef(1, 1, 0), m_Doc.m_BackColor1));
    m_Doc.m_GroupTemp->Insert(m_Display, 0);
    OnSetLengthCheck();
    UpdateVectorDisplay();
    m_Frame.InitControls();
    m_Frame.TakeSelection();
}

void DlgTranslation::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    dx.Check(IDC_SET_LENGTH, m_SetLength);
    dx.Text(IDC_LENGTH, m_Length);
}

void DlgTranslation::UpdateVectorDisplay()
{
    // The preview was made with the former vector, so it goes even when there is no line to redraw
    // yet.
    m_Frame.CancelPreview();
    if (!m_Display)
        return;
    GMultiLine* line = m_Display->m_Entity;
    line->Clear();
    line->InsertLast(m_FirstPoint, -1.0f);
    const double d = Distance(m_FirstPoint, m_SecondPoint);
    if (d > Util1::AbsoluteAccuracyGet()) {
        // The end point is scaled from the first one. For (0,0,0) and (3,4,0) with length 10, k is
        // 2 and the arrow ends at (6,8,0); a length of -5 gives k = -1 and ends at (-3,-4,0).
        // Coincident points would divide by zero, so they leave a single point without an arrow.
        const double k = m_Length / d;
        line->InsertLast(GPointDouble(m_FirstPoint.x + k * (m_SecondPoint.x - m_FirstPoint.x),
                                      m_FirstPoint.y + k * (m_SecondPoint.y - m_FirstPoint.y),
                                      m_FirstPoint.z + k * (m_SecondPoint.z - m_FirstPoint.z)),
                         -1.0f);
        m_Display->m_ArrowPosition = 1.0f;
        m_Display->m_ArrowCount = 1;
    } else {
        m_Display->m_ArrowCount = 0;
    }
    // The box and the display list still describe the former points and have to be renewed before
    // the repaint.
    m_Display->UpdateBoundingBox();
    m_Display->DeleteDisplayList();
    m_Doc.Invalidate(0);
}

void DlgTranslation::SetPoints(const GPointDouble& first, const GPointDouble& second)
{
    m_FirstPoint = first;
    m_SecondPoint = second;
    // With a set length the points change only the direction. Otherwise the length is measured
    // again and shown.
    if (!m_SetLength) {
        m_Length = static_cast<float>(Distance(m_FirstPoint, m_SecondPoint));
        UpdateData(false);
    }
    UpdateVectorDisplay();
}

void DlgTranslation::OnDefinePoints()
{
    EnableWindow(false);
    // The preview is removed and the views repainted before the picks, so the user does not click
    // on preview copies.
    m_Frame.CancelPreview();
    m_Doc.RePaint(3);
    GPointDouble points[2] = {m_FirstPoint, m_SecondPoint};
    bool alive = true;
    const int taken = m_Frame.PickPoints(points, 2, alive);
    // The dialog is gone, so nothing of it may be used, not even to enable the window again.
    if (!alive)
        return;
    // Points that were not given keep their old value: after one click the new first point is
    // paired with the former second point.
    SetPoints(taken >= 1 ? points[0] : m_FirstPoint, taken >= 2 ? points[1] : m_SecondPoint);
    EnableWindow(true);
}

void DlgTranslation::OnReversePoints()
{
    m_Frame.CancelPreview();
    // The distance is the same in both directions, so m_Length needs no update.
    std::swap(m_FirstPoint, m_SecondPoint);
    UpdateVectorDisplay();
}

void DlgTranslation::OnSetLengthCheck()
{
    m_Frame.CancelPreview();
    // Reads all the controls first, because the closing UpdateData(false) writes every member back
    // and would otherwise undo entries not yet exchanged. This also loads m_Length from the edit,
    // and both branches below replace it.
    if (!UpdateData(true))
        return;
    if (m_SetLength) {
        EnableItem(IDC_LENGTH, true);
        m_Length = static_cast<float>(m_TypedLength);
    } else {
        EnableItem(IDC_LENGTH, false);
        m_Length = static_cast<float>(Distance(m_FirstPoint, m_SecondPoint));
    }
    UpdateVectorDisplay();
    UpdateData(false);
}

void DlgTranslation::OnValueChange()
{
    if (!IsWindow())
        return;
    double v = 0.0;
    // Text that does not parse, or a number too large for a float, counts as length 0, which gives
    // a zero vector.
    if (!VtnUiNumberText::ParseReal(GetItemText(IDC_LENGTH), v) || std::fabs(v) > 3e38)
        v = 0.0;
    // The dialog writing the length it holds is no change.
    if (static_cast<float>(v) == m_Length)
        return;
    m_Frame.CancelPreview();
    m_Doc.RePaint(3);
    // Kept separately so that clearing the check box and setting it again brings the typed length
    // back.
    m_TypedLength = v;
    m_Length = static_cast<float>(v);
    UpdateVectorDisplay();
}

GVector3 DlgTranslation::Vector() const
{
    const double d = Distance(m_FirstPoint, m_SecondPoint);
    // Points this close give a zero vector, so the copies stay in place. Written as a negated
    // test, it also catches a distance that is not a number.
    if (!(d > kMinDistance))
        return GVector3(0, 0, 0);
    const double k = m_Length / d;
    return GVector3(k * (m_SecondPoint.x - m_FirstPoint.x), k * (m_SecondPoint.y - m_FirstPoint.y),
                    k * (m_SecondPoint.z - m_FirstPoint.z));
}

bool DlgTranslation::OnPreview()
{
    // Controls that cannot be read are not a failed preview, so the answer stays true and nothing
    // is previewed.
    if (!UpdateData(true))
        return true;
    const GVector3 v = Vector();
    // The vector is captured by value, so the same shift is added to each copy it is applied to.
    // Guard supplies the result when the preview itself fails.
    return CmdFailure::Guard([&] { m_Frame.Preview([v](DComp& copy) { copy += v; }); });
}

// Saving is passed as a callback, which leaves it to m_Frame when the settings are written.
void DlgTranslation::OnOK() { m_Frame.Ok([this] { SaveSettings(); }, false); }

void DlgTranslation::OnStop()
{
    // Only the drawing is dropped here; the line object stays valid until the destructor removes
    // it.
    if (m_Display)
        m_Display->DeleteDisplayList();
    m_Frame.EndPreview();
}

namespace {

enum : int { ID_TRANSLATION = 32886 };

// Constructed during static initialisation, so Start is tied to the command number without a call
// from elsewhere in this code.
const ModelessCommandRegistration s_Translation(ID_TRANSLATION, &DlgTranslation::Start,
                                                ModelessCommandRegistration::WithSelection);

}  // namespace
