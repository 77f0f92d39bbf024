/*
 * Gives file-like reading and writing on a named memory block, with a 32-bit position kept per
 * object. Transfers are clipped to the block by Clip, and MoveTo then sets the position, from
 * which ReadNext and WriteNext carry on. The static functions at the end offer the same operations
 * to a ReadWrite stream whose m_Owner points to the MappedFile. If opening fails the view stays
 * null and every transfer returns 0.
 */
#include "core/runtime/MappedFile.h"

#include <cstring>
#include <string>

#include "core/runtime/BlockPool.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnMemoryMapping.h"

MappedFile::MappedFile(const char16_t* name, unsigned int size, long closeHandle)
    : m_Handle(VtnMemoryMapping::NoHandle), m_View(nullptr), m_Position(0), m_Size(size),
      m_CloseHandle(closeHandle)
{
    // The temporary string lives until the call ends, so the pointer stays valid throughout Open.
    Open(name ? VtnString(name).ToUtf8().c_str() : nullptr);
}

MappedFile::MappedFile(const char* name, unsigned int size, long closeHandle)
    : m_Handle(VtnMemoryMapping::NoHandle), m_View(nullptr), m_Position(0), m_Size(size),
      m_CloseHandle(closeHandle)
{
    // The narrow name is Latin-1: the same text gives the same block as its
    // wide form.
    Open(name ? VtnString(name).ToUtf8().c_str() : nullptr);
}

void MappedFile::Open(const char* utf8Name)
{
    int handle;
    void* view;
    // The members change only on success, so a failed open leaves the null view that Clip and the
    // destructor test for.
    if (VtnMemoryMapping::Open(utf8Name, m_Size, handle, view)) {
        m_Handle = handle;
        m_View = view;
    }
}

MappedFile::~MappedFile()
{
    if (!m_View)
        return;
    VtnMemoryMapping::ReleaseView(m_View);
    // With m_CloseHandle zero the handle is left open after the view is released.
    if (m_CloseHandle)
        VtnMemoryMapping::Close(m_Handle);
}

MappedFile& MappedFile::operator=(const MappedFile& other)
{
    if (this == &other)
        return *this;
    // The new view is retained before the old one is released, an order that matters when both
    // objects hold the same view.
    VtnMemoryMapping::RetainView(other.m_View);
    VtnMemoryMapping::ReleaseView(m_View);
    m_Handle = other.m_Handle;
    m_View = other.m_View;
    m_Position = other.m_Position;
    m_Size = other.m_Size;
    m_CloseHandle = other.m_CloseHandle;
    return *this;
}

void* MappedFile::operator new(std::size_t size)
{
    return BlockPoolAlloc(static_cast<unsigned int>(size));
}

void MappedFile::operator delete(void* p, std::size_t size)
{
    // The size must match the one given to BlockPoolAlloc, hence the sized form of delete.
    BlockPoolFree(static_cast<unsigned int>(size), p);
}

unsigned int MappedFile::Clip(unsigned long offset, unsigned int n) const
{
    if (!m_View || offset >= m_Size)
        return 0;
    // Cannot wrap, as offset is below m_Size here. With size 100, offset 90 and n 20, the result
    // is 10.
    const unsigned long room = m_Size - offset;
    return n < room ? n : static_cast<unsigned int>(room);
}

void MappedFile::MoveTo(unsigned long offset, unsigned int copied)
{
    // An offset past the 32-bit position saturates rather than wrapping
    // round to a position inside the block.
    const unsigned long end = offset + copied;
    // The first test catches a sum that wraps in unsigned long, the second one that fits there but
    // not in 32 bits.
    m_Position = end < offset || end > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
}

unsigned int MappedFile::Write(unsigned long offset, const void* p, unsigned int n)
{
    const unsigned int count = p ? Clip(offset, n) : 0;
    if (count)
        std::memcpy(static_cast<char*>(m_View) + offset, p, count);
    // The position moves to offset even when nothing was copied, as with a null buffer.
    MoveTo(offset, count);
    return count;
}

unsigned int MappedFile::Read(unsigned long offset, void* p, unsigned int n)
{
    const unsigned int count = p ? Clip(offset, n) : 0;
    if (count)
        std::memcpy(p, static_cast<const char*>(m_View) + offset, count);
    MoveTo(offset, count);
    return count;
}

unsigned int MappedFile::WriteNext(const void* p, unsigned int n)
{
    return Write(m_Position, p, n);
}

unsigned int MappedFile::ReadNext(void* p, unsigned int n)
{
    return Read(m_Position, p, n);
}

unsigned int MappedFile::Copy(unsigned long offset, MappedFile& source, unsigned long sourceOffset, unsigned int n)
{
    unsigned int count = Clip(offset, n);
    // The second clip starts from the first result: for n 50, with 30 bytes of room here and 20
    // left in the source, 20 are copied.
    count = source.Clip(sourceOffset, count);
    // Both ranges may overlap in one block, which memmove allows and memcpy does not.
    if (count)
        std::memmove(static_cast<char*>(m_View) + offset, static_cast<const char*>(source.m_View) + sourceOffset,
                     count);
    // Each position moves on by the count from where it was; a copy within
    // one block moves its one position once.
    MoveTo(m_Position, count);
    if (&source != this)
        source.MoveTo(source.m_Position, count);
    return count;
}

long MappedFile::SetPos(unsigned long position)
{
    // A position equal to m_Size is accepted as the end, where the next read returns 0. A refused
    // position leaves the old one in place.
    if (position > m_Size)
        return 1;
    m_Position = static_cast<uint32_t>(position);
    return 0;
}

long MappedFile::MFReadFunc(ReadWrite& stream)
{
    MappedFile* file = static_cast<MappedFile*>(stream.m_Owner);
    if (!file)
        return 0;
    // Near the end of the block the count returned is smaller than the length asked for.
    return file->ReadNext(stream.m_Buffer, stream.m_Length);
}

long MappedFile::MFWriteFunc(ReadWrite& stream)
{
    MappedFile* file = static_cast<MappedFile*>(stream.m_Owner);
    // With m_WriteOff set nothing is written and the position stays.
    if (!file || !stream.m_Buffer || stream.m_Length == 0 || stream.m_WriteOff)
        return 0;
    return file->WriteNext(stream.m_Buffer, stream.m_Length);
}

long MappedFile::MFGetPosFunc(ReadWrite& stream, int64_t& position)
{
    MappedFile* file = static_cast<MappedFile*>(stream.m_Owner);
    if (!file)
        return 1;
    position = file->m_Position;
    return 0;
}

long MappedFile::MFSetPosFunc(ReadWrite& stream, int64_t position)
{
    MappedFile* file = static_cast<MappedFile*>(stream.m_Owner);
    // A position outside 0 .. 2^32 - 1 is refused rather than cut to its low
    // half, which would land inside the block (a chunk length read from
    // hostile data could then lead a reader back over the same bytes).
    if (!file || position < 0 || position > 0xFFFFFFFFll)
        return 1;
    // SetPos narrows the range further, to 0 .. m_Size, and its 1 for a refusal is passed on.
    return file->SetPos(static_cast<unsigned long>(position));
}
