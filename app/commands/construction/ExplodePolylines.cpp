/*
 * Breaks up the selected polyline sets, polylines, CAD edges and CAD wires in four passes, one for
 * each kind, over copies of the selection tables taken at the start. Each pass builds new
 * components, names them and inserts them through the document's undo calls before it bins or
 * hides the source. One UndoScope spans all the passes, and the repaint follows once it is closed.
 * The command registered at the end runs this on the child window's document.
 */
#include "app/commands/construction/ExplodePolylines.h"

#include <cstdio>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "cad/topology/GTopology.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

enum : int { IdsExplode = 152 };
const CmdTextEntry kTexts[] = {{IdsExplode, "Explode %d %s"}};

VtnString PartName(int number, const DComp& source)
{
    char name[512];
    // The loaded text is itself the format, so any replacement for it must keep an integer before
    // a string. Number 2 and a source named "Road" give "Explode 2 Road"; a result over 511 bytes
    // is cut off.
    std::snprintf(name, sizeof name, CmdText::Load(IdsExplode, kTexts).c_str(), number,
                  source.GetName().ToUtf8().c_str());
    return VtnString::FromUtf8(name);
}

// A new polyline of vertices g and g + 1 of line, with its type and range.
GMultiLine* Segment(const GMultiLine& line, unsigned long g)
{
    // The caller must ensure that g + 1 is a valid vertex index, and it takes over the new
    // polyline.
    auto* piece = new GMultiLine();
    piece->InsertLast(*line.GetVertex(g), 0.0f);
    piece->InsertLast(*line.GetVertex(g + 1), 0.0f);
    float lo = 0.0f, hi = 0.0f;
    // The range comes from the whole line, so all its segments carry the same one instead of one
    // each.
    line.GetGradientRange(lo, hi);
    piece->SetType(line.GetType(), &lo, &hi);
    return piece;
}

}  // namespace

