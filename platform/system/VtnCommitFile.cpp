#include "platform/system/VtnCommitFile.h"

#include <unistd.h>

FILE* VtnOpenBinaryStream(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool VtnCommitAndClose(FILE* file)
{
    if (!file)
        return false;
    bool ok = std::fflush(file) == 0;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
