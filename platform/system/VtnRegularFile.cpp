/*
 * Both overloads fill a stat record, one from a path and one from a stream's descriptor, and leave
 * the decision to Regular.
 */
#include "platform/system/VtnRegularFile.h"

#include <sys/stat.h>

namespace {

bool Regular(int result, const struct stat& info, uint64_t* size)
{
    // The result is tested first because a failed call leaves info unset; size then stays
    // untouched.
    if (result != 0 || !S_ISREG(info.st_mode))
        return false;
    if (size)
        *size = static_cast<uint64_t>(info.st_size);
    return true;
}

}  // namespace

bool VtnIsRegularFile(const std::string& path, VtnLinks links, uint64_t* size)
{
    struct stat info;
    const int result = links == VtnLinks::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return Regular(result, info, size);
}

bool VtnIsRegularFile(FILE* file, uint64_t* size)
{
    if (!file)
        return false;
    struct stat info;
    return Regular(::fstat(fileno(file), &info), info, size);
}
