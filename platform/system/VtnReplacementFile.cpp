#include "platform/system/VtnReplacementFile.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/VtnTempFile.h"

bool VtnCreateReplacementFile(const std::string& path, std::string& replacement)
{
    replacement = path + ".XXXXXX";
    const int fd = VtnOpenTempFile(replacement);
    if (fd < 0)
        return false;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        (void)::fchmod(fd, info.st_mode & 07777);
    ::close(fd);
    return true;
}

bool VtnReplaceFile(const std::string& replacement, const std::string& path)
{
    return std::rename(replacement.c_str(), path.c_str()) == 0;
}
