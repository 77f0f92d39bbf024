/*
 * Runs the modeless rotation command: the selection turns by a typed angle about the axis through
 * m_FirstPoint and m_SecondPoint. Buttons, picks and stored settings all end in those two points,
 * from which UpdateAxisDisplay redraws the axis and its arc after dropping the preview. OnPreview
 * reads the controls, builds the matrix for one instance and passes it to the frame, which also
 * holds the copy settings. OpenModeless has to create the display line before the axis can be
 * drawn, and the destructor removes it again.
 */
#include "app/commands/alignment/DlgRotation.h"

#include <cmath>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"

namespace {

const char16_t* const kSection = u"DlgRotation";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Closer points give no axis.
constexpr double kMinDistance = 0.00001;

double Distance(const GPointDouble& a, const GPointDouble& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

double Finite(CIniFile& ini, const char16_t* key, double def)
{
    const double v = ini.Load(VtnString(key), def, kFlags);
    // The bound lies below the largest float, about 3.4e38, because the angle is narrowed to
    // float. A stored 1e39 is finite as a double but would not fit, so the default is used.
    return std::isfinite(v) && std::fabs(v) < 3e38 ? v : def;
}

}  // namespace

std::unique_ptr<DlgRotation> DlgRotation::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgRotation>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgRotation::DlgRotation(DCompTree& doc)
    : CmdModelessDialog(IDD, "Rotation", &doc), m_Frame(doc, *this, kSection, TransformFrame::Copies), m_Doc(doc)
{
    LoadSettings();
    AddButton(IDC_DEFINE, "Define axis");
    AddButton(IDC_REVERSE, "Reverse axis", VtnStyleSameRow);
    AddButton(IDC_OX, "OX axis");
    AddButton(IDC_OY, "OY axis", VtnStyleSameRow);
    AddButton(IDC_OZ, "OZ axis", VtnStyleSameRow);
    AddLabel(IDC_ANGLE_LABEL, "Angle:");
    AddEdit(IDC_ANGLE, VtnStyleSameRow);
    AddLabel(IDC_DEGREES_LABEL, "degrees", VtnStyleSameRow);
    m_Frame.AddCopyControls("Copy (number of instances):");
    AddLabel(IDC_NOTE, "Note: the \"Align\" command can be used to perform a rotation from alignement points");
    m_Frame.AddOkButtons();

    m_Frame.Bind({});
    OnClicked(IDC_DEFINE, [this] { OnDefinePoints(); });
    OnClicked(IDC_REVERSE, [this] { OnReversePoints(); });
    OnClicked(IDC_OX, [this] { OnAxisButton(0); });
    OnClicked(IDC_OY, [this] { OnAxisButton(1); });
    OnClicked(IDC_OZ, [this] { OnAxisButton(2); });
    OnChanged(IDC_ANGLE, [this] { OnValueChange(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgRotation::~DlgRotation()
{
    EndInDestructor();
    if (m_Display) {
        // Removal precedes deletion so that the document is not left with a pointer to a freed
        // line; the repaint afterwards takes the axis off the screen.
        m_Doc.CompRemove(m_Display, 0);
        delete m_Display;
    }
    m_Doc.RePaint(3);
}

void DlgRotation::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_Frame.LoadCount();
    m_Angle = static_cast<float>(Finite(ini, u"m_Angle", 0.0));
    // Without stored points both ends are the origin, which gives no axis until one is defined.
    m_FirstPoint = GPointDouble(Finite(ini, u"m_FirstPoint.xx", 0), Finite(ini, u"m_FirstPoint.yy", 0),
                                Finite(ini, u"m_FirstPoint.zz", 0));
    m_SecondPoint = GPointDouble(Finite(ini, u"m_SecondPoint.xx", 0), Finite(ini, u"m_SecondPoint.yy", 0),
                                 Finite(ini, u"m_SecondPoint.zz", 0));
}

void DlgRotation::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    // Without copies the stored count is left alone, so the number last used with copies survives.
    if (m_Frame.m_Copy)
        m_Frame.SaveCount(m_Frame.m_NbCopy);
    ini.Save(VtnString(u"m_Angle"), m_Angle, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.xx"), m_FirstPoint.x, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.yy"), m_FirstPoint.y, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.zz"), m_FirstPoint.z, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.xx"), m_SecondPoint.x, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.yy"), m_SecondPoint.y, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.zz"), m_SecondPoint.z, kFlags);
}

void DlgRotation::OpenModeless()
{
    Create();
    ShowWindow(true);
    m_Display = new DMultiLine(new GMultiLine());
    m_Display->SetColors(TransformFrame::VisibleColour(DAspect::ConvertRGB2ColorRef(1, 1, 0), m_Doc.m_BackColor1));
    m_Doc.m_GroupTemp->Insert(m_Display, 0);
    UpdateAxisDisplay();
    m_Frame.InitControls();
    m_Frame.TakeSelection();
}

void DlgRotation::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    dx.Text(IDC_ANGLE, m_Angle);
}

double DlgRotation::PixelsPerUnit() const
{
    const double ppu = m_Doc.m_CurScene ? m_Doc.m_CurScene->m_PixelsPerUnit : 0.0;
    return ppu > 0.0 && std::isfinite(ppu) ? ppu : 1.0;
}

