#pragma once
// Shared memory blocks in place of page-file-backed Windows mappings. A named
// block is a POSIX shared memory object private to the user (mode 0600) that
// other processes of the user open by the same name; an unnamed block is an
// anonymous shared mapping. The object of a name lives until the object that
// created it closes its handle, or until the creating process ends.
#include <cstdint>
#include <string>

class VtnMemoryMapping {
public:
    VtnMemoryMapping() = delete;

    static constexpr int NoHandle = -1;

    // Creates the block of this name (UTF-8; null or empty for an unnamed
    // block), or opens it when it exists, growing it to size bytes when it
    // is smaller, and maps size bytes for reading and writing. True with the
    // handle (NoHandle for an unnamed block) and the view; false with
    // NoHandle and a null view, nothing left open.
    static bool Open(const char* name, uint32_t size, int& handle, void*& view);

    // Views are counted, so an object copied onto another may release the
    // view it shares: the bytes are unmapped once, at the last release.
    static void RetainView(void* view);
    static void ReleaseView(void* view);

    // Closes a handle; the creator's close also removes the name.
    static void Close(int handle);

    // The shared memory object a name stands for: "/vtn-", the user id, "-",
    // then the name with every byte other than a letter, a digit, "." or "-"
    // written as "_XX"; a name too long for the file system keeps its start
    // and ends with a digest of the whole name.
    static std::string ObjectNameOf(const char* name);
};
