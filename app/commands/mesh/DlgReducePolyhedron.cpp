/*
 * Reduces each selected mesh on a copy and swaps the copy in. CollectSelection has to fill
 * m_Meshes before OnOK, which reads the values of the active page into a plain struct and hands
 * them to ReduceAngle or ReduceDeviation. Both open one undo step, share one progress among the
 * meshes by triangle count, and pass their own reduction to ReduceOnCopy, which does the copying,
 * the error handling and the call to Replace.
 */
#include "app/commands/mesh/DlgReducePolyhedron.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"


namespace {

constexpr unsigned long kProfile = CIniFile::SaveProfile | CIniFile::LoadProfile;

// A component without a mesh counts as 0, so it adds nothing to the progress total.
unsigned long TriangleCount(DPolyhedron* comp)
{
    return comp->m_Entity ? comp->m_Entity->m_Triangles.GetCount() : 0;
}

// Puts the reduced copy in the place of source, in the open undo step; the
// source goes to the bin as "Original <name>". From here the copy belongs
// to the new component.
void Replace(DCompTree& doc, DPolyhedron* source, GPolyhedron* copy)
{
    auto* reduced = new DPolyhedron(copy);
    // The casts limit the assignment to the DAspect part, so the new component takes the source's
    // look but keeps its own mesh. The name is set separately.
    static_cast<DAspect&>(*reduced) = static_cast<const DAspect&>(*source);
    reduced->SetName(source->GetName().m_Wide);
    // Inserted while the source is still in its group, because its parent tells where the copy
    // goes.
    doc.CompInsertUndo(reduced, 0, source->m_Parent, 0, 0);
    doc.CompMoveInTrash(source, 1);
}

// The root progress of a run, unless the caller gave one.
struct RootProgress {
    std::unique_ptr<CmdThermometer> own;
    Thermometer* root;
    explicit RootProgress(Thermometer* given)
    {
        if (!given)
            own = std::make_unique<CmdThermometer>(VtnString("Reducing the polyhedron ..."));
        // A progress given by the caller stays the caller's; own is filled only when none was
        // given and ends with this object.
        root = given ? given : own.get();
    }
};

// Runs reduce on a copy of source's mesh and puts the copy in source's
// place. A failure is told and the loop goes on (true); a cancel stops it
// (false), what is done staying done.
bool ReduceOnCopy(DCompTree& doc, DPolyhedron* source, const std::function<void(GPolyhedron&)>& reduce)
{
    // Until the reduction is complete the copy belongs to this pointer, so a failure or a cancel
    // frees it and leaves the document as it was.
    std::unique_ptr<GPolyhedron> copy;
    try {
        copy.reset(new GPolyhedron(*source->m_Entity));
        // Handlers are tried in order: the cancel comes first so that it ends the loop instead of
        // being shown as an error.
        reduce(*copy);
    } catch (const E_Escape&) {
        return false;
    } catch (const E_Exception& e) {
        CmdFailure::Show(e);
        return true;
    } catch (...) {
        CmdFailure::ShowUnknown();
        return true;
    }
    try {
        Replace(doc, source, copy.release());
    } catch (const E_Exception& e) {
        CmdFailure::Show(e);
    } catch (...) {
        CmdFailure::ShowUnknown();
    }
    return true;
}

}  // namespace

DlgReducePolyhedron::DlgReducePolyhedron(DCompTree& doc)
    : VtnDialog(IDD, "Polyhedron Reduction"), m_Doc(doc), m_Angle(this), m_Deviation(this)
{
    AddTab(IdTab);
    AddButton(IDOK, "OK", VtnStyleDefault).AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    CIniFile ini(kSection);
    const long tab = ini.Load(VtnString(u"m_SelectedTab"), 0L, kProfile);
    // Anything but 1 opens the first page, so a damaged setting cannot select a page that does not
    // exist.
    m_SelectedTab = tab == 1 ? 1 : 0;
}

