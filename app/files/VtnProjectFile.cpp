#include "app/files/VtnProjectFile.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/files/VtnFileProgress.h"
#include "app/files/VtnFileStrings.h"
#include "platform/system/VtnFileReplace.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"

namespace {

VtnString Wide(const std::string& path)
{
    return VtnString::FromUtf8(path.c_str());
}

// A read message with the components the read could not take whole.
void ReadMessage(unsigned int id, const std::vector<VtnString>& leftOut, unsigned int type)
{
    VtnString text = VtnFileFormat(VtnFileString(id), {});
    if (!leftOut.empty()) {
        text += VtnString(u"\n\nNot read whole:");
        for (const VtnString& name : leftOut)
            text += VtnString(u"\n  ") + ((name.m_Wide && *name.m_Wide) ? name : VtnString(u"(unnamed component)"));
    }
    VtnFileMessage(text, type);
}

}  // namespace

VtnProjectFile::VtnProjectFile(DCompTree* tree) : m_Tree(tree) {}

bool VtnProjectFile::IsModified() const
{
    return m_Tree && m_Tree->m_Modified != 0;
}

bool VtnProjectFile::OnOpenDocument(const std::string& path)
{
    long result;
    {
        std::unique_ptr<Thermometer> progress = VtnFileProgress();
        result = m_Tree->ReadBin(Wide(path).m_Wide, 0, progress.get());
    }
    switch (result & 0xFF) {
    case 0:
        break;
    case 3:
        ReadMessage(225, m_Tree->m_ReadLeftOut, VTN_MB_OK | VTN_MB_ICONWARNING);
        break;
    case 4: {
        GVector3 direction(1.0, -1.0, 1.0);
        if (m_Tree->m_ActiveCoorSys)
            direction = m_Tree->m_ActiveCoorSys->m_LocalToWorld.R * direction;
        double params[3] = {direction.x, direction.y, direction.z};
        m_Tree->SetView(293, params, false);
        m_Tree->Invalidate(0);
        break;
    }
    default:
        ReadMessage(226, m_Tree->m_ReadLeftOut, VTN_MB_OK | VTN_MB_ICONERROR);
        break;
    }
    // The search structures are left to the components' first drawing,
    // which starts them once the picture is complete: started here, they
    // would hold the workers through the first paint.
    if (m_InitCommandKeys)
        m_InitCommandKeys();
    // Nothing usable: the second byte says so, or the file could not be
    // opened (1) or was not a project (2). A 2 that names components left
    // out opens the rest.
    const long status = result & 0xFF;
    const bool partial = status == 2 && !m_Tree->m_ReadLeftOut.empty();
    return ((result >> 8) & 0xFF) == 0 && status != 1 && (status != 2 || partial);
}

bool VtnProjectFile::OnSaveDocument(const std::string& path)
{
    // A bin not to be saved: an empty group of the same identifier and name
    // stands in its place while the file is written.
    DGroup* bin = m_Tree->m_GroupTrash;
    DGroup* standIn = nullptr;
    unsigned int binIndex = 0;
    bool saveBin = true;
    if (bin && bin->m_Children.m_Count > 0) {
        if (m_AskSaveTrash)
            saveBin = m_AskSaveTrash();
        else
            saveBin = PrefGlobal.m_SaveTrash != 1;
    }
    if (!saveBin) {
        standIn = new DGroup();
        standIn->m_Id = bin->m_Id;
        standIn->SetName(bin->GetName().m_Wide);
        standIn->m_Document = m_Tree;
        standIn->m_Parent = m_Tree->m_Root;
        binIndex = bin->m_IndexInParent;
        standIn->m_IndexInParent = binIndex;
        (*static_cast<TableSimpleOf<DComp>*>(&m_Tree->m_Root->m_Children))[binIndex] = standIn;
        m_Tree->m_GroupTrash = standIn;
    }

    int failed = 1;
    try {
        VtnCursor wait(VTN_WAIT_CURSOR);
        failed = WriteThroughTemporary(path);
    } catch (...) {
        failed = 1;
    }

    if (standIn) {
        (*static_cast<TableSimpleOf<DComp>*>(&m_Tree->m_Root->m_Children))[binIndex] = bin;
        m_Tree->m_GroupTrash = bin;
        delete standIn;
    }
    if (failed == 1)
        VtnFileMessage(320, {}, VTN_MB_OK | VTN_MB_ICONERROR);
    return failed == 0;
}

// 0 saved; 1 the write failed (the temporary file removed); 2 the data are
// in the temporary file, which could not replace the target.
int VtnProjectFile::WriteThroughTemporary(const std::string& path)
{
    m_LastTemporary.clear();
    const int backup = PrefGlobal.m_Backup;
    const bool keepFormer = backup == 2 || (backup == 1 && !m_BackupDone);
    long result = 0;
    const VtnReplaceOutcome out = VtnReplaceFile(path, keepFormer, [&](const std::string& temporary) {
        std::unique_ptr<Thermometer> progress = VtnFileProgress();
        result = m_Tree->SaveBin(Wide(temporary).m_Wide, 0, progress.get());
        return static_cast<int>(result);
    });
    // The messages name the file the user chose, never the temporary one.
    switch (out.stage) {
    case VtnReplaceOutcome::Replaced:
        break;
    case VtnReplaceOutcome::NoTemporary:
        VtnFileMessage(168, {out.target}, VTN_MB_OK | VTN_MB_ICONERROR);
        return 1;
    case VtnReplaceOutcome::WriteFailed:
        if (result == 3)
            VtnFileMessage(168, {out.target}, VTN_MB_OK | VTN_MB_ICONERROR);
        else
            VtnFileMessage(139, {}, VTN_MB_OK | VTN_MB_ICONERROR);
        return 1;
    case VtnReplaceOutcome::NotSynced:
        VtnFileMessage(139, {}, VTN_MB_OK | VTN_MB_ICONERROR);
        return 1;
    case VtnReplaceOutcome::BackupFailed:
        VtnFileMessage(VTN_STR_BACKUP_FAILED, {out.target + "bak", out.target}, VTN_MB_OK | VTN_MB_ICONERROR);
        return 1;
    case VtnReplaceOutcome::NotReplaced:
        m_LastTemporary = out.temporary;
        VtnFileMessage(321, {out.target, out.temporary}, VTN_MB_OK | VTN_MB_ICONERROR);
        return 2;
    }
    if (out.backupMade)
        m_BackupDone = 1;
    m_Tree->m_Modified = 0;
    return 0;
}
