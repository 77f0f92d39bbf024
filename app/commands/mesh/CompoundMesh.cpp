/*
 * Gathers triangle meshes from the selected meshes, surface sets and CAD surfaces, merges them and
 * inserts the result in the sources' mean colour. Group builds the pieces and the merged meshes
 * outside the document and opens the undo step only afterwards, so the early return for a merge
 * without triangles changes nothing. Ownership moves with the data: Pieces holds the gathered
 * meshes until they are passed on for merging, then unique pointers hold the results until a new
 * component takes each one.
 */
#include "app/commands/mesh/CompoundMesh.h"

#include <memory>
#include <string>
#include <vector>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Thermometer.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureManager.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"

namespace {

// Prefers the resource string and falls back to the English text here; an id known to neither
// gives an empty string.
std::string Text(int id)
{
    if (VtnResources::HasString(id))
        return VtnResources::LoadString(id);
    switch (id) {
    case CompoundMesh::IdsOrient:
        return "Do you want to orient all the parts the same way\nto have the same normal direction ?\n\nThis "
               "process may be long";
    case CompoundMesh::IdsCompound:
        return "Compound mesh";
    case CompoundMesh::IdsTextures:
        return "Note: you're trying to group meshes with static textures. In order to preserve them, you will "
               "obtain one mesh per texture.";
    default:
        return {};
    }
}

// Meshes not yet handed over are freed with the table.
struct Pieces {
    TableSimpleOf<GPolyhedron> table;
    // Runs on every exit from Group. Meshes that were passed on must be cleared from the table
    // before that, or they would be freed here as well.
    ~Pieces()
    {
        for (unsigned long i = 0; i < table.m_Count; ++i)
            delete table.GetAt(i);
    }
};

void LoadTexture(DCompTree& doc, VtnTexture* texture)
{
    if (!doc.m_TextureMgr)
        return;
    // Must be read before m_Manager is set below; afterwards the test would hold for any texture
    // and a new one would never be added.
    const bool registered = texture->m_Manager == doc.m_TextureMgr;
    texture->m_Manager = doc.m_TextureMgr;
    const long code = texture->LoadTexture(false);
    if (code == 1)
        VtnUi::MessageBox("Error ! Memory allocation problem", MB_OK | MB_ICONERROR);
    else if (code == 4)
        VtnUi::MessageBox(VtnFormat("Error opening the file: %s", texture->m_SourceFile.ToUtf8().c_str()).ToUtf8(),
                          MB_OK | MB_ICONERROR);
    else if (code != 0)
        VtnUi::MessageBox("Error! Failed to load JPEG texture file. " + std::to_string(code), MB_OK | MB_ICONERROR);
    // The manager keeps one entry per texture: a texture the document
    // already holds is not listed twice.
    if (!registered)
        doc.m_TextureMgr->AddTexture(texture);
}

}  // namespace

bool CompoundMesh::Enabled(const DCompTree& doc)
{
    const unsigned long m = doc.m_SelPoly.m_Count, s = doc.m_SelSurf.m_Count, c = doc.m_SelCADSurf.m_Count;
    return m + s + c > 0 && (m >= 2 || s > 0 || c > 0);
}

