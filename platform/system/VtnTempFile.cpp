/*
 * Both functions rest on mkstemp, which rewrites the template's characters in place, so the
 * caller's string must be modifiable.
 */
#include "platform/system/VtnTempFile.h"

#include <cstdlib>
#include <unistd.h>

int VtnOpenTempFile(std::string& pathTemplate)
{
    return ::mkstemp(pathTemplate.data());
}

bool VtnCreateTempFile(std::string& pathTemplate)
{
    const int fd = VtnOpenTempFile(pathTemplate);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
