/*
 * Turns mesh files into document components. OnImportMeshes supplies the paths, and ImportMeshes
 * reads each file by its extension, drops null meshes, filters or merges the pieces as chosen and
 * inserts one DPolyhedron for each mesh that remains. A MeshTable owns the meshes until each is
 * taken out for its component, so leaving an iteration early frees the rest. The option hooks
 * write into members that keep their values between files and runs. One UndoScope spans the run,
 * and a file whose read throws is reported before the loop goes on.
 */
#include "app/files/CmdImportMeshes.h"

#include <cstdint>
#include <memory>

#include "app/files/DlgCleanCompound.h"
#include "app/files/DlgCleanVivid.h"
#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileStrings.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SoupParser.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnReadNotes.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureManager.h"
#include "platform/system/VtnTempFolder.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/annotation/CNotifier.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"
#include "scene/document/UndoScope.h"

namespace {

// The meshes of a reader's table until they are handed on.
struct MeshTable {
    // Owned together with its meshes; null when nothing was read and after Drop.
    TableSimpleOf<GPolyhedron>* table = nullptr;
    ~MeshTable() { Drop(); }
    void Drop()
    {
        if (!table)
            return;
        // Entries may be null, as deleting null does nothing. The insertion loop relies on this
        // when it takes meshes out.
        for (unsigned long i = 0; i < table->m_Count; ++i)
            delete (*table)[i];
        delete table;
        // Lets the destructor run after an explicit Drop without freeing twice.
        table = nullptr;
    }
    unsigned long Count() const { return table ? table->m_Count : 0; }
};

TableSimpleOf<GPolyhedron>* Single(GPolyhedron* mesh)
{
    // Null stays null, so a failed read looks the same as with the readers that return a table.
    if (!mesh)
        return nullptr;
    auto* table = new TableSimpleOf<GPolyhedron>();
    table->RecordNewElm_I(mesh);
    return table;
}

unsigned long Triangles(const GPolyhedron* mesh)
{
    // Null counts as zero because the triangles are summed before null entries are removed.
    return mesh ? mesh->m_Triangles.GetCount() : 0;
}

}  // namespace

CmdImportMeshes::CmdImportMeshes(DCompTree* doc) : m_TmpDirectory(VtnUserTempFolder()), m_Doc(doc)
{
    // The option dialogs; their values apply whatever button closed them.
    m_AskCompound = [](int& compound, long& nbTri) {
        DlgCleanCompound dialog;
        dialog.DoModal();
        compound = dialog.m_Compound;
        nbTri = dialog.m_NbTri;
    };
    m_AskVivid = [](long& cutData, long& deleteLess, long& nbTri) {
        DlgCleanVivid dialog;
        dialog.DoModal();
        // The dialog is not given the current values; they are replaced by what it holds on
        // closing.
        cutData = dialog.m_CutData;
        deleteLess = dialog.m_DeleteLess;
        nbTri = dialog.m_NbTri;
    };
    // A self-closing pop-up in bold red on the default skin, below its title
    // band; it stays five seconds.
    m_Notify = [](const VtnString& text) {
        CNotifier::DisplayNotifier(text, 250, 1, 250, 1, VtnString(u"Arial"), nullptr, 100, 5000, 7, 0, 10, 30, 60,
                                   25);
    };
}

void CmdImportMeshes::OnImportMeshes()
{
    VtnFileDialog dialog(true, "asc", std::string(), OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         VtnFileString(159).ToUtf8());
    dialog.SetTitle(VtnFileString(158).ToUtf8());
    if (dialog.DoModal() != IDOK)
        return;
    ImportMeshes(dialog.GetPathNames());
}

