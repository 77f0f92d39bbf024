// The file commands of the child frame, handed to the shell's command table
// when the program starts: each handler collects the files through the file
// dialogs and runs the command's work on the frame's document.
#include "app/files/CmdExportClouds.h"
#include "app/files/CmdExportMeshes.h"
#include "app/files/CmdExportPolylines.h"
#include "app/files/CmdImportMeshes.h"
#include "app/files/CmdImportPolylines.h"
#include "app/files/DlgImportClouds.h"
#include "app/files/DlgImportSurfaces.h"
#include "app/files/VtnProjectFile.h"
#include "app/files/VtnScenePicture.h"
#include "app/shell/CommandTable.h"
#include "app/shell/SceneView.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"

namespace {

enum : int {
    ID_IMPORT_CLOUDS = 32775,
    ID_IMPORT_MESHES = 32791,
    ID_EXPORT_MESHES = 32797,
    ID_EXPORT_CLOUDS = 32798,
    ID_EXPORT_POLYLINES = 32799,
    ID_IMPORT_POLYLINES = 32818,
    ID_IMPORT_IGES_STEP = 32811,
};

void OnImportClouds(WndChild& child)
{
    DlgImportClouds dialog(child.GetTree());
    dialog.DoModal();
    child.InvalidateAll();
}

void OnImportMeshes(WndChild& child)
{
    CmdImportMeshes(child.GetTree()).OnImportMeshes();
    child.InvalidateAll();
}

void OnImportPolylines(WndChild& child)
{
    CmdImportPolylines(child.GetTree()).OnImportPolylines();
    child.InvalidateAll();
}

// IGES and STEP files: the modal dialog; its OK imports.
void OnImportIgesStep(WndChild& child)
{
    DlgImportSurfaces dialog(child.GetTree());
    dialog.DoModal();
    child.InvalidateAll();
}

const CommandRegistration s_ImportIgesStep(ID_IMPORT_IGES_STEP, &OnImportIgesStep);
const CommandRegistration s_ImportClouds(ID_IMPORT_CLOUDS, &OnImportClouds);
const CommandRegistration s_ImportMeshes(ID_IMPORT_MESHES, &OnImportMeshes);
const CommandRegistration s_ImportPolylines(ID_IMPORT_POLYLINES, &OnImportPolylines);
const CommandRegistration s_ExportClouds(
    ID_EXPORT_CLOUDS, [](WndChild& child) { CmdExportClouds(child.GetTree()).OnExportClouds(); },
    [](WndChild& child, VtnCmdUI& ui) { ui.Enable(CmdExportClouds(child.GetTree()).IsEnabled()); });
const CommandRegistration s_ExportPolylines(
    ID_EXPORT_POLYLINES, [](WndChild& child) { CmdExportPolylines(child.GetTree()).OnExportPolylines(); },
    [](WndChild& child, VtnCmdUI& ui) { ui.Enable(CmdExportPolylines(child.GetTree()).IsEnabled()); });
const CommandRegistration s_ExportMeshes(
    ID_EXPORT_MESHES, [](WndChild& child) { CmdExportMeshes(child.GetTree()).OnExportMeshes(); },
    [](WndChild& child, VtnCmdUI& ui) { ui.Enable(CmdExportMeshes(child.GetTree()).IsEnabled()); });

// Project open and save go through the safe project file (a temporary file
// renamed over the target, one backup of the former file per session), and
// the views' pictures through the off-screen pictures of this folder.
bool OpenProject(VortanaAppliDoc& doc, const VtnString& path)
{
    WndChild* child = doc.GetWndChild();
    if (!child)
        return false;
    VtnProjectFile file(child->GetTree());
    file.m_InitCommandKeys = [child] { child->InitCommandKeys(); };
    return file.OnOpenDocument(path.ToUtf8());
}

bool SaveProject(VortanaAppliDoc& doc, const VtnString& path)
{
    WndChild* child = doc.GetWndChild();
    if (!child)
        return false;
    VtnProjectFile file(child->GetTree());
    file.m_BackupDone = doc.m_BackupDone;
    const bool saved = file.OnSaveDocument(path.ToUtf8());
    doc.m_BackupDone = file.m_BackupDone;
    return saved;
}

[[maybe_unused]] const bool s_ProjectHooks = [] {
    VortanaAppliDoc::OpenHook() = &OpenProject;
    VortanaAppliDoc::SaveHook() = &SaveProject;
    // The views' thumbnails and snapshots.
    SceneView::PictureOperation() = &VtnScenePicture::SaveSceneToBuffer;
    SceneView::StampOperation() = &VtnScenePicture::StampThumbnail;
    return true;
}();

}  // namespace
