// The stand-alone modes of the point input dialog: measuring with the mouse
// and the creation of points, polylines and triangles. Each mode runs its
// own loop of GetPoint; a status 5 means the dialog is gone and is never
// touched again (the mode's own components in the document still are).
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DPoint.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"

namespace {

constexpr unsigned int kBeepInformation = 0x40;  // MB_ICONINFORMATION
constexpr unsigned int kBeepOk = 0;              // MB_OK

// Taking the pointer by reference lets it be nulled after the delete, so a second Drop of the same
// variable does nothing, and a test such as "if (mesh)" stays truthful.
template <class T>
void Drop(T*& p)
{
    delete p;
    p = nullptr;
}

// The caller gets a polyline of its own, or null if the copy is not a GMultiLine.
GMultiLine* Copy(const GMultiLine& line)
{
    return dynamic_cast<GMultiLine*>(line.GetCopy());
}

// A new preview of the working polyline in "Temporary objects".
DMultiLine* NewPreview(DCompTree& doc, const GMultiLine& work)
{
    // The preview holds its own copy of the line, so later changes to work show only after
    // Refresh.
    DMultiLine* preview = new DMultiLine(Copy(work));
    doc.CompInsert(preview, 0, doc.m_GroupTemp, 0);
    return preview;
}

// The preview owns its entity, so the old one is deleted before the new copy takes its place. The
// bounding box and the display list were made from the old entity, hence both are renewed here.
void Refresh(DMultiLine& preview, const GMultiLine& work)
{
    delete preview.m_Entity;
    preview.m_Entity = Copy(work);
    preview.UpdateBoundingBox();
    preview.DeleteDisplayList();
}

DPoint* NewMarker(DCompTree& doc, const GPointDouble& p)
{
    DPoint* marker = new DPoint(p);
    doc.CompInsert(marker, 0, doc.m_GroupTemp, 0);
    doc.DisplayImmediately(*marker, true);
    return marker;
}

}  // namespace

// A null caption leaves the title as it is. The window is moved only when neither stored
// coordinate is -32000.
void DlgPoint::OpenStandAlone(const char* caption)
{
    if (!IsWindow())
        Create();
    // Where the last free-standing dialog was left, size kept.
    if (s_Left != -32000 && s_Top != -32000)
        MoveWindow(s_Left, s_Top);
    if (caption)
        SetWindowText(caption);
    ShowWindow(true);
}

// Any status other than PointGiven ends this mode. The rubber table is empty for the first call
// and holds one point from then on.
void DlgPoint::Distance()
{
    OpenStandAlone(CVtnDCompApp::LoadString(289).ToUtf8().c_str());
    m_PlaneMeasures = m_SegmentMeasures = m_DistanceLines = m_CircleMeasures = 1;
    TableSimpleOf<GPointDouble> rubber;
    GPointDouble last;
    int status;
    while ((status = GetPoint(last, nullptr, &rubber, 1, 0)) == PointGiven) {
        // The rubber band follows the mouse from the last point only.
        rubber.Clear();
        rubber.RecordNewElm_I(&last);
    }
    if (status != Deleted)
        ClearCommand();
}

// Each point is stored as soon as it is given, so ending the mode has nothing left to commit or
// discard.
void DlgPoint::InputPoint()
{
    OpenStandAlone(nullptr);
    GPointDouble p;
    int status;
    while ((status = GetPoint(p, nullptr, nullptr, 1, 0)) == PointGiven)
        AddNewPoint(new DPoint(p));
    if (status != Deleted)
        ClearCommand();
}

void DlgPoint::AddNewPoint(DPoint* point)
{
    if (!point || !m_Document)
        return;
    point->SetName(CVtnDCompApp::LoadString(623).m_Wide);
    point->MakeGenericName(*m_Document->m_Root, nullptr, nullptr, 0);
    // Goes in through CompInsertUndo, unlike the markers and previews, which CompInsert puts into
    // the temporary group.
    m_Document->CompInsertUndo(point, 0, 3, 0);
}

