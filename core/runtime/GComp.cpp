#include "core/runtime/GComp.h"

#include <atomic>
#include <cstdint>

#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnCriticalSection.h"

namespace {

// Moves past a chunk that no entity reads. A length beyond the data means
// the data ended; a length that does not even cover its header cannot be
// skipped, and reading on from inside it would take garbage for chunks.
long SkipChunk(BinChunk& chunk)
{
    if (chunk.m_Length < BinChunk::HeaderSize)
        throw E_FileError();
    return chunk.Skip() == 0 ? 3 : 2;
}

// Task queues alive in the whole process. Meshing asks an entity for its
// queue at every triangle it registers; while no entity has one, the answer
// needs no lock. A queue made at the same moment on another thread is missed
// as it would be by a caller that took the lock just before it.
std::atomic<long> s_LiveQueues{0};

void DropQueue(VtnThreadQueue*& queue)
{
    if (!queue)
        return;
    delete queue;
    queue = nullptr;
    s_LiveQueues.fetch_sub(1, std::memory_order_release);
}

}  // namespace

GComp::GComp() : m_Queue(nullptr), m_Lock(new VtnCriticalSection) {}

GComp::GComp(const GComp&) : m_Queue(nullptr), m_Lock(new VtnCriticalSection) {}

GComp& GComp::operator=(const GComp&)
{
    return *this;
}

GComp::~GComp()
{
    DropQueue(m_Queue);
    delete m_Lock;
}

long GComp::BinSave(ReadWrite& stream, Thermometer*, char* error)
{
    try {
        const uint8_t base = BaseBodyByte;
        if (stream.WriteNext(&base, 1) != 0)
            throw E_PrematureEOF();
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

long GComp::SaveEntityChunk(ReadWrite& stream, Thermometer* progress, char* error, short type, uint8_t bodyVersion,
                            const std::function<long()>& body)
{
    BinChunk chunk;
    try {
        chunk.BeginWrite(stream, type);
        long result = GComp::BinSave(stream, progress, error);
        if (result == 0) {
            stream.WriteAll(&bodyVersion, 1);
            result = body();
        }
        if (result != 0) {
            chunk.EndWriteAfterFailure();
            return result;
        }
        chunk.EndWrite();
        return 0;
    } catch (...) {
        chunk.EndWriteAfterFailure();
        return ErrorToBuffer(error);
    }
}

long GComp::ReadEntityBody(ReadWrite& stream, Thermometer* progress, char* error, uint8_t bodyVersion,
                           const std::function<long()>& body)
{
    try {
        const long base = GComp::BinRead(stream, progress, error);
        if (base != 0)
            return base;
        uint8_t version;
        if (stream.ReadNext(&version, 1) != 0)
            return 2;
        if (version != bodyVersion)
            return 3;
        return body();
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

long GComp::BinRead(ReadWrite& stream, Thermometer*, char* error)
{
    try {
        uint8_t base;
        if (stream.ReadNext(&base, 1) != 0)
            throw E_PrematureEOF();
        return base == BaseBodyByte ? 0 : 3;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

long GComp::IsSelected(GMultiLine&, long, unsigned long)
{
    return 0;
}

long GComp::IsSelected(GCompSel&)
{
    return 0;
}

long GComp::ErrorToBuffer(char* error)
{
    return E_Exception::CatchToBuffer(error);
}

long GComp::BinReadComp(ReadWrite& stream, long& type, GComp*& entity, Thermometer* progress, char* error)
{
    entity = nullptr;
    try {
        BinChunk chunk;
        short code = -2;
        chunk.BeginRead(stream, &code);
        type = code;
        if (code == -2)
            return 2;
        const GCompCreateFunc create = GCompCreator::Get(code);
        if (create)
            entity = create();
        if (!entity)
            return SkipChunk(chunk);

        const long result = entity->BinRead(stream, progress, error);
        switch (result) {
        case 0:
        case 2:
            return result;
        case 3:
            // The entity keeps what it read; the rest of its chunk is passed.
            return SkipChunk(chunk);
        default:
            delete entity;
            entity = nullptr;
            return 1;
        }
    } catch (...) {
        delete entity;
        entity = nullptr;
        return ErrorToBuffer(error);
    }
}

long GComp::QueueSubmit(VtnThreadFunc& task)
{
    VtnLock lock(*m_Lock);
    try {
        if (!m_Queue) {
            m_Queue = new VtnThreadQueue;
            s_LiveQueues.fetch_add(1, std::memory_order_acq_rel);
        }
        return m_Queue->Submit(&task);
    } catch (...) {
        if (m_Queue && m_Queue->m_Count == 0)
            DropQueue(m_Queue);
        // Only a failure after the task reached the pool lets it run.
        return task.m_Status.load() == VtnThreadFunc::Idle ? 1 : 0;
    }
}

bool GComp::QueueLock(long tryOnly)
{
    // Tasks call the removals about their own entity while another thread
    // may hold the lock waiting for them: they must use the try form.
    if (tryOnly)
        return m_Lock->TryEnter();
    m_Lock->Enter();
    return true;
}

void GComp::QueueUnlockDroppingEmpty()
{
    if (m_Queue && m_Queue->m_Count == 0)
        DropQueue(m_Queue);
    m_Lock->Leave();
}

long GComp::QueueRemoveFunc(VtnThreadFunc& task, long tryOnly)
{
    if (!QueueLock(tryOnly))
        return 1;
    if (m_Queue)
        m_Queue->RemoveElm(&task, 1);
    QueueUnlockDroppingEmpty();
    return 0;
}

long GComp::QueueRemoveQueue(VtnThreadQueue& queue, long tryOnly)
{
    if (!QueueLock(tryOnly))
        return 1;
    if (m_Queue)
        for (unsigned long i = queue.m_Count; i-- > 0 && m_Queue->m_Count > 0;)
            m_Queue->RemoveElm(queue.GetAt(i), 1);
    QueueUnlockDroppingEmpty();
    return 0;
}

bool GComp::QueueAnyLive()
{
    return s_LiveQueues.load(std::memory_order_acquire) != 0;
}

VtnThreadQueue GComp::QueueGetThreadQueue()
{
    if (s_LiveQueues.load(std::memory_order_acquire) == 0)
        return VtnThreadQueue();
    VtnLock lock(*m_Lock);
    if (!m_Queue)
        return VtnThreadQueue();
    return *m_Queue;
}

long GComp::QueueWait(long timeout, short rethrow)
{
    VtnLock lock(*m_Lock);
    if (!m_Queue)
        return VtnThreadFunc::Done;
    return m_Queue->Wait(timeout, rethrow);
}

void GComp::QueueDelete(short deleteTasks, short rethrow)
{
    VtnLock lock(*m_Lock);
    auto cleanUp = [&] {
        if (!m_Queue)
            return;
        if (deleteTasks) {
            // The queue's wait returns early on a task that never ran; no
            // task may be destroyed while another still runs.
            for (unsigned long i = 0; i < m_Queue->m_Count; ++i)
                m_Queue->GetAt(i)->Wait(-1, 0);
            m_Queue->DeleteAll();
        }
        DropQueue(m_Queue);
    };
    try {
        QueueWait(-1, rethrow);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}
