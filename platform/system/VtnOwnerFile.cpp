/*
 * Opens, fills and copies files, with O_NOFOLLOW on each open and mode 0600 on each creation.
 * VtnOpenOwnerFile supplies the descriptor for VtnCreateOwnerFile and VtnOpenOwnerStream, while
 * the exclusive form opens for itself because it needs O_EXCL. VtnCopyFileTail passes each block
 * it reads to VtnWriteAll.
 */
#include "platform/system/VtnOwnerFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int VtnOpenOwnerFile(const std::string& path, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool VtnCreateOwnerFile(const std::string& path)
{
    const int fd = VtnOpenOwnerFile(path, false);
    if (fd < 0)
        return false;
    // The mode given to open counts only for a new file and is reduced by the umask; this sets it
    // on an existing file too.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool VtnWriteAll(int fd, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // If 4 of 10 bytes were taken, the next write starts 4 bytes on with 6 left.
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool VtnCloseFile(int fd)
{
    return ::close(fd) == 0;
}

FILE* VtnOpenOwnerStream(const std::string& path)
{
    const int fd = VtnOpenOwnerFile(path, false);
    FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // After a successful fdopen the stream owns the descriptor, so it is closed here only on
    // failure.
    if (!f && fd >= 0)
        ::close(fd);
    return f;
}

FILE* VtnCreateOwnerFileExclusive(const std::string& path, bool* exists)
{
    if (exists)
        *exists = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (exists)
            *exists = errno == EEXIST;
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
}

bool VtnCopyFileTail(const std::string& path, uint64_t offset, int fd)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const off_t from = static_cast<off_t>(offset);
    // An offset past the end can still be reached: the first read then returns 0 and nothing is
    // appended.
    bool ok = ::lseek(in, from, SEEK_SET) == from;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        ok = n > 0 && VtnWriteAll(fd, buffer, static_cast<size_t>(n));
    }
    ::close(in);
    return ok;
}
