#include "platform/system/VtnLibrary.h"

#include <dlfcn.h>

void* VtnLoadLibrary(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* VtnGetProcAddress(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    return dlsym(handle, name);
}