void CmdImportMeshes::ImportMeshes(const std::vector<std::string>& paths)
{
    if (!m_Doc)
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    const std::size_t files = paths.size();
    UndoScope step(*m_Doc);
    // Asked at most once in a run: the answer given for the first file of several pieces holds for
    // the later ones.
    bool compoundAsked = false;

    for (const std::string& path : paths) {
        const VtnFilePath parts(path);
        const VtnString file = VtnString::FromUtf8(path.c_str());
        MeshTable meshes;
        VtnReadNotes::Take();  // none of an earlier read
        try {
            // Not every reader gets this variable. The start value of -1 fails the test for more
            // than zero below, so those readers cause no notice.
            long suppressed = -1;
            Thermometer progress;
            // Only the MDL reader can set this.
            GMultiLine* outline = nullptr;
            switch (VtnMeshReaderFor(parts.m_Ext)) {
            case MeshReader::Stl: {
                // ReadExplodedPoly serves four formats, told apart by its fifth argument: 4 for
                // STL, 1 for DXF, 8 for OFF and 6 for MSH.
                meshes.table = GPolyhedron::ReadExplodedPoly(file, VtnString(), suppressed, &progress, 4, 0.0f);
                // A binary file cut short gives the triangles it holds; its
                // pieces are no whole mesh, so the user is told.
                uint32_t declared = 0, present = 0;
                // The notice does not stop the import; the triangles read go on like those of a
                // whole file. The message gets the file name, then the count present, then the
                // count declared.
                if (StlBinaryIsShort(file.m_Wide, declared, present) && m_Notify)
                    m_Notify(VtnFileFormat(VtnFileString(VTN_STR_STL_SHORT),
                                           {parts.m_FileName, std::to_string(present), std::to_string(declared)}));
                break;
            }
            case MeshReader::Dxf:
                meshes.table = GPolyhedron::ReadExplodedPoly(file, VtnString(), suppressed, &progress, 1, 0.0f);
                break;
            case MeshReader::Obj:
                meshes.table = GPolyhedron::ReadObj(file, VtnString(), suppressed, &progress, 0.0f);
                break;
            case MeshReader::Off:
                meshes.table = GPolyhedron::ReadExplodedPoly(file, VtnString(), suppressed, &progress, 8, 0.0f);
                break;
            case MeshReader::Msh:
                meshes.table = GPolyhedron::ReadExplodedPoly(file, VtnString(), suppressed, &progress, 6, 0.0f);
                break;
            case MeshReader::Vivid:
                if (m_AskVivid)
                    m_AskVivid(m_VividCutData, m_VividDeleteLess, m_VividNbTri);
                // The triangle threshold counts only while m_VividDeleteLess is set. With the
                // defaults of 0 and 100 the reader gets 0, not 100.
                meshes.table = GPolyhedron::ReadVivid(file, 1, m_VividCutData, m_VividDeleteLess ? m_VividNbTri : 0,
                                                      &progress);
                break;
            case MeshReader::Pbi:
                meshes.table = Single(GPolyhedron::ReadPBI(file, &progress));
                break;
            case MeshReader::Poly:
                meshes.table = Single(GPolyhedron::ReadPoly(file));
                break;
            case MeshReader::Mdl:
                meshes.table = GPolyhedron::ReadMdl(outline, file, VtnString::FromUtf8(m_TmpDirectory.c_str()),
                                                    &progress);
                break;
            case MeshReader::Vrml:
                meshes.table = GPolyhedron::ReadVrml(file, &progress);
                break;
            case MeshReader::None:
                break;
            }
            if (outline) {
                // Owned at once, so an outline of one point or none is deleted at the end of this
                // block. Only a longer one is released to a component.
                std::unique_ptr<GMultiLine> owned(outline);
                if (outline->GetNumber() > 1) {
                    DMultiLine* contour = new DMultiLine(owned.release());
                    const std::string name = parts.m_Base + " " + VtnFileString(213).ToUtf8();
                    contour->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
                    // Inserted ahead of the meshes, and also when the reader returns no mesh
                    // table.
                    m_Doc->CompInsertUndo(contour, 1, 0, 0);
                }
            }
            // What the reader could not take as written, said as it read.
            for (const std::string& note : VtnReadNotes::Take())
                if (m_Notify)
                    m_Notify(VtnString::FromUtf8(note.c_str()));
            if (meshes.table) {
                unsigned long triangles = 0;
                for (unsigned long i = 0; i < meshes.Count(); ++i)
                    triangles += Triangles((*meshes.table)[i]);
                // The notice appears above one percent of the triangles kept. With 950 kept the
                // limit is 9.5, so 9 suppressed stay silent and 10 are reported.
                if (suppressed > 0 && static_cast<double>(suppressed) > 0.01 * static_cast<double>(triangles)) {
                    // The percentage is of kept and suppressed triangles together, rounded down:
                    // 50 suppressed beside 950 kept give 5.
                    const long percent =
                        static_cast<long>(static_cast<double>(suppressed) * 100.0 / double(triangles + suppressed));
                    const VtnString text = VtnFileFormat(VtnFileString(VTN_STR_TRIANGLES_SUPPRESSED),
                                                         {std::to_string(suppressed), std::to_string(percent)});
                    if (m_Notify)
                        m_Notify(text);
                }
            }
        } catch (...) {
            // Takes away the notes of the failed read, so they are not shown with a later file.
            VtnReadNotes::Take();
            meshes.Drop();
            // A foreign exception other than a standard one goes on to the
            // frame's guard.
            VtnFileMessage(VtnFileErrorText(path), VTN_MB_OK | VTN_MB_ICONERROR);
            // What earlier files brought in stays in the document and in the same undo step.
            continue;
        }
        // Reached without a message for an extension that has no reader, and when a reader returns
        // no table.
        if (!meshes.table)
            continue;
        TableSimpleOf<GPolyhedron>& table = *meshes.table;
        // A null mesh in a reader's table is left out.
        for (unsigned long i = table.m_Count; i-- > 0;)
            if (!table[i])
                table.RemoveElm(i, 1);

        if (table.m_Count > 1) {
            // True when two pieces carry different textures; pieces without one do not count. All
            // pairs are compared, not just neighbours, so A, none, B is found, while A, none, A
            // stays false.
            bool several = false;
            for (unsigned long i = 0; i < table.m_Count && !several; ++i)
                for (unsigned long j = i + 1; j < table.m_Count && !several; ++j)
                    several = table[i]->m_Texture && table[j]->m_Texture && table[i]->m_Texture != table[j]->m_Texture;
            if (!compoundAsked) {
                compoundAsked = true;
                if (several)
                    VtnFileMessage(1071, {}, VTN_MB_OK | VTN_MB_ICONINFORMATION);
                if (m_AskCompound)
                    m_AskCompound(m_Compound, m_NbTri);
            }
            // A piece with exactly m_NbTri triangles stays: at 100, a piece of 99 goes. The loop
            // runs backwards so that removing an entry does not shift those still to be visited.
            if (m_Compound == 2) {
                for (unsigned long i = table.m_Count; i-- > 0;)
                    if (static_cast<long>(Triangles(table[i])) < m_NbTri) {
                        delete table[i];
                        table.RemoveElm(i, 1);
                    }
                if (table.m_Count == 0) {
                    // Every piece was below the threshold: nothing to group.
                    VtnFileMessage(207, {}, VTN_MB_OK | VTN_MB_ICONERROR);
                    continue;
                }
            }
            // With 0 the pieces skip this block and are inserted one by one.
            if (m_Compound == 1 || m_Compound == 2) {
                // Groups by texture in order of first appearance (one group
                // when the pieces do not carry several textures).
                std::vector<TableSimpleOf<GPolyhedron>> groups;
                // Runs parallel to groups: textures[g] is the key of groups[g]. Pieces with
                // textures A, B, A and none give three groups, the first and third piece together
                // and the other two alone.
                std::vector<VtnTexture*> textures;
                for (unsigned long i = 0; i < table.m_Count; ++i) {
                    // When the textures do not differ, each piece gets the null key and they all
                    // fall into one group.
                    VtnTexture* texture = several ? table[i]->m_Texture : nullptr;
                    std::size_t g = 0;
                    while (g < textures.size() && textures[g] != texture)
                        ++g;
                    if (g == textures.size()) {
                        textures.push_back(texture);
                        groups.emplace_back();
                    }
                    groups[g].RecordNewElm_I(table[i]);
                }
                // The groups hold the pieces from here on, and the table is emptied to take the
                // compounds instead.
                table.Clear();
                for (TableSimpleOf<GPolyhedron>& group : groups) {
                    GPolyhedron* compound = new GPolyhedron();
                    // Recorded before it is filled, so the table already owns the compound if
                    // AddCompound throws.
                    table.RecordNewElm_I(compound);
                    compound->AddCompound(group, 0, nullptr);
                }
            }
        }

        const unsigned long count = table.m_Count;
        for (unsigned long i = 0; i < count; ++i) {
            GPolyhedron* mesh = table[i];
            // The mesh leaves the table before the component takes it; otherwise MeshTable would
            // delete it a second time.
            table[i] = nullptr;
            DPolyhedron* comp = new DPolyhedron(mesh);
            // A single mesh gets the plain base name. Several are numbered from 1 through string
            // 160.
            const std::string name =
                count == 1 ? parts.m_Base
                           : VtnFileFormat(VtnFileString(160), {parts.m_Base, std::to_string(i + 1)}).ToUtf8();
            comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
            m_Doc->CompInsertUndo(comp, 1, 0, 0);
            // Random colours tell the meshes of one run apart; a lone mesh from a lone file keeps
            // its colour. files counts the chosen paths, including those that could not be read.
            if (files > 1 || count > 1)
                comp->SetRandomColor();
            bool textured = false;
            if (VtnTexture* texture = mesh->m_Texture) {
                texture->m_Manager = m_Doc->m_TextureMgr;
                // 0 means loaded. The other results listed here only bring a message: the mesh
                // stays in the document and its texture still goes to the manager.
                const long loaded = texture->LoadTexture(false);
                if (loaded == 0)
                    textured = true;
                else if (loaded == 1)
                    VtnFileMessage(391, {}, VTN_MB_OK | VTN_MB_ICONERROR);
                else if (loaded == 4)
                    VtnFileMessage(168, {texture->m_SourceFile.ToUtf8()}, VTN_MB_OK | VTN_MB_ICONERROR);
                else if (loaded == 2 || loaded == 3 || loaded == 5 || loaded == 6)
                    VtnFileMessage(VtnFileString(775) + " " + std::to_string(loaded).c_str(),
                                   VTN_MB_OK | VTN_MB_ICONERROR);
                if (m_Doc->m_TextureMgr)
                    m_Doc->m_TextureMgr->AddTexture(texture);
            }
            const short kind = mesh->m_Type;
            // A loaded texture wins over kind 1. A mesh that fits neither test keeps the
            // representation its component started with.
            if (kind == 2 || textured)
                comp->m_Representation = REPR_TEXTURED;
            else if (kind == 1)
                comp->m_Representation = REPR_INSPECTION;
        }
        // Each entry is null by now. The table object itself is freed by MeshTable at the end of
        // the iteration.
        table.Clear();
    }

    // Closed once all files are through, before the view is set and repainted. This point is
    // reached even when no file gave a mesh.
    step.Close();
    m_Doc->SetView(4, nullptr, false);
    m_Doc->Invalidate(0);
    m_Doc->RePaint(1);
}
