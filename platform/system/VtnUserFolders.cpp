/*
 * Looks up per-user folders from the environment, with the home folder as fallback, and creates
 * folder chains on request. Both public getters share one lookup and only return text: nothing is
 * created until a caller passes a path to VtnMakeOwnerFolders.
 */
#include "platform/system/VtnUserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    const passwd* entry = ::getpwuid(::geteuid());
    if (entry && entry->pw_dir && *entry->pw_dir == '/')
        return entry->pw_dir;
    return std::string();
}

std::string FromVariable(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    if (value && *value == '/')
        return value;
    const std::string home = HomeFolder();
    return home.empty() ? home : home + fallback;
}

}  // namespace

std::string VtnUserConfigFolder()
{
    return FromVariable("XDG_CONFIG_HOME", "/.config");
}

std::string VtnUserDataFolder()
{
    return FromVariable("XDG_DATA_HOME", "/.local/share");
}

bool VtnMakeOwnerFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Makes one prefix per separator, parents first: "/a/b" gives "/a", then "/a/b". Starting at 1
    // avoids an empty prefix for the leading '/'.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported for a plain file, so the final path must still prove to be a
    // directory.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
