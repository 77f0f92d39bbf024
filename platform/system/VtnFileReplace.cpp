#include "platform/system/VtnFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

std::string VtnLinkTarget(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    // A dangling link names the file it would create.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target.string();
}

VtnReplaceOutcome VtnReplaceFile(const std::string& target, bool backup,
                                 const std::function<int(const std::string& temporary)>& write)
{
    VtnReplaceOutcome out;
    out.target = VtnLinkTarget(target);
    const std::string& path = out.target;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string temporary =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "3DVortanaTmpXXXXXX.Tmp";
    // Made exclusively under a name nobody can foresee.
    if (!VtnCreateUniqueFile(temporary, 4)) {
        out.stage = VtnReplaceOutcome::NoTemporary;
        return out;
    }
    int result;
    try {
        result = write(temporary);
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (result != 0) {
        std::remove(temporary.c_str());
        out.stage = VtnReplaceOutcome::WriteFailed;
        out.writeResult = result;
        return out;
    }
    if (!VtnSyncPath(temporary)) {
        std::remove(temporary.c_str());
        out.stage = VtnReplaceOutcome::NotSynced;
        return out;
    }
    unsigned mode = 0;
    const bool exists = VtnGetFileMode(path, mode);
    VtnSetFileMode(temporary, exists ? mode : VtnNewFileMode());
    // rename() would replace a read-only file: such a target counts as one
    // that cannot be replaced.
    if (exists && !VtnIsWritableFile(path)) {
        out.stage = VtnReplaceOutcome::NotReplaced;
        out.temporary = temporary;
        return out;
    }
    if (exists && backup) {
        // The former version must not go unannounced.
        if (!VtnLinkOrCopy(path, path + "bak")) {
            std::remove(temporary.c_str());
            out.stage = VtnReplaceOutcome::BackupFailed;
            return out;
        }
        out.backupMade = true;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        out.stage = VtnReplaceOutcome::NotReplaced;
        out.temporary = temporary;
        return out;
    }
    VtnSyncPath(folder);
    out.stage = VtnReplaceOutcome::Replaced;
    return out;
}
