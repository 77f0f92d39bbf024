/*
 * Runs the modeless scale command with three kinds of scaling: a factor per axis, one common
 * factor, or a factor along a direction. The centre is m_FirstPoint in each kind, and the step
 * from it to m_SecondPoint gives the direction. OnInitDialog creates the centre and direction
 * markers, takes the selection and shows the edits of the stored type; switching type, picking and
 * typing then cancel the preview. OnPreview reads the edits, lets Scale correct them and build the
 * matrix, writes the values back and asks the frame for an in-place preview.
 */
#include "app/commands/alignment/DlgScale.h"

#include <cmath>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

const char16_t* const kSection = u"DlgScale";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

double Distance(const GPointDouble& a, const GPointDouble& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

double Finite(CIniFile& ini, const char16_t* key, double def)
{
    const double v = ini.Load(VtnString(key), def, kFlags);
    return std::isfinite(v) ? v : def;
}

const int kPerAxisIds[6] = {DlgScale::IDC_X,       DlgScale::IDC_Y,       DlgScale::IDC_Z,
                            DlgScale::IDC_X_LABEL, DlgScale::IDC_Y_LABEL, DlgScale::IDC_Z_LABEL};

}  // namespace

std::unique_ptr<DlgScale> DlgScale::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgScale>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgScale::DlgScale(DCompTree& doc)
    : CmdModelessDialog(IDD, "Scale", &doc), m_Frame(doc, *this, kSection, 0), m_Doc(doc)
{
    LoadSettings();
    AddRadio(IDC_PER_AXIS, "Different scale for X, Y and Z", VtnStyleGroup);
    AddRadio(IDC_UNIFORM, "Same scale for X, Y and Z");
    AddRadio(IDC_DIRECTION, "Scaling along a direction");
    AddLabel(IDC_X_LABEL, "X scale");
    AddEdit(IDC_X, VtnStyleSameRow);
    AddLabel(IDC_Y_LABEL, "Y scale", VtnStyleSameRow);
    AddEdit(IDC_Y, VtnStyleSameRow);
    AddLabel(IDC_Z_LABEL, "Z scale", VtnStyleSameRow);
    AddEdit(IDC_Z, VtnStyleSameRow);
    AddEdit(IDC_XYZ);
    AddEdit(IDC_DIR, VtnStyleSameRow);
    AddButton(IDC_DEFINE, "Define center");
    AddButton(IDC_REVERSE, "Reverse", VtnStyleSameRow);
    m_Frame.AddOkButtons();

    // The handlers pass the type on directly instead of reading the controls, so a factor typed
    // wrongly or out of range does not hinder a switch of type.
    OnClicked(IDC_PER_AXIS, [this] { OnScaleType(TypePerAxis); });
    OnClicked(IDC_UNIFORM, [this] { OnScaleType(TypeUniform); });
    OnClicked(IDC_DIRECTION, [this] { OnScaleType(TypeDirection); });
    for (int id : {int(IDC_X), int(IDC_Y), int(IDC_Z), int(IDC_XYZ), int(IDC_DIR)})
        OnChanged(id, [this] { m_Frame.CancelPreview(); });
    OnClicked(IDC_DEFINE, [this] { OnDefineCenter(); });
    OnClicked(IDC_REVERSE, [this] { OnReverseScale(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgScale::~DlgScale()
{
    EndInDestructor();
    for (DComp* display : {static_cast<DComp*>(m_CenterDisplay), static_cast<DComp*>(m_DirectionDisplay)}) {
        if (!display)
            continue;
        m_Doc.CompRemove(display, 0);
        delete display;
    }
    m_Doc.RePaint(3);
}

void DlgScale::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_FirstPoint = GPointDouble(Finite(ini, u"m_FirstPoint.xx", 0), Finite(ini, u"m_FirstPoint.yy", 0),
                                Finite(ini, u"m_FirstPoint.zz", 0));
    // The default second point lies one unit along X from the default centre, so there is a valid
    // direction before the user picks one.
    m_SecondPoint = GPointDouble(Finite(ini, u"m_SecondPoint.xx", 1), Finite(ini, u"m_SecondPoint.yy", 0),
                                 Finite(ini, u"m_SecondPoint.zz", 0));
    const long type = ini.Load(VtnString(u"m_TypeScale"), 1L, kFlags);
    m_TypeScale = type >= 0 && type <= 2 ? static_cast<int>(type) : TypeUniform;
    m_Xscale = Finite(ini, u"m_Xscale", 1);
    m_Yscale = Finite(ini, u"m_Yscale", 1);
    m_Zscale = Finite(ini, u"m_Zscale", 1);
    m_XYZscale = Finite(ini, u"m_XYZscale", 1);
    // This is the range DoDataExchange enforces. A stored 0 becomes 1 here, as it would otherwise
    // fail that check when the controls are read.
    if (!(m_XYZscale >= 0.00001 && m_XYZscale <= 100000))
        m_XYZscale = 1;
    m_DirScale = Finite(ini, u"m_DirScale", 1);
}

void DlgScale::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_FirstPoint.xx"), m_FirstPoint.x, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.yy"), m_FirstPoint.y, kFlags);
    ini.Save(VtnString(u"m_FirstPoint.zz"), m_FirstPoint.z, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.xx"), m_SecondPoint.x, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.yy"), m_SecondPoint.y, kFlags);
    ini.Save(VtnString(u"m_SecondPoint.zz"), m_SecondPoint.z, kFlags);
    ini.Save(VtnString(u"m_TypeScale"), m_TypeScale, kFlags);
    // Only the factors of the active type are stored; those of the other types keep their earlier
    // values.
    if (m_TypeScale == TypePerAxis) {
        ini.Save(VtnString(u"m_Xscale"), m_Xscale, kFlags);
        ini.Save(VtnString(u"m_Yscale"), m_Yscale, kFlags);
        ini.Save(VtnString(u"m_Zscale"), m_Zscale, kFlags);
    } else if (m_TypeScale == TypeUniform) {
        ini.Save(VtnString(u"m_XYZscale"), m_XYZscale, kFlags);
    } else {
        ini.Save(VtnString(u"m_DirScale"), m_DirScale, kFlags);
    }
}

