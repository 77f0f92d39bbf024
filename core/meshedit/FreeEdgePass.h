#pragma once
// FreeEdgePass: the positions of the triangles that have a free edge, found
// in one pass over a mesh's triangle table, in chunks that the calling
// thread and the workers claim one at a time: a worker that the system
// keeps off a processor holds up the end of the pass by the one chunk it
// took at most, and a pool whose workers are all busy leaves every chunk to
// the caller. The finds are joined in chunk order.
// The pass reads memory at its limit and is short (about a millisecond on a
// million triangles), so the time spent waiting for the tasks to end
// weighs: a task may still be in the queue, taken by a worker that has not
// run it yet, or past its last chunk but not yet marked done. Find
// therefore returns as soon as every chunk has been read, whatever the
// tasks' state; a task that starts late finds no chunk left and reads
// nothing of the mesh, so the caller may change the mesh at once. Release
// (or the destructor) then waits for the tasks, once the caller has other
// work behind it.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/runtime/VtnCoreApi.h"
#include "platform/system/VtnEvent.h"

class GPolyhedron;

class VTNCORE_API FreeEdgePass {
public:
    explicit FreeEdgePass(const GPolyhedron& mesh);
    ~FreeEdgePass();
    FreeEdgePass(const FreeEdgePass&) = delete;
    FreeEdgePass& operator=(const FreeEdgePass&) = delete;

    // The positions below n of the triangles with a free edge, in table
    // order. Once per pass. Raises E_NotEnoughMemory when a chunk's list
    // could not grow.
    std::vector<unsigned long> Find(unsigned long n);
    // Waits until no task of the pass is queued or running.
    void Release();

private:
    class Task;

    // Reads chunks until none is left; run by the caller and by each task.
    void Claim();

    const GPolyhedron& m_Mesh;
    unsigned long m_Count = 0;
    std::size_t m_Chunks = 0;
    std::vector<std::vector<unsigned long>> m_Finds;  // one list a chunk
    std::atomic<std::size_t> m_Claimed{0};
    std::atomic<std::size_t> m_Read{0};  // chunks whose list is complete
    VtnEvent m_AllRead;                  // set by the reader of the last chunk
    std::atomic<bool> m_Refused{false};
    std::vector<std::unique_ptr<Task>> m_Tasks;  // the submitted ones
};
