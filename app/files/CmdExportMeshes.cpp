/*
 * Writes the selected meshes to disk. OnExportMeshes gets a path and a filter from a dialog, and
 * ExportMeshes picks one writer for the whole run and calls it for each selected component that
 * holds a mesh. The MDL case also goes through AskMdlHeader, which offers the header named in the
 * settings file and turns to the m_ChooseMdlHeader hook when the user declines it. Inspection
 * colours are baked into a temporary copy, so the colours are not written into the document's own
 * mesh.
 */
#include "app/files/CmdExportMeshes.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/files/CmdExportClouds.h"
#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileProgress.h"
#include "app/files/VtnFileStrings.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "platform/system/VtnFileReplace.h"
#include "platform/system/VtnRegularFile.h"
#include "platform/system/VtnTempFolder.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"

namespace {

// The mesh in the colours its scale shows: a copy whose vertices carry the
// scale's colour for their value.
std::unique_ptr<GPolyhedron> BakeInspectionColours(GPolyhedron& mesh, const ColorGradient& scale)
{
    std::unique_ptr<GPolyhedron> copy(dynamic_cast<GPolyhedron*>(mesh.GetCopy()));
    // Without a copy the caller falls back to the mesh itself.
    if (!copy)
        return nullptr;
    // GetValue below needs the value range of the whole mesh, so it is fetched once before the
    // loop.
    float min = 0.0f, max = 0.0f;
    mesh.GetGradientRange(min, max);
    copy->SetType(GPolyhedron::TypeColours);
    const unsigned long n = mesh.m_Vertices.GetCount();
    for (unsigned long j = 0; j < n && j < copy->m_Vertices.GetCount(); ++j) {
        unsigned char rgb[3] = {0, 0, 0};
        // The value is read from the source mesh and the colour set on the copy, because the same
        // color member serves for both.
        scale.GetRGBfromVal(rgb, mesh.m_Vertices[j]->color.GetValue(min, max));
        copy->m_Vertices[j]->color.SetRGB(rgb);
    }
    return copy;
}

}  // namespace

CmdExportMeshes::CmdExportMeshes(DCompTree* doc) : m_TmpDirectory(VtnUserTempFolder()), m_Doc(doc)
{
    // The hook can be replaced after construction. The lambda captures nothing, since
    // ChooseMdlHeader is static.
    m_ChooseMdlHeader = [] { return ChooseMdlHeader(); };
}

