#pragma once
// GComp: the base of every geometric entity (mesh, cloud, polyline, surface
// set, wire, group, single point). Entities derive from it virtually. It fixes
// the common interface (entity chunk stream, picking, copy, moves) and carries
// the queue of the tasks that currently work on the entity, so that other code
// can wait for them or detach them before the entity changes or dies.
//
// Stream results of every BinSave and BinRead: 0 done, 1 error (with an error
// buffer: its text, at most 200 characters), 2 the data ended, 3 a version or
// type this code does not know (skipped by its length). Without an error
// buffer a library exception propagates and any other becomes
// E_OperatingSystem.
#include <cstdint>
#include <functional>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadQueue.h"

class GCompSel;
class GMultiLine;
class GPointDouble;
class GVector3;
class Matrix3x4;
class Thermometer;
class VtnCriticalSection;
class VtnThreadFunc;
struct ReadWrite;

class VTNCORE_API GComp {
public:
    // The byte that opens the body of every entity chunk.
    enum { BaseBodyByte = 100 };

    GComp();
    // A copy gets an empty queue and a lock of its own.
    GComp(const GComp& other);
    // Neither the queue nor the lock is assigned.
    GComp& operator=(const GComp& other);
    // The entity's tasks must have finished (QueueDelete) before it dies.
    virtual ~GComp();

    // Base body writer: the byte 100. Every override writes its chunk
    // header, then calls this.
    virtual long BinSave(ReadWrite& stream, Thermometer* progress, char* error) = 0;
    // Base body reader: 0 when the byte read is 100, 3 for any other value.
    virtual long BinRead(ReadWrite& stream, Thermometer* progress, char* error) = 0;
    // Picking against a polyline (rectangle or polygon) and a pick record;
    // the base answers 0.
    virtual long IsSelected(GMultiLine& polyline, long mode, unsigned long kindMask);
    virtual long IsSelected(GCompSel& selection);
    virtual GComp* GetCopy() const = 0;
    virtual void operator+=(const GVector3& translation) = 0;
    virtual void operator*=(const Matrix3x4& transform) = 0;

    // The circle the entity (surface set, mesh or polyline) forms around the
    // picked point, or, with an approximate circle (centre, radius and axis
    // of length 1, all or none), the one nearest that approximation among
    // the circles found from seeds sampled on it. 0 found; 1 none
    // acceptable, 2 another kind of entity or an incomplete approximation,
    // 3 no seed, 4 a failure (text into error). Never throws. Defined with
    // the surface sets, the highest of the three kinds.
    long CircleExtract(const GPointDouble* picked, const GPointDouble* approxCentre, const double* approxRadius,
                       const GVector3* approxAxis, GPointDouble& centre, double& radius, GVector3& axis,
                       char* error);

    // Reads one entity chunk and creates its entity through the creator
    // registered for the chunk's type (GCompCreator). type: the header's
    // code (-2 at the end of the data, -1 for an unknown header). A chunk
    // without a creator is skipped with 3 and no entity. With 2 or 3 an
    // entity read in part may be returned; it belongs to the caller.
    static long BinReadComp(ReadWrite& stream, long& type, GComp*& entity, Thermometer* progress, char* error);

    // The error convention of the stream operations, for use inside a catch
    // block only: with a buffer the current exception's text goes into it
    // and 1 is returned; without one a library exception is raised again and
    // any other becomes E_OperatingSystem.
    static long ErrorToBuffer(char* error);

    // The entity chunk of a derived entity: the chunk header of the type, the
    // base record, the body version byte, then body(). The header is
    // completed on every path, so a failed body leaves a chunk that readers
    // skip. 0, or the failure result with the text in error.
    long SaveEntityChunk(ReadWrite& stream, Thermometer* progress, char* error, short type, uint8_t bodyVersion,
                         const std::function<long()>& body);
    // The base record and the body version byte, then body(): 2 when the
    // stream ends first, 3 for another version, else body's result.
    long ReadEntityBody(ReadWrite& stream, Thermometer* progress, char* error, uint8_t bodyVersion,
                        const std::function<long()>& body);

    // Task queue, all under the entity lock.
    // Submits the task to the worker pool and records it in the queue,
    // created when missing. The submission's result; 1 when it failed
    // before the task was submitted.
    long QueueSubmit(VtnThreadFunc& task);
    // Detach a task (or every task of a queue) from the entity's queue,
    // which is deleted once empty. With tryOnly the lock is only tried and 1
    // is returned when another thread holds it; otherwise 0.
    long QueueRemoveFunc(VtnThreadFunc& task, long tryOnly);
    long QueueRemoveQueue(VtnThreadQueue& queue, long tryOnly);
    // A copy of the queue's task list (empty without a queue).
    VtnThreadQueue QueueGetThreadQueue();
    // False when no entity of the process has a task queue, so that
    // QueueGetThreadQueue would return an empty list; read without a lock.
    static bool QueueAnyLive();
    // VtnThreadQueue::Wait on the queue, holding the lock throughout; 3
    // without a queue.
    long QueueWait(long timeout, short rethrow);
    // Waits for every task, deletes them when deleteTasks is non-zero, and
    // deletes the queue. A failure of the wait propagates after the clean-up.
    void QueueDelete(short deleteTasks, short rethrow);

    VtnThreadQueue* m_Queue;      // null while no task is registered
    VtnCriticalSection* m_Lock;   // owned; guards the queue
    // A COLORREF that a producer of new entities leaves for the display
    // side, which reads and clears it when it adopts the entity; 0 = none.
    // Neither copied nor assigned.
    uint32_t m_ColorWord = 0;
    // Where one algorithm at a time (registration, inspection mapping,
    // orientation) hangs its temporary data on the entity; that algorithm
    // owns what it points to and resets it to null before it returns. Null
    // after construction and copy (a copy never inherits it), left alone by
    // assignment, never written to a stream.
    void* m_Attachment = nullptr;

private:
    // Enters the lock (only tries it with tryOnly); false when not taken.
    bool QueueLock(long tryOnly);
    // Deletes the queue once it is empty, then leaves the lock.
    void QueueUnlockDroppingEmpty();
};