void DlgRotation::UpdateAxisDisplay()
{
    m_Frame.CancelPreview();
    if (!m_Display)
        return;
    GMultiLine* line = m_Display->m_Entity;
    line->Clear();
    line->InsertLast(m_FirstPoint, -1.0f);
    // One polyline draws everything: the axis, a way back to its middle, a spoke out to the arc
    // and the 30 points of the arc. Without two distinct points only the single vertex remains,
    // and the beep tells the user that no axis is set.
    if (Distance(m_FirstPoint, m_SecondPoint) > kMinDistance) {
        line->InsertLast(m_SecondPoint, -1.0f);
        const GPointDouble middle((m_FirstPoint.x + m_SecondPoint.x) / 2, (m_FirstPoint.y + m_SecondPoint.y) / 2,
                                  (m_FirstPoint.z + m_SecondPoint.z) / 2);
        line->InsertLast(middle, -1.0f);
        // The frame is built with its Z axis along the rotation axis. Its inverse, together with
        // the middle point, carries points computed in the local XY plane to the plane across the
        // axis.
        Matrix3x3 frame, inverse;
        frame.InitLandmarkZ(GVector3(m_SecondPoint.x - m_FirstPoint.x, m_SecondPoint.y - m_FirstPoint.y,
                                     m_SecondPoint.z - m_FirstPoint.z));
        inverse.InitInverse(frame);
        const Matrix3x4 place(inverse, GVector3(middle.x, middle.y, middle.z));
        // An arc of 100 pixels' radius about the axis at its middle.
        const double radius = 100.0 / PixelsPerUnit();
        // The step is 0.157 radian, about 9 degrees, so the last point lies 29 steps or 4.55
        // radians round, about 261 degrees, and the circle stays open.
        for (int i = 0; i < 30; ++i) {
            const double a = i * 3.14 * 0.5 / 10;
            line->InsertLast(place * GPointDouble(std::cos(a) * radius, std::sin(a) * radius, 0.0), -1.0f);
        }
        m_Display->m_ArrowCount = 3;
        m_Display->m_ArrowPosition = 1.0f;
    } else {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        m_Display->m_ArrowCount = 0;
    }
    m_Display->UpdateBoundingBox();
    m_Display->DeleteDisplayList();
    m_Doc.Invalidate(0);
}

void DlgRotation::SetPoints(const GPointDouble& first, const GPointDouble& second)
{
    m_FirstPoint = first;
    m_SecondPoint = second;
    UpdateAxisDisplay();
}

void DlgRotation::OnDefinePoints()
{
    EnableWindow(false);
    m_Frame.CancelPreview();
    m_Doc.RePaint(3);
    GPointDouble points[2] = {m_FirstPoint, m_SecondPoint};
    bool alive = true;
    const int taken = m_Frame.PickPoints(points, 2, alive);
    if (!alive)
        return;
    // One picked point is enough to change the axis: with taken at 1 the first end moves and the
    // second stays.
    SetPoints(taken >= 1 ? points[0] : m_FirstPoint, taken >= 2 ? points[1] : m_SecondPoint);
    EnableWindow(true);
}

void DlgRotation::OnReversePoints()
{
    m_Frame.CancelPreview();
    // Swapping the ends turns the axis round, so the same angle then turns the other way.
    std::swap(m_FirstPoint, m_SecondPoint);
    UpdateAxisDisplay();
}

void DlgRotation::OnAxisButton(int axis)
{
    const double s = 150.0 / PixelsPerUnit();
    GPointDouble a(0, 0, 0), b(0, 0, 0);
    (axis == 0 ? a.x : axis == 1 ? a.y : a.z) = -s;
    (axis == 0 ? b.x : axis == 1 ? b.y : b.z) = s;
    SetPoints(a, b);
}

void DlgRotation::OnValueChange()
{
    if (!IsWindow())
        return;
    double v = 0.0;
    // Text that is no number, or a number too large for a float, counts as 0. The comparison that
    // follows is made in float, since 0.1 parsed as a double differs from the 0.1 held in m_Angle
    // and would look like a change.
    if (!VtnUiNumberText::ParseReal(GetItemText(IDC_ANGLE), v) || std::fabs(v) > 3e38)
        v = 0.0;
    // The dialog writing the angle it holds is no change.
    if (static_cast<float>(v) == m_Angle)
        return;
    m_Frame.CancelPreview();
    m_Doc.RePaint(3);
    m_Angle = static_cast<float>(v);
    UpdateAxisDisplay();
}

Matrix3x4 DlgRotation::Rotation() const
{
    // The test is negated so that a distance that is not a number also ends here. Without a usable
    // axis the angle is ignored and a default-constructed matrix is returned.
    if (!(Distance(m_FirstPoint, m_SecondPoint) > kMinDistance))
        return Matrix3x4();
    return Matrix3x4(m_FirstPoint, m_SecondPoint, m_Angle, 1);
}

bool DlgRotation::OnPreview()
{
    // Unreadable input returns true, since false would end the command.
    if (!UpdateData(true))
        return true;
    const Matrix3x4 m = Rotation();
    return CmdFailure::Guard([&] { m_Frame.Preview([m](DComp& copy) { copy *= m; }); });
}

void DlgRotation::OnOK() { m_Frame.Ok([this] { SaveSettings(); }, false); }

void DlgRotation::OnStop()
{
    if (m_Display)
        m_Display->DeleteDisplayList();
    m_Frame.EndPreview();
}

namespace {

enum : int { ID_ROTATION = 32890 };

const ModelessCommandRegistration s_Rotation(ID_ROTATION, &DlgRotation::Start,
                                             ModelessCommandRegistration::WithSelection);

}  // namespace
