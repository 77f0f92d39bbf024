#include "platform/system/VtnFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

bool VtnCreateUniqueFile(std::string& pathTemplate, int suffixLength)
{
    const int fd = ::mkostemps(pathTemplate.data(), suffixLength, O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool VtnSyncPath(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool VtnGetFileMode(const std::string& path, unsigned& mode)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    mode = info.st_mode & 07777;
    return true;
}

bool VtnSetFileMode(const std::string& path, unsigned mode)
{
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

unsigned VtnNewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

bool VtnIsWritableFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), W_OK) != 0)
        return false;
    return info.st_uid != ::geteuid() || (info.st_mode & S_IWUSR) != 0;
}

bool VtnIsReadableFile(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

bool VtnIsOwnRegularFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool VtnLinkOrCopy(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::remove(to, error);
    if (::link(from.c_str(), to.c_str()) == 0)
        return true;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}
