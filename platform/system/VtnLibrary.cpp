#include "platform/system/VtnLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

void* VtnLoadLibrary(const std::string& absolutePath, std::string* error)
{
    if (absolutePath.empty() || absolutePath[0] != '/') {
        if (error)
            *error = "not an absolute path";
        return nullptr;
    }
    void* module = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module && error) {
        const char* why = ::dlerror();
        *error = why ? why : "cannot be loaded";
    }
    return module;
}

void* VtnGetProcAddress(void* module, const char* name) { return module && name ? ::dlsym(module, name) : nullptr; }

void VtnFreeLibrary(void* module)
{
    if (module)
        ::dlclose(module);
}

bool VtnOwnedAndWritableByUserOnly(const std::string& path, bool folder)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    const bool kind = folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    return kind && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
