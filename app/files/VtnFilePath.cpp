/*
 * Splits a path once, in the constructor, into parts that ExtIs and ObjectFile then reuse. Only
 * "/" separates folders.
 */
#include "app/files/VtnFilePath.h"

#include <cctype>
#include <cstring>

bool VtnSameNoCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // tolower is undefined for negative values, hence the casts for bytes above 127.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string VtnFileNameChars(const std::string& name)
{
    std::string kept;
    kept.reserve(name.size());
    // strchr also finds the terminating zero, so a zero byte in the name is dropped as well.
    for (char c : name)
        if (!std::strchr("/\\:*?\"<>|", c))
            kept += c;
    return kept;
}

VtnFilePath::VtnFilePath(const std::string& path) : m_Path(path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        m_FileName = path;
    } else {
        m_Folder = path.substr(0, slash);
        m_FileName = path.substr(slash + 1);
    }
    // Searching the file name alone keeps dots in folder names out. "/a.b/part.v2.stl" gives
    // folder "/a.b", base "part.v2" and extension "stl".
    const std::size_t dot = m_FileName.find_last_of('.');
    if (dot == std::string::npos) {
        m_Ext = m_FileName;
    } else {
        m_Ext = m_FileName.substr(dot + 1);
        m_Base = m_FileName.substr(0, dot);
    }
}

bool VtnFilePath::ExtIs(const char* ext) const
{
    return VtnSameNoCase(m_Ext, ext);
}

std::string VtnFilePath::ObjectFile(const std::string& objectName) const
{
    // "/out/part.stl" with object "Hole 1/2" gives "/out/partHole 12.stl".
    return m_Folder + "/" + m_Base + VtnFileNameChars(objectName) + "." + m_Ext;
}
