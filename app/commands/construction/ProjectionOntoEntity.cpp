/*
 * Copies the selected components, waits for a click on a target, and inserts a projected copy of
 * each source it can project. Command takes the selection into a Sources value and clears it,
 * PickTarget loops on clicks, and Run looks at the type of the hit to choose OntoLine, OntoPlane
 * or OntoMesh. These three build the copies and hand each to Commit, which names it, retires the
 * source and inserts the copy. Run opens the undo step around all of this, so the On... methods
 * and Commit rely on being called inside it.
 */
#include "app/commands/construction/ProjectionOntoEntity.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/commands/construction/DlgGetEntity.h"
#include "app/shell/CommandTable.h"
#include "app/shell/DlgProjectionDir.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoScope.h"

namespace {

using P = ProjectionOntoEntity;

// CopyName fills the %s of IdsProjection by a text search, not by a printf call, so the entry
// needs exactly that marker for the source's name to appear.
const CmdTextEntry kTexts[] = {
    {P::IdsCaption, "Projection onto line / plane / mesh / surface"},
    {P::IdsPrompt, "Select the entity to project onto : line OR plane (planar polyline) OR mesh OR surface"},
    {P::IdsNoPoint, "There was no point in your selection to project on the line !"},
    {P::IdsProjection, "Projection %s"},
    {P::IdsNotPlanar,
     "Non planar polyline or impossible to compute plane\n\nDo you want to make projection on clicked segment ? "},
    {P::IdsParallel, "Impossible to make projection ! \nProjection direction is parallel to the plane."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Axis k (0 X, 1 Y, 2 Z) with sign, turned by the active system's rotation.
GVector3 Axis(DCompTree& doc, int k, double sign)
{
    // One component gets the sign and the others stay zero: k = 2 with sign -1 gives (0, 0, -1).
    GVector3 v(k == 0 ? sign : 0.0, k == 1 ? sign : 0.0, k == 2 ? sign : 0.0);
    if (doc.m_ActiveCoorSys) {
        const Matrix3x4& m = doc.m_ActiveCoorSys->m_LocalToWorld;
        // The matrix may also translate, so the origin and the tip are both mapped and subtracted,
        // which leaves the turned direction alone. With a pure shift of (10, 0, 0), the axis (-1,
        // 0, 0) maps to o = (10, 0, 0) and e = (9, 0, 0), and the difference is (-1, 0, 0) again.
        const GPointDouble o = m * GPointDouble(0, 0, 0);
        const GPointDouble e = m * GPointDouble(v.x, v.y, v.z);
        v = GVector3(e.x - o.x, e.y - o.y, e.z - o.z);
    }
    return v;
}

// The direction dialog: false on Cancel; values out of range read as the
// defaults.
bool AskDirection(int& direction, int& action)
{
    DlgProjectionDir dialog;
    if (dialog.DoModal() != IDOK)
        return false;
    // Direction 0 to 2 is an axis, 3 the view direction and 4 no given direction; action 0 keeps
    // the source, 1 hides it and 2 moves it to the recycle bin.
    direction = dialog.m_Direction >= 0 && dialog.m_Direction <= 4 ? dialog.m_Direction : 4;
    action = dialog.m_OriginalObjAction >= 0 && dialog.m_OriginalObjAction <= 2 ? dialog.m_OriginalObjAction : 2;
    return true;
}

// Makes a cloud without points that has the source's type, gradient range and aspect, for the
// projections to fill. The caller owns the result.
DCloud* EmptyCloudLike(DCloud& source)
{
    auto* cloud = new GCloud(source.m_Entity->GetType());
    float lo = 0.0f, hi = 0.0f;
    source.m_Entity->GetGradientRange(lo, hi);
    cloud->SetGradientRange(lo, hi);
    auto* copy = new DCloud(cloud);
    // Assigns only the DAspect part, so the new cloud's own entity and its other component data
    // stay as constructed.
    static_cast<DAspect&>(*copy) = static_cast<const DAspect&>(source);
    return copy;
}

}  // namespace

std::u16string ProjectionOntoEntity::CopyName(const DComp& source, bool cut)
{
    // A source without a name gives an empty string here, and the copy is then named with the bare
    // format text.
    std::u16string name = source.GetName().m_Wide ? std::u16string(source.GetName().m_Wide) : std::u16string();
    if (cut && name.size() > NameLength) {
        // The cut counts UTF-16 units: a name of 30 units keeps 25, or 24 when the 25th is a high
        // surrogate.
        std::size_t n = NameLength;
        if (name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF)
            --n;  // a high surrogate without its pair would be no text
        name.resize(n);
    }
    const std::string text = VtnString(name.c_str()).ToUtf8();
    std::string format = Text(IdsProjection);
    const std::size_t at = format.find("%s");
    // Replacing the marker by hand keeps a percent sign in the source's name as plain text. A
    // loaded text without the marker is used as it is, without the name.
    if (at != std::string::npos)
        format.replace(at, 2, text);
    const VtnString wide = VtnString::FromUtf8(format.c_str());
    return wide.m_Wide ? std::u16string(wide.m_Wide) : std::u16string();
}

void ProjectionOntoEntity::Commit(DCompTree& doc, DComp* copy, DComp& source, int action, bool cut)
{
    // With action 2 the copy takes over the source's plain name, since the source leaves for the
    // recycle bin; otherwise both stay in the document and the "Projection" prefix tells them
    // apart. That name is passed on uncut, whatever cut says.
    if (action != 2)
        copy->SetName(CopyName(source, cut).c_str());
    else
        copy->SetName(source.GetName().m_Wide);
    if (action == 1) {
        source.SetVisible(false, nullptr);
        source.SetInvisible(true, nullptr);
    } else if (action == 2) {
        source.SetVisible(false, nullptr);
        doc.CompMoveInTrash(&source, 1);
    }
    // The document takes the copy here, so callers that hold it in a unique_ptr release it in the
    // call to Commit.
    doc.CompInsertUndo(copy, 0, 0, 0);
}

int ProjectionOntoEntity::PickTarget(DCompTree& doc, GCompSel*& pick)
{
    // Cleared first, so each way out other than a hit leaves the caller with null.
    pick = nullptr;
    auto* prompt = new DlgGetEntity(doc, Text(IdsCaption), Text(IdsPrompt));
    prompt->DeleteOnClose();
    // The prompt deletes itself on closing, so the pointer may dangle after any wait for a click.
    // The token is taken while the prompt surely exists and is asked before the prompt is touched
    // again.
    const CmdAliveToken alive = prompt->AliveToken();
    prompt->Create();
    prompt->ShowWindow(true);
    int result = 1;
    for (;;) {
        OpenGLScene*& any = DCompTree::AnyScene;
        // AnyScene is shared by all documents' trees and could still hold the view of an earlier
        // click. Resetting it on each turn makes a null afterwards mean that no view was reported,
        // and the current scene is used instead.
        any = nullptr;
        GPointDouble point;
        const long code = doc.GetPointFromClick(any, point, nullptr, 0, 0, nullptr, 0, prompt);
        if (code != 0) {
            // Codes 2 to 5 pass through unchanged, and each other nonzero code becomes 1.
            result = code == 2 ? 2 : (code >= 3 && code <= 5 ? int(code) : 1);
            break;
        }
        OpenGLScene* view = any ? any : doc.m_CurScene;
        const GVector3 toViewer = view ? view->GetViewDirection() : doc.GetViewDirection();
        // GetViewDirection points towards the viewer, so it is reversed to get a ray running into
        // the scene.
        const GVector3 ray(-toViewer.x, -toViewer.y, -toViewer.z);
        // The pick tolerance is four pixels turned into model units: at 8 pixels per unit it is
        // 0.5. Without a view or a usable scale the factor is 1, which also avoids a division by
        // zero.
        const double pixels = view && view->m_PixelsPerUnit > 0.0 ? view->m_PixelsPerUnit : 1.0;
        auto candidate = std::make_unique<GCompSel>(point, &ray, 4.0 / pixels, doc.m_Representation == REPR_WIRE ? 1 : 0);
        candidate->m_KindMask = GCompSel::KindMesh | 2 | GCompSel::KindPolyline;
        if (doc.m_Root)
            doc.m_Root->IsSelected(*candidate, 1, 3, 0);
        const GComp* hit = candidate->m_SelComp;
        // The mask alone does not decide: the hit must also be one of the three types that Run can
        // handle. Anything else beeps and waits for another click, and the candidate is freed at
        // the end of the turn.
        if (hit && (dynamic_cast<const GPolyhedron*>(hit) || dynamic_cast<const GSurf*>(hit) ||
                    dynamic_cast<const GMultiLine*>(hit))) {
            pick = candidate.release();
            result = 0;
            break;
        }
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        // If the prompt has gone there is nothing left to guide the user, so the loop ends with
        // result still 1.
        if (!alive)
            break;
    }
    if (alive)
        prompt->Stop();
    return result;
}

void ProjectionOntoEntity::Command(DCompTree& doc)
{
    // The tables are copied before SelectionClear, because the projection needs the sources after
    // the document has forgotten them. The copies also keep the later loops steady while Commit
    // inserts components and moves sources to the recycle bin.
    Sources sources;
    sources.clouds = doc.m_SelCloud;
    sources.lines = doc.m_SelMultiLine;
    sources.sets = doc.m_SelSetMultiLine;
    sources.points = doc.m_SelPoint;
    doc.SelectionClear();
    doc.Invalidate(0);
    doc.RePaint(1);
    GCompSel* picked = nullptr;
    const int r = PickTarget(doc, picked);
    // Owns the pick from here on, so it is freed on each return; Run only borrows it.
    std::unique_ptr<GCompSel> pick(picked);
    if (r != 0 || !pick) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    Run(doc, sources, *pick);
}

void ProjectionOntoEntity::Run(DCompTree& doc, const Sources& sources, const GCompSel& pick)
{
    UndoScope step(doc);
    step.LargeBatch(sources.Count());
    // A return inside this lambda leaves only the lambda, so the step is still closed and the
    // views repainted after a cancelled dialog or an unusable hit.
    CmdFailure::Guard([&] {
        GComp* hit = pick.m_SelComp;
        if (auto* line = dynamic_cast<GMultiLine*>(hit)) {
            const unsigned long n = line->GetNumber();
            if (n < 2)
                return;
            // Two vertices define a line but no plane, so this case comes before GetNormal. No
            // direction is asked for, and OntoLine keeps the sources.
            if (n == 2) {
                OntoLine(doc, sources, *line->GetVertex(0), *line->GetVertex(1));
                return;
            }
            GVector3 normal;
            GPointDouble origin;
            if (line->GetNormal(normal, origin) != 0) {
                if (VtnUi::MessageBox(Text(IdsNotPlanar), MB_YESNO | MB_ICONQUESTION) != IDYES)
                    return;
                // The clicked segment: to the next vertex, or to the
                // previous one from the last vertex.
                long i = std::clamp<long>(pick.m_SelIndex, 0, long(n) - 1);
                // With 5 vertices, index 1 gives the segment 1-2 and index 4, the last, gives 3-4.
                // Taking min and max passes the ends in the polyline's own order.
                const long j = i == long(n) - 1 ? i - 1 : i + 1;
                OntoLine(doc, sources, *line->GetVertex(std::min(i, j)), *line->GetVertex(std::max(i, j)));
                return;
            }
            int direction = 4, action = 2;
            if (!AskDirection(direction, action))
                return;
            GVector3 dir;
            if (direction <= 2)
                dir = Axis(doc, direction, 1.0);
            else if (direction == 3)
                dir = doc.GetViewDirection();
            // Direction 4 is passed as a null pointer, as dir was never set in that case.
            OntoPlane(doc, sources, origin, normal, direction == 4 ? nullptr : &dir, action);
            return;
        }
        // Holds the mesh made from a surface. It is declared outside the branch because mesh
        // points into it until OntoMesh has returned; a clicked mesh is used directly and leaves
        // this empty.
        std::unique_ptr<GPolyhedron> compound;
        GPolyhedron* mesh = dynamic_cast<GPolyhedron*>(hit);
        if (!mesh) {
            auto* surf = dynamic_cast<GSurf*>(hit);
            if (!surf)
                return;
            CmdThermometer progress;
            char error[512] = "";
            compound.reset(surf->GetPolyCompound(4, 0.0f, &progress, error, 0.0f));
            if (!compound) {
                if (error[0])
                    VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
                return;
            }
            mesh = compound.get();
        }
        int direction = 4, action = 2;
        // Only points, polylines and sets bring up the direction dialog. With nothing but clouds
        // selected, direction 4 and action 2 stand: no direction is given and the source clouds go
        // to the recycle bin.
        if (sources.points.m_Count + sources.lines.m_Count + sources.sets.m_Count > 0 &&
            !AskDirection(direction, action))
            return;
        GVector3 dir;
        // Unlike the plane case, the axis is taken with a negative sign: direction 2 projects
        // along (0, 0, -1) of the active system.
        if (direction <= 2)
            dir = Axis(doc, direction, -1.0);
        else if (direction == 3) {
            // Reversed like the ray in PickTarget, so the points travel away from the viewer onto
            // the mesh.
            const GVector3 v = doc.GetViewDirection();
            dir = GVector3(-v.x, -v.y, -v.z);
        }
        OntoMesh(doc, sources, *mesh, direction == 4 ? nullptr : &dir, action);
    });
    step.Close();
    doc.Invalidate(0);
    doc.RePaint(1);
}

void ProjectionOntoEntity::OntoLine(DCompTree& doc, const Sources& sources, const GPointDouble& a,
                                    const GPointDouble& b)
{
    // Only points can go onto a line. Other selected kinds are passed over, and the message
    // appears when there is no point at all.
    if (sources.points.m_Count == 0) {
        VtnUi::MessageBox(Text(IdsNoPoint), MB_OK | MB_ICONWARNING);
        return;
    }
    for (unsigned long i = 0; i < sources.points.m_Count; ++i) {
        DPoint* source = sources.points.GetAt(i);
        if (!source->m_Entity)
            continue;
        auto* copy = new DPoint(*source);
        GPointDouble on;
        Util1::ProjPtLine(on, *source->m_Entity, a, b, 0);
        // Only the coordinates are overwritten through the base class; whatever else the copied
        // entity carries stays as in the source.
        static_cast<GPointDouble&>(*copy->m_Entity) = on;
        // Action 0 keeps the source, so the copy gets the "Projection" name, cut to NameLength.
        Commit(doc, copy, *source, 0, true);
    }
}

void ProjectionOntoEntity::OntoPlane(DCompTree& doc, const Sources& sources, const GPointDouble& origin,
                                     const GVector3& normal, const GVector3* dir, int action)
{
    // A direction parallel to the plane ends the projection; what was done
    // before stays in the step.
    auto parallel = [] { VtnUi::MessageBox(Text(IdsParallel), MB_OK | MB_ICONWARNING); };
    for (unsigned long i = 0; i < sources.points.m_Count; ++i) {
        DPoint* source = sources.points.GetAt(i);
        if (!source->m_Entity)
            continue;
        // Held in a unique_ptr until Commit, so that a parallel direction frees the unfinished
        // copy on the early return.
        auto copy = std::make_unique<DPoint>(*source);
        if (copy->m_Entity->Projection(origin, normal, dir) != 0)
            return parallel();
        Commit(doc, copy.release(), *source, action, true);
    }
    for (unsigned long i = 0; i < sources.lines.m_Count; ++i) {
        DMultiLine* source = sources.lines.GetAt(i);
        if (!source->m_Entity)
            continue;
        auto copy = std::make_unique<DMultiLine>(*source);
        // An unchanged copy would pass for a projection.
        if (copy->m_Entity->Projection(origin, normal, dir) != 0)
            return parallel();
        Commit(doc, copy.release(), *source, action, true);
    }
    for (unsigned long i = 0; i < sources.sets.m_Count; ++i) {
        DSetMultiLine* source = sources.sets.GetAt(i);
        if (!source->m_Lines)
            continue;
        // The set component is built on this table at once, so the lines added below reach the
        // copy through the shared pointer.
        auto* lines = new TableSimpleOf<GMultiLine>();
        auto copy = std::make_unique<DSetMultiLine>(lines);
        static_cast<DAspect&>(*copy) = static_cast<const DAspect&>(*source);
        for (unsigned long k = 0; k < source->m_Lines->m_Count; ++k) {
            auto* line = new GMultiLine(*source->m_Lines->GetAt(k));
            // The line is recorded before it is projected, so it already belongs to the copy's
            // table if the projection fails and the method returns.
            lines->RecordNewElm_I(line);
            if (line->Projection(origin, normal, dir) != 0)
                return parallel();
        }
        Commit(doc, copy.release(), *source, action, true);
    }
    for (unsigned long i = 0; i < sources.clouds.m_Count; ++i) {
        DCloud* source = sources.clouds.GetAt(i);
        if (!source->m_Entity)
            continue;
        // The points are projected one by one into a separate cloud, so a failure part way drops
        // that cloud and leaves the source as it was.
        std::unique_ptr<DCloud> copy(EmptyCloudLike(*source));
        GCloud& from = *source->m_Entity;
        const unsigned long n = from.GetNumber();
        for (unsigned long k = 0; k < n; ++k) {
            GPointDoubleCol p = from.GetPoint(k);
            if (p.Projection(origin, normal, dir) != 0)
                return parallel();
            copy->m_Entity->AddPointInMemory(p);
        }
        Commit(doc, copy.release(), *source, action, true);
    }
}

void ProjectionOntoEntity::OntoMesh(DCompTree& doc, const Sources& sources, GPolyhedron& mesh, const GVector3* dir,
                                    int action)
{
    for (unsigned long i = 0; i < sources.points.m_Count; ++i) {
        DPoint* source = sources.points.GetAt(i);
        if (!source->m_Entity)
            continue;
        GPointDouble on;
        GTriangle1* triangle = nullptr;
        // The projected point is written to a local first, and the copy is made only after a hit.
        if (source->m_Entity->ProjectOnPoly(mesh, dir, on, triangle, nullptr, 0, nullptr) != 0)
            continue;  // missed the mesh: no copy, the source untouched
        auto* copy = new DPoint(*source);
        static_cast<GPointDouble&>(*copy->m_Entity) = on;
        Commit(doc, copy, *source, action, false);
    }
    for (unsigned long i = 0; i < sources.lines.m_Count; ++i) {
        DMultiLine* source = sources.lines.GetAt(i);
        if (!source->m_Entity)
            continue;
        TableSimpleOf<GMultiLine>* out = nullptr;
        char error[512] = "";
        source->m_Entity->ProjectOnPoly(mesh, dir, out, error, 0, 0);
        // Takes over the table whatever the call returned. The lines in it are freed separately
        // with DeleteAll, or handed on to a component below.
        std::unique_ptr<TableSimpleOf<GMultiLine>> pieces(out);
        // No table, an empty table or a first piece without vertices all count as a miss, and the
        // source is left untouched.
        if (!pieces || pieces->m_Count == 0 || pieces->GetAt(0)->GetNumber() == 0) {
            if (pieces)
                pieces->DeleteAll();
            continue;
        }
        DComp* copy;
        // The result decides the type of the copy: a first piece of one vertex becomes a point, a
        // single longer piece a polyline, and several pieces a polyline set.
        if (pieces->GetAt(0)->GetNumber() == 1) {
            copy = new DPoint(GPointDouble(*pieces->GetAt(0)->GetVertex(0)));
            pieces->DeleteAll();
        } else if (pieces->m_Count == 1) {
            auto* line = new DMultiLine(pieces->GetAt(0));
            static_cast<DAspect&>(*line) = static_cast<const DAspect&>(*source);
            // The line now belongs to the new component, so the table only forgets it; DeleteAll
            // here would leave the component with a dead pointer.
            pieces->Clear();
            copy = line;
        } else {
            // The set takes the table with its lines, hence the release.
            auto* set = new DSetMultiLine(pieces.release());
            static_cast<DAspect&>(*set) = static_cast<const DAspect&>(*source);
            copy = set;
        }
        Commit(doc, copy, *source, action, false);
    }
    for (unsigned long i = 0; i < sources.sets.m_Count; ++i) {
        DSetMultiLine* source = sources.sets.GetAt(i);
        if (!source->m_Lines)
            continue;
        // Collects the pieces of all lines in the set, so one source set gives one projected set
        // however many pieces arise.
        auto* common = new TableSimpleOf<GMultiLine>();
        for (unsigned long k = 0; k < source->m_Lines->m_Count; ++k) {
            const GMultiLine line(*source->m_Lines->GetAt(k));
            TableSimpleOf<GMultiLine>* out = nullptr;
            char error[512] = "";
            line.ProjectOnPoly(mesh, dir, out, error, 0, 0);
            if (out) {
                for (unsigned long m = 0; m < out->m_Count; ++m)
                    common->RecordNewElm_I(out->GetAt(m));
                // The pieces have moved to common. Clear drops the pointers before the delete, so
                // that only the temporary table goes.
                out->Clear();
                delete out;
            }
        }
        // Built before the emptiness test so that the table has an owner when the set is skipped.
        auto set = std::make_unique<DSetMultiLine>(common);
        if (common->m_Count == 0 || common->GetAt(0)->GetNumber() == 0)
            continue;
        static_cast<DAspect&>(*set) = static_cast<const DAspect&>(*source);
        Commit(doc, set.release(), *source, action, false);
    }
    for (unsigned long i = 0; i < sources.clouds.m_Count; ++i) {
        DCloud* source = sources.clouds.GetAt(i);
        if (!source->m_Entity)
            continue;
        std::unique_ptr<DCloud> copy(EmptyCloudLike(*source));
        CmdThermometer progress;
        char error[512] = "";
        // The points go straight into the new cloud's entity. A failure is reported and only this
        // cloud is skipped, whereas a parallel direction in OntoPlane ends the whole run.
        if (source->m_Entity->ProjectOnPoly(mesh, copy->m_Entity, &progress, error) != 0) {
            VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
            continue;
        }
        Commit(doc, copy.release(), *source, action, false);
    }
}

namespace {

enum : int { ID_PROJECTION = 32896 };

void OnProjection(WndChild& child)
{
    ProjectionOntoEntity::Command(*child.GetTree());
    child.InvalidateAll();
}

// The four counts match the four tables that Command copies into Sources, so the command is
// offered only when it has something to project.
void OnUpdateProjection(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelCloud.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 || doc.m_SelPoint.m_Count > 0 ||
              doc.m_SelSetMultiLine.m_Count > 0);
}

const CommandRegistration s_Projection(ID_PROJECTION, &OnProjection, &OnUpdateProjection);

}  // namespace
