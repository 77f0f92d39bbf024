/*
 * Fills a map of version strings, either from the version block of a given file or, for an empty
 * path, from the program's own block and the constants compiled in here. Program() does the latter
 * once and keeps the result, which the splash screen reads through Value. VtnLibraryVersionText is
 * separate and formats the library's four numbers.
 */
#include "app/shell/VersionInfoMap.h"

#include <cstdio>

#include "core/runtime/VtnLibraryVersion.h"
#include "platform/system/VtnModulePath.h"
#include "platform/system/VtnVersionBlock.h"

#ifndef VTNAPP_VERSION_A
// Only the first macro is tested: a build that defines it must define the other three as well.
#define VTNAPP_VERSION_A 6
#define VTNAPP_VERSION_B 0
#define VTNAPP_VERSION_C 0
#define VTNAPP_VERSION_D 0
#endif
#ifndef VTNAPP_BUILD
#define VTNAPP_BUILD ""
#endif

// The program's own version block.
VTN_VERSION_BLOCK(VTNAPP_VERSION_A, VTNAPP_VERSION_B, VTNAPP_VERSION_C, VTNAPP_VERSION_D);

namespace {

std::string Parts(uint32_t high, uint32_t low)
{
    char text[64];
    // Each word holds two 16-bit numbers, the upper half first: high 0x00060001 and low 0x00020003
    // give "6,1,2,3".
    std::snprintf(text, sizeof text, "%u,%u,%u,%u", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
    return text;
}

}  // namespace

bool VersionInfoMap::Read(const std::string& utf8Path)
{
    // Emptied first, so a second Read keeps nothing of the file before, even when it fails.
    m_Values.clear();
    const bool own = utf8Path.empty();
    uint32_t high = 0, low = 0;
    const std::string path = own ? VtnModulePathOf(vtnVersionBlock) : utf8Path;
    if (VtnReadVersionBlock(path, high, low) == VtnVersionBlockFound) {
        m_Values["FixedProductVersion"] = Parts(high, low);
        m_Values["FixedFileVersion"] = Parts(high, low);
    }
    if (own) {
        char version[32];
        std::snprintf(version, sizeof version, "%d.%d", VTNAPP_VERSION_A, VTNAPP_VERSION_B);
        m_Values["ProductName"] = "3DVortana Application";
        m_Values["ProductVersion"] = version;
        m_Values["FileDescription"] = "3DVortana Application";
        m_Values["InternalName"] = "Vtnapp60";
        m_Values["OriginalFilename"] = "Vtnapp60";
        m_Values["FileVersion"] = version;
        m_Values["PrivateBuild"] = VTNAPP_BUILD;
        // The fixed file version is present even when the program's block could not be read;
        // FixedProductVersion is then missing, and Value returns "" for it.
        if (!m_Values.count("FixedFileVersion"))
            m_Values["FixedFileVersion"] = Parts(VTN_VERSION_WORD(VTNAPP_VERSION_A, VTNAPP_VERSION_B),
                                                 VTN_VERSION_WORD(VTNAPP_VERSION_C, VTNAPP_VERSION_D));
    }
    // Always true for the program itself, whose names are set above; for another file, true only
    // when its block was found.
    return !m_Values.empty();
}

std::string VersionInfoMap::Value(const std::string& key) const
{
    auto it = m_Values.find(key);
    return it == m_Values.end() ? std::string() : it->second;
}

const VersionInfoMap& VersionInfoMap::Program()
{
    static const VersionInfoMap map = [] {
        VersionInfoMap m;
        m.Read({});
        return m;
    }();
    return map;
}

std::string VtnLibraryVersionText()
{
    const unsigned short* v = VtnLibraryVersionGet();
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
    return text;
}
