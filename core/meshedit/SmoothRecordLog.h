#pragma once
// SmoothRecordLog: the changes the swap search makes to the smoothing
// records' fans and rings, noted instead of applied while a log is open on
// the calling thread, and applied afterwards with the records shared out
// over the workers.
//
// The search never reads the fans and rings it changes, and each record's
// changes are applied in the order they were noted, so every record ends
// with the same tables, in the same order, as if each change had been made
// when noted.
#include <cstddef>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;
struct SmoothVertexData;

class VTNCORE_API SmoothRecordLog {
public:
    // Opens the log on the calling thread; one log at a time per thread.
    SmoothRecordLog();
    // Closes the log: changes not applied are dropped.
    ~SmoothRecordLog();
    SmoothRecordLog(const SmoothRecordLog&) = delete;
    SmoothRecordLog& operator=(const SmoothRecordLog&) = delete;

    // The log open on the calling thread, or null.
    static SmoothRecordLog* Current();

    // Notes that d gains (or loses) triangle t and ring vertex w.
    // E_NotEnoughMemory when the log cannot grow. Inline while the log has
    // room: a settled swap search replays a few changes at each turn.
    void Note(SmoothVertexData* d, GTriangle1* t, GVertex1* w, bool gain)
    {
        if (m_Changes.size() < m_Changes.capacity())
            m_Changes.push_back(Change{d, t, w, gain});
        else
            NoteGrowing(d, t, w, gain);
    }
    std::size_t Size() const { return m_Changes.size(); }
    // Room for count changes, so that the log need not be copied as it
    // grows to them (none is made when there is no memory for it).
    void Reserve(std::size_t count);
    // Applies the noted changes and empties the log. E_NotEnoughMemory when
    // a table could not grow (the records are then partly changed).
    void Apply();

private:
    void NoteGrowing(SmoothVertexData* d, GTriangle1* t, GVertex1* w, bool gain);
    struct Change {
        SmoothVertexData* d;
        GTriangle1* t;
        GVertex1* w;
        bool gain;
    };
    std::vector<Change> m_Changes;
};
