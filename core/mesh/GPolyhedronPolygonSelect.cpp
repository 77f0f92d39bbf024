// Interactive selection of triangles by a click or a screen polygon.
//
// Flags: bit 0 keep only what the viewer sees; bits 1-2 orientation (2 facing
// the viewer, 4 facing away, 6 both); bits 3-5 the classes kept (8 inside,
// 16 crossing, 32 outside); 64 / 128 set / clear the triangles' selection
// bit; 256 / 512 select / deselect their vertices; bit 10 the view is an eye
// point.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SelPrcTriCnt1.h"
#include "core/mesh/SelPrcTriCnt2.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"

namespace {

// Turns a click or an outline on the screen into a list of triangles, then hands it on through
// tables and selection bits of the triangles and their vertices. GetTriInPolygonRT fills the list
// from a pick along the view direction, a polygon query and an outline query, with a visit stamp
// keeping out repeats. With bit 0 set the list is cut down to what GetVisiblePart reports before
// any table or bit changes. It returns 0 for a selection, 1 for nothing to select, 2 for unusable
// arguments and 3 for a failure.
bool FacesAllowed(GTriangle1* t, const GVector3& d, unsigned long flags)
{
    const unsigned long orientation = flags & 6;
    if (orientation == 6)
        return true;
    const double nd = t->GetNormal(0) * d;
    // The direction runs from the viewer into the scene, so a normal against it (nd < 0) faces the
    // viewer. A triangle seen edge on has nd = 0 and passes under either orientation.
    return !((orientation == 2 && nd > 0.0) || (orientation == 4 && nd < 0.0));
}

}  // namespace

