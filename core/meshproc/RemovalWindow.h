#pragma once
// RemovalWindow: vertex removals of a reduction pass made a window at a time
// on the workers.
//
// A window takes candidates in the queue's order and keeps each one whose
// footprint meets no footprint kept before it in the window. The footprint
// of v is v, its neighbours and the corners of the triangles across its
// fan's far edges. Removing v and refilling its hole writes only v's fan,
// the links of the triangles across the far edges, the triangles it makes
// (whose corners are v's neighbours), the records, triangle links and
// attribute words of v and its neighbours; it reads besides only the fans of
// v's neighbours and the positions of their corners. A triangle met by two
// such removals would have a corner in both closed rings, and so lie across
// a far edge of one of them with a corner in the other's footprint: with
// disjoint footprints two removals touch nothing in common and run at once.
//
// The workers leave the mesh's vertex and triangle tables alone (a removal
// there moves the table's last element, anywhere in the mesh): each removal
// keeps the fan it took out and the triangles it made, and the calling
// thread enters them into the tables removal by removal in the window's
// order. What a window holds and the order in which the tables change follow
// from the mesh and the queue alone: the result is the same on any number of
// workers.
//
// Only for records made for a reduction pass (the curvature key alone is
// kept), meshes without a search structure or tracking tables, and holes the
// direct refill can prove (SmallHoleFill): other holes are left untouched
// for the ordinary removal on the calling thread.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/meshedit/SmallHoleFill.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GVertex1;

class VTNCORE_API RemovalWindow {
public:
    enum Outcome : uint8_t {
        Removed,   // removed and refilled: Commit enters the change into the tables
        Refused,   // a neighbour is fixed, nothing can start the refill, or the refill did not close: unchanged
        Ordinary,  // a hole only the general filler takes: unchanged, for the ordinary removal
    };
    static constexpr unsigned MaxRing = SmallHoleFill::MaxCorners;

    // The vertices' work integers serve as the windows' stamps; they are
    // set back to 0 when the object goes.
    explicit RemovalWindow(GPolyhedron& mesh);
    ~RemovalWindow();
    RemovalWindow(const RemovalWindow&) = delete;
    RemovalWindow& operator=(const RemovalWindow&) = delete;

    // Room for windows of up to n removals, made at once (optional): a
    // pass's windows would otherwise grow the room step by step on the
    // calling thread, moving the slots made.
    void Reserve(std::size_t n);
    // Starts an empty window.
    void Open();
    // Keeps v (a free vertex with a record) when its footprint meets none
    // kept in this window; false when it meets one: v must wait.
    bool Take(GVertex1* v);
    // Asks for the cache lines Take(v) reads at one depth of its chain of
    // loads (each read through the one before): 0 v, 1 its record, 2 its
    // triangle list, 3 the fan's triangles, 4 their corners and the
    // triangles across the far edges, 5 the corners of the latter. A
    // caller asks for a candidate's depths in order, some takes apart, so
    // that each depth reads lines the one before brought in. Reads only.
    static constexpr unsigned PrefetchDepths = 6;
    static void PrefetchTake(const GVertex1* v, unsigned depth);
    std::size_t Count() const { return m_Count; }
    GVertex1* VertexAt(std::size_t i) const { return m_Removals[i].vertex; }

