/*
 * Keeps the library's version in one array that stays at zeros until the load function fills it;
 * readers get a pointer to that array, not a copy.
 */
#include "core/runtime/VtnLibraryVersion.h"

#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnModulePath.h"

namespace {

unsigned short g_LibraryVersion[4] = {0, 0, 0, 0};

} // namespace

const unsigned short* VtnLibraryVersionGet()
{
    return g_LibraryVersion;
}

short VtnLibraryVersionLoad()
{
    // The function's own address identifies the module it was linked into, which need not be the
    // main executable.
    const std::string file = VtnModulePathOf(reinterpret_cast<const void*>(&VtnLibraryVersionLoad));
    unsigned short version[4];
    const short result = Util1::GetVersion(VtnString::FromUtf8(file.c_str()), version);
    for (int i = 0; i < 4; ++i)
        g_LibraryVersion[i] = version[i];
    return result;
}