unsigned long ExplodePolylines::Run(DCompTree& doc)
{
    const TableSimpleOf<DSetMultiLine> sets = doc.m_SelSetMultiLine;
    const TableSimpleOf<DMultiLine> lines = doc.m_SelMultiLine;
    const TableSimpleOf<VtnDT_Edge> edges = doc.m_SelEdge;
    const TableSimpleOf<VtnDT_Wire> wires = doc.m_SelWire;
    if (sets.m_Count + lines.m_Count + edges.m_Count + wires.m_Count == 0)
        return 0;
    VtnCursor wait(VTN_WAIT_CURSOR);
    unsigned long made = 0;
    UndoScope step(doc);
    // The number of parts is not known yet, so a count just above LargeBatchSize is passed
    // whatever the selection holds.
    step.LargeBatch(UndoScope::LargeBatchSize + 1);
    // What was done before a failure stays, folded into the one step.
    CmdFailure::Guard([&] {
        for (unsigned long i = 0; i < sets.m_Count; ++i) {
            DSetMultiLine* set = sets.GetAt(i);
            // Read before the set is moved to the bin, because the parts are inserted into this
            // same group.
            DGroup* group = set->m_Parent;
            TableSimpleOf<DComp> parts;
            set->Explode(nullptr, &parts, false, 0);
            for (unsigned long k = 0; k < parts.m_Count; ++k) {
                DComp* part = parts.GetAt(k);
                // A lone part takes over the set's name unchanged; several are numbered from 1, so
                // a set "A" of two gives "Explode 1 A" and "Explode 2 A".
                part->SetName(parts.m_Count == 1 ? set->GetName().m_Wide : PartName(int(k + 1), *set).m_Wide);
                doc.CompInsertUndo(part, 0, group, 0, 0);
                ++made;
            }
            doc.CompMoveInTrash(set, 0);
        }
        for (unsigned long i = 0; i < lines.m_Count; ++i) {
            DMultiLine* source = lines.GetAt(i);
            const GMultiLine* line = source->m_Entity;
            // Two vertices are already a single segment, so such a polyline stays as it is and is
            // not binned.
            if (!line || line->GetNumber() <= 2)
                continue;
            // A polyline of n vertices gives n - 1 segments: with 4 vertices, g runs over 0, 1 and
            // 2.
            for (unsigned long g = 0; g + 1 < line->GetNumber(); ++g) {
                auto* part = new DMultiLine(Segment(*line, g));
                // The casts limit the assignment to the DAspect base, so the part looks like its
                // source but keeps its own geometry.
                static_cast<DAspect&>(*part) = static_cast<const DAspect&>(*source);
                part->SetVisible(false, nullptr);
                part->SetName(PartName(int(g + 1), *source).m_Wide);
                doc.CompInsertUndo(part, 0, 0, 0);
                ++made;
            }
            doc.CompMoveInTrash(source, 0);
        }
        for (unsigned long i = 0; i < edges.m_Count; ++i) {
            VtnDT_Edge* edge = edges.GetAt(i);
            TableSimpleOf<GMultiLine> pieces;
            edge->Polylines(pieces);
            // An edge without polylines is left visible, as nothing would replace it.
            if (pieces.m_Count == 0)
                continue;
            DComp* part;
            if (pieces.m_Count == 1) {
                // The component gets copies of its own, so it does not depend on the table cleared
                // below.
                part = new DMultiLine(new GMultiLine(*pieces.GetAt(0)));
            } else {
                auto* copies = new TableSimpleOf<GMultiLine>();
                for (unsigned long k = 0; k < pieces.m_Count; ++k)
                    copies->RecordNewElm_I(new GMultiLine(*pieces.GetAt(k)));
                part = new DSetMultiLine(copies);
            }
            pieces.Clear();
            // The number is the edge's place in the selection, since an edge gives one component
            // however many pieces it has.
            part->SetName(PartName(int(i + 1), *edge).m_Wide);
            doc.CompInsertUndo(part, 0, 0, 0);
            ++made;
            edge->SetInvisible(true, nullptr);
        }
        for (unsigned long i = 0; i < wires.m_Count; ++i) {
            VtnDT_Wire* wire = wires.GetAt(i);
            TableSimpleOf<GMultiLine> pieces;
            wire->Polylines(pieces);
            // Taken before Clear, which empties the table; the polylines serve only for this test,
            // and the parts come from the wire's edges.
            const bool empty = pieces.m_Count == 0;
            pieces.Clear();
            GT_Wire* shape = wire->GetWire();
            if (empty || !shape)
                continue;
            for (unsigned int k = 0; k < shape->EdgeCountGet(); ++k) {
                GT_Edge* copy = VtnCadCopy(shape->EdgeGet(k));
                // A failed copy is skipped but its number is not reused: if the second of three
                // fails, the parts are numbered 1 and 3.
                if (!copy)
                    continue;
                auto* part = new VtnDT_Edge(copy);
                part->SetName(PartName(int(k + 1), *wire).m_Wide);
                doc.CompInsertUndo(part, 0, 0, 0);
                ++made;
            }
            wire->SetInvisible(true, nullptr);
        }
    });
    // Reached after a guarded failure too, so the step is closed before the repaint in either
    // case.
    step.Close();
    doc.Invalidate(0);
    doc.RePaint(1);
    return made;
}

namespace {

enum : int { ID_EXPLODE_POLYLINES = 32785 };

void OnExplodePolylines(WndChild& child)
{
    ExplodePolylines::Run(*child.GetTree());
    child.InvalidateAll();
}

void OnUpdateExplodePolylines(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    // The same condition as the early return in Run, so the command is enabled only when there is
    // something selected to work on.
    ui.Enable(doc.m_SelSetMultiLine.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 || doc.m_SelEdge.m_Count > 0 ||
              doc.m_SelWire.m_Count > 0);
}

const CommandRegistration s_ExplodePolylines(ID_EXPLODE_POLYLINES, &OnExplodePolylines, &OnUpdateExplodePolylines);

}  // namespace