    // Removes the window's vertices on the workers. Exceptions are kept,
    // each with its removal (RethrowFailure). With after, the worker that
    // made removal i calls after(i) once it is done: for work that reads
    // only what removal i alone wrote, such as its former ring's fans.
    void Run(const std::function<void(std::size_t)>& after = {});
    // Removes v at once on the calling thread and appends the removal to
    // the window, without a footprint: for removals that follow one
    // another, each seeing the links and records the last one left. Its
    // exception is kept with it (FailureAt). Returns its position.
    std::size_t RemoveHere(GVertex1* v);
    std::exception_ptr FailureAt(std::size_t i) const { return m_Removals[i].failure; }
    // Whether removal i took the vertex out of the mesh's links (also when
    // it raised after that): Commit then enters it into the tables.
    bool Detached(std::size_t i) const { return m_Removals[i].detached; }
    // The neighbours of removal i's vertex in its record's order.
    GVertex1* RingAt(std::size_t i, unsigned k) const { return m_Removals[i].Ring()[k]; }
    Outcome OutcomeAt(std::size_t i) const { return m_Removals[i].outcome; }
    // A neighbour of a removed vertex after the removal: its record's queue
    // rank, curvature and whether it is free.
    struct Neighbour {
        uint32_t rank;
        bool free;
        double curvature;
    };
    // The neighbours a removed vertex had, whose keys changed. Read only
    // when the window raised nothing.
    unsigned RingCount(std::size_t i) const { return m_Removals[i].ringCount; }
    const Neighbour& RingAfter(std::size_t i, unsigned k) const { return m_Removals[i].After()[k]; }
    // Enters removal i into the mesh's tables as the ordinary removal does:
    // its fan out, its vertex out (not freed), its new triangles in.
    // Nothing for a removal that left the mesh unchanged. Once for each
    // removal, in the window's order. The fan's triangles are freed on the
    // workers with the next window (or when the object goes).
    void Commit(std::size_t i);
    // Asks for the cache lines Commit(i) reads: at depth 0 the fan's and
    // the new triangles' records of their table positions and the vertex
    // (the workers wrote them last), at depth 1, a commit later, the table
    // slots those positions name. A commit between may move an element:
    // its slot asked for is then only a wasted request.
    void PrefetchCommit(std::size_t i, unsigned depth = 0) const;
    // Commit(i), for a caller committing the removals one after the other:
    // the next removal's table slots and the one after's records are asked
    // for first.
    void CommitAhead(std::size_t i)
    {
        if (i + 2 < Count())
            PrefetchCommit(i + 2);
        if (i + 1 < Count())
            PrefetchCommit(i + 1, 1);
        Commit(i);
    }
    // Raises the first exception of the window's removals, in its order.
    void RethrowFailure() const;

private:
    // A removal keeps the lists of the usual fans in itself. A longer fan's
    // go to a room of the removal's slot, made at the slot's first long fan
    // and kept for the next ones: the windows' slots stay small.
    static constexpr unsigned Inline = 16;
    struct Long {
        GTriangle1* fan[SmallHoleFill::MaxCorners];
        GVertex1* ring[MaxRing];
        Neighbour after[MaxRing];
        GTriangle1* made[SmallHoleFill::MaxCorners];
    };
    struct Removal {
        GVertex1* vertex = nullptr;
        Outcome outcome = Refused;
        // The fan is out of the mesh's links: the tables must follow, even
        // after a failure.
        bool detached = false;
        // The fan is out of the tables too, and waits to be freed.
        bool committed = false;
        // The lists are in the long room (until the fan is freed).
        bool isLong = false;
        unsigned fanCount = 0;
        unsigned ringCount = 0;
        GTriangle1* fan[Inline] = {};
        GVertex1* ring[Inline] = {};
        Neighbour after[Inline] = {};
        GTriangle1* made[Inline] = {};
        std::unique_ptr<Long> longer;
        unsigned madeCount = 0;
        std::exception_ptr failure;

        GTriangle1** Fan() { return isLong ? longer->fan : fan; }
        GTriangle1* const* Fan() const { return isLong ? longer->fan : fan; }
        GVertex1** Ring() { return isLong ? longer->ring : ring; }
        GVertex1* const* Ring() const { return isLong ? longer->ring : ring; }
        Neighbour* After() { return isLong ? longer->after : after; }
        const Neighbour* After() const { return isLong ? longer->after : after; }
        GTriangle1** Made() { return isLong ? longer->made : made; }
        GTriangle1* const* Made() const { return isLong ? longer->made : made; }
    };
    void Remove(Removal& x) const;
    static void FreeFan(Removal& x);

    GPolyhedron& m_Mesh;
    int32_t m_Window = 0;
    std::vector<Removal> m_Removals;
    std::size_t m_Count = 0;
    std::size_t m_Committed = 0;  // slots from 0 that may hold a fan to free
    bool m_Stamped = false;       // Take has written the vertices' work integers
};