// The outer loop runs once for each polyline, the inner one for the points after the first. The
// vertices are kept in work, and the preview only shows a copy of them. The preview exists exactly
// while work has two or more vertices, and the code relies on that to tell the second point from
// later ones. m_Document must be set before the call.
void DlgPoint::InputPolyline()
{
    OpenStandAlone(CVtnDCompApp::LoadString(32773).ToUtf8().c_str());
    SetItemText(IDOK, CVtnDCompApp::LoadString(246).ToUtf8());
    DCompTree& doc = *m_Document;
    GMultiLine work;
    DPoint* marker = nullptr;
    DMultiLine* preview = nullptr;
    TableSimpleOf<GPointDouble> rubber;
    GPointDouble p, last;
    int status = 0;
    // Keeps the start of the rubber band in last, apart from p, which the next GetPoint writes to.
    // Clearing first leaves a single point in the table.
    auto rubberFrom = [&](const GPointDouble& from) {
        last = from;
        rubber.Clear();
        rubber.RecordNewElm_I(&last);
    };
    for (;;) {
        // The first point.
        status = GetPoint(p, nullptr, nullptr, 1, 0);
        // With no vertex yet there is nothing to take back, so the mode beeps and asks again.
        if (status == DropLast) {
            CVtnDCompApp::MessageBeep(kBeepInformation);
            continue;
        }
        if (status != PointGiven)
            break;
        work.Clear();
        work.InsertLast(GVertex(p), 0.0f);
        marker = NewMarker(doc, p);
        rubberFrom(p);
        bool finish = false, endMode = false;
        while (!finish && !endMode) {
            if (!preview) {
                // The second point.
                status = GetPoint(p, nullptr, &rubber, 1, 1);
                if (status == PointGiven) {
                    // A refused point makes no preview, and the loop asks for the second point
                    // again.
                    if (work.InsertLast(GVertex(p), 0.0f)) {
                        preview = NewPreview(doc, work);
                        rubberFrom(p);
                    }
                    continue;
                }
                const GPointDouble first = *work.GetElm(0);
                // Any status but a point gives up the one-vertex line. EndOfInput or 3 stores its
                // vertex as a single point, and DropLast simply discards it; both then go on to a
                // new first point. Other statuses end the mode.
                Drop(marker);
                if (status == EndOfInput || status == 3)
                    AddNewPoint(new DPoint(first));
                else if (status != DropLast)
                    endMode = true;
                break;
            }
            doc.DisplayImmediately(*preview, true);
            if (doc.m_CurScene)
                doc.m_CurScene->RestoreImage();
            status = GetPoint(p, nullptr, &rubber, 1, 1);
            if (status == PointGiven) {
                OpenGLScene* view = doc.m_CurScene;
                // The tolerance is turned from pixels into model units: at a view scale of 4 it is
                // 2.0 / 4 = 0.5. With no current scene or a scale of 0 it becomes 0, which also
                // avoids the division by zero.
                const double scale = view ? view->GetViewScale() : 0;
                // A point within 2 pixels of the first closes the polyline.
                if (!work.InsertLast(GVertex(p), scale > 0 ? static_cast<float>(2.0 / scale) : 0.0f))
                    continue;
                Refresh(*preview, work);
                rubberFrom(p);
                // A closed line finishes itself, without waiting for EndOfInput.
                if (work.IsClosed()) {
                    CVtnDCompApp::MessageBeep(kBeepOk);
                    finish = true;
                }
            } else if (status == EndOfInput || status == 3) {
                finish = true;
            } else if (status == DropLast) {
                // At least two vertices are present here because the preview exists, so one always
                // remains to read as the new end. After A, B, C a first DropLast leaves A, B and
                // refreshes the preview. A second leaves A and drops the preview, so the next turn
                // asks for the second point again.
                work.RemoveLast();
                const GPointDouble end = *work.GetElm(work.GetNumber() - 1);
                m_PrevPoint = end;
                rubberFrom(end);
                if (work.GetNumber() >= 2)
                    Refresh(*preview, work);
                else
                    Drop(preview);
            } else {
                // Any other status abandons the unfinished line; polylines stored earlier stay.
                Drop(marker);
                Drop(preview);
                endMode = true;
            }
        }
        // finish is set only where the preview exists, so it can be used here without a test.
        if (finish) {
            preview->SetName(CVtnDCompApp::LoadString(245).m_Wide);
            preview->MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
            doc.CompInsertUndo(preview, 0, 3, 0);
            // The preview itself has become the stored polyline, so the pointer is cleared and not
            // dropped. The next line then starts without a preview.
            preview = nullptr;
            Drop(marker);
        }
        if (endMode)
            break;
    }
    if (status != Deleted)
        ClearCommand();
}