void DlgScale::OpenModeless()
{
    Create();
    ShowWindow(true);
}

bool DlgScale::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_CenterDisplay = new DPoint(m_FirstPoint);
    m_DirectionDisplay = new DMultiLine(new GMultiLine());
    m_Doc.m_GroupTemp->Insert(m_CenterDisplay, 0);
    m_Doc.m_GroupTemp->Insert(m_DirectionDisplay, 0);
    UpdateScaleDisplay();
    m_Frame.TakeSelection();
    // The stored type goes through OnScaleType so that the edits of the other types are hidden.
    // The member is set to -1 first so that no type counts as the one being left.
    const int type = m_TypeScale;
    m_TypeScale = -1;
    OnScaleType(type);
    return true;
}

void DlgScale::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_PER_AXIS, m_TypeScale);
    dx.Text(IDC_X, m_Xscale);
    dx.Text(IDC_Y, m_Yscale);
    dx.Text(IDC_Z, m_Zscale);
    dx.Text(IDC_XYZ, m_XYZscale);
    // The bounds are reciprocals of each other, so reversing a valid factor gives a valid one,
    // rounding aside. The other factors have no such range and may be zero or negative.
    dx.MinMax(m_XYZscale, 0.00001, 100000.0);
    dx.Text(IDC_DIR, m_DirScale);
}

void DlgScale::OnScaleType(int type)
{
    const int previous = m_TypeScale;
    m_TypeScale = type;
    for (int id : kPerAxisIds)
        ShowItem(id, type == TypePerAxis);
    ShowItem(IDC_XYZ, type == TypeUniform);
    ShowItem(IDC_DIR, type == TypeDirection);
    m_Frame.CancelPreview();
    // The centre is drawn alike for the other two types; only entering or leaving the direction
    // type changes the line.
    if (type == TypeDirection || previous == TypeDirection)
        UpdateScaleDisplay();
}

void DlgScale::UpdateScaleDisplay()
{
    // The return for missing markers leaves only the lambda, not the method. When the guarded work
    // fails, the command is stopped.
    const bool ok = CmdFailure::Guard([&] {
        m_Frame.CancelPreview();
        if (!m_CenterDisplay)
            return;
        const unsigned long colour =
            TransformFrame::VisibleColour(DAspect::ConvertRGB2ColorRef(1.0f, 128 / 255.0f, 0.0f), m_Doc.m_BackColor1);
        m_CenterDisplay->m_Entity->x = m_FirstPoint.x;
        m_CenterDisplay->m_Entity->y = m_FirstPoint.y;
        m_CenterDisplay->m_Entity->z = m_FirstPoint.z;
        m_CenterDisplay->SetColors(colour);
        m_CenterDisplay->m_PointSize = 10.0f;
        m_CenterDisplay->m_PointStyle = 1;
        m_CenterDisplay->DeleteDisplayList();
        GMultiLine* line = m_DirectionDisplay->m_Entity;
        // The line is emptied whatever the type and refilled only for a direction, so it vanishes
        // when another type is chosen. With the two points too close together, a single vertex
        // without an arrowhead is left.
        line->Clear();
        if (m_TypeScale == TypeDirection) {
            m_DirectionDisplay->SetColors(colour);
            line->InsertLast(m_FirstPoint, -1.0f);
            if (Distance(m_FirstPoint, m_SecondPoint) > Util1::AbsoluteAccuracyGet()) {
                line->InsertLast(m_SecondPoint, -1.0f);
                m_DirectionDisplay->m_ArrowCount = 1;
                m_DirectionDisplay->m_ArrowPosition = 1.0f;
            } else {
                m_DirectionDisplay->m_ArrowCount = 0;
            }
        }
        m_DirectionDisplay->UpdateBoundingBox();
        m_DirectionDisplay->DeleteDisplayList();
        m_Doc.Invalidate(0);
    });
    if (!ok)
        Stop();
}

