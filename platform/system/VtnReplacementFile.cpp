/*
 * VtnCreateReplacementFile makes the new file, the caller fills it, and VtnReplaceFile renames it
 * over the target. Both names share a folder because rename cannot cross file systems.
 */
#include "platform/system/VtnReplacementFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/system/VtnTempFile.h"

bool VtnCreateReplacementFile(const std::string& path, std::string& replacement)
{
    replacement = path + ".XXXXXX";
    const int fd = VtnOpenTempFile(replacement);
    if (fd < 0)
        return false;
    struct stat info;
    // The new file starts with mode 0600 and keeps it if path is absent or fchmod fails.
    if (::stat(path.c_str(), &info) == 0)
        (void)::fchmod(fd, info.st_mode & 07777);
    ::close(fd);
    return true;
}

bool VtnReplaceFile(const std::string& replacement, const std::string& path, bool freeFormerLater)
{
    // The former file held open keeps its blocks past the move; the last
    // close then frees them, on the thread that closes.
    int former = -1;
    if (freeFormerLater) {
        // Must precede the rename, while path still names the former file. O_NONBLOCK keeps a pipe
        // without a writer from blocking the open.
        former = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat info;
        if (former >= 0 && (::fstat(former, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(former);
            former = -1;
        }
    }
    const bool moved = std::rename(replacement.c_str(), path.c_str()) == 0;
    if (former >= 0) {
        try {
            std::thread([former] { ::close(former); }).detach();
        } catch (const std::system_error&) {
            ::close(former);
        }
    }
    return moved;
}
