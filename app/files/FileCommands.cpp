// The file commands of the child frame, handed to the shell's command table
// when the program starts: each handler collects the files through the file
// dialogs and runs the command's work on the frame's document.
#include "app/files/CmdExportClouds.h"
#include "app/files/CmdExportMeshes.h"
#include "app/files/CmdExportPolylines.h"
#include "app/files/CmdImportMeshes.h"
#include "app/files/CmdImportPolylines.h"
#include "app/files/DlgImportClouds.h"
#include "app/shell/CommandTable.h"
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

}  // namespace