// A small state machine: step is the number of the vertex asked for next. Finished triangles
// gather in one temporary mesh, which is inserted with undo once, when the mode ends normally. An
// abandoned mode drops the whole mesh.
void DlgPoint::InputTriangle()
{
    OpenStandAlone(CVtnDCompApp::LoadString(32772).ToUtf8().c_str());
    DCompTree& doc = *m_Document;
    GMultiLine work;
    DPoint* marker = nullptr;
    DMultiLine* preview = nullptr;
    DPolyhedron* mesh = nullptr;  // the triangles so far, in "Temporary objects"
    GPointDouble v[3];
    TableSimpleOf<GPointDouble> rubber;
    int status = 0;
    // Does nothing when no triangle was made. Clearing the pointer afterwards leaves the mesh to
    // the document.
    auto commit = [&] {
        if (mesh)
            doc.CompInsertUndo(mesh, 0, 3, 0);
        mesh = nullptr;
    };
    int step = 1;
    for (;;) {
        if (step == 1) {
            status = GetPoint(v[0], nullptr, nullptr, 1, 1);
            if (status == PointGiven) {
                work.Clear();
                work.InsertLast(GVertex(v[0]), 0.0f);
                marker = NewMarker(doc, v[0]);
                rubber.Clear();
                rubber.RecordNewElm_I(&v[0]);
                step = 2;
            } else if (status == EndOfInput || status == 3) {
                commit();
                break;
            } else if (status == DropLast) {
                // Backspace at a first vertex takes the last triangle back.
                if (mesh && mesh->m_Entity && mesh->m_Entity->m_Triangles.GetCount() > 1) {
                    // With three triangles the one at index 2 goes and two remain. A mesh down to
                    // its last triangle is dropped whole by the next branch, so it never stays in
                    // the document empty.
                    GPolyhedron& m = *mesh->m_Entity;
                    m.DeleteTriangle(m.m_Triangles.GetAt(m.m_Triangles.GetCount() - 1));
                    mesh->DeleteDisplayList();
                    doc.Invalidate(0);
                } else if (mesh) {
                    Drop(mesh);
                    doc.Invalidate(0);
                } else {
                    CVtnDCompApp::MessageBeep(kBeepInformation);
                }
            } else {
                Drop(mesh);
                break;
            }
        } else if (step == 2) {
            status = GetPoint(v[1], nullptr, &rubber, 1, 1);
            if (status == PointGiven) {
                // A refused second vertex leaves step at 2, with the marker and the rubber band
                // unchanged.
                if (!work.InsertLast(GVertex(v[1]), 0.0f)) {
                    CVtnDCompApp::MessageBeep(kBeepInformation);
                    continue;
                }
                preview = NewPreview(doc, work);
                // Added without a Clear, so the table now holds both v[0] and v[1] for the third
                // vertex.
                rubber.RecordNewElm_I(&v[1]);
                step = 3;
                continue;
            }
            // All remaining statuses give up the first vertex, and step 1 makes a new marker.
            // Triangles finished before are kept on DropLast and committed on EndOfInput or 3.
            Drop(marker);
            if (status == EndOfInput || status == 3) {
                commit();
                break;
            }
            if (status == DropLast) {
                step = 1;
                continue;
            }
            Drop(mesh);
            break;
        } else {
            doc.DisplayImmediately(*preview, true);
            status = GetPoint(v[2], nullptr, &rubber, 1, 1);
            if (status == PointGiven) {
                const double xyz[9] = {v[0].x, v[0].y, v[0].z, v[1].x, v[1].y, v[1].z, v[2].x, v[2].y, v[2].z};
                long suppressed = 0;
                std::unique_ptr<TableSimpleOf<GPolyhedron>> built(
                    GPolyhedron::ReadGlPoly(xyz, 1, 3, nullptr, 1, 1, false, static_cast<char*>(nullptr), suppressed,
                                            nullptr, 0.0f));
                // Exactly one mesh is accepted. The unique_ptr frees only the table, so refused
                // meshes are deleted one by one. Step stays 3, which lets the user give another
                // third vertex for the same two points.
                if (!built || built->m_Count != 1) {
                    if (built)
                        for (unsigned long i = 0; i < built->m_Count; ++i)
                            delete built->GetAt(i);
                    CVtnDCompApp::MessageBeep(kBeepInformation);
                    continue;
                }
                Drop(marker);
                Drop(preview);
                // The first triangle becomes the temporary component, and later ones are merged
                // into it.
                if (mesh) {
                    mesh->m_Entity->AddCompound(*built, 0, nullptr);  // takes the new mesh over
                    mesh->SetName(CVtnDCompApp::LoadString(248).m_Wide);
                    mesh->DeleteDisplayList();
                } else {
                    mesh = new DPolyhedron(built->GetAt(0));
                    mesh->SetName(CVtnDCompApp::LoadString(247).m_Wide);
                    doc.CompInsert(mesh, 0, doc.m_GroupTemp, 0);
                }
                doc.Invalidate(0);
                work.Clear();
                rubber.Clear();
                step = 1;
            } else if (status == EndOfInput || status == 3) {
                commit();
                Drop(marker);
                Drop(preview);
                break;
            } else if (status == DropLast) {
                // Back to the state after the first vertex: work and the rubber band hold v[0]
                // alone, and the marker was never removed.
                work.RemoveLast();
                Drop(preview);
                rubber.Clear();
                rubber.RecordNewElm_I(&v[0]);
                step = 2;
            } else {
                Drop(marker);
                Drop(preview);
                Drop(mesh);
                break;
            }
        }
    }
    if (status != Deleted)
        ClearCommand();
}
