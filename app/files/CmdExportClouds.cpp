/*
 * Exports the selected clouds to the path chosen in a dialog, with the extension deciding the
 * writer. Formats that can hold several clouds write them all to that path; for the others each
 * cloud gets a file named after its component, once the user agrees. Progress is divided by point
 * count, and a failed cloud does not stop the next ones.
 */
#include "app/files/CmdExportClouds.h"

#include <memory>

#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileProgress.h"
#include "app/files/VtnFileStrings.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/components/DCloud.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"

bool VtnAskSeveralObjects()
{
    return VtnFileMessage(165, {}, VTN_MB_YESNO | VTN_MB_ICONWARNING) == VTN_IDYES;
}

void VtnTellUnknownExtension(const std::string& ext)
{
    VtnFileMessage(VTN_STR_UNKNOWN_EXPORT_EXT, {ext}, VTN_MB_OK | VTN_MB_ICONWARNING);
}

bool CmdExportClouds::IsEnabled() const
{
    return m_Doc && m_Doc->m_SelCloud.m_Count > 0;
}

// Fractions of the progress bar, in the order of counts: 100 and 300 points give 0.25 and 0.75.
// When every count is zero the shares are equal, which avoids dividing by zero; an empty list
// gives an empty result.
std::vector<float> CmdExportClouds::Shares(const std::vector<unsigned long>& counts)
{
    double total = 0.0;
    for (unsigned long n : counts)
        total += static_cast<double>(n);
    std::vector<float> shares;
    for (unsigned long n : counts)
        shares.push_back(total > 0.0 ? static_cast<float>(static_cast<double>(n) / total)
                                     : 1.0f / static_cast<float>(counts.size()));
    return shares;
}

void CmdExportClouds::OnExportClouds()
{
    VtnFileDialog dialog(false, "asc", std::string(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                         VtnFileString(166).ToUtf8());
    dialog.SetTitle(VtnFileString(167).ToUtf8());
    if (dialog.DoModal() != IDOK)
        return;
    ExportClouds(dialog.GetPathName(), dialog.GetFilterIndex());
}

void CmdExportClouds::ExportClouds(const std::string& path, int filter)
{
    if (!m_Doc)
        return;
    const TableSimpleOf<DCloud> selection(m_Doc->m_SelCloud);
    const VtnFilePath parts(path);
    const CloudWriter writer = VtnCloudWriterFor(parts.m_Ext);
    // Checked before the question and the wait cursor, so an unknown extension ends the export
    // with nothing written.
    if (writer == CloudWriter::None) {
        VtnTellUnknownExtension(parts.m_Ext);
        return;
    }
    VtnCursor wait(VTN_WAIT_CURSOR);
    const unsigned long count = selection.m_Count;
    const bool apart = count > 1 && !VtnCloudWriterOneFile(writer);
    if (apart && !VtnAskSeveralObjects())
        return;

    std::vector<unsigned long> points;
    // A component without a cloud still gets an entry, zero, so that shares keeps the same indices
    // as selection.
    for (unsigned long i = 0; i < count; ++i)
        points.push_back(selection[i]->m_Entity ? selection[i]->m_Entity->GetNumber() : 0);
    const std::vector<float> shares = Shares(points);
    std::unique_ptr<Thermometer> root = VtnFileProgress();
    const char separator = VtnCloudSeparatorFor(writer, filter);
    // Stays 0 until a Pts or Dmis cloud has been handed to its writer, then 1 for the following
    // ones. A skipped component does not change it, so the first cloud really written still gets
    // 0.
    short append = 0;
    for (unsigned long i = 0; i < count; ++i) {
        DCloud* comp = selection[i];
        GCloud* cloud = comp->m_Entity;
        if (!cloud)
            continue;
        const std::string file = apart ? parts.ObjectFile(comp->GetName().ToUtf8()) : path;
        const VtnString wide = VtnString::FromUtf8(file.c_str());
        Thermometer share(shares[i], 0, root.get());
        long result = 0;
        switch (writer) {
        case CloudWriter::Ascii:
        case CloudWriter::Csv:
            result = cloud->SaveAscii(wide, static_cast<unsigned short>(separator), &share);
            break;
        case CloudWriter::Nsd:
            result = cloud->SaveNSD(wide, &share);
            break;
        case CloudWriter::Pts:
            result = cloud->SavePts(wide, append, &share);
            append = 1;
            break;
        case CloudWriter::Dmis:
            result = cloud->SaveDmis(wide, comp->GetName(), append, &share);
            append = 1;
            break;
        case CloudWriter::None:
            break;
        }
        if (result == 1)
            VtnFileMessage(168, {file}, VTN_MB_OK | VTN_MB_ICONERROR);
    }
}
