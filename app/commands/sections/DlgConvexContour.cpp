#include "app/commands/sections/DlgConvexContour.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgConvexContour";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {DlgConvexContour::IdsComponent, "Component"},
    {DlgConvexContour::IdsNoResult, "Error ! No result !."},
    {DlgConvexContour::IdsConvexContour, "Convex Contour"},
    {DlgConvexContour::IdsPerimeter, "The perimeter is: %f"},
    {DlgConvexContour::IdsAligned,
     "Error ! Impossible to calculate convex contour with this\n selection (the points are probably aligned !)"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Whether every point lies near the line through the first point and the
// point farthest from it (the hull of such points has no area; the plane fit
// alone does not tell).
bool Aligned(GCloud& points)
{
    const unsigned long n = points.GetNumber();
    if (n < 3)
        return true;
    const GPointDouble first = points.GetPoint(0);
    GPointDouble far = first;
    double best = 0.0;
    for (unsigned long i = 1; i < n; ++i) {
        const GPointDouble p = points.GetPoint(i);
        const double d = GPointDouble::DistSquare(p, first);
        if (d > best) {
            best = d;
            far = p;
        }
    }
    const double tolerance = 300.0 * Util1::AbsoluteAccuracyGet();
    if (best <= tolerance * tolerance)
        return true;
    for (unsigned long i = 1; i < n; ++i)
        if (Util1::SquareDistPtInfLine(points.GetPoint(i), first, far) > tolerance * tolerance)
            return false;
    return true;
}

}  // namespace

DlgConvexContour::DlgConvexContour() : VtnDialog(IDD, "Convex Hull")
{
    CIniFile ini{VtnString(kSection)};
    const long direction = ini.Load(VtnString(u"m_Direction"), long(m_Direction), kFlags);
    m_Direction = direction >= 0 && direction <= 4 ? int(direction) : 3;
    m_PlaneContour = ini.Load(VtnString(u"m_PlaneContour"), long(m_PlaneContour), kFlags) != 0;
    AddGroupBox(IDC_DIR_GROUP, "View direction");
    AddRadio(IDC_DIR_X, "&X direction ", VtnStyleGroup, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Y, "&Y direction ", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Z, "&Z direction ", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_SCREEN, "&Normal to screen", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_PLANE, "Normal to best &plane of the points", 0, IDC_DIR_GROUP);
    AddGroupBox(IDC_TYPE_GROUP, "Result type");
    AddRadio(IDC_PLANAR, "&2D contour (planar)", VtnStyleGroup, IDC_TYPE_GROUP);
    AddRadio(IDC_3D, "&3D contour ", 0, IDC_TYPE_GROUP);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
}

void DlgConvexContour::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIR_X, m_Direction);
    dx.Radio(IDC_PLANAR, m_PlaneContour);
}

void DlgConvexContour::OnOK()
{
    if (!UpdateData(true))
        return;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_Direction"), m_Direction, kFlags);
    ini.Save(VtnString(u"m_PlaneContour"), m_PlaneContour, kFlags);
    EndDialog(IDOK);
}

DMultiLine* DlgConvexContour::Command(DCompTree& doc)
{
    const TableSimpleOf<DMultiLine> lines = doc.m_SelMultiLine;
    const TableSimpleOf<DCloud> clouds = doc.m_SelCloud;
    GCloud points(0);
    for (unsigned long i = 0; i < lines.m_Count; ++i)
        if (lines.GetAt(i)->m_Entity)
            points += *lines.GetAt(i)->m_Entity;
    for (unsigned long i = 0; i < clouds.m_Count; ++i)
        if (clouds.GetAt(i)->m_Entity)
            points += *clouds.GetAt(i)->m_Entity;

    GPointDouble centre;
    GVector3 normal;
    GMultiLine* outline = nullptr;
    bool planar = true;
    long fit = 1;
    // Aligned points may make the fit throw as well: either way no plane.
    try {
        fit = points.BestPlane(centre, normal, 0, outline, 0, planar);
    } catch (...) {
        fit = 1;
    }
    delete outline;
    if (fit != 0 || points.GetNumber() < 3 || Aligned(points)) {
        VtnUi::MessageBox(Text(IdsAligned), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    GVector3 direction = normal;
    short type = 0;
    if (!planar) {
        DlgConvexContour dialog;
        if (dialog.DoModal() != IDOK)
            return nullptr;
        switch (dialog.m_Direction) {
        case 0: direction = GVector3(1, 0, 0); break;
        case 1: direction = GVector3(0, 1, 0); break;
        case 2: direction = GVector3(0, 0, 1); break;
        case 3: direction = doc.GetViewDirection(); break;
        default: break;
        }
        type = short(dialog.m_PlaneContour);
    }

    GMultiLine* hull = nullptr;
    CmdFailure::Guard([&] { points.ConvexContour(&direction, &centre, type, hull, nullptr, nullptr); });
    if (!hull || hull->GetNumber() == 0) {
        delete hull;
        VtnUi::MessageBox(Text(IdsNoResult), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    auto* result = new DMultiLine(hull);
    if (lines.m_Count == 1) {
        const std::string name = Text(IdsConvexContour) + " " + lines.GetAt(0)->GetName().ToUtf8();
        result->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
    }
    {
        UndoScope step(doc);
        doc.CompInsertUndo(result, 0, 1, 0);
        for (unsigned long i = 0; i < lines.m_Count; ++i) {
            doc.CompAspectUndo(lines.GetAt(i));
            lines.GetAt(i)->SetInvisible(false, nullptr);
        }
    }
    char text[256];
    std::snprintf(text, sizeof text, Text(IdsPerimeter).c_str(), float(hull->GetPerimeter()));
    VtnUi::MessageBox(text, MB_OK | MB_ICONINFORMATION);
    doc.Invalidate(0);
    doc.RePaint(1);
    return result;
}

namespace {

enum : int { ID_CONVEX_HULL = 32786 };

void OnConvexHull(WndChild& child) { DlgConvexContour::Command(*child.GetTree()); }

void OnUpdateConvexHull(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelMultiLine.m_Count > 0 || doc.m_SelCloud.m_Count > 0);
}

const CommandRegistration s_ConvexHull(ID_CONVEX_HULL, &OnConvexHull, &OnUpdateConvexHull);

}  // namespace