void DlgReducePolyhedron::CollectSelection()
{
    m_Meshes = m_Doc.m_SelPoly;
    m_MaxVertices = 0;
    m_MaxTriangles = 0;
    for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
        const GPolyhedron* poly = m_Meshes.GetAt(i)->m_Entity;
        if (!poly)
            continue;
        // The two maxima are independent and may come from different meshes: 100 vertices with 250
        // triangles and 120 with 200 give 120 and 250.
        m_MaxVertices = std::max(m_MaxVertices, long(poly->m_Vertices.GetCount()));
        m_MaxTriangles = std::max(m_MaxTriangles, long(poly->m_Triangles.GetCount()));
    }
    m_Several = m_Meshes.m_Count > 1;
}

bool DlgReducePolyhedron::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The order of creation gives the pages their indices, 0 for Angle and 1 for Deviation, which
    // m_SelectedTab and OnOK rely on.
    m_Angle.CreatePage(*this, IdTab, "Angle");
    m_Deviation.CreatePage(*this, IdTab, "Deviation");
    SetCurSel(IdTab, m_SelectedTab);
    return true;
}

void DlgReducePolyhedron::OnOK()
{
    CIniFile ini(kSection);
    if (GetCurSel(IdTab) != 1) {
        // Validated while the dialog is still open, so a refused value can
        // be corrected.
        if (!m_Angle.UpdateData(true))
            return;
        m_SelectedTab = 0;
        ini.Save(VtnString(u"m_SelectedTab"), m_SelectedTab, kProfile);
        // The dialog is ended before the work starts. The values below come from the page's
        // members, filled by UpdateData, and not from its controls.
        EndDialog(IDOK);
        AngleValues v;
        v.typeReduce = m_Angle.m_TypeReduce;
        v.rate = m_Angle.m_TauxReduction;
        v.vertexTarget = m_Angle.m_VertexTarget;
        v.thinTriangles = m_Angle.m_ThinTriangles;
        v.minAngle = m_Angle.m_ReorgMinAngle;
        ReduceAngle(m_Doc, m_Meshes, v, nullptr);
        m_Angle.SaveSettings();
        return;
    }
    if (!m_Deviation.UpdateData(true))
        return;
    m_SelectedTab = 1;
    ini.Save(VtnString(u"m_SelectedTab"), m_SelectedTab, kProfile);
    // Here the dialog is only hidden during the run and ends after the report box has been closed.
    ShowWindow(false);
    DeviationValues v;
    v.deviation = m_Deviation.m_DeviationError;
    v.movePosition = m_Deviation.m_IsMovePosition;
    v.onBorders = m_Deviation.m_IsAllowedOnBorders;
    v.equilateral = m_Deviation.m_Equilateral;
    v.keepSharp = m_Deviation.m_IsKeepingSharpEdge;
    v.sharpAngle = m_Deviation.m_SharpEdgeAngle;
    v.sharpDeviation = m_Deviation.m_SharpEdgeDeviation;
    m_Report = ReduceDeviation(m_Doc, m_Meshes, v, nullptr);
    m_Deviation.SaveSettings();
    CVtnDCompApp::MessageBox(m_Report, VTN_MB_OK | VTN_MB_ICONINFORMATION);
    EndDialog(IDOK);
}

double DlgReducePolyhedron::ParallelTolerance(int thinTriangles, float minAngleDegrees)
{
    if (thinTriangles)
        return DlgTabReduceAngle::kSharpTolerance;
    // At 30 degrees the sine is 0.5 and the result 0.25.
    const double s = std::sin(double(minAngleDegrees) * M_PI / 180.0);
    return s * s;
}

long DlgReducePolyhedron::RateTarget(unsigned long vertices, int rate)
{
    // The division truncates: 1001 vertices at rate 30 give 70070 / 100 = 700. At 50 million
    // vertices the product is 3.5 billion, more than a signed 32-bit long holds.
    return long(int64_t(vertices) * int64_t(100 - rate) / 100);
}

