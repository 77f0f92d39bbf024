/*
 * Finds the first base folder that holds, or can be given, a private folder for the effective
 * user. VtnTempFolderBases lists TMPDIR, TMP, TEMP and /tmp in that order, VtnPrepareUserFolder
 * tests a base, and VtnUserTempFolder returns the first folder that passes, else an empty string.
 * Nothing is cached, so each call reads the environment and checks again.
 */
#include "platform/system/VtnTempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void AddBase(std::vector<std::string>& bases, const char* value)
{
    if (value == nullptr || value[0] == '\0')
        return;
    std::string base(value);
    for (char& c : base)
        if (c == '\\')
            c = '/';
    // "/var/tmp//" becomes "/var/tmp", while a lone "/" stays.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    bases.push_back(base);
}

bool IsPrivateDirectory(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // Any group or other permission bit disqualifies the folder: 0700 passes, 0750 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::vector<std::string> VtnTempFolderBases()
{
    std::vector<std::string> bases;
    AddBase(bases, std::getenv("TMPDIR"));
    AddBase(bases, std::getenv("TMP"));
    AddBase(bases, std::getenv("TEMP"));
    AddBase(bases, "/tmp");
    return bases;
}

std::string VtnUserFolderPath(const std::string& base)
{
    // Dropping a root base avoids a double slash: "/" gives "/vtn-1000" for user 1000.
    std::string path = base == "/" ? std::string() : base;
    path += "/vtn-";
    path += std::to_string(static_cast<unsigned long>(::geteuid()));
    return path;
}

bool VtnPrepareUserFolder(const std::string& base)
{
    struct stat st;
    if (base.empty() || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (::access(base.c_str(), R_OK | W_OK) != 0)
        return false;
    const std::string folder = VtnUserFolderPath(base);
    // mkdir never follows a link at the final component, so a planted link
    // makes it fail with EEXIST and the check below rejects it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // A folder that already existed may have another owner or wider rights, so it is checked too.
    return IsPrivateDirectory(folder);
}

std::string VtnUserTempFolder()
{
    for (const std::string& base : VtnTempFolderBases())
        if (VtnPrepareUserFolder(base))
            return VtnUserFolderPath(base);
    return std::string();
}
