/*
 * Covers what entities share through their base class: reading and writing chunks, the table of
 * creators by type code, and the queue of background tasks with its lock. The stream tests craft
 * chunks byte by byte and check the result code together with the place where the stream stops,
 * since a reader has to find the next chunk after one it could not use. The queue tests run real
 * tasks on a pool of two threads and use events to force the orderings that matter. The last two
 * tests settle what a copy takes over from its source.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/VtnThreadPool.h"
#include "platform/system/VtnCriticalSection.h"
#include "tests/core/runtime/EntityMedium.h"
#include "tests/core/runtime/TestTask.h"

namespace {

const char* const PrematureEOFText = "E_PrematureEOF ERROR! Premature end of file!";
const char* const FileErrorText = "E_FileError ERROR! General error while processing a file!";

// Builds a point chunk with chosen base and version bytes. The body has 1 + 1 + 3 * 8 = 26 bytes,
// and the 7 bytes of the header make 33, the stop position expected below.
Bytes PointChunk(uint8_t base, uint8_t version, double x = 1.0, double y = 2.0, double z = 3.0)
{
    Bytes body;
    AppendValue<uint8_t>(body, base);
    AppendValue<uint8_t>(body, version);
    AppendValue(body, x);
    AppendValue(body, y);
    AppendValue(body, z);
    return Chunk(57, body);
}

// Installs a creator for the life of the object and puts the old one back.
class CreatorOverride {
public:
    CreatorOverride(short type, GCompCreateFunc create) : m_Type(type), m_Old(GCompCreator::Get(type))
    {
        // The old creator is already saved at this point, because member initialisers run before
        // the constructor body.
        GCompCreator::Register(type, create);
    }
    ~CreatorOverride() { GCompCreator::Register(m_Type, m_Old); }

private:
    short m_Type;
    GCompCreateFunc m_Old;
};

// An entity whose read raises a foreign exception, counting its deaths.
std::atomic<int> s_ThrowingDeaths{0};
// The counter in the destructor lets a test see that the reader destroyed the entity, which it
// could not learn from a pointer that comes back null.
class ThrowingComp : public virtual GComp {
public:
    ~ThrowingComp() override { ++s_ThrowingDeaths; }
    long BinSave(ReadWrite&, Thermometer*, char*) override { return 0; }
    long BinRead(ReadWrite&, Thermometer*, char* error) override
    {
        try {
            throw std::runtime_error("not a library exception");
        } catch (...) {
            // Called inside the handler, while the foreign exception is still active. With a
            // buffer the outcome is the result 1 and a text; with a null buffer an
            // E_OperatingSystem leaves BinRead.
            return ErrorToBuffer(error);
        }
    }
    GComp* GetCopy() const override { return new ThrowingComp; }
    void operator+=(const GVector3&) override {}
    void operator*=(const Matrix3x4&) override {}
};

GComp* CreateThrowing()
{
    return new ThrowingComp;
}

}  // namespace

TEST(GComp, BaseBodyIsTheByte100AndAnyOtherByteIsUnknown)
{
    GPointComp point;
    EntityMedium out(16);
    // The qualified call bypasses the virtual override, so the base part alone is written: one
    // byte, without chunk header or coordinates.
    ASSERT_EQ(point.GComp::BinSave(out.stream, nullptr, nullptr), 0);
    EXPECT_EQ(out.Written(), Bytes{100});

    for (uint8_t byte : {100, 99, 0, 255}) {
        EntityMedium in(Bytes{byte});
        EXPECT_EQ(point.GComp::BinRead(in.stream, nullptr, nullptr), byte == 100 ? 0 : 3) << int(byte);
    }
    EntityMedium empty(Bytes{});
    char error[200] = "";
    EXPECT_EQ(point.GComp::BinRead(empty.stream, nullptr, error), 1);
    EXPECT_STREQ(error, PrematureEOFText);
    // The error convention of the readers: with a buffer a failure returns 1 and writes its text,
    // without one the same failure is thrown.
    EXPECT_THROW(point.GComp::BinRead(empty.stream, nullptr, nullptr), E_PrematureEOF);
}

TEST(GComp, ReaderResultsForOneChunk)
{
    const CreatorOverride noCloud(52, nullptr);  // a cloud reader may exist in this build or not
    Bytes body(10, 'x');
    Bytes version2 = ChunkHeader(17, 57);
    // Byte 4 is the version, right after the four bytes of the length.
    version2[4] = 2;
    version2.insert(version2.end(), body.begin(), body.end());

    struct Case {
        const char* name;
        Bytes bytes;
        long result;
        long type;
        bool entity;
        uint32_t position;  // where the stream must stop
        const char* error;
    };
    const Bytes point = PointChunk(100, 1);
    // Result 0 is a full read, 1 an error with a text, 2 the end of the data, and 3 something
    // unknown that was skipped. After a 3 the stream stands at the end of the chunk, 7 + 10 = 17
    // or 33. The body cut at 20 bytes holds x whole and 3 of the 8 bytes of y, so it fails in the
    // middle of a number. A length of 3 cannot even cover the 7-byte header.
    const Case cases[] = {
        {"point", point, 0, 57, true, 33, ""},
        {"end of data", {}, 2, -2, false, 1, ""},
        {"no creator", Chunk(52, body), 3, 52, false, 17, ""},
        {"type no code knows", Chunk(58, body), 3, 58, false, 17, ""},
        {"header version 2", version2, 3, -1, false, 17, ""},
        {"base byte 99", PointChunk(99, 1), 3, 57, true, 33, ""},
        {"class version 2", PointChunk(100, 2), 3, 57, true, 33, ""},
        {"class version missing", Bytes(point.begin(), point.begin() + 8), 2, 57, true, 8, ""},
        {"body cut short", Bytes(point.begin(), point.begin() + 20), 1, 57, false, 20, PrematureEOFText},
        {"length beyond the data", ChunkHeader(1000, 58), 2, 58, false, 7, ""},
        {"length shorter than a header", ChunkHeader(3, 57), 1, -1, false, 7, FileErrorText},
    };
    for (const Case& c : cases) {
        const ReadBack back = ReadEntity(c.bytes);
        EXPECT_EQ(back.result, c.result) << c.name;
        EXPECT_EQ(back.type, c.type) << c.name;
        EXPECT_EQ(back.entity != nullptr, c.entity) << c.name;
        EXPECT_EQ(back.position, c.position) << c.name;
        EXPECT_STREQ(back.error, c.error) << c.name;
    }
}

TEST(GComp, EntityWithUnknownBaseByteIsKeptAsReadAndTheNextChunkFollows)
{
    Bytes bytes = PointChunk(99, 1, 7.0, 8.0, 9.0);
    const Bytes next = PointChunk(100, 1, 4.0, 5.0, 6.0);
    bytes.insert(bytes.end(), next.begin(), next.end());
    EntityMedium m(bytes);
    long type;
    GComp* first = nullptr;
    // Result 3 still hands over an entity, so the caller has to take ownership here as well.
    ASSERT_EQ(GComp::BinReadComp(m.stream, type, first, nullptr, nullptr), 3);
    std::unique_ptr<GComp> owner1(first);
    auto* p1 = dynamic_cast<GPointComp*>(first);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->x, 0.0);  // nothing read past the base byte

    GComp* second = nullptr;
    // Works only if the first read moved on to byte 33, although it stopped interpreting the body
    // after the base byte.
    ASSERT_EQ(GComp::BinReadComp(m.stream, type, second, nullptr, nullptr), 0);
    std::unique_ptr<GComp> owner2(second);
    auto* p2 = dynamic_cast<GPointComp*>(second);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->x, 4.0);
    EXPECT_EQ(p2->z, 6.0);
}

TEST(GComp, FailedReadDeletesTheEntityAndFollowsTheErrorConvention)
{
    const Bytes point = PointChunk(100, 1);
    const Bytes cut(point.begin(), point.begin() + 20);
    EXPECT_THROW(ReadEntity(cut, false), E_PrematureEOF);

    // Puts a failing entity behind code 55; the old creator returns when the test ends, even if a
    // check leaves it early.
    const CreatorOverride throwing(55, &CreateThrowing);
    const Bytes chunk = Chunk(55, Bytes{100});
    s_ThrowingDeaths = 0;
    const ReadBack back = ReadEntity(chunk);
    EXPECT_EQ(back.result, 1);
    EXPECT_EQ(back.entity, nullptr);
    EXPECT_STREQ(back.error, E_OperatingSystem().m_Message);
    EXPECT_THROW(ReadEntity(chunk, false), E_OperatingSystem);
    // One entity for each of the two reads: it is deleted both when the error is reported in the
    // buffer and when it is thrown.
    EXPECT_EQ(s_ThrowingDeaths.load(), 2);
}

TEST(GComp, CreatorsAreRegisteredOnlyForEntityCodes)
{
    EXPECT_NE(GCompCreator::Get(51), nullptr);
    EXPECT_NE(GCompCreator::Get(57), nullptr);
    EXPECT_EQ(GCompCreator::Get(58), nullptr);
    // 50 and 58 lie just outside the codes 51 and 57 found above. Register refuses them with 1 and
    // leaves their creator null.
    EXPECT_EQ(GCompCreator::Register(50, &CreateThrowing), 1);
    EXPECT_EQ(GCompCreator::Register(58, &CreateThrowing), 1);
    EXPECT_EQ(GCompCreator::Get(50), nullptr);
}

class GCompQueue : public ::testing::Test {
protected:
    void SetUp() override { VtnThreadPool::CreateGlobal(2); }
};

TEST_F(GCompQueue, QueueLivesWhileTasksAreRegistered)
{
    GPointComp entity;
    // Waiting on an entity that never had a task returns at once as Done, so callers need not
    // check m_Queue first.
    EXPECT_EQ(entity.QueueWait(-1, 1), VtnThreadFunc::Done);  // no queue
    EXPECT_EQ(entity.QueueGetThreadQueue().m_Count, 0u);

    std::atomic<int> runs{0};
    TestTask a([&](TestTask&) { ++runs; });
    TestTask b([&](TestTask&) { ++runs; });
    ASSERT_EQ(entity.QueueSubmit(a), 0);
    ASSERT_EQ(entity.QueueSubmit(b), 0);
    ASSERT_NE(entity.m_Queue, nullptr);
    // A copy of the queue object, not a view: it goes on listing a and b after they have left the
    // entity.
    VtnThreadQueue copy = entity.QueueGetThreadQueue();
    EXPECT_EQ(copy.m_Count, 2u);
    EXPECT_NE(&copy, entity.m_Queue);
    EXPECT_EQ(entity.QueueWait(-1, 1), VtnThreadFunc::Done);
    EXPECT_EQ(runs.load(), 2);

    // The second argument chooses how the lock is taken: 0 waits for it, 1 only tries. The lock is
    // free here, so both forms return 0.
    EXPECT_EQ(entity.QueueRemoveFunc(a, 0), 0);
    EXPECT_EQ(entity.m_Queue->m_Count, 1u);
    EXPECT_EQ(entity.QueueRemoveFunc(b, 1), 0);
    EXPECT_EQ(entity.m_Queue, nullptr);  // an emptied queue goes

    TestTask c([](TestTask&) {});
    TestTask d([](TestTask&) {});
    entity.QueueSubmit(c);
    entity.QueueSubmit(d);
    // The tasks live on the stack, so they must have finished before they are removed and go out
    // of scope.
    entity.QueueWait(-1, 0);
    EXPECT_EQ(entity.QueueRemoveQueue(copy, 0), 0);  // a and b: not there
    EXPECT_EQ(entity.m_Queue->m_Count, 2u);
    VtnThreadQueue both = entity.QueueGetThreadQueue();
    EXPECT_EQ(entity.QueueRemoveQueue(both, 0), 0);
    EXPECT_EQ(entity.m_Queue, nullptr);
}

TEST_F(GCompQueue, TryRemovalGivesWayToAnotherHolderOfTheLock)
{
    GPointComp entity;
    TestTask task([](TestTask&) {});
    entity.QueueSubmit(task);
    entity.QueueWait(-1, 0);
    VtnThreadQueue queue = entity.QueueGetThreadQueue();

    VtnEvent held, release;
    // The lock has to be held by another thread, since a re-entrant lock would let its own holder
    // in again.
    std::thread holder([&] {
        VtnLock lock(*entity.m_Lock);
        held.Set();
        release.Wait(-1);
    });
    // Without this wait the tries below could run before the holder has the lock, and would
    // succeed.
    held.Wait(-1);
    EXPECT_EQ(entity.QueueRemoveFunc(task, 1), 1);
    EXPECT_EQ(entity.QueueRemoveQueue(queue, 1), 1);
    release.Set();
    // After the join the lock is certainly free, so the last removal, made with the same
    // arguments, can succeed.
    holder.join();
    ASSERT_NE(entity.m_Queue, nullptr);
    EXPECT_EQ(entity.m_Queue->m_Count, 1u);  // unchanged
    EXPECT_EQ(entity.QueueRemoveQueue(queue, 1), 0);
    EXPECT_EQ(entity.m_Queue, nullptr);
}

TEST_F(GCompQueue, TaskDetachingItselfDuringAWaitUsesTheTryForm)
{
    GPointComp entity;
    // -1 means that the task never reached the removal, which keeps that case apart from both real
    // results.
    std::atomic<long> tried{-1};
    VtnEvent waiting;
    // The blocking form would deadlock here: the task would wait for the entity lock, while the
    // waiter keeps that lock until the task ends. The try form returns 1 instead and leaves the
    // task registered.
    TestTask task([&](TestTask& self) {
        waiting.Wait(-1);
        // The waiter holds the entity lock for the whole wait.
        tried = entity.QueueRemoveFunc(self, 1);
    });
    ASSERT_EQ(entity.QueueSubmit(task), 0);
    std::thread opener([&] {
        // Lets the task go once the waiter holds the lock.
        EXPECT_TRUE(Eventually([&] { return !entity.m_Lock->TryEnter() || (entity.m_Lock->Leave(), false); }));
        // Set only after a failed TryEnter. A try that succeeds is undone with Leave and polled
        // again, so the poll itself does not keep the lock.
        waiting.Set();
    });
    EXPECT_EQ(entity.QueueWait(-1, 1), VtnThreadFunc::Done);
    opener.join();
    EXPECT_EQ(tried.load(), 1);
    // The failed try left the task in the queue, so it is taken out here before the stack object
    // dies; the first 0 keeps the queue from deleting it.
    entity.QueueDelete(0, 0);
    EXPECT_EQ(entity.m_Queue, nullptr);
}

TEST_F(GCompQueue, DeleteWaitsDeletesTasksAndPassesAFailureOn)
{
    GPointComp entity;
    std::atomic<bool> destroyed1{false}, destroyed2{false};
    // Allocated with new because QueueDelete(1, 0) deletes the tasks itself. The 20 ms make it
    // likely that this task is still running then, so the call really has to wait.
    auto* slow = new TestTask([](TestTask&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    auto* quick = new TestTask([](TestTask&) {});
    slow->m_Destroyed = &destroyed1;
    quick->m_Destroyed = &destroyed2;
    entity.QueueSubmit(*slow);
    entity.QueueSubmit(*quick);
    entity.QueueDelete(1, 0);
    EXPECT_TRUE(destroyed1.load());
    EXPECT_TRUE(destroyed2.load());
    EXPECT_EQ(entity.m_Queue, nullptr);

    TestTask failing([](TestTask&) { throw E_Escape(); });
    std::atomic<bool> kept{false};
    failing.m_Destroyed = &kept;
    entity.QueueSubmit(failing);
    // The exception raised inside the task reaches the caller of QueueDelete, and the queue is
    // gone all the same.
    EXPECT_THROW(entity.QueueDelete(0, 1), E_Escape);
    EXPECT_EQ(entity.m_Queue, nullptr);
    EXPECT_FALSE(kept.load());  // deleteTasks 0: the task stays with its owner
    // Tried from a second thread, because the test's own thread might be let in again even if it
    // still held the lock.
    std::thread other([&] {
        EXPECT_TRUE(entity.m_Lock->TryEnter());  // released after the failure
        entity.m_Lock->Leave();
    });
    other.join();
}

TEST(GComp, CopyGetsAnEmptyQueueAndALockOfItsOwn)
{
    GPointComp entity(GPointDouble(1, 2, 3));
    TestTask task([](TestTask&) {});
    // Gives the source a queue, so that a copied pointer would show as a non-null m_Queue in the
    // copy.
    entity.QueueSubmit(task);
    entity.QueueWait(-1, 0);
    GPointComp copy(entity);
    EXPECT_EQ(copy.m_Queue, nullptr);
    EXPECT_NE(copy.m_Lock, entity.m_Lock);
    // Assignment takes the coordinates, y = 2, but leaves the queue of the source behind just as
    // the copy constructor does.
    copy = entity;
    EXPECT_EQ(copy.m_Queue, nullptr);
    EXPECT_EQ(copy.y, 2.0);
    entity.QueueDelete(0, 0);
}

TEST(GComp, AttachmentIsNullAfterConstructionAndCopyAndNeverStreamed)
{
    GPointComp entity(GPointDouble(1, 2, 3));
    EXPECT_EQ(entity.m_Attachment, nullptr);
    int data = 0;
    entity.m_Attachment = &data;

    GPointComp copy(entity);
    EXPECT_EQ(copy.m_Attachment, nullptr);
    std::unique_ptr<GComp> virtualCopy(entity.GetCopy());
    EXPECT_EQ(virtualCopy->m_Attachment, nullptr);
    copy = entity;  // assignment leaves the target's own attachment
    EXPECT_EQ(copy.m_Attachment, nullptr);

    // The same entity is saved with and without an attachment; equal bytes prove that the pointer
    // does not reach the stream.
    EntityMedium with(256), without(256);
    ASSERT_EQ(entity.BinSave(with.stream, nullptr, nullptr), 0);
    entity.m_Attachment = nullptr;
    ASSERT_EQ(entity.BinSave(without.stream, nullptr, nullptr), 0);
    EXPECT_EQ(with.Written(), without.Written());
}
