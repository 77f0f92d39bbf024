/*
 * Opens and saves a project by moving the child frame's tree to and from a file, or by handing
 * that work to a hook. Both directions keep one order: check the frame and the path, do the file
 * work, and only after success record the path and the save target, clear the modified flag and
 * report the file as recent. A failure returns false before any of these fields is touched. Two
 * counters shared by the documents supply the title numbers and the count of live ones.
 */
#include "app/shell/VortanaAppliDoc.h"

#include <cstdio>

#include <wx/app.h>

#include "app/shell/VortanaAppliApp.h"
#include "app/shell/WndChild.h"
#include "platform/system/VtnFileReplace.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"

namespace {

int s_Alive = 0;
// Only ever rises, so closing Project1 does not free its number and the next new document takes a
// higher one.
int s_Created = 0;

// The program keeps the files opened and saved among its recent files.
void FileUsed(const VtnString& path)
{
    // The cast gives null when no application object of this class is running; the file is then
    // simply not recorded.
    if (auto* app = dynamic_cast<VortanaAppliApp*>(wxApp::GetInstance()))
        app->AddToRecentFileList(path.ToUtf8());
}

}  // namespace

std::function<bool(VortanaAppliDoc&, const VtnString&)>& VortanaAppliDoc::OpenHook()
{
    // A local static is built on first use, so the hook can be assigned through the returned
    // reference at any time. While it is empty the built-in reading runs.
    static std::function<bool(VortanaAppliDoc&, const VtnString&)> hook;
    return hook;
}

std::function<bool(VortanaAppliDoc&, const VtnString&)>& VortanaAppliDoc::SaveHook()
{
    static std::function<bool(VortanaAppliDoc&, const VtnString&)> hook;
    return hook;
}

int VortanaAppliDoc::Count() { return s_Alive; }

VortanaAppliDoc::VortanaAppliDoc(WndChild* child) : m_Child(child), m_Number(++s_Created) { ++s_Alive; }

VortanaAppliDoc::~VortanaAppliDoc() { --s_Alive; }

bool VortanaAppliDoc::OnNewDocument() { return true; }

bool VortanaAppliDoc::OnOpenDocument(const VtnString& path)
{
    if (!m_Child || !path.m_Wide)
        return false;
    if (OpenHook()) {
        if (!OpenHook()(*this, path))
            return false;
    } else {
        const long result = m_Child->GetTree()->ReadBin(path.m_Wide, 0, nullptr);
        // Runs before the result is checked, so the frame's hooks are registered afresh after a
        // failed read too.
        m_Child->InitCommandKeys();
        if (result != 0) {
            CVtnDCompApp::MessageBox(VtnString(("Cannot read the project " + path.ToUtf8()).c_str()),
                                     VTN_MB_OK | VTN_MB_ICONERROR);
            return false;
        }
    }
    m_Path = path;
    // A project opened through a link is saved to the file the link named
    // then, so the link stays a link.
    m_SaveTarget = VtnLinkTarget(path.ToUtf8());
    m_Opened = 1;
    m_Modified = false;
    FileUsed(path);
    return true;
}

bool VortanaAppliDoc::OnSaveDocument(const VtnString& path)
{
    if (!m_Child || !path.m_Wide)
        return false;
    const std::string chosen = path.ToUtf8();
    // Saving again under the same path reuses the file found earlier; another path has its links
    // followed now. If a is a link to dir/b, saving a replaces dir/b and leaves a as a link.
    const std::string target = !m_SaveTarget.empty() && path == m_Path ? m_SaveTarget : VtnLinkTarget(chosen);
    if (SaveHook()) {
        if (!SaveHook()(*this, VtnString::FromUtf8(target.c_str())))
            return false;
    } else {
        // Never written in place: a failed write must leave the former file.
        DCompTree* tree = m_Child->GetTree();
        const VtnReplaceOutcome out = VtnReplaceFile(target, false, [tree](const std::string& temporary) {
            return static_cast<int>(tree->SaveBin(VtnString::FromUtf8(temporary.c_str()).m_Wide, 0, nullptr));
        });
        if (out.stage != VtnReplaceOutcome::Replaced) {
            // A temporary file still named in the outcome is removed, so a failed save leaves no
            // stray copy.
            if (!out.temporary.empty())
                std::remove(out.temporary.c_str());
            CVtnDCompApp::MessageBox(VtnString::FromUtf8(("Cannot write the project " + chosen).c_str()),
                                     VTN_MB_OK | VTN_MB_ICONERROR);
            return false;
        }
    }
    m_Path = path;
    m_SaveTarget = target;
    m_Modified = false;
    m_Child->GetTree()->m_Modified = 0;
    FileUsed(path);
    return true;
}

bool VortanaAppliDoc::IsModified() const
{
    // The tree carries a flag of its own, so either one makes the project modified. That is why a
    // save clears both.
    return m_Modified || (m_Child && m_Child->GetTree()->m_Modified);
}

void VortanaAppliDoc::SetModifiedFlag(bool modified) { m_Modified = modified; }

std::string VortanaAppliDoc::GetTitle() const
{
    if (!m_Path.m_Wide || !*m_Path.m_Wide)
        return "Project" + std::to_string(m_Number);
    const std::string p = m_Path.ToUtf8();
    // "/work/part" gives "part"; a path without a slash is returned whole.
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