long DlgReducePolyhedron::ReduceAngle(DCompTree& doc, TableSimpleOf<DPolyhedron>& meshes, const AngleValues& values,
                                      Thermometer* given)
{
    UndoScope step(doc);
    double total = 0.0;
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        total += double(TriangleCount(meshes.GetAt(i)));
    RootProgress progress(given);
    const double paralTol = ParallelTolerance(values.thinTriangles, values.minAngle);
    long replaced = 0;
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        DPolyhedron* source = meshes.GetAt(i);
        if (!source->m_Entity)
            continue;
        // ReduceOnCopy also returns true after a failure it has reported, so this flag tells
        // whether the reduction itself ran to its end.
        bool done = false;
        const bool goOn = ReduceOnCopy(doc, source, [&](GPolyhedron& copy) {
            // Rate mode works from each mesh's own vertex count, while a typed target is the same
            // number for every mesh.
            const long target =
                values.typeReduce == 0 ? RateTarget(copy.m_Vertices.GetCount(), values.rate) : values.vertexTarget;
            // A mesh with 3000 of 12000 triangles gets a quarter of the bar. The test avoids a
            // division by zero when no mesh has triangles.
            Thermometer sub(total > 0.0 ? float(double(TriangleCount(source)) / total) : 0.0f, 0, progress.root);
            copy.Reduce(target, nullptr, paralTol, &sub);
            done = true;
        });
        if (!goOn)
            break;
        replaced += done ? 1 : 0;
    }
    step.Close();
    doc.Invalidate(0);
    return replaced;
}

VtnString DlgReducePolyhedron::ReduceDeviation(DCompTree& doc, TableSimpleOf<DPolyhedron>& meshes,
                                               const DeviationValues& values, Thermometer* given)
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    std::string report;
    UndoScope step(doc);
    // The core takes these two by pointer, so they need writable float variables. Null pointers
    // are passed when sharp edges are not to be kept.
    float sharpDeviation = float(values.sharpDeviation);
    float sharpAngle = values.sharpAngle;
    float* sharpDeviationArg = values.keepSharp ? &sharpDeviation : nullptr;
    float* sharpAngleArg = values.keepSharp ? &sharpAngle : nullptr;
    double total = 0.0;
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        total += double(TriangleCount(meshes.GetAt(i)));
    RootProgress progress(given);
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        DPolyhedron* source = meshes.GetAt(i);
        if (!source->m_Entity)
            continue;
        const bool goOn = ReduceOnCopy(doc, source, [&](GPolyhedron& copy) {
            copy.UpdateTriUsing(1);
            copy.OptimStruct(0, 0, nullptr);
            // Counted after the two calls above, so triangles they drop do not enter the reduction
            // rate.
            const double before = double(copy.m_Triangles.GetCount());
            // 0x10 is always set and each option adds its own bit: the default values, with only
            // equilateral on, give 0x11, and all three options give 0x17.
            unsigned long flags = 0x10;
            if (values.equilateral)
                flags |= 1;
            if (values.onBorders)
                flags |= 4;
            if (values.movePosition)
                flags |= 2;
            Thermometer sub(total > 0.0 ? float(before / total) : 0.0f, 0, progress.root);
            float mean = 0.0f, max = 0.0f;
            copy.ReduceDeviation(float(values.deviation), flags, &mean, &max, &sub, sharpDeviationArg, sharpAngleArg);
            copy.UpdateTriUsing(1);
            copy.OptimStruct(1, 0, nullptr);
            char text[400];
            // From 2000 triangles down to 500 the rate is 100 - 25 = 75 percent; a mesh without
            // triangles reports 0.
            const double rate = before > 0.0 ? 100.0 - 100.0 * double(copy.m_Triangles.GetCount()) / before : 0.0;
            // The core returns squared deviations, hence the roots: 0.0004 is printed as 0.02. The
            // number is the index in the selection, from 0, so a component without a mesh leaves a
            // gap.
            std::snprintf(text, sizeof text,
                          "Element n\u00b0%lu -> Information on the reduction :\r\nAverage deviation : %f\r\n"
                          "Maximal deviation : %f\r\nReduction rate : %0.2f %%\r\n \r\n",
                          i, std::sqrt(double(mean)), std::sqrt(double(max)), rate);
            report += text;
        });
        if (!goOn)
            break;
    }
    step.Close();
    doc.Invalidate(0);
    return VtnString::FromUtf8(report.c_str());
}
