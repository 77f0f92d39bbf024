/*
 * Fills a request for a file dialog, has the current UI backend show it, and tidies up the paths
 * that come back. The constructor and setters fill the input half, DoModal resets and refills the
 * result half, and the path getters take the first chosen path apart, so they give empty strings
 * before a successful DoModal.
 */
#include "platform/ui/VtnFileDialog.h"

#include "platform/ui/VtnFileFilter.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"

namespace {
std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}

VtnFileDialog::VtnFileDialog(bool openFileDialog, std::string defaultExt, std::string fileName, unsigned flags,
                             std::string filter)
{
    m_request.open = openFileDialog;
    // Strips leading dots, so ".txt" and "txt" are stored alike and the "." added in DoModal is
    // not doubled.
    while (!defaultExt.empty() && defaultExt.front() == '.')
        defaultExt.erase(0, 1);
    m_request.defaultExt = std::move(defaultExt);
    m_request.fileName = std::move(fileName);
    m_request.flags = flags;
    m_request.filter = std::move(filter);
}

int VtnFileDialog::DoModal()
{
    m_request.paths.clear();
    // Preset to the opening filter, which stays the answer if the backend does not change it.
    m_request.chosenFilter = m_request.filterIndex;
    const int result = VtnUi::Backend().FileDialog(m_request);
    if (result != IDOK) {
        m_request.paths.clear();
        return IDCANCEL;
    }
    if (!m_request.open) {
        const VtnFileFilter filter(m_request.filter);
        std::string ext = filter.ExtensionOf(m_request.chosenFilter);
        if (ext.empty())
            ext = m_request.defaultExt;
        // With "*.stl" chosen, "/a.b/part" becomes "/a.b/part.stl": only the name is searched for
        // a dot, not the folder. A name such as "part.v2" has a dot and stays as it is.
        for (std::string& p : m_request.paths)
            if (!ext.empty() && NameOf(p).find('.') == std::string::npos)
                p += "." + ext;
    }
    // An IDOK without paths counts as a cancel, so after IDOK there is a first path to read.
    return m_request.paths.empty() ? IDCANCEL : IDOK;
}

std::string VtnFileDialog::GetPathName() const
{
    return m_request.paths.empty() ? std::string() : m_request.paths.front();
}

std::string VtnFileDialog::GetFileName() const
{
    return NameOf(GetPathName());
}

std::string VtnFileDialog::GetFileExt() const
{
    const std::string name = GetFileName();
    // The last dot decides: "a.tar.gz" has the extension "gz" and, in GetFileTitle, the title
    // "a.tar".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string VtnFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string VtnFileDialog::GetFolderPath() const
{
    const std::string path = GetPathName();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
