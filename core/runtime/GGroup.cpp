/*
 * Saves, reads, copies, moves and picks a list of child entities by passing each operation on to
 * the children. Reading recurses: BinRead calls BinReadComp, which may come back here for a nested
 * group, and a per-thread counter bounds the depth. The ownership flag decides whether Clear, and
 * so the destructor, deletes the children; it is held at 1 while copies or read children are being
 * added.
 */
#include "core/runtime/GGroup.h"

#include <cstdint>

#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/ReadWrite.h"

VTN_BLOCKPOOL_DEFINE(GGroup, 1024)

namespace {

GComp* CreateGroup()
{
    return new GGroup(1);
}

// Run for its side effect during static initialisation; without this entry BinReadComp would skip
// group chunks with 3.
[[maybe_unused]] const long s_Registered = GCompCreator::Register(GGroup::ChunkType, &CreateGroup);

// Nesting of the group reads running on this thread.
thread_local int s_ReadDepth = 0;

class ReadDepth {
public:
    ReadDepth()
    {
        // Thrown before the increment, because a constructor that throws gets no destructor call
        // to undo it. 256 nested groups pass and the next one is refused.
        if (s_ReadDepth >= GGroup::MaxReadDepth)
            throw E_FileError();
        ++s_ReadDepth;
    }
    ~ReadDepth() { --s_ReadDepth; }
    ReadDepth(const ReadDepth&) = delete;
    ReadDepth& operator=(const ReadDepth&) = delete;
};

template <class T>
bool ReadValue(ReadWrite& stream, T& value)
{
    return stream.ReadNext(&value, sizeof value) == 0;
}

}  // namespace

GGroup::GGroup(long owning) : GComp(), m_Children(), m_Owning(owning) {}

GGroup::GGroup(const GGroup& other) : GComp(), m_Children(), m_Owning(1)
{
    try {
        for (unsigned long i = 0; i < other.m_Children.m_Count; ++i) {
            GComp* copy = other.m_Children.GetAt(i)->GetCopy();
            try {
                m_Children.RecordNewElm_I(copy);
            } catch (...) {
                // Not in the table yet, so the Clear below would miss this copy.
                delete copy;
                throw;
            }
        }
    } catch (...) {
        // The destructor does not run for a half-built group. The flag is already 1, so this
        // deletes the copies made so far.
        Clear();
        throw;
    }
}

GGroup::~GGroup()
{
    Clear();
}

void GGroup::Clear()
{
    if (m_Owning)
        m_Children.DeleteAll();
    else
        m_Children.Clear();
}

long GGroup::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    BinChunk chunk;
    try {
        chunk.BeginWrite(stream, ChunkType);
        // Given no buffer, the base throws on failure, and the catch below completes the chunk and
        // fills the caller's buffer.
        GComp::BinSave(stream, progress, nullptr);
        stream.WriteValue<uint8_t>(ClassVersion);
        stream.WriteValue<int32_t>(static_cast<int32_t>(m_Owning));
        stream.WriteValue<int32_t>(static_cast<int32_t>(m_Children.m_Count));
        long result = 0;
        for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
            const long child = m_Children.GetAt(i)->BinSave(stream, progress, error);
            if (child == 1) {
                chunk.EndWriteAfterFailure();
                return 1;
            }
            if (child == 2)
                result = 2;
        }
        chunk.EndWrite();
        return result;
    } catch (...) {
        chunk.EndWriteAfterFailure();
        return ErrorToBuffer(error);
    }
}

long GGroup::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        ReadDepth depth;
        const long base = GComp::BinRead(stream, progress, nullptr);
        if (base != 0)
            return base;
        // Runs under the old ownership flag, so earlier children are deleted only if the group
        // owned them.
        Clear();
        uint8_t version;
        if (!ReadValue(stream, version))
            return 2;
        if (version != ClassVersion)
            return 3;
        int32_t owning, count;
        if (!ReadValue(stream, owning) || !ReadValue(stream, count))
            return 2;
        if (count < 0)
            throw E_FileError();
        // The children this read makes are the group's own until the read is
        // whole: a group given up after a failed read frees them, whatever
        // ownership the stream states.
        m_Owning = 1;

        // Children are added one by one as they are read, so a count larger
        // than the data costs nothing before the data ends.
        long result = 0;
        for (int32_t i = 0; i < count; ++i) {
            long type;
            GComp* child = nullptr;
            const long read = BinReadComp(stream, type, child, progress, error);
            if (child) {
                try {
                    m_Children.RecordNewElm_I(child);
                } catch (...) {
                    delete child;
                    throw;
                }
            }
            // A child read in part was recorded above, so the group frees it; the flag stays 1 on
            // this path.
            if (read == 1 || read == 2)
                return read;
            if (read == 3)
                result = 3;
        }
        m_Owning = owning;
        return result;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

GComp* GGroup::GetCopy() const
{
    return new GGroup(*this);
}

void GGroup::operator+=(const GVector3& translation)
{
    // Children move whether or not the group owns them, so other holders of a child see the
    // change.
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        *m_Children.GetAt(i) += translation;
}

void GGroup::operator*=(const Matrix3x4& transform)
{
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        *m_Children.GetAt(i) *= transform;
}

long GGroup::IsSelected(GCompSel& selection)
{
    long result = 0;
    // No early exit: a later child may still beat the hit an earlier one wrote.
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        if (m_Children.GetAt(i)->IsSelected(selection) == 1)
            result = 1;
    return result;
}

long GGroup::IsSelected(GMultiLine& polyline, long mode, unsigned long kindMask)
{
    // Stops at the first child that settles the answer. For answers 1 then 0, mode 1 returns 1 at
    // the first child and mode 0 returns 0 at the second.
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        const long answer = m_Children.GetAt(i)->IsSelected(polyline, mode, kindMask);
        if (mode != 0 && answer == 1)
            return 1;
        if (mode == 0 && answer == 0)
            return 0;
    }
    return mode == 0 ? 1 : 0;
}
