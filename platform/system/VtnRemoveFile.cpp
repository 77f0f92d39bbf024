/*
 * Relies on unlink, which refuses folders on Linux.
 */
#include "platform/system/VtnRemoveFile.h"

#include <unistd.h>

bool VtnRemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}