long GPolyhedron::GetTriInPolygonRT(TableSimpleOf<GPolyhedron>& meshes, TableSimpleOf<GPolyhedron>* occluders,
                                    const GMultiLine& polyline, float tolerance, const double* view,
                                    TableSimpleOf<GTriangle1>* triangles, TableSimpleOf<GVertex1>* vertices,
                                    unsigned long flags, char* error)
{
    // A call must ask for something: an output table or one of the four change bits (0x3C0 is 64 +
    // 128 + 256 + 512). Asking to set and clear the same bit at once is refused, as is a call with
    // neither orientation.
    if (!view || (flags & 6) == 0 || (!triangles && !vertices && (flags & 0x3C0) == 0) ||
        (flags & 0xC0) == 0xC0 || (flags & 0x300) == 0x300 || polyline.GetNumber() == 0)
        return 2;
    const bool perspective = (flags & 0x400) != 0;
    GVector3 d(view[0], view[1], view[2]);
    if (!perspective) {
        if (!(d.SquareNorm() > 0.0))
            return 2;
        d.SetNormed();
    }
    try {
        TableSimpleOf<GPolyhedron> all;
        // A mesh that is both target and occluder, or listed twice, enters the list once and is
        // prepared once.
        for (unsigned long i = 0; i < meshes.m_Count; ++i)
            if (GPolyhedron* m = meshes.GetAt(i); m && all.RecordNewElm(m))
                m->OptimStruct(1, 0, nullptr);
        if (occluders)
            for (unsigned long i = 0; i < occluders->m_Count; ++i)
                if (GPolyhedron* m = occluders->GetAt(i); m && all.RecordNewElm(m))
                    m->OptimStruct(1, 0, nullptr);

        std::vector<GTriangle1*> found;
        // The stamp stands for membership in the found list. Anything that writes another stamp on
        // a triangle hides that membership from collect, which is why the outline query further
        // down puts it back.
        const unsigned long stampFound = NewVisitStamp();
        auto collect = [&](GTriangle1* t) {
            if (t && !t->IsVisited(stampFound)) {
                t->SetVisitStamp(stampFound);
                found.push_back(t);
            }
        };
        const GPointDouble first = *polyline.GetVertex(0);
        if (polyline.GetNumber() == 1 && tolerance <= 0.0f &&
            (triangles || (flags & 0xC0) == 64 || (flags & 0xC0) == 128)) {
            if (perspective) {
                // For an eye point the view holds a position, so the direction is known only once
                // the click is; an eye lying on the click gives none.
                d = first - GPointDouble(view[0], view[1], view[2]);
                if (!(d.SquareNorm() > 0.0))
                    return 2;
                d.SetNormed();
            }
            GPointDouble hit;
            GTriangle1* t = nullptr;
            if (flags & 1) {
                // All meshes compete here, occluders included, and the first surface met decides.
                // If it belongs to an occluder or faces the wrong way the click selects nothing;
                // the search does not go on to a surface behind it.
                if (GetProjPoint(all, first, &d, hit, t, nullptr, 0, nullptr) != 0 || !t ||
                    !meshes.IsPresent(t->m_Poly) || !FacesAllowed(t, d, flags))
                    return 1;
                collect(t);
            } else {
                // A mesh the click misses is skipped; the hits on the others
                // stay.
                for (unsigned long i = meshes.m_Count; i-- > 0;) {
                    GPolyhedron* mesh = meshes.GetAt(i);
                    if (mesh && mesh->GetProjPoint(first, &d, hit, t, nullptr, 0, nullptr) == 0 && t &&
                        FacesAllowed(t, d, flags))
                        collect(t);
                }
            }
        }
        if (!perspective && polyline.GetNumber() > 2 && tolerance <= 0.0f && polyline.IsClosed()) {
            for (unsigned long i = meshes.m_Count; i-- > 0;) {
                GPolyhedron* mesh = meshes.GetAt(i);
                if (!mesh)
                    continue;
                VoxOcUtil3D::Cell root;
                VoxOcUtil3D::CellFromMesh(&root, mesh);
                if (!root.node)
                    continue;
                SelPrcTriCnt2 proc(polyline, d, flags);
                TableCluster hits(sizeof(SelectHit), 2000);
                // When Explore answers 3, the root node itself still has to go through
                // CollectNode, or its triangles would be absent from the hits.
                if (VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr) == 3)
                    proc.CollectNode(root.node, 0, &hits);
                for (unsigned long k = 0; k < hits.GetCount(); ++k)
                    collect(static_cast<GTriangle1*>(static_cast<SelectHit*>(hits.GetElm(k))->element));
            }
        }
        // The polygon query decides by the corners alone: a triangle whose
        // corners all lie on one side can still be crossed by the outline (a
        // corner of the polygon inside it). The strict classes leave those.
        const unsigned long strictClass = flags & 0x38;
        if (!perspective && tolerance <= 0.0f && polyline.GetNumber() > 2 && polyline.IsClosed() &&
            (strictClass == 8 || strictClass == 0x20) && !found.empty()) {
            // A fresh stamp marks the crossed triangles, so the list can be thinned in one sweep
            // without searching it for every hit.
            const unsigned long stampCrossed = NewVisitStamp();
            for (unsigned long i = meshes.m_Count; i-- > 0;) {
                GPolyhedron* mesh = meshes.GetAt(i);
                if (!mesh)
                    continue;
                VoxOcUtil3D::Cell root;
                VoxOcUtil3D::CellFromMesh(&root, mesh);
                if (!root.node)
                    continue;
                // The class bits are replaced by crossing alone, while orientation and the rest
                // stay: flags 0x0A (facing, inside) become 0x12 (facing, crossing).
                SelPrcTriCnt1 proc(polyline, d, 0.0f, (flags & ~0x38ul) | 0x10);
                TableCluster hits(sizeof(SelectHit), 2000);
                if (VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr) == 3)
                    proc.CollectNode(root.node, 0, &hits);
                for (unsigned long k = 0; k < hits.GetCount(); ++k)
                    static_cast<GTriangle1*>(static_cast<SelectHit*>(hits.GetElm(k))->element)
                        ->SetVisitStamp(stampCrossed);
            }
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [&](GTriangle1* t) { return t->IsVisited(stampCrossed) != 0; }),
                        found.end());
        }
        // This query and the crossing clean-up above never run in the same call: that one needs a
        // tolerance of 0 or less and exactly class 8 or 32, this one a positive tolerance or class
        // 16.
        if (!perspective && (tolerance > 0.0f || (flags & 0x10))) {
            for (unsigned long i = meshes.m_Count; i-- > 0;) {
                GPolyhedron* mesh = meshes.GetAt(i);
                if (!mesh)
                    continue;
                VoxOcUtil3D::Cell root;
                VoxOcUtil3D::CellFromMesh(&root, mesh);
                if (!root.node)
                    continue;
                SelPrcTriCnt1 proc(polyline, d, tolerance, flags);
                // What the polygon query found counts as visited here.
                for (GTriangle1* t : found)
                    if (t->m_Poly == mesh)
                        t->SetVisitStamp(proc.m_Stamp);
                TableCluster hits(sizeof(SelectHit), 2000);
                if (VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr) == 3)
                    proc.CollectNode(root.node, 0, &hits);
                // Puts back the mark that collect tests, now that the query with its own stamp is
                // over.
                for (GTriangle1* t : found)
                    if (t->m_Poly == mesh)
                        t->SetVisitStamp(stampFound);
                for (unsigned long k = 0; k < hits.GetCount(); ++k)
                    collect(static_cast<GTriangle1*>(static_cast<SelectHit*>(hits.GetElm(k))->element));
            }
        }
        if (found.empty())
            return 1;

        const bool wantVertices = vertices || (flags & 0x300);
        auto apply = [&](const std::vector<GTriangle1*>& tris, const std::vector<GVertex1*>& verts) {
            for (GVertex1* v : verts) {
                if (vertices)
                    vertices->RecordNewElm_I(v);
                if (flags & 256)
                    v->SetAttribSelect(1);
                else if (flags & 512)
                    v->SetAttribSelect(0);
            }
            for (GTriangle1* t : tris) {
                if (triangles)
                    triangles->RecordNewElm_I(t);
                if ((flags & 0xC0) == 64)
                    t->SetLowBit(0, 1);
                else if ((flags & 0xC0) == 128)
                    t->SetLowBit(0, 0);
            }
        };
        const unsigned long stampVertex = NewVisitStamp();
        std::vector<GVertex1*> verts;
        for (size_t i = found.size(); i-- > 0;)
            for (GVertex1* v : found[i]->m_Vertex)
                if (wantVertices && v->m_WorkInt != static_cast<long>(stampVertex)) {
                    v->m_WorkInt = static_cast<long>(stampVertex);
                    verts.push_back(v);
                }
        if (!(flags & 1)) {
            // The list was filled from the last mesh to the first; reversing it makes the output
            // follow the order of the mesh table.
            std::vector<GTriangle1*> tris(found.rbegin(), found.rend());
            apply(tris, verts);
            return 0;
        }

        // Only what the viewer sees.
        TableSimpleOf<GVertex1> candVerts, seenVerts;
        TableSimpleOf<GTriangle1> candTris, seenTris;
        for (GVertex1* v : verts) {
            // Without an output table only a change of state matters, so vertices already in the
            // wanted state are spared the visibility test. With a table they must stay, since the
            // caller expects them listed.
            if (!vertices && (((flags & 256) && v->GetAttribSelect()) || ((flags & 512) && !v->GetAttribSelect())))
                continue;
            candVerts.RecordNewElm_I(v);
        }
        for (GTriangle1* t : found) {
            if (!triangles && (((flags & 0xC0) == 64 && t->GetLowBit(0)) || ((flags & 0xC0) == 128 && !t->GetLowBit(0))))
                continue;
            candTris.RecordNewElm_I(t);
        }
        const bool askVertices = candVerts.m_Count > 0;
        const bool askTriangles = candTris.m_Count > 0 && (triangles || (flags & 0xC0));
        // Also reached when everything found already has the wanted state, so 1 can mean that
        // nothing was left to change.
        if (!askVertices && !askTriangles)
            return 1;
        if (GetVisiblePart(nullptr, askVertices ? &candVerts : nullptr, askTriangles ? &candTris : nullptr, &all, view,
                           perspective ? 1 : 0, nullptr, askVertices ? &seenVerts : nullptr,
                           askTriangles ? &seenTris : nullptr, 0) != 0)
            return 3;
        std::vector<GVertex1*> sv;
        std::vector<GTriangle1*> st;
        for (unsigned long i = 0; i < seenVerts.m_Count; ++i)
            sv.push_back(seenVerts.GetAt(i));
        for (unsigned long i = 0; i < seenTris.m_Count; ++i)
            st.push_back(seenTris.GetAt(i));
        apply(st, sv);
        return sv.empty() && st.empty() ? 1 : 0;
    } catch (...) {
        // Output tables and selection bits are written in apply alone, the last step on both
        // routes, so an exception raised before it leaves them as they were.
        E_Exception::CatchToBuffer(error);
        return 3;
    }
}

void GPolyhedron::TextureNumberSet(unsigned char number)
{
    // The number is kept per triangle and not on the mesh, so triangles registered later do not
    // take it over.
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i)
        m_Triangles.GetAt(i)->m_TextureNumber = number;
}
