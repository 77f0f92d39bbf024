/*
 * Has dl_iterate_phdr call Visit for each loaded object until one has a loadable segment around
 * the address, then returns that object's name, or the target of /proc/self/exe when the name is
 * empty.
 */
#include "platform/system/VtnModulePath.h"

#include <climits>
#include <cstdint>
#include <link.h>
#include <unistd.h>

namespace {

struct Search {
    uintptr_t address;
    bool found;
    std::string name;
};

int Visit(struct dl_phdr_info* info, size_t, void* data)
{
    Search* search = static_cast<Search*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // Testing the offset avoids adding p_memsz to start, a sum that could wrap. With start
        // 0x1000 and p_memsz 0x200, 0x11ff matches and 0x1200 does not.
        if (search->address >= start && search->address - start < ph.p_memsz) {
            search->found = true;
            search->name = info->dlpi_name ? info->dlpi_name : "";
            // A nonzero result ends the walk.
            return 1;
        }
    }
    return 0;
}

} // namespace

std::string VtnModulePathOf(const void* address)
{
    Search search{reinterpret_cast<uintptr_t>(address), false, std::string()};
    dl_iterate_phdr(Visit, &search);
    if (!search.found)
        return std::string();
    // The program itself is listed without a name.
    if (search.name.empty()) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return std::string();
        // readlink writes no terminator, so the length comes from n.
        return std::string(buffer, static_cast<size_t>(n));
    }
    return search.name;
}
