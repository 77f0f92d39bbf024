#pragma once
// SmoothRecordLog: the changes the swap search makes to the smoothing
// records' fans and rings, noted instead of applied while a log is open on
// the calling thread, and applied afterwards with the records shared out
// over the workers.
//
// The search never reads the fans and rings it changes, and each record's
// changes are applied in the order they were noted, so every record ends
// with the same tables, in the same order, as if each change had been made
// when noted. The changes are sorted by their record's owner as they are
// noted, so that no owner goes through the others' changes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;
struct SmoothVertexData;

class VTNCORE_API SmoothRecordLog {
public:
    // Opens the log on the calling thread; one log at a time per thread.
    // The owners the changes are sorted to are fixed here, from the
    // workers the thread may hand work to.
    SmoothRecordLog();
    // Closes the log: changes not applied are dropped.
    ~SmoothRecordLog();
    SmoothRecordLog(const SmoothRecordLog&) = delete;
    SmoothRecordLog& operator=(const SmoothRecordLog&) = delete;

    // The log open on the calling thread, or null.
    static SmoothRecordLog* Current();

    // Notes that d gains (or loses) triangle t and ring vertex w, in the
    // list of d's owner. E_NotEnoughMemory when the log cannot grow. Inline
    // while the list has room: a settled swap search replays a few changes
    // at each turn.
    void Note(SmoothVertexData* d, GTriangle1* t, GVertex1* w, bool gain)
    {
        std::vector<Change>& list = m_Lists[OwnerOf(d)];
        if (list.size() < list.capacity())
            list.push_back(Change{d, t, w, gain});
        else
            NoteGrowing(list, d, t, w, gain);
    }
    std::size_t Size() const;
    // Room for count changes, so that the log need not be copied as it
    // grows to them (none is made when there is no memory for it).
    void Reserve(std::size_t count);
    // Applies the noted changes and empties the log. E_NotEnoughMemory when
    // a table could not grow (the records are then partly changed).
    void Apply();

private:
    struct Change {
        SmoothVertexData* d;
        GTriangle1* t;
        GVertex1* w;
        bool gain;
    };
    // A record's owner, by the page it lies in, so that an owner's records
    // keep to cache lines of its own; a multiplication spreads the pages
    // over the owners without a division.
    std::size_t OwnerOf(const SmoothVertexData* d) const
    {
        const std::uint64_t page = reinterpret_cast<std::uintptr_t>(d) >> 12;
        return static_cast<std::size_t>(((page * 0x9E3779B97F4A7C15ull) >> 32) * m_Lists.size() >> 32);
    }
    void NoteGrowing(std::vector<Change>& list, SmoothVertexData* d, GTriangle1* t, GVertex1* w, bool gain);
    // Each owner's changes in the order they were noted: a record's changes
    // all go to one list, so applying the lists one after the other, or
    // side by side, leaves each record as the changes in turn would.
    std::vector<std::vector<Change>> m_Lists;
};