int CompoundMesh::Group(DCompTree& doc)
{
    if (!Enabled(doc))
        return 0;
    const TableSimpleOf<DPolyhedron> meshes = doc.m_SelPoly;
    const TableSimpleOf<DSurf> surfaces = doc.m_SelSurf;
    const TableSimpleOf<VtnDT_Surface> cad = doc.m_SelCADSurf;
    Pieces pieces;
    float red = 0, green = 0, blue = 0;
    int n = 0;
    // Sums colours per source component, not per piece: a surface set of three meshes counts once.
    // Two sources with red 0.2 and 0.6 give 0.4.
    auto count = [&](const DAspect& a) {
        red += a.m_Red;
        green += a.m_Green;
        blue += a.m_Blue;
        ++n;
    };
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        if (DPolyhedron* m = meshes.GetAt(i); m->m_Entity) {
            pieces.table.RecordNewElm_I(new GPolyhedron(*m->m_Entity));
            count(*m);
        }
    for (unsigned long i = 0; i < surfaces.m_Count; ++i)
        if (DSurf* s = surfaces.GetAt(i); s->m_Entity) {
            // These meshes are listed without a further copy, so Pieces becomes responsible for
            // them. Of the CAD faces below, only copies are listed.
            TableSimpleOf<GPolyhedron> copies = s->m_Entity->GetPolyTable(1);
            for (unsigned long k = 0; k < copies.m_Count; ++k)
                pieces.table.RecordNewElm_I(copies.GetAt(k));
            count(*s);
        }
    for (unsigned long i = 0; i < cad.m_Count; ++i) {
        VtnDT_Surface* s = cad.GetAt(i);
        TableSimpleOf<GPolyhedron> faces;
        TableSimpleOf<GMultiLine> free, shared, u, v;
        s->DisplayListGet(faces, free, shared, u, v, nullptr);
        for (unsigned long k = 0; k < faces.m_Count; ++k)
            if (faces.GetAt(k))
                pieces.table.RecordNewElm_I(new GPolyhedron(*faces.GetAt(k)));
        count(*s);
    }
    // n stays 0 when no selected source has an entity and there is no CAD surface; the merge below
    // is then empty and ends the command.
    if (n > 0) {
        red /= static_cast<float>(n);
        green /= static_cast<float>(n);
        blue /= static_cast<float>(n);
    }
    bool orient = false;
    if (pieces.table.m_Count >= 2)
        orient = VtnUi::MessageBox(Text(IdsOrient), MB_YESNO | MB_ICONQUESTION) == IDYES;

    // Textured meshes keep their pictures only one texture to a mesh.
    bool mixed = false;
    const VtnTexture* seen = nullptr;
    // Textures are compared by pointer and untextured pieces are passed over. For A, none, B the
    // loop remembers A, skips the second piece and stops at B with mixed true; A, none, A still
    // gives a single mesh.
    for (unsigned long i = 0; i < pieces.table.m_Count && !mixed; ++i)
        if (const VtnTexture* t = pieces.table.GetAt(i)->m_Texture) {
            mixed = seen && seen != t;
            seen = t;
        }
    std::vector<std::unique_ptr<GPolyhedron>> results;
    if (mixed) {
        VtnUi::MessageBox(Text(IdsTextures), MB_OK);
        std::vector<TableSimpleOf<GPolyhedron>> groups;
        for (unsigned long i = 0; i < pieces.table.m_Count; ++i) {
            GPolyhedron* p = pieces.table.GetAt(i);
            bool placed = false;
            // Each group is created with one piece, so GetAt(0) exists. Untextured pieces share
            // the null texture and form their own group: A, none, B, A gives three groups.
            for (auto& g : groups)
                if (g.GetAt(0)->m_Texture == p->m_Texture) {
                    g.RecordNewElm_I(p);
                    placed = true;
                    break;
                }
            if (!placed) {
                groups.emplace_back();
                groups.back().RecordNewElm_I(p);
            }
        }
        // The groups now list the same meshes, so the table is emptied to keep Pieces from freeing
        // them.
        pieces.table.Clear();
        for (auto& g : groups) {
            auto merged = std::make_unique<GPolyhedron>();
            merged->AddCompound(g, 0, nullptr);
            results.push_back(std::move(merged));
        }
    } else {
        std::unique_ptr<CmdThermometer> progress;
        if (orient)
            progress = std::make_unique<CmdThermometer>();
        auto merged = std::make_unique<GPolyhedron>();
        merged->AddCompound(pieces.table, orient ? 1 : 0, progress.get());
        pieces.table.Clear();
        if (merged->m_Triangles.GetCount() == 0)
            return 0;
        results.push_back(std::move(merged));
    }

    UndoScope step(doc);
    int made = 0;
    try {
        DGroup* parent = nullptr;
        bool oneParent = true;
        // The results go into the meshes' group only if all of them share it. The parent is read
        // before its mesh is moved to the bin. Without selected meshes it stays null and the
        // general insertion is used.
        for (unsigned long i = 0; i < meshes.m_Count; ++i) {
            DPolyhedron* m = meshes.GetAt(i);
            if (i == 0)
                parent = m->m_Parent;
            else if (m->m_Parent != parent)
                oneParent = false;
            doc.CompMoveInTrash(m, 0);
        }
        for (auto& mesh : results) {
            auto* comp = new DPolyhedron(mesh.release());
            comp->SetColors(red, green, blue);
            if (comp->m_Entity->m_Texture || comp->m_Entity->m_TextureMaps.m_Count)
                comp->m_Representation = REPR_TEXTURED;
            comp->SetName(VtnString::FromUtf8(Text(IdsCompound).c_str()).m_Wide);
            comp->MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
            if (parent && oneParent)
                doc.CompInsertUndo(comp, 0, parent, 0, 0);
            else
                doc.CompInsertUndo(comp, 0, 0, 0);
            ++made;
            if (VtnTexture* t = comp->m_Entity->m_Texture)
                LoadTexture(doc, t);
        }
    } catch (...) {
        // What was done so far forms the undo step.
    }
    // Sources already hidden are skipped and get no undo record. The aspect is recorded before it
    // changes, so that undo brings back the visible state.
    for (unsigned long i = 0; i < surfaces.m_Count; ++i)
        if (surfaces.GetAt(i)->IsVisible(nullptr)) {
            doc.CompAspectUndo(surfaces.GetAt(i));
            surfaces.GetAt(i)->SetInvisible(false, nullptr);
        }
    for (unsigned long i = 0; i < cad.m_Count; ++i)
        if (cad.GetAt(i)->IsVisible(nullptr)) {
            doc.CompAspectUndo(cad.GetAt(i));
            cad.GetAt(i)->SetInvisible(false, nullptr);
        }
    step.Close();
    doc.Invalidate(0);
    return made;
}