void DlgScale::OnDefineCenter()
{
    EnableWindow(false);
    m_Frame.CancelPreview();
    m_Doc.RePaint(3);
    const bool direction = m_TypeScale == TypeDirection;
    GPointDouble points[2];
    bool alive = true;
    const int taken = m_Frame.PickPoints(points, direction ? 2 : 1, alive, [&](int index, const GPointDouble& p) {
        return index == 0 || Distance(points[0], p) > Util1::AbsoluteAccuracyGet();
    });
    if (!alive)
        return;
    if (direction && taken == 2) {
        m_FirstPoint = points[0];
        m_SecondPoint = points[1];
    } else if (!direction && taken == 1) {
        // Moving the centre moves the second point by the same step, which keeps the direction:
        // with points (0,0,0) and (1,0,0), a pick at (5,2,0) gives a second point of (6,2,0). It
        // has to be computed first, while m_FirstPoint still holds the old centre.
        m_SecondPoint = GPointDouble(m_SecondPoint.x + points[0].x - m_FirstPoint.x,
                                     m_SecondPoint.y + points[0].y - m_FirstPoint.y,
                                     m_SecondPoint.z + points[0].z - m_FirstPoint.z);
        m_FirstPoint = points[0];
    }
    UpdateScaleDisplay();
    EnableWindow(true);
}

void DlgScale::OnReverseScale()
{
    m_Frame.CancelPreview();
    if (!UpdateData(true))
        return;
    // All three factors are inverted or none: 2, 4 and 0.5 become 0.5, 0.25 and 2, while a zero
    // among them leaves the three unchanged and beeps.
    if (m_TypeScale == TypePerAxis) {
        if (m_Xscale != 0 && m_Yscale != 0 && m_Zscale != 0) {
            m_Xscale = 1 / m_Xscale;
            m_Yscale = 1 / m_Yscale;
            m_Zscale = 1 / m_Zscale;
        } else {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
        }
    } else {
        double& f = m_TypeScale == TypeUniform ? m_XYZscale : m_DirScale;
        if (f == 0)
            VtnUi::MessageBeep(MB_ICONINFORMATION);
        else
            f = 1 / f;
    }
    UpdateData(false);
}

Matrix3x4 DlgScale::Scale()
{
    // Three zero factors would collapse everything onto the centre, so they are reset to 1
    // whatever the type. This changes the members, which is why the method is not const and
    // OnPreview writes the values back to the edits. A zero beside a nonzero factor is kept.
    if (m_Xscale == 0 && m_Yscale == 0 && m_Zscale == 0)
        m_Xscale = m_Yscale = m_Zscale = 1;
    Matrix3x4 m;
    if (m_TypeScale == TypePerAxis) {
        m.InitScaleXYZ(m_FirstPoint, m_Xscale, m_Yscale, m_Zscale);
    } else if (m_TypeScale == TypeUniform) {
        m.InitScale(m_FirstPoint, m_XYZscale);
    } else {
        GVector3 axis(m_SecondPoint.x - m_FirstPoint.x, m_SecondPoint.y - m_FirstPoint.y,
                      m_SecondPoint.z - m_FirstPoint.z);
        // Coincident points give no direction, so X stands in.
        if (axis.SquareNorm() == 0.0)
            axis = GVector3(1, 0, 0);
        m.InitScaleAxis(m_FirstPoint, axis, m_DirScale);
    }
    return m;
}

bool DlgScale::OnPreview()
{
    if (!UpdateData(true))
        return true;
    m_Frame.CancelPreview();
    const Matrix3x4 m = Scale();
    UpdateData(false);
    return CmdFailure::Guard([&] {
        m_Frame.PreviewInPlace([m](DComp& copy) {
            // A display list made before the scaling holds the old geometry, so it is dropped for
            // the component to be drawn at its new size.
            copy.DeleteDisplayList();
            copy *= m;
        });
    });
}

void DlgScale::OnOK() { m_Frame.Ok([this] { SaveSettings(); }, false); }

void DlgScale::OnStop()
{
    m_Frame.EndPreview();
}

namespace {

enum : int { ID_SCALE = 33003 };

// Constructing this object during static initialisation ties the command id to Start; nothing else
// here refers to it.
const ModelessCommandRegistration s_Scale(ID_SCALE, &DlgScale::Start, ModelessCommandRegistration::WithSelection);

}  // namespace