std::string CmdExportMeshes::ChooseMdlHeader()
{
    VtnFileDialog dialog(true, "mdl", "*.mdl", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
    if (dialog.DoModal() != IDOK)
        return std::string();
    // The writer copies the header in: only a regular file can be read
    // without blocking.
    const std::string header = dialog.GetPathName();
    if (header.empty() || !VtnIsRegularFile(header, VtnLinks::Follow) || !VtnIsReadableFile(header))
        return std::string();
    return header;
}

bool CmdExportMeshes::IsEnabled() const
{
    return m_Doc && m_Doc->m_SelPoly.m_Count > 0;
}

void CmdExportMeshes::OnExportMeshes()
{
    if (!m_Doc)
        return;
    // Asked before the file dialog, when the extension is not yet known. Any answer but Yes ends
    // the command with nothing written.
    if (m_Doc->m_SelPoly.m_Count > 1 && !VtnAskSeveralObjects())
        return;
    VtnFileDialog dialog(false, "stl", std::string(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                         VtnFileString(170).ToUtf8());
    dialog.SetTitle(VtnFileString(171).ToUtf8());
    if (dialog.DoModal() != IDOK)
        return;
    ExportMeshes(dialog.GetPathName(), dialog.GetFilterIndex());
}

std::string CmdExportMeshes::ReadMdlHeaderName(const std::string& tmpDirectory)
{
    const std::string settings = tmpDirectory + "/Dorvel.sav";
    if (!VtnIsOwnRegularFile(settings))
        return std::string();
    FILE* in = std::fopen(settings.c_str(), "rb");
    if (!in)
        return std::string();
    // Only the first line counts, at most 199 characters plus the closing zero.
    char line[200] = {0};
    const bool read = std::fgets(line, sizeof line, in) != nullptr;
    std::fclose(in);
    if (!read)
        return std::string();
    // The line end is not part of the name.
    line[std::strcspn(line, "\r\n")] = 0;
    const std::string header(line);
    // The name comes from a file kept between runs, so it must pass the same tests as a header
    // chosen by hand.
    if (header.empty() || !VtnIsRegularFile(header, VtnLinks::Follow) || !VtnIsReadableFile(header))
        return std::string();
    return header;
}

std::string CmdExportMeshes::AskMdlHeader()
{
    const std::string header = ReadMdlHeaderName(m_TmpDirectory);
    // With no usable kept header there is no question and the hook is not called; the mesh is
    // written without a header.
    if (header.empty())
        return std::string();
    const VtnString question = VtnString::FromUtf8(header.c_str()) + VtnFileString(756);
    switch (VtnFileMessage(question, VTN_MB_YESNOCANCEL | VTN_MB_ICONQUESTION)) {
    case VTN_IDYES:
        return header;
    case VTN_IDNO:
        // Calling an empty std::function throws, hence the test; an unset hook means no header.
        return m_ChooseMdlHeader ? m_ChooseMdlHeader() : std::string();
    default:
        // Cancel gives up the header, not the export: ExportMeshes still writes the mesh.
        return std::string();
    }
}

void CmdExportMeshes::ExportMeshes(const std::string& path, int filter)
{
    if (!m_Doc)
        return;
    const TableSimpleOf<DPolyhedron> selection(m_Doc->m_SelPoly);
    const VtnFilePath parts(path);
    const MeshWriter writer = VtnMeshWriterFor(parts.m_Ext, filter);
    // Tested before the loop, so an unknown extension leaves the disk untouched.
    if (writer == MeshWriter::None) {
        VtnTellUnknownExtension(parts.m_Ext);
        return;
    }
    VtnCursor wait(VTN_WAIT_CURSOR);
    const unsigned long count = selection.m_Count;
    // Three meshes saved as .stl give three files, as .msh a single one. A lone mesh goes to the
    // path exactly as typed. Components without a mesh count here too.
    const bool apart = count > 1 && !VtnMeshWriterOneFile(parts.m_Ext);
    // Stays 0 until a mesh has been written and is 1 from then on. It follows the writes and not
    // the index i, so a skipped first component does not make the next one append.
    long append = 0;
    for (unsigned long i = 0; i < count; ++i) {
        DPolyhedron* comp = selection[i];
        GPolyhedron* mesh = comp->m_Entity;
        if (!mesh)
            continue;
        const std::string file = apart ? parts.ObjectFile(comp->GetName().ToUtf8()) : path;
        const VtnString wide = VtnString::FromUtf8(file.c_str());
        std::unique_ptr<Thermometer> progress = VtnFileProgress();
        switch (writer) {
        case MeshWriter::StlBin:
            mesh->SaveStlBin(wide, progress.get());
            break;
        case MeshWriter::StlAscii:
            mesh->SaveStl(wide, progress.get());
            break;
        case MeshWriter::Pbi:
            mesh->SavePbi(wide, progress.get());
            break;
        case MeshWriter::Dxf3DFace:
            mesh->SaveExplodedDxf(wide, progress.get(), 0);
            break;
        case MeshWriter::DxfPolyface:
            // 32767 triangles pass without a question, 32768 ask. Any answer but Yes skips this
            // mesh only, and the loop goes on with the next.
            if (mesh->m_Triangles.GetCount() > 32767 &&
                VtnFileMessage(215, {}, VTN_MB_YESNO | VTN_MB_ICONWARNING) != VTN_IDYES)
                break;
            mesh->SavePlineDxf(wide, progress.get());
            break;
        case MeshWriter::Poly:
            mesh->SavePoly(wide, progress.get());
            break;
        case MeshWriter::VerticesAsc:
            mesh->SaveVerticesAsc(wide, progress.get());
            break;
        case MeshWriter::Unv:
            mesh->SaveUnv(wide, progress.get());
            break;
        case MeshWriter::ObjOneFile:
            mesh->SaveObj(wide, progress.get(), 1);
            break;
        case MeshWriter::ObjPerMesh:
            mesh->SaveObj(wide, progress.get(), 0);
            break;
        case MeshWriter::Step:
            mesh->SaveStep(wide, progress.get());
            break;
        case MeshWriter::Msh:
            mesh->SaveMsh(wide, append, progress.get());
            append = 1;
            break;
        case MeshWriter::Vrml: {
            // VRML names cannot hold spaces, so "Left door 2" is written as "Left_door_2".
            std::string name = comp->GetName().ToUtf8();
            for (char& c : name)
                if (c == ' ')
                    c = '_';
            const VtnString objectName = VtnString::FromUtf8(name.c_str());
            // Declared outside the condition because the copy must live until SaveVrml2 returns.
            std::unique_ptr<GPolyhedron> baked;
            // Baking needs all three: the inspection display, a scale to take colours from and a
            // mesh that carries values. Otherwise the mesh is written as it is.
            if (comp->m_Representation == REPR_INSPECTION && comp->m_ColorScale &&
                (mesh->m_Type & GPolyhedron::TypeValues))
                baked = BakeInspectionColours(*mesh, *comp->m_ColorScale);
            (baked ? baked.get() : mesh)->SaveVrml2(wide, static_cast<short>(append), progress.get(), objectName);
            append = 1;
            break;
        }
        case MeshWriter::Mdl: {
            // Inside the loop, so the question comes again for each mesh of the selection.
            const std::string header = AskMdlHeader();
            VtnString headerPath = VtnString::FromUtf8(header.c_str());
            // An outline is passed only when exactly one polyline component is selected; with none
            // or several the choice would be unclear and the writer gets null.
            GMultiLine* outline =
                m_Doc->m_SelMultiLine.m_Count == 1 ? m_Doc->m_SelMultiLine[0]->m_Entity : nullptr;
            // headerPath is built even from an empty name, so the test on header decides whether
            // the writer gets a pointer or null.
            mesh->SaveMdl(wide, header.empty() ? nullptr : &headerPath, 0.0f, outline, progress.get());
            break;
        }
        case MeshWriter::None:
            break;
        }
    }
}
