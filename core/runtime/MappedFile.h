#pragma once
// MappedFile: a fixed-size block of shared memory, named (other processes of
// the user open it by the same name) or not, with a current position. Every
// transfer is clipped to the size. Its four static adapters make it the
// medium of a ReadWrite stream (owner: the MappedFile*).
#include <cstddef>
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

struct ReadWrite;

class VTNCORE_API MappedFile {
public:
    // Creates the block of this name, or opens it when it exists, and maps
    // size bytes; a null or empty name makes an unnamed block. When the
    // block cannot be made the view stays null: test it before use.
    // closeHandle non-zero: the destructor closes the handle.
    MappedFile(const char16_t* name, unsigned int size, long closeHandle);
    MappedFile(const char* name, unsigned int size, long closeHandle);
    ~MappedFile();

    // Copies the five fields: both objects then use the same block, and only
    // one of them may own the handle. The view stays mapped until the last
    // object using it lets go.
    MappedFile& operator=(const MappedFile& other);
    MappedFile(const MappedFile&) = delete;

    // Objects made with new come from the size-class pools.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    // Copy n bytes at the offset, clipped to the size; the position becomes
    // offset + the count copied, which is returned.
    unsigned int Write(unsigned long offset, const void* p, unsigned int n);
    unsigned int Read(unsigned long offset, void* p, unsigned int n);
    // The same at the current position, which advances by the count.
    unsigned int WriteNext(const void* p, unsigned int n);
    unsigned int ReadNext(void* p, unsigned int n);
    // Copies n bytes of the source at sourceOffset to offset, clipped to both
    // sizes; both positions advance by the count, which is returned.
    unsigned int Copy(unsigned long offset, MappedFile& source, unsigned long sourceOffset, unsigned int n);

    unsigned long GetPos() const { return m_Position; }
    // 0 and the new position for 0 to the size; 1, position unchanged, beyond.
    long SetPos(unsigned long position);

    static long MFReadFunc(ReadWrite& stream);
    static long MFWriteFunc(ReadWrite& stream);
    static long MFGetPosFunc(ReadWrite& stream, int64_t& position);
    static long MFSetPosFunc(ReadWrite& stream, int64_t position);

    int m_Handle;            // the shared memory object; -1 for an unnamed block
    void* m_View;            // base address of the mapped bytes; null on failure
    uint32_t m_Position;
    uint32_t m_Size;         // fixed at construction
    long m_CloseHandle;

private:
    void Open(const char* utf8Name);
    unsigned int Clip(unsigned long offset, unsigned int n) const;
    void MoveTo(unsigned long offset, unsigned int copied);
};
